#include "link/OpenModules.h"

#include <iterator>
#include <map>
#include <mutex>
#include <string>

namespace rafton {
namespace {

std::mutex mutex;
// Two objects may name the same module; each holds it. Never destroyed: an
// object destroyed by a late static destructor still finds it.
std::multimap<std::string, const void*>& holders()
{
    static auto* map = new std::multimap<std::string, const void*>;
    return *map;
}

} // namespace

void holdModule(const char* name, const void* owner)
{
    if (!name)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    holders().emplace(name, owner);
}

void releaseModules(const void* owner)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = holders().begin(); it != holders().end();)
        it = it->second == owner ? holders().erase(it) : std::next(it);
}

bool heldByOther(const char* name, const void* owner)
{
    if (!name)
        return false;
    std::lock_guard<std::mutex> lock(mutex);
    const auto range = holders().equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second != owner)
            return true;
    return false;
}

} // namespace rafton
