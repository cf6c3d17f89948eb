// Test-only control of the simulated unit's measured-data stream
// (usbmodule_stream_control.h).
#include "SimState.h"
#include "usbmodule_stream_control.h"

using namespace usbsim::detail;

namespace usbsim {
namespace {

using Guard = std::lock_guard<std::mutex>;

} // namespace

void setStreamPhysics(const StreamPhysics& physics, const std::string& module)
{
    Guard lock(state().mutex);
    controlledModule(module).stream.physics = physics;
}

// Returns a copy made under the lock, so later changes do not reach the caller's value.
StreamPhysics streamPhysics(const std::string& module)
{
    Guard lock(state().mutex);
    return controlledModule(module).stream.physics;
}

void setStreamShape(const StreamShape& shape, const std::string& module)
{
    Guard lock(state().mutex);
    controlledModule(module).stream.shape = shape;
}

void setStreamLayout(StreamLayout layout, const std::string& module)
{
    Guard lock(state().mutex);
    controlledModule(module).stream.layout = layout;
}

void injectSweep(uint64_t sweepNumber, const SweepInjection& injection, const std::string& module)
{
    Guard lock(state().mutex);
    // Keyed by sweep number: a second injection for the same sweep replaces the first.
    controlledModule(module).stream.injections[sweepNumber] = injection;
}

void injectShortRead(unsigned nth, unsigned long bytes, const std::string& module)
{
    Guard lock(state().mutex);
    SimStream& s = controlledModule(module).stream;
    // Stores an absolute read number, counted from the reads so far: after 5 reads, nth 1 means
    // read 6. Several short reads can be queued, each relative to the count at its own call.
    s.shortReads.emplace_back(s.stats.reads + nth, bytes);
}

void injectUnitStop(uint64_t words, const std::string& module)
{
    Guard lock(state().mutex);
    controlledModule(module).stream.unitStopAt = words;
    // Wakes threads waiting on the shared state, so that they can notice the new stop point
    // without waiting for another event.
    state().wake.notify_all();
}

StreamStats streamStats(const std::string& module)
{
    Guard lock(state().mutex);
    return controlledModule(module).stream.stats;
}

std::vector<uint16_t> captureSweeps(const UnitBlock& block, unsigned sweeps, const std::string& module)
{
    Guard lock(state().mutex);
    SimModule& m = controlledModule(module);
    // Takes the period from the TTL model as it stands now, forced status included, since capture
    // is not handed the TTL state itself. It must be set before the call below.
    m.stream.ttlPeriod = m.ttl.status(m.fpga.firmwareId).periodCounts;
    return m.stream.capture(block, m.fpga, sweeps);
}

} // namespace usbsim
