// Starting, stopping and aborting scans on the simulated unit: the table of
// set voltages, the lock wait, and the channel-c code exchange of the first
// hardware variant.
#include "ScanFixture.h"

using namespace scantest;

namespace {

// Each test gets a new controller and a reset unit from SetUp, with one default block already
// written and marked off. transfersSinceMark and memberErrors therefore show just what the test
// itself caused, until it calls mark() to begin a new step.
class ScanControlTest : public ScanFixture {};

TEST_F(ScanControlTest, StartWithoutAUnitWritesNothing)
{
    c->connected = false;
    // A non-zero count beforehand shows that even a refused start resets it.
    c->scanSamplesAcquired = 77;
    EXPECT_EQ(c->startScan(), 0);
    EXPECT_EQ(transfersSinceMark(), "");
    EXPECT_EQ(c->scanSamplesAcquired.load(), 0u);
    EXPECT_EQ(memberErrors(), std::vector<std::string>{"Cannoct run new scan without Rafton properly connected\n"});
}

// One block both clears the FIFO and sets the run flag, hence the single token "CR". The stop
// request outlives the stop and other settings, so code that polls it still sees it until the next
// start.
TEST_F(ScanControlTest, StartAndStopSwitchTheUnitsSweep)
{
    ASSERT_EQ(c->startScan(), 1);
    EXPECT_EQ(transfersSinceMark(), "CR");
    EXPECT_TRUE(usbsim::sweeping());
    EXPECT_EQ(c->stopScan(), 1);
    EXPECT_FALSE(usbsim::sweeping());
    EXPECT_FALSE(usbsim::currentBlock().run);
    EXPECT_TRUE(c->stopRequested.load());
    // Only a start clears the stop request.
    c->setMeasuringRange(3);
    EXPECT_TRUE(c->stopRequested.load());
    ASSERT_EQ(c->startScan(), 1);
    EXPECT_FALSE(c->stopRequested.load());
}

// The running sweep is ended by a block of its own, "C-", before "CR" begins the new one. The
// first start sized the table for 8 steps; asking for 5 keeps that table, so vTableSize may exceed
// iv_steps and must not be taken as the step count.
TEST_F(ScanControlTest, StartWhileRunningStopsWithAFifoClearFirst)
{
    ASSERT_EQ(c->startScan(), 1);
    c->iv_steps = 5;
    mark();
    EXPECT_EQ(c->startScan(), 1);
    EXPECT_EQ(transfersSinceMark(), "C- CR");
    EXPECT_EQ(c->vTableSize, 8u);  // grown, never shrunk
    EXPECT_EQ(usbsim::sweepStarts(), 2u);
}

// The table is worked back from DAC codes, not from the requested volts. Starting at 65535 with
// increment 1 the codes are 65535, 0 and 1, so the second entry is (0 - 2048) / 10 = -204.8 and
// the third (1 - 2048) / 10 = -204.7.
TEST_F(ScanControlTest, VoltageTableFollowsTheLeadChannelsCodes)
{
    c->iv_steps = 3;
    c->v_a_start = 65535;
    c->v_a_inc = 1;
    ASSERT_EQ(c->startScan(), 1);
    ASSERT_EQ(c->vTableSize, 3u);
    // Channel a: code = 10 * volts + 2048, the code wrapping in 16 bits.
    EXPECT_DOUBLE_EQ(c->vTable[0], (65535 - 2048) / 10.0);
    EXPECT_DOUBLE_EQ(c->vTable[1], -204.8);
    EXPECT_DOUBLE_EQ(c->vTable[2], -204.7);
}

TEST_F(ScanControlTest, VoltageTableOfTheSecondVariantFollowsChannelC)
{
    // This replaces the controller and resets the unit, so it must come before any setting the
    // test relies on.
    SetUpUnit(true);
    double start[3] = {0, 0, -10}, end[3] = {0, 0, 10}, step = 5;
    int lead = 2;
    ASSERT_EQ(c->setScanVoltages(start, end, lead, step), 1);
    // Both ends count: -10, -5, 0, 5 and 10 make five steps.
    EXPECT_EQ(c->iv_steps, 5);
    ASSERT_EQ(c->startScan(), 1);
    for (int j = 0; j < 5; ++j)
        EXPECT_DOUBLE_EQ(c->vTable[j], -10 + 5 * j) << j;
}

TEST_F(ScanControlTest, VoltageTableLeftAloneWhenVoltagesComeFromTheAdc)
{
    c->vFromAdc = true;
    ASSERT_EQ(c->startScan(), 1);
    EXPECT_EQ(c->vTable, nullptr);
    EXPECT_EQ(c->vTableSize, 0u);
}

TEST_F(ScanControlTest, StopWithoutAUnitClearsTheFlagAndReturnsOne)
{
    c->connected = false;
    c->run_en = true;
    EXPECT_EQ(c->stopScan(), 1);
    EXPECT_FALSE(c->run_en.load());
    EXPECT_EQ(transfersSinceMark(), "");
}

// run_en drops even though the unit never took the stop block, so after a result of 0 the host's
// flag no longer tells what the unit does.
TEST_F(ScanControlTest, FailedStopLeavesTheHostIdle)
{
    ASSERT_EQ(c->startScan(), 1);
    mark();
    usbsim::failOnCall(usbsim::Op::WriteData, 1);
    EXPECT_EQ(c->stopScan(), 0);
    EXPECT_FALSE(c->run_en.load());
    EXPECT_EQ(memberErrors(), std::vector<std::string>{"Failed to stop running scan\n"});
}

// The opposite of a failed stop: run_en stays set after the error, so a later stopScan still has a
// scan to end. ChannelCTest relies on this to get the idle code back.
TEST_F(ScanControlTest, FailedRunWriteLeavesTheHostRunning)
{
    usbsim::failOnCall(usbsim::Op::WriteData, 1);
    EXPECT_EQ(c->startScan(), 0);
    EXPECT_TRUE(c->run_en.load());
    EXPECT_EQ(memberErrors(), std::vector<std::string>{"Failed to run scan\n"});
}

TEST_F(ScanControlTest, AbortAll)
{
    // With nothing running, abortAll just raises the flag and writes no block.
    EXPECT_EQ(c->abortAll(), 1);
    EXPECT_TRUE(c->abortFlag);
    EXPECT_EQ(transfersSinceMark(), "");
    // Lowered by hand so that the second half proves abortAll raises it again even when its stop
    // fails.
    c->abortFlag = false;
    ASSERT_EQ(c->startScan(), 1);
    mark();
    usbsim::failOnCall(usbsim::Op::WriteData, 1);
    EXPECT_EQ(c->abortAll(), 0);  // the stop's result
    EXPECT_TRUE(c->abortFlag);
    EXPECT_FALSE(c->run_en.load());
}

// ---- the lock wait ----

class LockWaitTest : public ScanFixture {
protected:
    void SetUp() override
    {
        ScanFixture::SetUp();
        // Selected while the TTL signal is present and locks at once, so the set-up passes without
        // a long wait. The mark then drops its transfers, sleeps and log lines from what the tests
        // count.
        ASSERT_EQ(c->setScanType(false, true, true), 1);
        mark();
    }
};

TEST_F(LockWaitTest, StartWithoutTtlGivesUpAfterAboutFiveSecondsOfClockTime)
{
    usbsim::setTtlPresent(false);
    const uint64_t before = clock.elapsedMs();
    EXPECT_EQ(c->startScan(), 0);
    const uint64_t waited = clock.elapsedMs() - before;
    EXPECT_GT(waited, 4000u);
    // The limit allows one poll of 20 ms beyond the 5 s, as the last sleep may end just after the
    // deadline.
    EXPECT_LE(waited, 5000u + 20);
    EXPECT_FALSE(c->run_en.load());
    EXPECT_FALSE(usbsim::currentBlock().run);
    const auto lines = logSinceMark();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, "Rafton is not synchronized");
}

