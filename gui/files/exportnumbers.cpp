#include "exportnumbers.h"

#include <charconv>

// std::to_chars with a format and a precision is defined as printf's
// conversion in the C locale and never looks at the process locale, which
// the Qt application object sets from the environment.

char* formatFixed3(char* out, double value)
{
    return std::to_chars(out, out + exportNumberChars, value, std::chars_format::fixed, 3).ptr;
}

char* formatScientific5(char* out, double value)
{
    return std::to_chars(out, out + exportNumberChars, value, std::chars_format::scientific, 5).ptr;
}

char* formatGeneral6(char* out, double value)
{
    return std::to_chars(out, out + exportNumberChars, value, std::chars_format::general, 6).ptr;
}

char* formatUnsigned(char* out, unsigned long long value)
{
    return std::to_chars(out, out + exportNumberChars, value).ptr;
}
