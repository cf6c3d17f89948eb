// The USB modules that the controller objects of this process hold open, by
// name. Discovery opens and closes every module it tries; on a module that
// another object holds, that close would end the other's handle, so
// discovery passes such modules by.
#ifndef RAFTON_OPENMODULES_H
#define RAFTON_OPENMODULES_H

namespace rafton {

// owner holds the module name open (from a connect's open until its
// disconnect closes it).
void holdModule(const char* name, const void* owner);
// owner holds no module any longer.
void releaseModules(const void* owner);
// Whether an object other than owner holds the module name open.
bool heldByOther(const char* name, const void* owner);

} // namespace rafton

#endif
