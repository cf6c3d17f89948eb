#pragma once

// Whether an acquisition was measured on the voltage axis of the data set on
// screen. An opened file's controls may describe a sweep its traces were not
// taken on (a file saved after a sweep edit, before a scan on the new
// sweep): its own voltages tell.
namespace voltageaxis {

// Voltages [V] of a buffer in the trace store's layout: `frames` frames one
// after the other, each `points` voltages followed by their `points`
// currents. The DC bias is already subtracted.
struct Axis {
    const double* data = nullptr;
    unsigned frames = 0;
    unsigned points = 0;
};

// True when `acquired` has the frames and points of `dataSet` and each of
// its voltages lies within a quarter of the data set's step at that point
// (the wider of the gaps to its two neighbours, so the turn of a symmetric
// sweep keeps its tolerance). A reading's noise stays far inside that; a
// sweep moved by half a step or more does not. A point with no gap on
// either side, as on an axis that does not move, must agree exactly.
bool sameVoltageAxis(const Axis& dataSet, const Axis& acquired);

} // namespace voltageaxis
