/*
 * Derives the settings of three channels from a DC bias, an energy range and a step. The free room
 * on either side of the range is turned into a small count of extra steps, which widens the first
 * channel's sweep, while the other two are held at one voltage. The counts are returned with the
 * settings, so the caller can tell the extra points from the wanted ones.
 */
#include "automaticsweep.h"

#include <algorithm>
#include <cmath>

namespace automaticsweep {

namespace {

constexpr double EXTRA_ROOM_V = 20.0;
constexpr int MAX_EXTRA_POINTS = 10;
constexpr double COLLECTOR_BELOW_BIAS_V = 60.0;

int extraPoints(double room, double resolution)
{
    // The box does not go below 0.2 eV; a zero or missing resolution gives
    // no extra points rather than a division by zero.
    if (!(resolution > 0.0) || std::isnan(room))
        return 0;
    // Whole volts first, then whole steps: room 7.9 at step 2 gives 7 V and 3 points. Negative
    // room ends at 0, and clamping before the cast keeps a huge quotient from a tiny step within
    // int.
    const double volts = std::trunc(std::min(room, EXTRA_ROOM_V));
    const double points = std::trunc(volts / resolution);
    return static_cast<int>(std::clamp(points, 0.0, double(MAX_EXTRA_POINTS)));
}

} // namespace

AutomaticSweep automaticSweep(const AutomaticSweepInput& in)
{
    AutomaticSweep out;
    const double dc = in.dcBias;
    const double res = in.energyResolution;
    out.pointsBelow = extraPoints(dc - in.gridTwoStartMinimum, res);
    out.pointsAbove = extraPoints(in.gridTwoEndMaximum - (dc + in.ionEnergyRange), res);

    out.settings[0] = {true, dc - res * out.pointsBelow, dc + in.ionEnergyRange + res * out.pointsAbove, res};
    // std::clamp needs its lower bound first, so the two limits are sorted here.
    const double collector = std::clamp(dc - COLLECTOR_BELOW_BIAS_V, std::min(in.collectorMinimum, in.collectorMaximum),
                                        std::max(in.collectorMinimum, in.collectorMaximum));
    out.settings[1] = {false, collector, collector, 1.0};
    out.settings[2] = {false, collector, collector, 1.0};
    return out;
}

double maxIonEnergyRange(double gridTwoStartMaximum, double dcBias)
{
    return dcBias > gridTwoStartMaximum ? 0.0 : gridTwoStartMaximum - dcBias;
}

} // namespace automaticsweep
