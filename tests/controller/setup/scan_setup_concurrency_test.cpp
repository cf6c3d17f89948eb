// Set-up writes on one thread while another stops the scan and polls the
// progress and the resources at random moments, as the GUI thread does
// during an acquisition. Run under ThreadSanitizer by `scripts/test --tsan`.
#include "ScanFixture.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

using namespace scantest;

namespace {

class ScanSetupConcurrencyTest : public ScanFixture {};

// A clock whose sleeps block until the test opens its gate; from then on
// they pass at once and advance the time. Lets a test hold a member inside
// a wait while another thread acts, without any real time passing.
class GatedClock final : public rafton::Clock {
public:
    GatedClock() { rafton::setClock(this); }
    ~GatedClock() override { rafton::setClock(nullptr); }

    void sleepMs(unsigned ms) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ++sleepers_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
        --sleepers_;
        nowMs_ += ms;
    }
    uint32_t tickMs() override { return static_cast<uint32_t>(nowMs_.load()); }
    std::time_t wallSeconds() override { return static_cast<std::time_t>(1765929600 + nowMs_.load() / 1000); }

    void awaitSleeper()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return sleepers_ > 0; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    uint64_t elapsedMs() const { return nowMs_.load(); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int sleepers_ = 0;
    bool open_ = false;
    std::atomic<uint64_t> nowMs_{0};
};

// Switching a running scan to a synchronised one with no TTL signal waits up
// to 5 s for a lock that cannot come, holding the controller's lock. A stop
// from the GUI thread meanwhile ends that wait at its next poll: the set-up
// call returns having let at most one poll interval of clock time pass, and
// the stop follows it.
TEST_F(ScanSetupConcurrencyTest, StopDuringTheLockWaitOfASynchronisedScanTypeEndsTheWait)
{
    usbsim::setTtlPresent(false);
    ASSERT_EQ(c->startScan(), 1);
    GatedClock gated;
    auto setup = std::async(std::launch::async, [&] { return c->setScanType(false, true, true); });
    gated.awaitSleeper(); // inside the lock wait, the controller's lock held
    auto stop = std::async(std::launch::async, [&] { return c->stopScan(); });
    while (c->stopsWaiting.load() == 0)
        std::this_thread::yield();
    const uint64_t atStop = gated.elapsedMs();
    gated.open();

    EXPECT_EQ(setup.get(), 1);
    EXPECT_EQ(stop.get(), 1);
    EXPECT_LT(gated.elapsedMs() - atStop, 100u) << "the lock wait went on after the stop";
    EXPECT_FALSE(c->run_en.load());
    EXPECT_FALSE(usbsim::currentBlock().run);
    EXPECT_TRUE(c->sync_mode);
}

// A stop that returned before the scan type was set is no reason to cut a
// later lock wait short: with a signal the wait still reaches the lock.
TEST_F(ScanSetupConcurrencyTest, EarlierStopDoesNotCutALaterLockWait)
{
    usbsim::setTtlLockReads(5);
    ASSERT_EQ(c->startScan(), 1);
    ASSERT_EQ(c->stopScan(), 1);
    ASSERT_EQ(c->setScanType(false, true, true), 1);
    EXPECT_TRUE(c->sync_frq_locked);
    EXPECT_DOUBLE_EQ(c->getSyncFreq(true), 2000.0);
}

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
