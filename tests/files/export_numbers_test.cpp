/*
 * Checks the number formatters of the export against texts written out by hand, then against
 * printf over 200000 reproducible pseudo-random doubles. Both tests turn a formatter's output into
 * a string through run, so whole texts are compared. The second test takes printfC as its
 * reference, which is valid only while the numeric locale is C, and therefore asserts that first.
 */
#include "exportnumbers.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

using Formatter = char* (*)(char*, double);

std::string run(Formatter format, double v)
{
    // The formatter returns the end of its text, so no terminator is needed. The widest fixed text
    // tested is that of the most negative finite double: sign, 309 digits, point and three
    // decimals, 314 characters.
    char buf[exportNumberChars];
    return std::string(buf, format(buf, v));
}

std::string printfC(const char* conversion, double v)
{
    char buf[400];
    std::snprintf(buf, sizeof buf, conversion, v);
    return buf;
}

} // namespace

TEST(ExportNumbers, FormatsByHand)
{
    const double inf = std::numeric_limits<double>::infinity();
    // 9.999996 rounds up to 10.00000, so the carry has to reach the exponent; 4294967297.25 has an
    // integer part beyond 32 bits.
    const struct
    {
        Formatter format;
        double value;
        const char* expected;
    } cases[] = {
        {formatScientific5, 0.0, "0.00000e+00"},
        {formatScientific5, -1.5e-7, "-1.50000e-07"},
        {formatScientific5, 2.5e-6, "2.50000e-06"},
        {formatScientific5, 123456.7, "1.23457e+05"},
        {formatScientific5, 9.999996, "1.00000e+01"},
        {formatScientific5, 1e100, "1.00000e+100"},
        {formatScientific5, 4.9406564584124654e-324, "4.94066e-324"},
        {formatScientific5, -inf, "-inf"},
        {formatFixed3, 10.0, "10.000"},
        {formatFixed3, 12.5, "12.500"},
        {formatFixed3, 0.0625, "0.062"}, // an exact tie goes to the even digit
        {formatFixed3, 4294967295.0 + 0.75 * 3, "4294967297.250"},
        {formatFixed3, -0.0004, "-0.000"},
        {formatGeneral6, 8e-6, "8e-06"},
        {formatGeneral6, 0.0001, "0.0001"},
        {formatGeneral6, 0.00012345678, "0.000123457"},
        {formatGeneral6, 123456.0, "123456"},
        {formatGeneral6, 1234567.0, "1.23457e+06"},
        {formatGeneral6, 1e6, "1e+06"},
        {formatGeneral6, 2.5, "2.5"},
        {formatGeneral6, 0.0, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.format, c.value), c.expected) << c.expected;

    char buf[exportNumberChars];
    EXPECT_EQ(std::string(buf, formatUnsigned(buf, 0)), "0");
    EXPECT_EQ(std::string(buf, formatUnsigned(buf, 31)), "31");
    // The longest fixed-notation text fits the promised room.
    EXPECT_EQ(run(formatFixed3, -std::numeric_limits<double>::max()).size(), 314u);
}

TEST(ExportNumbers, SameAsCLocalePrintfOverManyValues)
{
    // printf is the reference for the three formats; it only runs here under
    // the C locale, which the test program never changes.
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // The seed is fixed and the standard defines this engine's sequence, so a mismatch comes back
    // on the next run.
    std::mt19937_64 random(20261214);
    // Counting gives one failure at the end instead of one message per differing value.
    int mismatches = 0;
    for (int n = 0; n < 200000; ++n) {
        double v;
        const quint64 bits = random();
        // Case 1 yields sixteenths: 1/16 is 0.0625, exactly halfway between two texts of three
        // decimals. Case 2 scales an integer of up to 53 bits by a power of two from 0 down to
        // -89.
        switch (n % 4) {
        case 0: std::memcpy(&v, &bits, sizeof v); break;                          // any pattern, NaN included
        case 1: v = static_cast<double>(static_cast<qint64>(bits % 4000000) - 2000000) / 16.0; break; // ties
        case 2: v = std::ldexp(static_cast<double>(bits >> 11), -static_cast<int>(bits % 90)); break;
        default: v = static_cast<double>(bits % 2000001) * 1e-6 - 1.0; break;
        }
        mismatches += run(formatScientific5, v) != printfC("%.5e", v);
        mismatches += run(formatGeneral6, v) != printfC("%g", v);
        // The comparison is false for NaN and infinity as well, so they skip the fixed notation.
        if (std::fabs(v) < 1e30)
            mismatches += run(formatFixed3, v) != printfC("%.3f", v);
    }
    EXPECT_EQ(mismatches, 0);
}
