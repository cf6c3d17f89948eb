// The automatic sweep set-up of the standard layout and the ion energy
// range's maximum, from hand-worked cases.
#include "automaticsweep.h"

#include <gtest/gtest.h>

namespace {

automaticsweep::AutomaticSweepInput input(double dc, double range, double res, double vaStartMin = -100.0,
                                 double vaEndMax = 200.0, double vbMin = -1000.0, double vbMax = 1000.0)
{
    automaticsweep::AutomaticSweepInput in;
    in.dcBias = dc;
    in.ionEnergyRange = range;
    in.energyResolution = res;
    in.gridTwoStartMinimum = vaStartMin;
    in.gridTwoEndMaximum = vaEndMax;
    in.collectorMinimum = vbMin;
    in.collectorMaximum = vbMax;
    return in;
}

} // namespace

TEST(AutomaticSweep, WorkedExample)
{
    // vaStartSpin from -100 V, vaEndSpin up to 200 V, 10 V bias, 50 eV range,
    // 3 eV resolution: 6 extra points each side, grid 2 from -8 V to 78 V.
    const auto s = automaticsweep::automaticSweep(input(10.0, 50.0, 3.0));
    EXPECT_EQ(s.pointsBelow, 6);
    EXPECT_EQ(s.pointsAbove, 6);
    EXPECT_TRUE(s.settings[0].sweeps);
    EXPECT_DOUBLE_EQ(s.settings[0].start, -8.0);
    EXPECT_DOUBLE_EQ(s.settings[0].end, 78.0);
    EXPECT_DOUBLE_EQ(s.settings[0].step, 3.0);
    for (int k = 1; k < 3; ++k) {
        EXPECT_FALSE(s.settings[k].sweeps) << k;
        EXPECT_DOUBLE_EQ(s.settings[k].start, -50.0) << k;
        EXPECT_DOUBLE_EQ(s.settings[k].end, -50.0) << k;
        EXPECT_DOUBLE_EQ(s.settings[k].step, 1.0) << k;
    }
}

TEST(AutomaticSweep, ExtraPointsFromTheRoomLeftByTheGridTwoLimits)
{
    struct Case {
        const char* what;
        automaticsweep::AutomaticSweepInput in;
        int below, above;
        double start, end;
    };
    const Case cases[] = {
        // 5 V below the bias: trunc(5 / 3) = 1; above, 200 - 60 = 140 V, capped at 20 V
        {"little room below", input(10.0, 50.0, 3.0, 5.0), 1, 6, 7.0, 78.0},
        // 7.9 V is truncated to 7 V before the division: trunc(7 / 2) = 3
        {"room truncated to whole volts", input(0.0, 10.0, 2.0, -7.9, 17.9), 3, 3, -6.0, 16.0},
        // 20 V / 0.2 eV = 100 points, at most 10
        {"at most ten", input(0.0, 100.0, 0.2), 10, 10, -2.0, 102.0},
        // bias below the lowest grid 2 voltage: no points, not a negative count
        {"bias below the grid 2 range", input(-150.0, 50.0, 2.0), 0, 10, -150.0, -80.0},
        // range reaching past the highest grid 2 voltage
        {"range above the grid 2 range", input(10.0, 250.0, 2.0), 10, 0, -10.0, 260.0},
        // less than one step of room
        {"room under one step", input(10.0, 50.0, 5.0, 6.0, 64.0), 0, 0, 10.0, 60.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto s = automaticsweep::automaticSweep(c.in);
        EXPECT_EQ(s.pointsBelow, c.below);
        EXPECT_EQ(s.pointsAbove, c.above);
        EXPECT_DOUBLE_EQ(s.settings[0].start, c.start);
        EXPECT_DOUBLE_EQ(s.settings[0].end, c.end);
        EXPECT_DOUBLE_EQ(s.settings[0].step, c.in.energyResolution);
    }
}

TEST(AutomaticSweep, CollectorAndGridOneSitSixtyVoltsBelowTheBiasWithinTheCollectorLimits)
{
    const struct {
        double dc, vbMin, vbMax, expected;
    } cases[] = {
        {10.0, -80.0, 80.0, -50.0},
        {-30.0, -80.0, 80.0, -80.0},  // -90 V is below the collector's limit
        {200.0, -80.0, 80.0, 80.0},   // 140 V above it
        {-950.0, -1000.0, 1000.0, -1000.0},
    };
    for (const auto& c : cases) {
        const auto s = automaticsweep::automaticSweep(input(c.dc, 10.0, 1.0, -1000.0, 1000.0, c.vbMin, c.vbMax));
        EXPECT_DOUBLE_EQ(s.settings[1].start, c.expected) << c.dc;
        EXPECT_DOUBLE_EQ(s.settings[1].end, c.expected) << c.dc;
        EXPECT_DOUBLE_EQ(s.settings[2].start, c.expected) << c.dc;
        EXPECT_DOUBLE_EQ(s.settings[2].end, c.expected) << c.dc;
    }
}

TEST(MaxIonEnergyRange, RoomAboveTheBiasOrNone)
{
    const struct {
        double vaStartMax, dc, expected;
    } cases[] = {{150.0, 10.0, 140.0}, {150.0, -50.0, 200.0}, {150.0, 150.0, 0.0}, {150.0, 160.0, 0.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(automaticsweep::maxIonEnergyRange(c.vaStartMax, c.dc), c.expected) << c.dc;
}