TEST_F(LockWaitTest, StartNamesTheReasonTheUnitReports)
{
    usbsim::setTtlFrequency(2);  // below the 10 Hz the unit locks to
    EXPECT_EQ(c->startScan(), 0);
    EXPECT_EQ(memberErrors(), (std::vector<std::string>{"Rafton is not synchronized",
                                                         " (SYNC frequency is too low to synchronize CNVST to it)\n"}));
    // Without a new mark the two lines of the first failure would be compared again with those of
    // the second.
    mark();
    usbsim::setTtlFrequency(500000);
    EXPECT_EQ(c->startScan(), 0);
    EXPECT_EQ(memberErrors(), (std::vector<std::string>{"Rafton is not synchronized",
                                                         " (SYNC frequency is too high to synchronize CNVST to it)\n"}));
}

// Three reads without a lock cost three sleeps of 20 ms. The lock then holds, so the start needs a
// single read-back, "--q rd", before a plain block and the run block.
TEST_F(LockWaitTest, StartWaitsForALockThatComesLater)
{
    usbsim::setTtlLockReads(3);
    ASSERT_EQ(c->getSyncFreq(true), 2000);  // a reset starts a new search
    EXPECT_EQ(clock.sleeps(), (std::vector<unsigned>{20, 20, 20}));
    mark();
    EXPECT_EQ(c->startScan(), 1);
    EXPECT_EQ(transfersSinceMark(), "--q rd -- CR");
    EXPECT_TRUE(usbsim::sweeping());
}

