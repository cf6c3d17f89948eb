/*
 * Formats a calibration date from fixed English name tables, so the text does not depend on the
 * locale in force.
 */
#include "core/TimeText.h"

#include <cstdio>
#include <ctime>

namespace rafton {

void asctimeText(int32_t seconds, char* out, std::size_t size)
{
    static const char days[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char months[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = seconds;
    std::tm local{};
    // The weekday and month are checked because they index the tables below.
    if (!localtime_r(&t, &local) || local.tm_wday < 0 || local.tm_wday > 6 || local.tm_mon < 0 ||
        local.tm_mon > 11) {
        std::snprintf(out, size, "-\n");
        return;
    }
    // The day is padded with a space to width 3, so day 5 of March gives "Mar  5" and the length
    // stays the same.
    std::snprintf(out, size, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", days[local.tm_wday], months[local.tm_mon],
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 1900 + local.tm_year);
}

} // namespace rafton
