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

// True when `acquired` has the frames and points of `dataSet` and lies on
// its axis. The step of a frame is the median gap between neighbouring
// voltages of the data set, so the turn of a symmetric sweep and a noisy
// gap leave it alone; the rule assumes one step per frame. The
// acquisition's offset from the data set, in steps, is fitted with a
// straight line over its voltages: that line must stay within a quarter of
// a step over the whole axis, and each point within one step. Measured
// voltages read with one ADC code of noise (9 mV) each, so against the data
// set the offset of one point scatters by about 13 mV, an eighth of the
// finest step the controls give (0.1 V): no point reaches a whole step, and
// the line, fitted over many points, stays far inside its quarter. A sweep
// moved by half a step, or one of another step whose ends lie half a step
// or more apart from the data set's, misses the line's tolerance. A frame
// with no gap, as on an axis that does not move, must agree exactly.
// Over a sweep of only a few points the line cannot average the noise
// away, and reading noise alone still restarts an average now and then:
// about 12 % of acquisitions at 2 points, 2 % at 5, under 0.5 % from 8,
// none seen from 31 on. That fails safe: a new average begins, and no
// traces of two sweeps are mixed.
bool sameVoltageAxis(const Axis& dataSet, const Axis& acquired);

} // namespace voltageaxis
