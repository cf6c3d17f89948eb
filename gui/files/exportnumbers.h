#pragma once
// The number formats of the spreadsheet export, always with the C locale's
// decimal point whatever locale the program runs in: each writes into
// `out`, which has room for at least exportNumberChars characters, and
// returns the end of what it wrote (no terminating zero). The output is
// character for character that of C printf in the C locale.

#include <cstddef>

// "%.3f" of the largest double needs 309 integer digits, a sign, a point
// and three decimals.
constexpr std::size_t exportNumberChars = 330;

// Times in microseconds: fixed notation, 3 decimals ("%.3f").
char* formatFixed3(char* out, double value);
// Data values: scientific notation, 5 decimals, at least two exponent
// digits ("%.5e").
char* formatScientific5(char* out, double value);
// Results without a data part: 6 significant digits, scientific when the
// exponent is below -4 or at least 6, no trailing zeros ("%g").
char* formatGeneral6(char* out, double value);
// A non-negative integer in decimal.
char* formatUnsigned(char* out, unsigned long long value);
