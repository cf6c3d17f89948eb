// The controller's texts (log lines, the log header's date, the system
// descriptions, the image print-out) read the same on every desktop: a
// decimal point and English day and month names. The program's toolkit takes
// the desktop's locale when it starts, which would otherwise turn "+60.0"
// into "+60,0" in the middle of the unit's own texts.
#ifndef RAFTON_CLOCALE_H
#define RAFTON_CLOCALE_H

#include <locale.h>

namespace rafton {

// Switches the calling thread to the C locale for its lifetime; other threads
// and the process-wide locale are left alone.
class CLocaleScope {
public:
    CLocaleScope();
    ~CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

} // namespace rafton

#endif
