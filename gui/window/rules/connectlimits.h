#pragma once

#include <array>

// Limits the window takes from a connected unit's calibration record, whose
// vRange holds each of the controller's channels' two voltage limits in no
// particular order.
namespace connectlimits {

struct Limits {
    double minimum = 0.0;
    double maximum = 0.0;
};

// The sweep and idle-voltage box limits of grid 2, collector and grid 1
// (window order), each channel's two stored limits sorted.
std::array<Limits, 3> channelLimits(const double vRange[3][2], bool secondVariant);

// dcBiasSpin: the controller's channel 0 as stored, its first limit raised by
// 60 V, on either hardware variant.
Limits dcBiasLimits(const double vRange[3][2]);

// energyResolutionSpin, in eV: the second variant cannot resolve below 1 eV.
Limits energyResolutionLimits(bool secondVariant);

} // namespace connectlimits
