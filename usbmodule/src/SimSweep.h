// One sweep of the simulated unit: its words as the unit measures them
// (period count, data words in the unit's order, time count), built from the
// block the unit runs with and the physics in front of the sensor.
#ifndef USBSIM_SIMSWEEP_H
#define USBSIM_SIMSWEEP_H

#include "usbmodule_stream_control.h"

#include <cstdint>
#include <random>
#include <vector>

namespace usbsim::detail {

struct SweepPlan {
    bool synchronised = false;
    uint32_t period = 0;     // count-clock ticks of the TTL period
    double countMHz = 192.0; // count clock
    double sweepUs = 0.0;    // how long the unit takes for the sweep
};

// How long one sweep takes the unit, in microseconds: free-running, its
// settling delays and two ADC samples per microsecond slot and step;
// synchronised, whole TTL periods, for the points and for every settling
// delay longer than the part of a period the unit does not acquire.
double sweepMicroseconds(const UnitBlock& block, uint32_t period, double countMHz);

// The most data words the simulation holds for one sweep (64 MiB). A sweep
// set up longer is sent up to there and then ended as a unit that quit, so
// a mistaken setting costs an error code instead of the host's memory.
constexpr std::size_t MAX_SWEEP_WORDS = std::size_t(1) << 25;

// The sweep's payload: [period low, high] when synchronised, the data words,
// then the two time words. Injected faults shape it; cut tells whether the
// sweep hit MAX_SWEEP_WORDS.
std::vector<uint16_t> buildSweep(const UnitBlock& block, const SweepPlan& plan, const StreamPhysics& physics,
                                 StreamLayout layout, const SweepInjection* injection, std::mt19937& rng,
                                 bool& cut);

} // namespace usbsim::detail

#endif
