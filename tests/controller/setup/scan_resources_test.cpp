// The time model of the unit's sweep, against the hand-computed figures.
#include "setup/ScanResourcesModel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rafton;

namespace {

// Baseline for the time-averaged cases. Its sweep takes 8 * (4 + 2 * 32) + 7 * 200 + 1000 = 2944
// us: IV delay and samples for every step, the next-step delay seven times, the first-step delay
// once.
ScanModel timeAveraged()
{
    ScanModel m;
    m.ivSteps = 8;
    m.ivSamples = 32;
    m.ivDelay = 4;
    m.nsDelay = 200;
    m.fsDelay = 1000;
    return m;
}

// Baseline with a period of 1000 us. Both settling delays sit exactly at the 5 us slack, so they
// cost no extra period, and smplNum is too large to limit the slots.
ScanModel synchronised()
{
    ScanModel m;
    m.syncMode = true;
    m.ivSteps = 8;
    m.ivDelay = 4;
    m.nsDelay = 5;
    m.fsDelay = 5;
    m.periodCounts = 192000;
    m.smplNum = 0xFFFFF;
    m.smplMult = 24;
    m.locked = true;
    m.firmwareId = 0xACF1;
    return m;
}

TEST(ScanResourcesTest, TimeAveragedFigures)
{
    struct Case {
        const char* name;
        ScanModel m;
        double T;
        uint32_t words;
        int32_t doubles;
    };
    // A first-step delay below the next-step delay is replaced by it: 100 counts as 200, so the
    // sweep takes 544 + 8 * 200 = 2144 us.
    ScanModel fsShort = timeAveraged();
    fsShort.fsDelay = 100;
    ScanModel upDown = timeAveraged();
    upDown.upDown = true;
    // Averaging three sweeps triples time and words, but the doubles stay at 32 because the sweeps
    // share one result.
    ScanModel averaged = upDown;
    averaged.avgSweeps = 3;
    const Case cases[] = {
        {"first step longer", timeAveraged(), 2944, 512, 16},
        {"first step shorter", fsShort, 2144, 512, 16},
        {"double ended", upDown, 5888, 1024, 32},
        {"three sweeps", averaged, 3 * 5888, 3072, 32},
    };
    for (const auto& k : cases) {
        const ScanEstimate e = estimateScan(k.m);
        // T covers all averaged sweeps, whereas sweepFreq is the rate of a single one, so three
        // sweeps give the same rate as one.
        const double sweepT = k.T / k.m.avgSweeps;
        EXPECT_DOUBLE_EQ(e.timeDuration, k.T / 1e6) << k.name;
        EXPECT_DOUBLE_EQ(e.sweepFreq, 1e6 / sweepT) << k.name;
        EXPECT_EQ(e.samplesTotal, k.words) << k.name;
        EXPECT_EQ(e.memorySize, k.doubles) << k.name;
        EXPECT_EQ(e.syncFreq, -1) << k.name;
    }
    EXPECT_NEAR(estimateScan(timeAveraged()).sweepFreq, 339.67, 0.005);
    // With no steps and no first delay the rate is reported as -1, not as infinity.
    ScanModel empty = timeAveraged();
    empty.ivSteps = 0;
    empty.fsDelay = 0;
    EXPECT_EQ(estimateScan(empty).sweepFreq, -1);
}

TEST(ScanResourcesTest, SynchronisedFigures)
{
    EXPECT_EQ(usableSlots(192000, 0xFFFFF), 996);
    EXPECT_EQ(usableSlots(192000, 500), 500);
    EXPECT_EQ(usableSlots(5, 0xFFFFF), 0);  // too short a period for one slot
    EXPECT_EQ(windowSlots(996, 0, 100), 896);
    // Both parts round up to whole groups of 8: 996 / 8 gives 125 and 100 / 8 gives 13, leaving
    // 112. A delay longer than the slots gives 0, never a negative count.
    EXPECT_EQ(windowSlots(996, 8, 100), 125 - 13);
    EXPECT_EQ(windowSlots(50, 0, 100), 0);

    ScanEstimate e = estimateScan(synchronised());
    EXPECT_DOUBLE_EQ(e.timeDuration, 16001 / 1e6);
    // Two words for each of 996 slots in 8 steps: 2 * 996 * 8 = 15936.
    EXPECT_EQ(e.samplesTotal, 15936u);
    EXPECT_EQ(e.memorySize, 15936);
    EXPECT_DOUBLE_EQ(e.syncFreq, 1000);

    ScanModel later = synchronised();
    later.firmwareId = 0xACE0;
    EXPECT_DOUBLE_EQ(estimateScan(later).syncFreq, 2000);

    // A settling delay beyond the slack of 5 us costs whole periods: one for
    // the first step, one for each next step, one for every step's IV delay.
    ScanModel slow = synchronised();
    slow.fsDelay = 6;
    EXPECT_DOUBLE_EQ(estimateScan(slow).timeDuration, (16001 + 1000) / 1e6);
    slow.nsDelay = 6;
    EXPECT_DOUBLE_EQ(estimateScan(slow).timeDuration, (16001 + 1000 + 7000) / 1e6);
    // 1006 us is 1001 beyond the slack, more than one period of 1000 us, so each of the three
    // charges becomes two periods.
    slow.ivDelay = 1006;
    EXPECT_DOUBLE_EQ(estimateScan(slow).timeDuration, (16001 + 2000 + 7 * 2000 + 8 * 2000) / 1e6);

    // Groups of 4 turn 996 slots into 249 values. Only the memory shrinks; the unit still sends
    // every word.
    ScanModel grouped = synchronised();
    grouped.trmAvg = true;
    grouped.trmAvgGroup = 4;
    e = estimateScan(grouped);
    EXPECT_EQ(e.samplesTotal, 15936u);
    EXPECT_EQ(e.memorySize, 2 * 249 * 8);
}

// Too low is reported before too high, and both before a missing lock or zero period, as the last
// case shows with -2. samplesTotal is unsigned, so its unknown value is 0 where the others use -1.
TEST(ScanResourcesTest, NoPeriodLeavesTimesAndSizesUnknown)
{
    struct Case {
        bool locked, high, low;
        uint32_t period;
        double syncFreq;
    } cases[] = {
        {false, false, false, 192000, -4}, {true, false, false, 0, -4}, {true, false, true, 192000, -2},
        {true, true, false, 192000, -3},   {false, true, true, 0, -2},
    };
    for (const auto& k : cases) {
        ScanModel m = synchronised();
        m.locked = k.locked;
        m.tooHigh = k.high;
        m.tooLow = k.low;
        m.periodCounts = k.period;
        const ScanEstimate e = estimateScan(m);
        EXPECT_EQ(e.syncFreq, k.syncFreq);
        EXPECT_EQ(e.sweepFreq, -1);
        EXPECT_EQ(e.timeDuration, -1);
        EXPECT_EQ(e.memorySize, -1);
        EXPECT_EQ(e.samplesTotal, 0u);
    }
}

// One double-ended sweep already needs 4095 * 1048575 * 4 words, about 17 billion, so the total
// must stop at the 32-bit maximum and not wrap to a small number.
TEST(ScanResourcesTest, ExtremeSettingsGiveFiniteCappedFigures)
{
    ScanModel m = timeAveraged();
    m.ivSteps = 4095;
    m.ivSamples = 0xFFFFF;
    m.upDown = true;
    m.avgSweeps = 0xFFFFFFFF;
    const ScanEstimate e = estimateScan(m);
    EXPECT_TRUE(std::isfinite(e.timeDuration));
    EXPECT_EQ(e.samplesTotal, 0xFFFFFFFFu);
    ScanModel s = synchronised();
    s.smplMult = 0;
    EXPECT_TRUE(std::isfinite(estimateScan(s).timeDuration));
    s = synchronised();
    // A period of one count is too short for a single slot, yet no figure may become infinite or
    // NaN.
    s.periodCounts = 1;
    const ScanEstimate tiny = estimateScan(s);
    EXPECT_TRUE(std::isfinite(tiny.timeDuration) && std::isfinite(tiny.sweepFreq));
}

} // namespace
