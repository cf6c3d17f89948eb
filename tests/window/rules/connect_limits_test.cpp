// Limits the window takes from the connected unit's calibration record.
#include "connectlimits.h"

#include <gtest/gtest.h>

namespace {

// Channel a, b, c of the controller, each pair as the record stores it.
const double RECORD[3][2] = {{100.0, -100.0}, {-80.0, 80.0}, {300.0, -250.0}};

} // namespace

TEST(ConnectLimits, EachWindowChannelTakesItsControllerChannelSorted)
{
    const struct {
        bool secondVariant;
        double grid2[2], collector[2], grid1[2];
    } cases[] = {
        {false, {-100.0, 100.0}, {-80.0, 80.0}, {-250.0, 300.0}},
        // grid 2 is the controller's third channel, grid 1 its first
        {true, {-250.0, 300.0}, {-80.0, 80.0}, {-100.0, 100.0}},
    };
    for (const auto& c : cases) {
        const auto limits = connectlimits::channelLimits(RECORD, c.secondVariant);
        EXPECT_EQ(limits[0].minimum, c.grid2[0]) << c.secondVariant;
        EXPECT_EQ(limits[0].maximum, c.grid2[1]) << c.secondVariant;
        EXPECT_EQ(limits[1].minimum, c.collector[0]) << c.secondVariant;
        EXPECT_EQ(limits[1].maximum, c.collector[1]) << c.secondVariant;
        EXPECT_EQ(limits[2].minimum, c.grid1[0]) << c.secondVariant;
        EXPECT_EQ(limits[2].maximum, c.grid1[1]) << c.secondVariant;
    }
}

TEST(ConnectLimits, DcBiasFromChannelZeroAsStored)
{
    const double ordered[3][2] = {{-150.0, 150.0}, {0.0, 0.0}, {-300.0, 300.0}};
    const auto normal = connectlimits::dcBiasLimits(ordered);
    EXPECT_EQ(normal.minimum, -90.0);
    EXPECT_EQ(normal.maximum, 150.0);
    // Not sorted: a record storing the limits the other way round gives a
    // range whose minimum lies above its maximum.
    const auto reversed = connectlimits::dcBiasLimits(RECORD);
    EXPECT_EQ(reversed.minimum, 160.0);
    EXPECT_EQ(reversed.maximum, -100.0);
}

TEST(ConnectLimits, EnergyResolutionByVariant)
{
    EXPECT_EQ(connectlimits::energyResolutionLimits(false).minimum, 0.2);
    EXPECT_EQ(connectlimits::energyResolutionLimits(true).minimum, 1.0);
    EXPECT_EQ(connectlimits::energyResolutionLimits(false).maximum, 20.0);
    EXPECT_EQ(connectlimits::energyResolutionLimits(true).maximum, 20.0);
}
