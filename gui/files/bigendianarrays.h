#pragma once
// Big-endian words and double arrays as the data files hold them: the same
// bytes the data stream writes (doubles in full 8-byte width), converted a
// whole array at a time so a file of a million doubles costs about as much
// as copying it.

#include <QtGlobal>

#include <cstddef>
#include <cstring>

namespace bigendianarrays {

inline quint32 loadU32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

inline quint16 loadU16(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return quint16((b[0] << 8) | b[1]);
}

inline void storeU32(char* p, quint32 v)
{
    p[0] = char(v >> 24);
    p[1] = char(v >> 16);
    p[2] = char(v >> 8);
    p[3] = char(v);
}

inline double loadDouble(const char* p)
{
    quint64 bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | static_cast<unsigned char>(p[i]);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline void storeDouble(char* p, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 7; i >= 0; --i) {
        p[i] = char(bits);
        bits >>= 8;
    }
}

// n doubles from host order to 8n big-endian bytes, and back.
void storeDoubles(char* dst, const double* src, std::size_t n);
void loadDoubles(double* dst, const char* src, std::size_t n);

} // namespace bigendianarrays
