// Disconnecting or destroying the controller while the acquisition thread is
// inside a read, at random moments of the read: within word batches, in the
// paced wait for the unit, in the recovery after stream faults, in the lock
// wait of a synchronised scan. The read returns its stop code before the
// module closes or a buffer is freed; nothing crashes or hangs, and the unit
// ends stopped (with its supplies off after a disconnect). Run under
// ThreadSanitizer by `scripts/test --tsan` and under AddressSanitizer.
#include "FakeClock.h"
#include "RaftonCntrl.h"
#include "stream/ReadResults.h"
#include "usbmodule_fpga_control.h"
#include "usbmodule_stream_control.h"
#include "usbmodule_ttl_control.h"
#include "standin_bitstreams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

enum class Mode { Free, FreeWithFaults, FreePaced, Synchronised, SynchronisedLockLoss };
enum class Teardown { DisconnectThenDestroy, Destroy };

// More sweeps than any read gets through: a read ends only on the teardown.
constexpr unsigned ENDLESS_SWEEPS = 0xFFFFFFFFu;

class TeardownConcurrency : public ::testing::Test {
protected:
    void SetUp() override { writeStandInBitstreams(); }

    // A connected unit whose supplies are on, scanning in the given mode.
    std::unique_ptr<RaftonCntrl> scanning(Mode mode, std::mt19937& rng)
    {
        usbsim::reset();
        usbsim::setInstantPacing(mode != Mode::FreePaced);
        usbsim::setFirmwareId(0xACDD); // a design that drives the supplies
        auto c = std::make_unique<RaftonCntrl>();
        EXPECT_EQ(c->connectTo(false), 1);
        const usbsim::UnitBlock connectedBlock = usbsim::currentBlock();
        EXPECT_TRUE(connectedBlock.hvpsEn && connectedBlock.hvpsNeg) << "the supplies are on while connected";
        c->setAverage(ENDLESS_SWEEPS);
        const bool synchronised = mode == Mode::Synchronised || mode == Mode::SynchronisedLockLoss;
        if (synchronised) {
            EXPECT_EQ(c->setScanType(false, true, true), 1);
            // The whole period in 1 us bins: long sweeps, so an endless read
            // logs few of the per-sweep packet lines.
            double timeRes = 1;
            unsigned acqStart = 0, acqEnd = 0, delay = 0;
            EXPECT_EQ(c->setSyncScanParameters(timeRes, acqStart, acqEnd, delay, false), 1);
        }
        // Faults few enough that the read recovers from each and goes on.
        if (mode == Mode::FreeWithFaults)
            for (unsigned k = 1; k < 40; k += 3 + rng() % 3)
                usbsim::failOnCall(usbsim::Op::ReadData, k);
        if (mode == Mode::SynchronisedLockLoss)
            for (uint64_t s = 0; s < 3; ++s) {
                usbsim::SweepInjection j;
                j.runningClear = true;
                j.lockLossReadBacks = 50;
                usbsim::injectSweep(s, j);
            }
        EXPECT_EQ(c->startScan(), 1);
        return c;
    }

    FakeClock clock;
};

TEST_F(TeardownConcurrency, ReadEndsWithItsStopCodeBeforeAnythingGoes)
{
    std::mt19937 rng(8080);
    const Mode modes[] = {Mode::Free, Mode::FreeWithFaults, Mode::FreePaced, Mode::Synchronised,
                          Mode::SynchronisedLockLoss};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Mode mode = modes[round % 5];
        const Teardown teardown = rng() % 2 ? Teardown::DisconnectThenDestroy : Teardown::Destroy;
        std::unique_ptr<RaftonCntrl> c = scanning(mode, rng);
        ASSERT_TRUE(c->connected);
        ASSERT_TRUE(c->run_en.load());

        std::atomic<bool> returned{false};
        RaftonCntrl* const object = c.get();
        auto reader = std::async(std::launch::async, [object, &returned] {
            double* data = nullptr;
            unsigned x = 0, y = 0, acqStart = 0, time = 0;
            double timeRes = 0;
            const int rc = object->getDataFromOneScan(data, x, y, timeRes, acqStart, time, true);
            returned = true;
            return rc;
        });
        // Into the read, then a random while further.
        while (!object->readInProgress.load() && !returned.load())
            std::this_thread::yield();
        ASSERT_FALSE(returned.load()) << "a read of endless sweeps ended by itself";
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(rng() % 3000);
        while (std::chrono::steady_clock::now() < until)
            (void)object->scanSamplesAcquired.load();

        if (teardown == Teardown::DisconnectThenDestroy) {
            EXPECT_EQ(c->disconnect(), 1);
            EXPECT_FALSE(c->readInProgress.load());
            EXPECT_EQ(usbsim::handleOf("QUSB-0"), 0u);
        }
        c.reset();

        ASSERT_EQ(reader.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        const int rc = reader.get();
        const bool synchronised = mode == Mode::Synchronised || mode == Mode::SynchronisedLockLoss;
        // 0: the stop came before the read saw the scan running.
        const int stopped = synchronised ? rafton::TimeResolvedResult::STOPPED : rafton::TimeAveragedResult::STOPPED;
        EXPECT_TRUE(rc == stopped || rc == 0) << "the read gave " << rc;

        const usbsim::UnitBlock last = usbsim::currentBlock();
        EXPECT_FALSE(last.run) << "the unit goes on scanning";
        if (teardown == Teardown::DisconnectThenDestroy) {
            EXPECT_FALSE(last.hvpsEn || last.hvpsPos || last.hvpsNeg);
            EXPECT_EQ(last.hvpsCtl[1] | last.hvpsCtl[2], 0u);
        } else {
            EXPECT_NE(usbsim::handleOf("QUSB-0"), 0u) << "destruction leaves the module open";
        }
        if (HasFailure())
            break;
    }
}

// Without a read, destruction keeps its rule: no stop, no disconnect.
TEST_F(TeardownConcurrency, DestructionWithoutAReadLeavesTheScanAndTheModule)
{
    std::mt19937 rng(1);
    std::unique_ptr<RaftonCntrl> c = scanning(Mode::Free, rng);
    const unsigned writes = usbsim::callCount(usbsim::Op::WriteData);
    c.reset();
    EXPECT_EQ(usbsim::callCount(usbsim::Op::WriteData), writes);
    EXPECT_TRUE(usbsim::currentBlock().run);
    EXPECT_NE(usbsim::handleOf("QUSB-0"), 0u);
}

} // namespace
