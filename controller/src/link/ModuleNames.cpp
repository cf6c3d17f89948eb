/*
 * Walks a buffer of NUL-separated names and returns pointers into that buffer, so the names stay
 * valid only while the caller keeps it alive.
 */
#include "link/ModuleNames.h"

#include <cstring>

namespace rafton {

std::vector<const char*> moduleNames(const char* list, std::size_t size)
{
    std::vector<const char*> names;
    std::size_t at = 0;
    while (at < size && list[at] != '\0') {
        const void* end = std::memchr(list + at, '\0', size - at);
        if (!end)
            break;
        names.push_back(list + at);
        at = static_cast<std::size_t>(static_cast<const char*>(end) - list) + 1;
    }
    return names;
}

} // namespace rafton
