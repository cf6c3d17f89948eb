/*
 * Decodes the size words of a data block, checks them and then decodes its traces. The calls must
 * come in that order: checkBlockSizes is what bounds the sizes, while readTraces allocates and
 * reads by them with no end of its own to stop at.
 */
#include "blocksizes.h"

#include "bigendianarrays.h"

#include <limits>

namespace {

// The ring holds 32 traces; no writer stores more.
constexpr quint32 maxTraces = 32;

} // namespace

BlockSizes readBlockSizes(const char* p)
{
    BlockSizes s;
    s.y = bigendianarrays::loadU32(p);
    s.x = bigendianarrays::loadU32(p + 4);
    s.n = bigendianarrays::loadU32(p + 8);
    return s;
}

DataBlockError checkBlockSizes(const BlockSizes& sizes, bool withAverage, quint64 remaining, quint32 countBytes)
{
    if (sizes.n > maxTraces)
        return DataBlockError::TooManyTraces;
    if (sizes.n > 0 && (sizes.x == 0 || sizes.y == 0))
        return DataBlockError::EmptyTraces;
    // The store counts the doubles of a trace in 32 bits; y·x itself always
    // fits 64 bits, twice it may not.
    const quint64 points = quint64(sizes.y) * sizes.x;
    // At most 2^31 - 1 points pass, so a trace's 2 * points fits 32 bits. It also keeps the byte
    // count below from overflowing: 33 arrays of such traces stay far under 2^64.
    if (points > std::numeric_limits<quint32>::max() / 2)
        return DataBlockError::Oversized;
    const quint64 arrays = quint64(sizes.n) + (withAverage ? 1 : 0);
    const quint64 needed = arrays * (2 * points) * sizeof(double) + countBytes;
    if (needed > remaining)
        return DataBlockError::Truncated;
    if (needed < remaining)
        return DataBlockError::TrailingBytes;
    return DataBlockError::None;
}

const char* readTraces(const char* p, const BlockSizes& sizes, std::vector<std::vector<double>>& traces)
{
    const quint64 size = sizes.traceSize();
    traces.resize(sizes.n);
    for (auto& trace : traces) {
        trace.resize(size);
        bigendianarrays::loadDoubles(trace.data(), p, size);
        p += size * sizeof(double);
    }
    return p;
}
