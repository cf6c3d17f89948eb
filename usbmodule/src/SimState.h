// Process-wide state of the simulated modules: one mutex guards it all; a
// blocking read waits on `wake`, which every write and stop notifies.
#ifndef USBSIM_SIMSTATE_H
#define USBSIM_SIMSTATE_H

#include "SimFpga.h"
#include "SimI2c.h"
#include "SimRs232.h"
#include "SimStream.h"
#include "SimTtl.h"
#include "usbmodule_control.h"

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace usbsim::detail {

struct SimModule {
    explicit SimModule(ModuleIdentity s) : identity(std::move(s)) {}
    ModuleIdentity identity;
    UsbModuleHandle handle = 0;
    bool open = false;
    SimFpga fpga;
    SimI2c i2c;
    SimRs232 rs232;
    SimTtl ttl;
    SimStream stream;
};

constexpr std::size_t OP_COUNT = static_cast<std::size_t>(Op::Count);

struct SimState {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::unique_ptr<SimModule>> modules;
    uint16_t dllVersion[3] = {2, 15, 2};
    uint16_t driverVersion[3] = {2, 15, 0};
    UsbModuleHandle nextHandle = 0x1001;
    std::array<unsigned, OP_COUNT> calls{};
    std::array<std::vector<unsigned>, OP_COUNT> failAt{};  // call numbers that fail
    std::array<bool, OP_COUNT> failEvery{};
    bool journalling = false; // journal and block histories kept
    std::vector<JournalEntry> journal;
    bool instantPacing = false;
};

SimState& state();
// Caller holds state().mutex.
void resetLocked();
SimModule* openModule(UsbModuleHandle handle);
SimModule* moduleNamed(const std::string& name);
// The module a test-control call acts on: the named one, else the first; a
// scenario without modules gets a default one so the call has something to
// act on. Caller holds state().mutex.
SimModule& controlledModule(const std::string& name);
// Counts the call and tells whether it is to fail.
bool injectFailure(Op op);

} // namespace usbsim::detail

#endif
