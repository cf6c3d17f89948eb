// Timing of synchronised scans: multiplier table, divider, window, delay and
// the TTL frequency per result code and per firmware clock.
#include "setup/SyncTiming.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rafton;

namespace {

TEST(SyncTimingTest, MultiplierTableAndWrittenBackTimeStep)
{
    struct Case {
        double timeRes;
        unsigned mult, div;
        double timeResOut;
    } cases[] = {
        {0.01, 1, 0, 1 / 24.0}, {0.0625, 2, 0, 2 / 24.0}, {0.1, 2, 0, 2 / 24.0}, {0.125, 3, 0, 3 / 24.0},
        {0.2, 4, 0, 4 / 24.0},  {0.25, 6, 0, 0.25},       {0.4, 8, 0, 8 / 24.0}, {0.5, 12, 0, 0.5},
        {0.74, 12, 0, 0.5},     {0.75, 24, 0, 1},         {-0.1, 2, 0, 2 / 24.0}, {1, 24, 1, 1},
        {2.5, 24, 3, 3},        {4, 24, 4, 4},            {300, 24, 255, 255},
    };
    for (const auto& k : cases) {
        const SyncWindow w = computeSyncWindow({k.timeRes, 0, 0, 0, false, 0});
        EXPECT_EQ(w.smplMult, k.mult) << k.timeRes;
        EXPECT_EQ(w.smplDiv, k.div) << k.timeRes;
        EXPECT_DOUBLE_EQ(w.timeRes, k.timeResOut) << k.timeRes;
        EXPECT_EQ(w.trmAvgGroup, 0u);
    }
}

TEST(SyncTimingTest, WindowAndDelayWithAndWithoutAKnownPeriod)
{
    struct Case {
        double timeRes;
        unsigned acqStart, acqEnd, syncDelay;
        bool trmAvg;
        double syncFreq;
        uint32_t smplNum, delay, group;
        unsigned div;
    } cases[] = {
        {1, 100, 0, 0, false, 1000, 1001, 1000, 0, 1},      // to the period's end
        {0.5, 100, 0, 0, false, 1000, 1001, 1000, 0, 0},
        {8, 100, 0, 0, false, 1000, 1008, 1000, 0, 8},      // whole bins of the divider
        {1, 100, 400, 250, false, 1000, 401, 750, 0, 1},    // explicit end inside the period
        {1, 100, 5000, 1250, false, 1000, 1001, 750, 0, 1}, // end beyond the period: the period
        {4, 0, 0, 0, true, 1000, 1004, 998, 4, 0},          // software grouping, 2 us earlier
        {4, 0, 0, 0, false, 1000, 1004, 1000, 0, 4},
        {1, 0, 0, 999, true, 1000, 1001, 1, 0, 1},
        {8, 0, 0, 999, true, 1000, 1008, 997, 8, 0},         // delay kept within the period
        {1, 100, 0, 0, false, -4, 0xFFFFF, 0, 0, 1},         // no period known
        {1, 100, 300, 40, false, 0, 301, 0, 0, 1},
        {1, 2000000, 0, 0, false, -1, 0xFFFFF, 0, 0, 1},    // start capped to 20 bits
        {1, 100, 0, 0, false, 5e6, 0xFFFFF, 0, 0, 1},        // a period below 1 us is no period
        // A start past the period's end, the window to the period's end: the
        // period itself ends the window.
        {1, 600, 0, 0, false, 2000, 501, 500, 0, 1},
        {8, 600, 0, 0, false, 2000, 512, 500, 0, 8},
        {1, 1500, 0, 0, false, 1000, 1001, 1000, 0, 1},
        {1, 2000000, 0, 0, false, 1000, 0xFFFFF, 1000, 0, 1}, // beyond 20 bits the end wraps past the field
    };
    for (const auto& k : cases) {
        const SyncWindow w = computeSyncWindow({k.timeRes, k.acqStart, k.acqEnd, k.syncDelay, k.trmAvg, k.syncFreq});
        ASSERT_FALSE(w.refused);
        EXPECT_EQ(w.smplNum, k.smplNum) << k.timeRes << " " << k.acqStart << " " << k.acqEnd;
        EXPECT_EQ(w.delay, k.delay) << k.timeRes << " " << k.syncDelay;
        EXPECT_EQ(w.trmAvgGroup, k.group);
        EXPECT_EQ(w.smplDiv, k.div);
        EXPECT_EQ(w.acqStart, std::min(k.acqStart, 0xFFFFFu));
    }
}

TEST(SyncTimingTest, WindowEndingAtOrBeforeItsStartIsRefused)
{
    EXPECT_TRUE(computeSyncWindow({1, 100, 100, 0, false, 0}).refused);
    EXPECT_TRUE(computeSyncWindow({1, 100, 50, 0, false, 1000}).refused);
    EXPECT_TRUE(computeSyncWindow({1, 1500, 2000, 0, false, 1000}).refused);  // the period ends first
    EXPECT_FALSE(computeSyncWindow({1, 100, 101, 0, false, 1000}).refused);
    // A window to the period's end is never refused, not even from beyond
    // the period (the period then ends it, see above).
    EXPECT_FALSE(computeSyncWindow({1, 1500, 0, 0, false, 1000}).refused);
    // A start at the period's end: the widest window, as the unit takes it.
    EXPECT_EQ(computeSyncWindow({1, 1000, 0, 0, false, 1000}).smplNum, 0xFFFFFu);
}

TEST(SyncTimingTest, NonFiniteTimeStepIsNamedAndNothingIsComputed)
{
    for (double timeRes : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        const SyncWindow w = computeSyncWindow({timeRes, 10, 0, 100, true, 1000});
        EXPECT_STREQ(w.nonFinite, "timeRes");
        EXPECT_EQ(w.smplNum, 0u);
    }
    // Finite extremes keep the table and the divider's cap.
    EXPECT_EQ(computeSyncWindow({1e300, 10, 0, 100, false, 1000}).smplDiv, 255);
    EXPECT_EQ(computeSyncWindow({-1e300, 10, 0, 100, false, 1000}).smplMult, 24);
    EXPECT_EQ(computeSyncWindow({1e300, 10, 0, 100, false, 1000}).nonFinite, nullptr);
}

TEST(SyncTimingTest, FrequencyPerResultCodeAndFirmwareClock)
{
    EXPECT_EQ(syncFrequencyResult(false, true, true, 96000, 0xACF1), -1);
    EXPECT_EQ(syncFrequencyResult(true, true, true, 96000, 0xACF1), -2);
    EXPECT_EQ(syncFrequencyResult(true, false, true, 96000, 0xACF1), -3);
    EXPECT_EQ(syncFrequencyResult(true, false, false, 0, 0xACF1), -4);
    struct Case {
        uint16_t firmware;
        double hz;
    } clocks[] = {{0xACF1, 2000}, {0xACDF, 2000}, {0xAC00, 2000}, {0xACE0, 4000}, {0xACF0, 4000}, {0xACF2, 4000}};
    for (const auto& k : clocks)
        EXPECT_DOUBLE_EQ(syncFrequencyResult(true, false, false, 96000, k.firmware), k.hz) << std::hex << k.firmware;
}

} // namespace
