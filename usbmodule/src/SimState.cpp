/*
 * Owns the single state object and the lookups and failure counting that work on it. state()
 * builds it on first use and resetLocked() later refills it in place, so a SimState reference
 * survives a reset while SimModule pointers do not. The reset and the lookups take no lock
 * themselves.
 */
#include "SimState.h"

#include <algorithm>

namespace usbsim::detail {

namespace {

// Fields are reset one by one because the mutex makes the struct unassignable. nextHandle keeps
// its value.
void resetState(SimState& s)
{
    s.modules.clear();
    s.modules.push_back(std::make_unique<SimModule>(ModuleIdentity{}));
    s.calls.fill(0);
    for (auto& list : s.failAt)
        list.clear();
    s.failEvery.fill(false);
    // Swapping with an empty vector also releases the journal's storage, which clear() would keep.
    std::vector<JournalEntry>().swap(s.journal);
    s.journalling = false;
    s.instantPacing = false;
    const uint16_t dll[3] = {2, 15, 2}, driver[3] = {2, 15, 0};
    std::copy(dll, dll + 3, s.dllVersion);
    std::copy(driver, driver + 3, s.driverVersion);
    s.wake.notify_all();
}

} // namespace

SimState& state()
{
    // Never destroyed: a module call from a late static destructor still finds it.
    static SimState* instance = [] {
        auto* s = new SimState;
        resetState(*s);
        return s;
    }();
    return *instance;
}

void resetLocked() { resetState(state()); }

SimModule* openModule(UsbModuleHandle handle)
{
    // Zero is the handle a module has before it is opened.
    if (handle == 0)
        return nullptr;
    for (auto& m : state().modules)
        if (m->open && m->handle == handle)
            return m.get();
    return nullptr;
}

SimModule* moduleNamed(const std::string& name)
{
    for (auto& m : state().modules)
        if (m->identity.name == name)
            return m.get();
    return nullptr;
}

SimModule& controlledModule(const std::string& name)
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

bool injectFailure(Op op)
{
    SimState& s = state();
    const auto index = static_cast<std::size_t>(op);
    const unsigned call = ++s.calls[index];
    auto& list = s.failAt[index];
    const auto hit = std::find(list.begin(), list.end(), call);
    // Calls count from 1 after a reset. An entry of 3 fails the third call and is then used up,
    // whereas failEvery keeps failing calls until it is cleared.
    if (hit != list.end()) {
        list.erase(hit);
        return true;
    }
    return s.failEvery[index];
}

} // namespace usbsim::detail
