// Test-only control of the simulated unit's measured-data stream
// (usbmodule_stream_control.h).
#include "SimState.h"
#include "usbmodule_stream_control.h"

using namespace usbsim::detail;

namespace usbsim {
namespace {

using Guard = std::lock_guard<std::mutex>;

SimModule& streamModule(const std::string& name)
{
    SimModule* m = moduleNamed(name);
    if (!m && !state().modules.empty())
        m = state().modules.front().get();
    if (!m) {
        state().modules.push_back(std::make_unique<SimModule>(ModuleIdentity{}));
        m = state().modules.back().get();
    }
    return *m;
}

} // namespace

void setStreamPhysics(const StreamPhysics& physics, const std::string& module)
{
    Guard lock(state().mutex);
    streamModule(module).stream.physics = physics;
}

StreamPhysics streamPhysics(const std::string& module)
{
    Guard lock(state().mutex);
    return streamModule(module).stream.physics;
}

void setStreamShape(const StreamShape& shape, const std::string& module)
{
    Guard lock(state().mutex);
    streamModule(module).stream.shape = shape;
}

void setStreamLayout(StreamLayout layout, const std::string& module)
{
    Guard lock(state().mutex);
    streamModule(module).stream.layout = layout;
}

void injectSweep(uint64_t sweepNumber, const SweepInjection& injection, const std::string& module)
{
    Guard lock(state().mutex);
    streamModule(module).stream.injections[sweepNumber] = injection;
}

void injectShortRead(unsigned nth, unsigned long bytes, const std::string& module)
{
    Guard lock(state().mutex);
    SimStream& s = streamModule(module).stream;
    s.shortReads.emplace_back(s.stats.reads + nth, bytes);
}

void injectUnitStop(uint64_t words, const std::string& module)
{
    Guard lock(state().mutex);
    streamModule(module).stream.unitStopAt = words;
    state().wake.notify_all();
}

StreamStats streamStats(const std::string& module)
{
    Guard lock(state().mutex);
    return streamModule(module).stream.stats;
}

std::vector<uint16_t> captureSweeps(const UnitBlock& block, unsigned sweeps, const std::string& module)
{
    Guard lock(state().mutex);
    SimModule& m = streamModule(module);
    m.stream.ttlPeriod = m.ttl.status(m.fpga.firmwareId).periodCounts;
    return m.stream.capture(block, m.fpga, sweeps);
}

} // namespace usbsim