// Counts times hertz is constant for a firmware: 96000 * 2000 = 192 million for 0xACF1 and 0xACDC,
// 192000 * 2000 = 384 million for 0xACE0. The same count thus means twice the frequency on 0xACE0.
TEST_F(LockWaitTest, GetSyncFreqPerResultAndFirmwareClock)
{
    struct Case {
        uint16_t firmware;
        double hz;
        uint32_t counts;
    } cases[] = {{0xACF1, 2000, 96000}, {0xACDC, 2000, 96000}, {0xACE0, 2000, 192000}, {0xACE0, 1000, 384000}};
    for (const auto& k : cases) {
        usbsim::setFirmwareId(k.firmware);
        usbsim::setTtlFrequency(k.hz);
        EXPECT_DOUBLE_EQ(c->getSyncFreq(true), k.hz) << std::hex << k.firmware;
        EXPECT_EQ(c->sync_frq8, k.counts);
    }
    EXPECT_TRUE(logged("Sync frequency sync_frq8 = 384000\n"));
    // The last case left 1000 Hz and firmware 0xACE0; the checks below expect 2000.
    usbsim::setTtlFrequency(2000);

    usbsim::setTtlFault(usbsim::TtlFault::ZeroPeriod);
    EXPECT_EQ(c->getSyncFreq(true), -4);
    usbsim::setTtlFault(usbsim::TtlFault::NeverLock);
    mark();
    EXPECT_EQ(c->getSyncFreq(true), -1);
    EXPECT_GT(clock.sleeps().size(), 100u);
    EXPECT_EQ(memberErrors(), std::vector<std::string>{"Rafton is not synchronized [LOCKED:0, HIGH:0, low:0]\n"});
    usbsim::setTtlFault(usbsim::TtlFault::None);
    EXPECT_EQ(c->getSyncFreq(true), 2000);
    usbsim::loseTtlLock();
    EXPECT_EQ(c->getSyncFreq(false), -1);  // no reset: the lock is not searched again
    EXPECT_EQ(c->getSyncFreq(true), 2000);
    usbsim::setTtlFrequency(1);
    mark();
    EXPECT_EQ(c->getSyncFreq(true), -1);  // "not locked" comes first
    EXPECT_EQ(memberErrors(), std::vector<std::string>{"Rafton is not synchronized [LOCKED:0, HIGH:0, low:1]\n"});
}

// Measuring interrupts a running scan: stop, request, read, plain block, then run again. The
// resuming block is "-R" and not "CR", so it does not clear the FIFO a second time.
TEST_F(LockWaitTest, GetSyncFreqRestoresTheDelayAndTheRunFlag)
{
    c->sync_delay = 750;
    ASSERT_EQ(c->startScan(), 1);
    mark();
    EXPECT_EQ(c->getSyncFreq(true), 2000);
    EXPECT_EQ(transfersSinceMark(), "C-x --q rd -- -R");
    const auto written = usbsim::packetsWritten();
    // The read is no block write, so the sequence holds four blocks and the fourth from the end is
    // the reset "C-x". It goes out with a delay of 0, while the last one carries 750 again.
    EXPECT_EQ(usbsim::decodeBlock(written[written.size() - 4]).syncDelay, 0u);
    EXPECT_EQ(usbsim::currentBlock().syncDelay, 750u);
    EXPECT_EQ(c->sync_delay, 750u);
    EXPECT_TRUE(c->run_en.load());
    mark();
    EXPECT_EQ(c->getSyncFreq(false), 2000);
    EXPECT_EQ(transfersSinceMark(), "C- --q rd -- -R");  // a stop clears the FIFO here too
    c->connected = false;
    EXPECT_EQ(c->getSyncFreq(true), 0);
}

// ---- the channel-c code exchange of the first variant ----

class ChannelCTest : public ScanFixture {
protected:
    // Channel c stays at -50 V while a sweeps, and idles at -20 V. At 100 codes per volt below
    // 32768 that gives 27768 for the scan and 30768 for idle, two codes that can't be confused in
    // a block.
    void SetUp() override
    {
        ScanFixture::SetUp();
        double start[3] = {0, 0, -50}, end[3] = {10, 0, -50}, step = 1;
        int lead = 0;
        ASSERT_EQ(c->setScanVoltages(start, end, lead, step), 1);
        double idle[3] = {0, 0, -20};
        ASSERT_EQ(c->setDefVoltages(idle), 1);
        scanCode = static_cast<uint16_t>(32768 - 5000);
        idleCode = static_cast<uint16_t>(32768 - 2000);
        ASSERT_EQ(c->v_c_start, scanCode);
        ASSERT_EQ(c->v_c_def, idleCode);
    }
    uint16_t scanCode = 0, idleCode = 0;
};

