#include "core/CLocale.h"

namespace rafton {
namespace {

// Made once and kept for the life of the process; every thread may use it.
locale_t cLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

} // namespace

CLocaleScope::CLocaleScope() : previous_(static_cast<locale_t>(nullptr))
{
    if (const locale_t c = cLocale())
        previous_ = uselocale(c);
}

CLocaleScope::~CLocaleScope()
{
    if (previous_)
        uselocale(previous_);
}

} // namespace rafton
