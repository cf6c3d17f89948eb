// The module name list of the USB library: NUL-terminated names ended by an
// empty one.
#ifndef RAFTON_MODULENAMES_H
#define RAFTON_MODULENAMES_H

#include <cstddef>
#include <vector>

namespace rafton {

// The names of list, read within its size bytes: a name that runs to the end
// of the buffer without its terminator is not taken.
std::vector<const char*> moduleNames(const char* list, std::size_t size);

} // namespace rafton

#endif
