/*
 * Turns the calibration record's voltage pairs, and the hardware variant, into limits for the
 * window's boxes.
 */
#include "connectlimits.h"

#include "channelorder.h"

#include <algorithm>

namespace connectlimits {

std::array<Limits, 3> channelLimits(const double vRange[3][2], bool secondVariant)
{
    std::array<Limits, 3> out;
    for (int k = 0; k < 3; ++k) {
        // k counts in window order: on the second variant k = 0 reads the controller's channel 2.
        const double* pair = vRange[channelorder::controllerChannel(k, secondVariant)];
        // A stored pair of 5 and -100 becomes -100 to 5.
        out[k] = {std::min(pair[0], pair[1]), std::max(pair[0], pair[1])};
    }
    return out;
}

Limits dcBiasLimits(const double vRange[3][2])
{
    return {vRange[0][0] + 60.0, vRange[0][1]};
}

Limits energyResolutionLimits(bool secondVariant)
{
    return {secondVariant ? 1.0 : 0.2, 20.0};
}

} // namespace connectlimits
