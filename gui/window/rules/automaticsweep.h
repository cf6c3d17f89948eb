#pragma once

#include "sweepsettings.h"

// The automatic sweep of the standard layout: from the DC bias of the
// electrode, the ion energy range to resolve and the energy resolution, a
// grid 2 sweep over the range with a few extra points below and above it,
// which the plot then leaves out. All voltages in volts, energies in eV
// (singly charged ions: 1 eV per volt).
namespace automaticsweep {

struct AutomaticSweepInput {
    double dcBias = 0.0;             // dcBiasSpin
    double ionEnergyRange = 0.0;     // ionEnergyRangeSpin
    double energyResolution = 1.0;   // energyResolutionSpin, the sweep step
    double gridTwoStartMinimum = 0.0; // lowest value vaStartSpin takes
    double gridTwoEndMaximum = 0.0;   // highest value vaEndSpin takes
    double collectorMinimum = 0.0;    // limits of vbStartSpin
    double collectorMaximum = 0.0;
};

struct AutomaticSweep {
    // Extra sweep points below the DC bias and above the top of the range:
    // as many resolution steps as fit in the room the grid 2 limits leave,
    // counted over at most 20 V, at most 10 and never fewer than 0.
    int pointsBelow = 0;
    int pointsAbove = 0;
    // Grid 2 sweeps; the collector and grid 1 sit at the collector's voltage,
    // DC bias - 60 V within the collector box's limits.
    sweepsettings::SweepSettings settings;
};

AutomaticSweep automaticSweep(const AutomaticSweepInput& in);

// Largest ion energy range that fits under the highest grid 2 start voltage
// above the DC bias; 0 when the bias lies above it.
double maxIonEnergyRange(double gridTwoStartMaximum, double dcBias);

} // namespace automaticsweep