// The exchange must happen once per change of state. Repeated on a second start it would send the
// idle code during a scan; repeated on a second stop it would leave the scan code on an idle unit.
TEST_F(ChannelCTest, ScanCodeGoesToTheUnitWhileRunningAndBackAtTheStop)
{
    ASSERT_EQ(c->startScan(), 1);
    EXPECT_EQ(usbsim::currentBlock().vcDef, scanCode);
    ASSERT_EQ(c->startScan(), 1);  // a start while running exchanges nothing again
    EXPECT_EQ(usbsim::currentBlock().vcDef, scanCode);
    ASSERT_EQ(c->stopScan(), 1);
    EXPECT_EQ(usbsim::currentBlock().vcDef, idleCode);
    ASSERT_EQ(c->stopScan(), 1);  // a second stop leaves the idle code
    EXPECT_EQ(usbsim::currentBlock().vcDef, idleCode);
    EXPECT_EQ(c->v_c_start, scanCode);
}

// A start refused for want of a unit must not exchange the codes, or the stop after it would leave
// them the wrong way round.
TEST_F(ChannelCTest, FailedStartThenStopKeepsTheIdleCode)
{
    c->connected = false;
    EXPECT_EQ(c->startScan(), 0);
    c->connected = true;
    EXPECT_EQ(c->stopScan(), 1);
    EXPECT_EQ(usbsim::currentBlock().vcDef, idleCode);
    EXPECT_EQ(c->v_c_def, idleCode);
}

TEST_F(ChannelCTest, FailedRunWriteThenStopRestoresTheIdleCode)
{
    usbsim::failOnCall(usbsim::Op::WriteData, 1);
    EXPECT_EQ(c->startScan(), 0);
    EXPECT_EQ(c->stopScan(), 1);
    EXPECT_EQ(usbsim::currentBlock().vcDef, idleCode);
}

// Running, a new scan voltage reaches the unit at once (-60 V, code 26768), while a new idle
// voltage shows up only at the stop (-30 V, code 29768). A setter that ignored the exchange would
// overwrite the other code.
TEST_F(ChannelCTest, SettingsWhileRunningLandInTheFieldsThatHoldThem)
{
    ASSERT_EQ(c->startScan(), 1);
    double idle[3] = {0, 0, -30};
    ASSERT_EQ(c->setDefVoltages(idle), 1);
    // Running: the unit keeps the scan's code; the new idle code waits.
    EXPECT_EQ(usbsim::currentBlock().vcDef, scanCode);
    double start[3] = {0, 0, -60}, end[3] = {10, 0, -60}, step = 1;
    int lead = 0;
    ASSERT_EQ(c->setScanVoltages(start, end, lead, step), 1);
    const uint16_t newScan = static_cast<uint16_t>(32768 - 6000);
    EXPECT_EQ(usbsim::currentBlock().vcDef, newScan);
    ASSERT_EQ(c->stopScan(), 1);
    EXPECT_EQ(usbsim::currentBlock().vcDef, static_cast<uint16_t>(32768 - 3000));
    EXPECT_EQ(c->v_c_start, newScan);
}

// Going from -20 V to 100 V takes two blocks with one wait of 1000 ms: first both supplies off,
// then just the positive one on. The code uses the positive pair, 32000 + 90 * 100 = 41000.
TEST_F(ChannelCTest, PolarityChangeSwitchesTheSuppliesOffFirst)
{
    double idle[3] = {0, 0, 100};
    mark();
    ASSERT_EQ(c->setDefVoltages(idle), 1);
    const auto written = usbsim::packetsWritten();
    const usbsim::UnitBlock off = usbsim::decodeBlock(written[written.size() - 2]);
    const usbsim::UnitBlock on = usbsim::decodeBlock(written.back());
    EXPECT_FALSE(off.hvpsPos || off.hvpsNeg);
    EXPECT_TRUE(on.hvpsPos);
    EXPECT_FALSE(on.hvpsNeg);
    EXPECT_EQ(on.vcDef, 32000 + 9000);  // the positive pair
    EXPECT_EQ(clock.sleeps(), std::vector<unsigned>{1000});
    EXPECT_DOUBLE_EQ(idle[2], 100);
}

// Two distinct codes make an exchange visible: 111 must be in the running block and 222 still in
// v_c_start after the stop.
TEST_F(ChannelCTest, SecondVariantExchangesNothing)
{
    SetUpUnit(true);
    c->v_c_def = 111;
    c->v_c_start = 222;
    ASSERT_EQ(c->startScan(), 1);
    EXPECT_EQ(usbsim::currentBlock().vcDef, 111u);
    ASSERT_EQ(c->stopScan(), 1);
    EXPECT_EQ(c->v_c_start, 222u);
}

} // namespace
