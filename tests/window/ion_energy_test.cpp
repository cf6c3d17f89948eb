// The DC bias comes off the voltages of every frame of a scan's buffer and
// leaves its currents alone.
#include "ionenergy.h"

#include <gtest/gtest.h>

#include <vector>

TEST(IonEnergy, TheBiasComesOffEveryFramesVoltagesOnly)
{
    const struct {
        const char* name;
        unsigned frames, points;
        double dcBias;
        std::vector<double> buffer;
        std::vector<double> expected;
    } cases[] = {
        {"one frame", 1, 3, 10.0, {0, 1, 2, -1e-6, -2e-6, -3e-6}, {-10, -9, -8, -1e-6, -2e-6, -3e-6}},
        {"two frames", 2, 2, 2.5, {5, 6, -1e-6, -2e-6, 7, 8, -3e-6, -4e-6},
         {2.5, 3.5, -1e-6, -2e-6, 4.5, 5.5, -3e-6, -4e-6}},
        {"negative bias", 1, 2, -20.0, {-30, 0, -5e-7, 0}, {-10, 20, -5e-7, 0}},
        {"no bias", 2, 1, 0.0, {1, -1e-6, 2, -2e-6}, {1, -1e-6, 2, -2e-6}},
        // Only the frames named: what follows them is not the scan's.
        {"frames named only", 1, 1, 1.0, {4, -1e-6, 9, 9}, {3, -1e-6, 9, 9}},
        {"no frames", 0, 2, 5.0, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"no points", 3, 0, 5.0, {1, 2}, {1, 2}},
    };
    for (const auto& c : cases) {
        std::vector<double> buffer = c.buffer;
        ionenergy::subtractDcBias(buffer.data(), c.frames, c.points, c.dcBias);
        EXPECT_EQ(buffer, c.expected) << c.name;
    }
}
