// Dates of the calibration record as text.
#ifndef RAFTON_TIMETEXT_H
#define RAFTON_TIMETEXT_H

#include <cstddef>
#include <cstdint>

namespace rafton {

// The local time of seconds since 1970 in the 24-character form
// "Thu Mar 14 00:00:00 2024" followed by a line feed; "-\n" when the time
// cannot be broken down. Always terminated within size.
void asctimeText(int32_t seconds, char* out, std::size_t size);

} // namespace rafton

#endif
