// The values the set-up members store and send: range codes, settling
// delays, averaging, synchronised-scan parameters, sweep voltages, and the
// resource figures and progress they hand out.
#include "ScanFixture.h"

#include "setup/RangeRelays.h"

using namespace scantest;

namespace {

// Calls the set-up members on the fixture's object and compares what they store, what they write
// back through reference arguments, what the simulated unit holds, and which transfers and
// messages they cause. mark() begins a fresh stretch of transfers and errors, so it has to come
// right before the call under test. Sweep codes reach the unit's block only once a scan starts,
// which is why startScan may stand between a setter and the check of the block. Fields are also
// set directly, to bring about a missing unit or a read in progress.
class SetupValuesTest : public ScanFixture {};

// The range number is split in two: ranges 2 and 3 set both low relay bits, and even ranges turn
// the gain on. Range 7 is taken as 3. The last case goes back to 0 to show that the bits are also
// cleared.
TEST_F(SetupValuesTest, RangeCodes)
{
    struct Case {
        unsigned range;
        unsigned relayBits;
        bool gain;
    } cases[] = {{0, 0, true}, {1, 0, false}, {2, 3, true}, {3, 3, false}, {7, 3, false}, {0, 0, true}};
    for (const auto& k : cases) {
        ASSERT_EQ(c->setMeasuringRange(k.range), 1);
        const usbsim::UnitBlock b = usbsim::currentBlock();
        EXPECT_EQ(b.relays & 3u, k.relayBits) << k.range;
        EXPECT_EQ(b.relays & ~3u, 0x20u) << "other relays untouched";
        EXPECT_EQ(b.gain, k.gain) << k.range;
        EXPECT_EQ(rafton::rangeOf(c->relays, c->gain), std::min(k.range, 3u));
    }
}

TEST_F(SetupValuesTest, GainOnlyChangeWritesOnceWithoutTheRelayWait)
{
    // Range 1 leaves the relay bits at 0 and only turns the gain off, so no sleep is recorded.
    ASSERT_EQ(c->setMeasuringRange(1), 1);
    EXPECT_EQ(transfersSinceMark(), "C-");
    EXPECT_TRUE(clock.sleeps().empty());
    mark();
    ASSERT_EQ(c->setMeasuringRange(1), 1);  // no change, no write
    EXPECT_EQ(transfersSinceMark(), "");
    ASSERT_EQ(c->startScan(), 1);
    mark();
    // Going from 1 to 2 changes the relay bits from 0 to 3 during a scan, which costs a second
    // transfer and one wait of 300.
    ASSERT_EQ(c->setMeasuringRange(2), 1);
    EXPECT_EQ(transfersSinceMark(), "C- -R");
    EXPECT_EQ(clock.sleeps(), std::vector<unsigned>{300});
}

TEST_F(SetupValuesTest, SettlingDelaysManualAndAutomatic)
{
    unsigned zs, fs, ns, iv;
    ASSERT_EQ(c->setSettlingDelaysAuto(false), 1);
    // Two arguments exceed their limits: zs is stored as 1000000 and iv as 255. The 5 and the
    // 70000 come back unchanged.
    ASSERT_EQ(c->setSettlingDelays(2000000, 5, 70000, 300), 1);
    c->getSettlingDelays(&zs, &fs, &ns, &iv);
    EXPECT_EQ(zs, 1000000u);
    EXPECT_EQ(fs, 5u);
    EXPECT_EQ(ns, 70000u);
    EXPECT_EQ(iv, 255u);
    ASSERT_EQ(c->startScan(), 1);
    const usbsim::UnitBlock b = usbsim::currentBlock();
    EXPECT_EQ(b.zsDelay, 1000000u & 0xFFFFF);
    EXPECT_EQ(b.nsDelay, 70000u);
    ASSERT_EQ(c->stopScan(), 1);

    ASSERT_EQ(c->setSettlingDelaysAuto(true), 1);
    // In automatic mode the call still returns 1, but the manual values stay as they were. The
    // value of iv proves nothing here, since 300 would have been cut to 255 anyway.
    ASSERT_EQ(c->setSettlingDelays(1, 2, 3, 300), 1);
    c->getSettlingDelays(&zs, &fs, &ns, &iv);
    EXPECT_EQ(zs, 1000000u);
    EXPECT_EQ(fs, 5u);
    EXPECT_EQ(ns, 70000u);
    EXPECT_EQ(iv, 255u);
    EXPECT_EQ(c->setSettlingDelays(), 1);
}

TEST_F(SetupValuesTest, Averaging)
{
    // A second count of 0 means the same as the first, so 10, 0 is stored as 10, 10. Counts are
    // kept between 1 and 0xFFFFF: 1048576 is one too many and becomes 1048575, while 0 becomes 1.
    struct Case {
        unsigned samples, samples2, stored, stored2;
    } cases[] = {{1048576, 0, 0xFFFFF, 0xFFFFF}, {10, 0, 10, 10}, {10, 20, 10, 20}, {0, 0, 1, 1}};
    for (const auto& k : cases) {
        ASSERT_EQ(c->setAverageHW(k.samples, k.samples2), 1);
        EXPECT_EQ(c->iv_samples, k.stored);
        EXPECT_EQ(c->iv_samples2, k.stored2);
    }
    EXPECT_TRUE(logged("iv_samples: 1 1\n"));
    c->setAverage(0);
    EXPECT_EQ(c->avgSweeps, 1u);
    c->setAverage(7);
    EXPECT_EQ(c->avgSweeps, 7u);

    // A synchronised scan sends the window in place of the samples: nothing to write.
    ASSERT_EQ(c->setScanType(false, true, true), 1);
    ASSERT_EQ(c->startScan(), 1);
    mark();
    ASSERT_EQ(c->setAverageHW(64, 0), 1);
    EXPECT_EQ(transfersSinceMark(), "");
}

TEST_F(SetupValuesTest, ScanTypeWithoutAUnitOnlyStores)
{
    c->connected = false;
    c->sync_delay = 500;
    ASSERT_EQ(c->setScanType(true, true, false), 1);
    EXPECT_TRUE(c->up_down_scan);
    EXPECT_TRUE(c->sync_mode);
    // The stored edge flag is the reverse of the third argument: passing false sets it.
    EXPECT_TRUE(c->sync_edge_r_f);
    EXPECT_EQ(c->sync_delay, 0u);
    EXPECT_TRUE(logSinceMark().empty());
    EXPECT_EQ(transfersSinceMark(), "");
    c->sync_smpl_mult = 6;
    ASSERT_EQ(c->setScanType(false, false, true), 1);
    EXPECT_EQ(c->sync_smpl_mult, 24);
}

TEST_F(SetupValuesTest, ScanTypeReachesTheUnitAndLogs)
{
    ASSERT_EQ(c->setScanType(true, true, false), 1);
    const usbsim::UnitBlock b = usbsim::currentBlock();
    EXPECT_TRUE(b.upDown && b.syncMode && b.syncFalling);
    EXPECT_TRUE(logged("Scan type set to double ended synchronized scan\n"));
    // No lock is no failure here: the scan type stands.
    usbsim::setTtlPresent(false);
    mark();
    EXPECT_EQ(c->setScanType(false, true, true), 1);
    EXPECT_TRUE(logged("Scan type set to single ended synchronized scan\n"));
}

TEST_F(SetupValuesTest, SyncParametersFromTheMeasuredPeriod)
{
    usbsim::setTtlFrequency(1000);
    ASSERT_EQ(c->setScanType(false, true, true), 1);
    double sweep, time, sync;
    long samples;
    ASSERT_EQ(c->getScanResources(sweep, time, sync, samples), 1);
    ASSERT_DOUBLE_EQ(sync, 1000);

    double timeRes = 1;
    unsigned start = 100, end = 0, delay = 250;
    mark();
    // An end of 0 lets the window run to the close of the period, 1000 at 1000 Hz: 1000 - 100 + 1
    // = 901. The sample count is start plus window, 100 + 901 = 1001, and the sync delay is 1000 -
    // 250 = 750.
    ASSERT_EQ(c->setSyncScanParameters(timeRes, start, end, delay, false), 1);
    EXPECT_EQ(transfersSinceMark(), "--q rd --");
    EXPECT_DOUBLE_EQ(timeRes, 1);
    EXPECT_EQ(start, 100u);
    EXPECT_EQ(end, 0u);
    EXPECT_EQ(delay, 250u);
    const usbsim::UnitBlock b = usbsim::currentBlock();
    EXPECT_EQ(b.sampleCount, 1001u);  // the window goes in place of the samples
    EXPECT_EQ(b.syncDelay, 750u);
    EXPECT_EQ(b.firstSampleDelay, 100u);
    EXPECT_EQ(b.smplMult, 24u);
    EXPECT_EQ(b.smplDiv, 1u);
    EXPECT_TRUE(logged("Sync scan parameters: timeRes[ 1.00] acqStart[100] acqWindow[901] trmAvg: OFF\n"));

    timeRes = 4;
    ASSERT_EQ(c->setSyncScanParameters(timeRes, start, end, delay, true), 1);
    EXPECT_EQ(c->trmAvgGroup, 4u);
    EXPECT_TRUE(c->trmAvg);
    EXPECT_EQ(usbsim::currentBlock().smplDiv, 0u);
    EXPECT_EQ(usbsim::currentBlock().syncDelay, 748u);

    mark();
    // An end equal to the start of 100 is refused with one error. The resolution is passed by
    // reference, so the test also makes sure that the 2 was not overwritten.
    unsigned badEnd = 100;
    timeRes = 2;
    EXPECT_EQ(c->setSyncScanParameters(timeRes, start, badEnd, delay, false), 0);
    EXPECT_EQ(c->trmAvgGroup, 4u);  // nothing stored
    EXPECT_DOUBLE_EQ(timeRes, 2);
    EXPECT_EQ(transfersSinceMark(), "");
    EXPECT_EQ(memberErrors().size(), 1u);
}

TEST_F(SetupValuesTest, ResourcesOfTheDefaultBlock)
{
    double sweep, time, sync;
    long samples;
    ASSERT_EQ(c->getScanResources(sweep, time, sync, samples), 1);
    // The rate is the reciprocal of the sweep time: 1 / 0.002944 s = 339.67.
    EXPECT_NEAR(sweep, 339.67, 0.005);
    EXPECT_DOUBLE_EQ(time, 2944e-6);
    EXPECT_EQ(sync, -1);
    EXPECT_EQ(samples, 16);
    EXPECT_EQ(c->scanSamplesTotal.load(), 512u);
    EXPECT_EQ(transfersSinceMark(), "");  // a time-averaged estimate needs no read-back
}

TEST_F(SetupValuesTest, ResourcesOfASynchronisedScan)
{
    ASSERT_EQ(c->setScanType(false, true, true), 1);
    mark();
    double sweep, time, sync;
    long samples;
    ASSERT_EQ(c->getScanResources(sweep, time, sync, samples), 1);
    EXPECT_EQ(transfersSinceMark(), "--q rd --");
    EXPECT_DOUBLE_EQ(sync, 2000);

    usbsim::setTtlPresent(false);
    ASSERT_EQ(c->getSyncFreq(true), -1);
    // A lost signal is no failure of this call: it returns 1 with -4 as the sync figure and -1 for
    // the rest, so callers must look at the figures as well as the result.
    ASSERT_EQ(c->getScanResources(sweep, time, sync, samples), 1);
    EXPECT_EQ(sync, -4);
    EXPECT_EQ(sweep, -1);
    EXPECT_EQ(time, -1);
    EXPECT_EQ(samples, -1);
    int percent, elapsed;
    double scanTime;
    c->getScanProgress(percent, scanTime, elapsed);
    EXPECT_EQ(percent, 0);  // no total to divide by
    EXPECT_EQ(scanTime, -1);

    // A failed read does make the call return 0. The messages come in the order the error passes
    // upwards, the read first and then the parameters.
    usbsim::failOnCall(usbsim::Op::ReadData, 1);
    mark();
    EXPECT_EQ(c->getScanResources(sweep, time, sync, samples), 0);
    EXPECT_EQ(sweep, -1);
    EXPECT_EQ(samples, -1);
    EXPECT_EQ(memberErrors(), (std::vector<std::string>{"Failed to read data from Fpga\n",
                                                         "Failed to read FPGA config parameters from Fpga\n"}));

    c->connected = false;
    ASSERT_EQ(c->getScanResources(sweep, time, sync, samples), 1);
    EXPECT_EQ(sweep, -1);
    EXPECT_EQ(time, -1);
    EXPECT_EQ(sync, -1);
    EXPECT_EQ(samples, -1);
}

TEST_F(SetupValuesTest, ResourcesDuringAReadAreTheStoredOnes)
{
    double sweep, time, sync;
    long samples;
    ASSERT_EQ(c->getScanResources(sweep, time, sync, samples), 1);
    // Both settings change after the first figures were taken. While readInProgress is set, the
    // second call must repeat those figures, although they no longer match the settings.
    c->setAverage(3);
    ASSERT_EQ(c->setScanType(false, true, true), 1);
    c->readInProgress = true;  // a read that stopScan has already ended the scan of
    mark();
    double sweep2, time2, sync2;
    long samples2;
    ASSERT_EQ(c->getScanResources(sweep2, time2, sync2, samples2), 1);
    EXPECT_EQ(transfersSinceMark(), "");
    EXPECT_EQ(sweep2, sweep);
    EXPECT_EQ(time2, time);
    EXPECT_EQ(samples2, samples);
    c->readInProgress = false;
}

TEST_F(SetupValuesTest, Progress)
{
    c->scanSamplesTotal = 1000;
    c->scanSamplesAcquired = 250;
    c->scanStartTime = static_cast<int32_t>(clock.wallSeconds());
    clock.advanceMs(7500);
    int percent = -1, elapsed = -1;
    double scanTime = 0;
    EXPECT_EQ(c->getScanProgress(percent, scanTime, elapsed), 7);
    EXPECT_EQ(percent, 25);
    EXPECT_EQ(elapsed, 7);
    c->scanSamplesAcquired = 1999;  // retried sweeps count too
    // 1999 of 1000 is 199.9 percent, cut to 199. The figure is not limited to 100, so callers must
    // cope with more.
    c->getScanProgress(percent, scanTime, elapsed);
    EXPECT_EQ(percent, 199);
}

TEST_F(SetupValuesTest, SweepVoltagesReachTheUnitWithTheirWrittenBackValues)
{
    // Channel a: code = 10 V^-1 * volts + 2048; b: 20 * volts + 2000.5.
    double start[3] = {-10, -2, -500}, end[3] = {10, 2.04, 0}, step = 1;
    int lead = 0;
    // Channel a runs from code 1948 to 2148 by 10, hence 20 steps. The start of b, -2 V, is 1960.5
    // and rounds to 1961, so -1.975 V is written back; 20 increments of 4 then end at code 2041,
    // or 2.025 V. Channel c is held, so its end becomes its clamped start and not the 0 asked for.
    ASSERT_EQ(c->setScanVoltages(start, end, lead, step), 1);
    EXPECT_EQ(c->iv_steps, 20);
    EXPECT_DOUBLE_EQ(end[0], 10);
    EXPECT_DOUBLE_EQ(start[1], (1961 - 2000.5) / 20);
    EXPECT_DOUBLE_EQ(start[2], -300);  // clamped into the range of c
    EXPECT_DOUBLE_EQ(end[2], -300);
    const usbsim::UnitBlock b = usbsim::currentBlock();
    EXPECT_EQ(b.vaStart, 2048u);  // nothing written while idle
    ASSERT_EQ(c->startScan(), 1);
    const usbsim::UnitBlock r = usbsim::currentBlock();
    EXPECT_EQ(r.vaStart, 1948u);
    EXPECT_EQ(r.vaInc, 10);
    EXPECT_EQ(r.vbStart, 1961u);
    EXPECT_EQ(r.vbInc, 4);
    EXPECT_EQ(r.ivSteps, 20u);
    EXPECT_EQ(r.vcDef, 32768u - 30000u);  // the held code, while running
    EXPECT_TRUE(logged("Scan Voltages set to: s[-10.00 -1.98 -300.00] e[ 10.00  2.02 -300.00] leadCh[0  1.00] "
                       "steps: 20\n"));
}

TEST_F(SetupValuesTest, RefusedSweepKeepsTheCodesAndLeavesTheScanStopped)
{
    ASSERT_EQ(c->startScan(), 1);
    const uint16_t before = c->v_a_start;
    const uint16_t steps = c->iv_steps;
    double start[3] = {5, 0, 0}, end[3] = {7, 0, 0}, step = 0;
    int lead = 1;
    mark();
    // The running scan is stopped before the zero step is refused, and the refusal does not start
    // it again.
    EXPECT_EQ(c->setScanVoltages(start, end, lead, step), 0);
    EXPECT_EQ(transfersSinceMark(), "C-");
    EXPECT_FALSE(c->run_en.load());
    EXPECT_EQ(c->v_a_start, before);
    EXPECT_EQ(c->iv_steps, steps);
    EXPECT_EQ(memberErrors(), std::vector<std::string>{"Failed to set scan voltages -> leadCh 1 step cannot be 0\n"});

    // With lead -1 the step is a number of points, and 0.4 rounds to none, so the message speaks
    // of a minimal number.
    lead = -1;
    step = 0.4;
    mark();
    EXPECT_EQ(c->setScanVoltages(start, end, lead, step), 0);
    EXPECT_EQ(memberErrors(),
              std::vector<std::string>{"Failed to set scan voltages -> Minimal number of steps (0.400000) is 1\n"});
}

TEST_F(SetupValuesTest, BenchOverloads)
{
    EXPECT_EQ(c->setScanVoltages(2u, 0.0, 1.0, 10.0, 1.0, 0.0), 0);
    EXPECT_EQ(memberErrors(), std::vector<std::string>{"Channel [2] doesn't exist\n"});
    // Channel b has 20 codes per volt, so 1 V steps give 20 up and -20 down. The 11 points up plus
    // one make 12, and the 11 points down bring the total to 23.
    ASSERT_EQ(c->setScanVoltages(1u, 0.0, 1.0, 10.0, 1.0, 0.0), 1);
    EXPECT_EQ(c->v_b_inc, 20);
    EXPECT_EQ(c->v_b_inc2, -20);
    EXPECT_EQ(c->iv_steps, 23);
    EXPECT_EQ(c->iv_steps2, 12);

    double as = -1, ad = 0.5, ae = 1, bs = 0, bd = 1, be = 0, vc = 1000;
    ASSERT_EQ(c->setScanVoltages(as, ad, ae, bs, bd, be, vc), 1);
    EXPECT_EQ(c->iv_steps, 6);
    EXPECT_EQ(c->iv_steps2, 6);
    EXPECT_DOUBLE_EQ(ae, 1);
    EXPECT_DOUBLE_EQ(vc, 300);
    EXPECT_TRUE(logged("Scan Voltages set to: va[-1.00  0.50  1.00] vb[ 0.03  0.00  0.03] vc[ 300.00] steps[6 6]\n"));
}

TEST_F(SetupValuesTest, IdleVoltagesWithoutAUnitAreRewrittenOnly)
{
    c->connected = false;
    double v[3] = {1.04, 500, -3.3};
    // 1.04 V is code 2058.4, which rounds to 2058 and comes back as 1.0. -3.3 V falls exactly on a
    // code and is kept.
    ASSERT_EQ(c->setDefVoltages(v), 1);
    EXPECT_DOUBLE_EQ(v[0], 1.0);
    EXPECT_DOUBLE_EQ(v[1], (3601 - 2000.5) / 20);  // clamped, then as the code gives it
    EXPECT_DOUBLE_EQ(v[2], -3.3);
    EXPECT_TRUE(logSinceMark().empty());
    EXPECT_EQ(transfersSinceMark(), "");
}

} // namespace
