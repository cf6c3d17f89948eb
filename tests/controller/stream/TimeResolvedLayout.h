// A time-resolved bin layout written out by hand for decoder tests: y points,
// Rp period slots, k passes and a grouping of g slots per row (0: none).
#ifndef TEST_TIMERESOLVEDLAYOUT_H
#define TEST_TIMERESOLVEDLAYOUT_H

#include "stream/TimeResolvedDecoder.h"

#include <cstdint>

inline rafton::TimeResolvedGeometry handLayout(uint64_t y, uint64_t Rp, uint64_t k, uint64_t g)
{
    rafton::TimeResolvedGeometry geo;
    geo.y = y;
    geo.Rp = Rp;
    geo.k = k;
    geo.g = g;
    geo.x = g ? (Rp + g - 1) / g : Rp * k;
    geo.rem = g ? (Rp % g ? Rp % g : g) : 1;
    geo.N = g ? 2 * y * Rp : 2 * y * geo.x;
    geo.M = 2 * y * geo.x;
    geo.valid = true;
    return geo;
}

#endif
