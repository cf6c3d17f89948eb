#include "bigendianarrays.h"

#include <QtEndian>

namespace bigendianarrays {

// Plain loops over 64-bit words: the compiler turns the byte swap into
// vector shuffles, which a per-value stream operator never gets.
void storeDoubles(char* dst, const double* src, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        quint64 bits;
        std::memcpy(&bits, src + i, sizeof bits);
        bits = qToBigEndian(bits);
        std::memcpy(dst + 8 * i, &bits, sizeof bits);
    }
}

void loadDoubles(double* dst, const char* src, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        quint64 bits;
        std::memcpy(&bits, src + 8 * i, sizeof bits);
        bits = qFromBigEndian(bits);
        std::memcpy(dst + i, &bits, sizeof bits);
    }
}

} // namespace bigendianarrays
