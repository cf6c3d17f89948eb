// Set-up writes on one thread while another stops the scan and polls the
// progress and the resources at random moments, as the GUI thread does
// during an acquisition. Run under ThreadSanitizer by `scripts/test --tsan`.
#include "ScanFixture.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

using namespace scantest;

namespace {

class ScanSetupConcurrencyTest : public ScanFixture {};

TEST_F(ScanSetupConcurrencyTest, StopAlwaysWinsAndFiguresStayWhole)
{
    const unsigned base = usbsim::callCount(usbsim::Op::WriteData);
    std::mutex markMutex;
    // Block writes counted before a stopScan was called and after it returned.
    std::vector<std::pair<unsigned, unsigned>> stopCalls;
    std::vector<unsigned> startBegan;  // block writes counted when a startScan took the block
    std::atomic<bool> done{false};
    std::atomic<int> badFigures{0};
    std::atomic<int> stops{0};

    std::thread setup([&] {
        std::mt19937 random(7);
        // Runs until the other thread has stopped the scan often enough.
        for (int i = 0; i < 400 || (stops < 30 && i < 200000); ++i) {
            switch (random() % 9) {
            case 0: {
                // The marker is taken under the controller's own lock, so no
                // stop can slip in between it and the start's writes.
                std::lock_guard<std::recursive_mutex> lock(c->cfgMutex);
                {
                    std::lock_guard<std::mutex> m(markMutex);
                    startBegan.push_back(usbsim::callCount(usbsim::Op::WriteData));
                }
                c->startScan();
                break;
            }
            case 1: {
                double start[3] = {0, 0, -10}, end[3] = {double(i % 20), 5, -10}, step = 1;
                int lead = 0;
                c->setScanVoltages(start, end, lead, step);
                break;
            }
            case 2: {
                double v[3] = {1, 2, (i % 2) ? 5.0 : -5.0};
                c->setDefVoltages(v);
                break;
            }
            case 3: c->setMeasuringRange(i % 4); break;
            case 4: c->setSettlingDelays(100 + i, 200, 300, 4); break;
            case 5: c->setAverageHW(16 + i % 32, 0); break;
            case 6: c->setScanType(i % 3 == 0, i % 2 == 0, true); break;
            case 7: {
                double timeRes = 0.5 + i % 4;
                unsigned s = 10, e = 0, d = 100;
                c->setSyncScanParameters(timeRes, s, e, d, i % 2 == 0);
                break;
            }
            case 8: c->getSyncFreq(i % 2 == 0); break;
            }
            // The lock is not fair: give the other thread its turn.
            std::this_thread::yield();
        }
        done = true;
    });

    std::thread gui([&] {
        std::mt19937 random(11);
        while (!done) {
            for (unsigned spin = random() % 200; spin > 0; --spin)
                std::this_thread::yield();
            switch (random() % 3) {
            case 0: {
                const unsigned before = usbsim::callCount(usbsim::Op::WriteData);
                c->stopScan();
                ++stops;
                std::lock_guard<std::mutex> m(markMutex);
                stopCalls.push_back({before, usbsim::callCount(usbsim::Op::WriteData)});
                break;
            }
            case 1: {
                int percent = 0, elapsed = 0;
                double scanTime = 0;
                c->getScanProgress(percent, scanTime, elapsed);
                if (percent < 0 || std::isnan(scanTime))
                    ++badFigures;
                break;
            }
            case 2: {
                double sweep = 0, time = 0, sync = 0;
                long samples = 0;
                c->getScanResources(sweep, time, sync, samples);
                if (std::isnan(sweep) || std::isnan(time) || std::isnan(sync) || (sweep != -1 && !(sweep > 0)) ||
                    (time != -1 && !(time >= 0)) || samples < -1)
                    ++badFigures;
                break;
            }
            }
        }
    });
    setup.join();
    gui.join();

    EXPECT_EQ(badFigures.load(), 0);
    ASSERT_FALSE(stopCalls.empty());

    std::vector<bool> runFlags;  // of every block write, in the unit's order
    for (const auto& e : usbsim::journal())
        if (e.op == usbsim::Op::WriteData && e.data.size() == 64) {
            usbsim::Packet p;
            std::copy(e.data.begin(), e.data.end(), p.begin());
            runFlags.push_back(usbsim::decodeBlock(p).run);
        }
    // After a stop has returned no block carries the run flag until a start
    // that began after the stop was called.
    unsigned checked = 0;
    for (const auto& [before, after] : stopCalls) {
        unsigned next = base + static_cast<unsigned>(runFlags.size());
        for (unsigned q : startBegan)
            if (q >= before && q < next)
                next = q;
        for (unsigned call = after + 1; call <= next; ++call) {
            ++checked;
            EXPECT_FALSE(runFlags.at(call - base - 1)) << "block write " << call << " after the stop at " << after;
        }
    }
    EXPECT_GT(checked, 0u);
}

} // namespace
