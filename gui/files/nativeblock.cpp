/*
 * Turns a trace store into the bytes of a version 13 block, and the bytes of a version 12 or 13
 * block back into a DataBlock. Both encoders first take one StoreView and draw the head, the loop
 * bounds and the lengths from it, so the N in the head matches the traces that follow.
 * encodeNativeBlock fills one array, while writeNativeBlock sends the same sequence through a
 * bounded buffer. The decoder starts after the version word, so its offsets are those of writeHead
 * less NATIVE_HEADER_SIZE.
 */
#include "nativeblock.h"

#include "bigendianarrays.h"
#include "blocksizes.h"
#include "tracestore.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// 18 + 28 = 46 bytes; with the 4 of the count this makes the 50 bytes of an empty block.
constexpr int headSize = NATIVE_HEADER_SIZE + NATIVE_FIELDS_SIZE; // up to N

struct StoreView
{
    quint32 y = 0;
    quint32 x = 0;
    quint32 n = 0;
    quint64 traceSize = 0; // doubles per trace and in the average
    quint32 count = 0;
    const double* average = nullptr; // null: no average held, zeros are written
};

StoreView viewOf(const TraceStore& store)
{
    StoreView v;
    v.y = store.yLength();
    v.x = store.xLength();
    // Widened before multiplying, so large lengths do not wrap in 32 bits. Each sweep takes y
    // voltages and y currents: y = 100 and x = 3 give 600 doubles.
    v.traceSize = 2 * quint64(v.y) * v.x;
    // Traces without values would add no bytes, so N is written as 0 for them.
    v.n = v.traceSize == 0 ? 0 : store.stored();
    v.count = store.avgCount();
    if (v.traceSize != 0 && store.holdsTrace(TraceStore::averageIndex))
        v.average = store.avgTrace();
    return v;
}

quint64 blockSize(const StoreView& v)
{
    // The average counts as one more trace even when none is held, because zeros fill its place.
    // With y = 2, x = 1 and n = 3: 46 + 4 * 4 * 8 + 4 = 178 bytes.
    return quint64(headSize) + (quint64(v.n) + 1) * v.traceSize * sizeof(double) + NATIVE_COUNT_SIZE;
}

void writeHead(char* p, const StoreView& v, quint32 frame, double timeRes, quint32 acqStart)
{
    std::memcpy(p, DATA_SEPARATOR, DATA_SEPARATOR_SIZE);
    p += DATA_SEPARATOR_SIZE;
    bigendianarrays::storeU32(p, DATA_MAGIC);
    bigendianarrays::storeU32(p + 4, NATIVE_VERSION);
    bigendianarrays::storeU32(p + 8, frame);
    bigendianarrays::storeDouble(p + 12, timeRes);
    bigendianarrays::storeU32(p + 20, acqStart);
    bigendianarrays::storeU32(p + 24, v.y);
    bigendianarrays::storeU32(p + 28, v.x);
    bigendianarrays::storeU32(p + 32, v.n);
}

} // namespace

quint64 nativeBlockSize(const TraceStore& store)
{
    return blockSize(viewOf(store));
}

QByteArray encodeNativeBlock(const TraceStore& store, quint32 frame, double timeRes, quint32 acqStart)
{
    const StoreView v = viewOf(store);
    const quint64 total = blockSize(v);
    // Tested in 64 bits before the cast to int below, which could turn a larger total into a wrong
    // length.
    if (total > quint64(std::numeric_limits<int>::max()) - 64)
        return {};
    QByteArray out;
    out.resize(static_cast<int>(total));
    char* p = out.data();
    writeHead(p, v, frame, timeRes, acqStart);
    p += headSize;
    const quint64 traceBytes = v.traceSize * sizeof(double);
    for (quint32 s = 0; s < v.n; ++s, p += traceBytes)
        bigendianarrays::storeDoubles(p, store.traces(s), v.traceSize);
    bigendianarrays::storeU32(p, v.count);
    p += NATIVE_COUNT_SIZE;
    if (v.average)
        bigendianarrays::storeDoubles(p, v.average, v.traceSize);
    else
        std::memset(p, 0, traceBytes);
    return out;
}

