// Test-only control of the simulated modules (usbmodule_control.h,
// usbmodule_fpga_control.h).
#include "SimState.h"
#include "usbmodule_fpga_control.h"

using namespace usbsim::detail;

namespace usbsim {
namespace {

using Guard = std::lock_guard<std::mutex>;

// Indexed by the numeric value of Op, so the order here has to follow the enum's. The assertion
// below compares counts only: two swapped names would still compile and mislabel both operations.
const char* const opNames[] = {
    "FindModules", "Open", "Close", "GetDllVersion", "GetDriverVersion", "GetStringDescriptor", "ReadSetting",
    "WriteSetting", "StartFpgaConfiguration", "WriteFpgaData", "IsFpgaConfigured", "WriteData", "ReadData",
    "WriteI2C", "ReadI2C", "WriteRS232", "ReadRS232", "FlushRS232", "GetNumRS232", "SetRS232BaudRate"};
static_assert(sizeof opNames / sizeof opNames[0] == OP_COUNT, "one name per operation");

} // namespace

const char* opName(Op op) { return opNames[static_cast<std::size_t>(op)]; }

void reset()
{
    Guard lock(state().mutex);
    resetLocked();
}

// Destroys the old modules, open ones included. nextHandle is left as it is, so modules opened
// afterwards do not start again from handle numbers already given out.
void setModules(const std::vector<ModuleIdentity>& identities)
{
    Guard lock(state().mutex);
    state().modules.clear();
    for (const auto& identity : identities)
        state().modules.push_back(std::make_unique<SimModule>(identity));
}

std::vector<ModuleIdentity> modules()
{
    Guard lock(state().mutex);
    std::vector<ModuleIdentity> identities;
    for (const auto& m : state().modules)
        identities.push_back(m->identity);
    return identities;
}

// nth counts from the calls already made: after 3 calls, nth 2 stores 5 as the call number to
// fail. Repeated use adds further numbers to the list.
void failOnCall(Op op, unsigned nth)
{
    Guard lock(state().mutex);
    const auto index = static_cast<std::size_t>(op);
    state().failAt[index].push_back(state().calls[index] + nth);
}

void failAlways(Op op)
{
    Guard lock(state().mutex);
    state().failEvery[static_cast<std::size_t>(op)] = true;
}

// Call counts stay as they are; only the planned failures go.
void clearFaults()
{
    Guard lock(state().mutex);
    for (auto& list : state().failAt)
        list.clear();
    state().failEvery.fill(false);
}

unsigned callCount(Op op)
{
    Guard lock(state().mutex);
    return state().calls[static_cast<std::size_t>(op)];
}

// Switching off also drops what was recorded, the packets kept by the modules included, and asks
// for the memory back. Switching on keeps entries already there.
void recordJournal(bool on)
{
    Guard lock(state().mutex);
    state().journalling = on;
    if (on)
        return;
    state().journal.clear();
    state().journal.shrink_to_fit();
    for (auto& m : state().modules) {
        m->fpga.written.clear();
        m->fpga.written.shrink_to_fit();
    }
}

std::vector<JournalEntry> journal()
{
    Guard lock(state().mutex);
    return state().journal;
}

// Leaves the modules' written packets in place, unlike recordJournal(false).
void clearJournal()
{
    Guard lock(state().mutex);
    state().journal.clear();
}

void setDllVersion(uint16_t major, uint16_t minor, uint16_t build)
{
    Guard lock(state().mutex);
    state().dllVersion[0] = major;
    state().dllVersion[1] = minor;
    state().dllVersion[2] = build;
}

void setDriverVersion(uint16_t major, uint16_t minor, uint16_t build)
{
    Guard lock(state().mutex);
    state().driverVersion[0] = major;
    state().driverVersion[1] = minor;
    state().driverVersion[2] = build;
}

void setInstantPacing(bool instant)
{
    Guard lock(state().mutex);
    state().instantPacing = instant;
    // A paced read may be asleep on wake. It tests instantPacing again only once woken, and would
    // otherwise sleep on to its due time or deadline.
    state().wake.notify_all();
}

UsbModuleHandle handleOf(const std::string& name)
{
    Guard lock(state().mutex);
    SimModule* m = moduleNamed(name);
    return m && m->open ? m->handle : 0;
}

// Holds accepted blocks only, and only those written while the journal was on.
std::vector<Packet> packetsWritten(const std::string& name)
{
    Guard lock(state().mutex);
    return controlledModule(name).fpga.written;
}

UnitBlock currentBlock(const std::string& name)
{
    Guard lock(state().mutex);
    return controlledModule(name).fpga.block;
}

void setFirmwareId(uint16_t id, const std::string& name)
{
    Guard lock(state().mutex);
    controlledModule(name).fpga.firmwareId = id;
}

// Takes effect when writeBlock next restarts the countdown; one already running keeps its
// remaining reads.
void setAdcLinkBusyReads(unsigned reads, const std::string& name)
{
    Guard lock(state().mutex);
    controlledModule(name).fpga.adcBusyReads = reads;
}

void setAdcLinkStuck(bool stuck, const std::string& name)
{
    Guard lock(state().mutex);
    controlledModule(name).fpga.adcStuck = stuck;
}

} // namespace usbsim
