// A read running on the acquisition thread while the GUI thread stops the
// scan at random moments: during word batches, paced waits for the unit,
// recovery after stream faults and lock waits. The read always ends soon
// with its stop code, and once the stop has returned the unit sees no block
// with the run flag set.
#include "ReaderFixture.h"
#include "stream/ReadResults.h"

#include <chrono>
#include <future>
#include <random>
#include <thread>

namespace {

enum class Mode { Free, FreeWithFaults, FreePaced, Synchronised, SynchronisedLockLoss };

class ReaderConcurrency : public ReaderTest {
protected:
    void prepare(Mode mode, std::mt19937& rng)
    {
        SetUp();
        if (mode == Mode::FreePaced)
            usbsim::setInstantPacing(false);
        if (mode == Mode::Synchronised || mode == Mode::SynchronisedLockLoss) {
            c->iv_steps = 4;
            synchronised();
        }
        if (mode == Mode::FreeWithFaults) {
            for (unsigned k = 1; k < 40; k += 1 + rng() % 3)
                usbsim::failOnCall(usbsim::Op::ReadData, k);
        }
        if (mode == Mode::SynchronisedLockLoss)
            for (uint64_t s = 0; s < 20; ++s) {
                usbsim::SweepInjection j;
                j.runningClear = true;
                j.lockLossReadBacks = 50;
                usbsim::injectSweep(s, j);
            }
        c->avgSweeps = 4;
        run();
    }
};

} // namespace

TEST_F(ReaderConcurrency, StopAtRandomMomentsAlwaysEndsTheReadWithoutRunBlocks)
{
    std::mt19937 rng(2024);
    const Mode modes[] = {Mode::Free, Mode::FreeWithFaults, Mode::FreePaced, Mode::Synchronised,
                          Mode::SynchronisedLockLoss};
    for (int round = 0; round < 40; ++round) {
        const Mode mode = modes[round % 5];
        prepare(mode, rng);
        std::atomic<int> lastResult{1};
        auto reader = std::async(std::launch::async, [this, &lastResult] {
            for (int k = 0; k < 100000; ++k) {
                double* data = nullptr;
                unsigned x = 0, y = 0, acqStart = 0, time = 0;
                double timeRes = 0;
                const int rc = c->getDataFromOneScan(data, x, y, timeRes, acqStart, time, true);
                lastResult = rc;
                if (rc == rafton::TimeAveragedResult::STOPPED || rc == rafton::TimeResolvedResult::STOPPED
                    || rc == 0)
                    return rc;
            }
            return 1;
        });
        // The GUI's one-second timers read the progress meanwhile.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(rng() % 4000);
        while (std::chrono::steady_clock::now() < until)
            (void)(c->scanSamplesAcquired.load() + c->scanSamplesTotal.load() + c->scanStartTime.load());
        stopLikeTheGui();
        const std::size_t journalAtStop = usbsim::journal().size();
        ASSERT_EQ(reader.wait_for(std::chrono::seconds(20)), std::future_status::ready)
            << "round " << round << ": the read must end soon after the stop";
        const int rc = reader.get();
        const bool synchronisedMode = mode == Mode::Synchronised || mode == Mode::SynchronisedLockLoss;
        // Two outcomes are right: the stop lands during a read, which ends with
        // the reader's stop code, or between two reads, and the next call
        // finds the run flag clear and refuses with 0 before reading.
        const int stopped = synchronisedMode ? rafton::TimeResolvedResult::STOPPED : rafton::TimeAveragedResult::STOPPED;
        EXPECT_TRUE(rc == stopped || rc == 0) << "round " << round << " gave " << rc;
        const auto entries = usbsim::journal();
        for (std::size_t k = journalAtStop; k < entries.size(); ++k)
            if (entries[k].op == usbsim::Op::WriteData && entries[k].result == 1 && entries[k].data.size() == 64) {
                usbsim::Packet p{};
                std::copy(entries[k].data.begin(), entries[k].data.end(), p.begin());
                EXPECT_FALSE(usbsim::decodeBlock(p).run) << "round " << round << ": a run block after the stop";
            }
        EXPECT_FALSE(usbsim::currentBlock().run) << "round " << round;
    }
}