bool writeNativeBlock(QIODevice& sink, const TraceStore& store, quint32 frame, double timeRes, quint32 acqStart)
{
    const StoreView v = viewOf(store);
    constexpr quint64 chunkValues = quint64(1) << 18; // 2 MiB of doubles
    QByteArray chunk;
    // Room for one piece, or one whole trace if that is smaller, plus the head. The head goes
    // through this buffer too, so it must fit even when traceSize is 0.
    chunk.resize(static_cast<int>(std::min<quint64>(chunkValues, std::max<quint64>(v.traceSize, 1)) *
                                  sizeof(double)) +
                 headSize);

    auto put = [&sink](const char* p, qint64 n) { return sink.write(p, n) == n; };
    // A null array writes zeros.
    auto putDoubles = [&](const double* values) {
        // A trace of 600000 values goes out as 262144, 262144 and 75712. With traceSize 0 nothing
        // is written and the result is true.
        for (quint64 at = 0; at < v.traceSize; at += chunkValues) {
            const quint64 n = std::min(chunkValues, v.traceSize - at);
            if (values)
                bigendianarrays::storeDoubles(chunk.data(), values + at, n);
            else
                std::memset(chunk.data(), 0, n * sizeof(double));
            if (!put(chunk.constData(), qint64(n * sizeof(double))))
                return false;
        }
        return true;
    };

    writeHead(chunk.data(), v, frame, timeRes, acqStart);
    if (!put(chunk.constData(), headSize))
        return false;
    for (quint32 s = 0; s < v.n; ++s)
        if (!putDoubles(store.traces(s)))
            return false;
    char count[NATIVE_COUNT_SIZE];
    bigendianarrays::storeU32(count, v.count);
    if (!put(count, NATIVE_COUNT_SIZE))
        return false;
    return putDoubles(v.average);
}

DecodedBlock decodeNativeBlock(const char* data, qint64 size, quint32 version, bool averageFollows)
{
    DecodedBlock result;
    if (version < 12 || version > NATIVE_VERSION) {
        result.error = version < 12 ? DataBlockError::VersionTooOld : DataBlockError::VersionTooNew;
        return result;
    }
    // Guards the fixed reads below and keeps the subtraction in the size check from wrapping below
    // zero.
    if (!data || size < NATIVE_FIELDS_SIZE) {
        result.error = DataBlockError::Truncated;
        return result;
    }
    const bool withAverage = version == NATIVE_VERSION || averageFollows;

    const BlockSizes sizes = readBlockSizes(data + 16);
    // Must pass before the traces are read: the resizing and the pointer steps below rely on these
    // sizes.
    const DataBlockError sizeError =
        checkBlockSizes(sizes, withAverage, quint64(size) - NATIVE_FIELDS_SIZE, NATIVE_COUNT_SIZE);
    if (sizeError != DataBlockError::None) {
        result.error = sizeError;
        return result;
    }

    DataBlock& b = result.block;
    b.version = version;
    b.frame = bigendianarrays::loadU32(data);
    b.timeRes = bigendianarrays::loadDouble(data + 4);
    b.acqStart = bigendianarrays::loadU32(data + 12);
    b.yLength = sizes.y;
    b.xLength = sizes.x;
    const char* p = data + NATIVE_FIELDS_SIZE;
    p = readTraces(p, sizes, b.traces);
    b.avgCount = bigendianarrays::loadU32(p);
    p += NATIVE_COUNT_SIZE;
    if (withAverage) {
        b.hasAverage = true;
        b.average.resize(sizes.traceSize());
        bigendianarrays::loadDoubles(b.average.data(), p, b.average.size());
    }
    return result;
}

AverageBoxSetting averageBoxFromFile(quint32 version, int value)
{
    if (version != 12)
        return {value, true};
    if (value == 17)
        return {0, true};
    // Values up to 5 are held at index 0, so the subtraction below cannot go negative; 16 becomes
    // 11. The value 17 shares index 0, and averageFollows tells the two apart.
    if (value <= 5)
        return {0, false};
    return {value - 5, false};
}
