/*
 * Decoding is one forward pass of a Cursor: magic number and version first, then the version's own
 * form of the average setting, then the fixed fields, and last the traces with an optional sum.
 * Each step depends on the one before, since the version and the setting decide what follows.
 * Failures leave through one lambda that hands back an error and an empty block. Separately,
 * legacyAverageIndex turns the decoded setting into a box index.
 */
#include "legacyfile.h"

#include "bigendianarrays.h"
#include "blocksizes.h"

#include <vector>

namespace {

// Reads forward through the bytes of a file; every read is checked against
// the bytes left.
class Cursor
{
public:
    // A negative size would become a huge unsigned count here, so it must not be passed.
    Cursor(const char* data, qint64 size) : p_(data), left_(quint64(size)) {}
    bool has(quint64 n) const { return n <= left_; }
    // Does no check itself: the caller must have established that n bytes are left, or left_ wraps
    // around.
    const char* take(quint64 n)
    {
        const char* at = p_;
        p_ += n;
        left_ -= n;
        return at;
    }
    quint64 left() const { return left_; }

private:
    const char* p_;
    quint64 left_;
};

constexpr quint32 nullString = 0xFFFFFFFF;

// A data-stream string: byte count, then UTF-16 big-endian.
DataBlockError readString(Cursor& in, QString& text)
{
    if (!in.has(4))
        return DataBlockError::Truncated;
    const quint32 bytes = bigendianarrays::loadU32(in.take(4));
    if (bytes == nullString) {
        text = QString();
        return DataBlockError::None;
    }
    // UTF-16 units take two bytes each, so an odd count cannot be a string.
    if (bytes % 2 != 0)
        return DataBlockError::BadAverageSetting;
    if (!in.has(bytes))
        return DataBlockError::Truncated;
    const char* p = in.take(bytes);
    std::vector<char16_t> units(bytes / 2);
    for (quint32 i = 0; i < bytes / 2; ++i)
        units[i] = bigendianarrays::loadU16(p + 2 * i);
    // A stored empty string becomes an empty but non-null QString, which keeps it distinct from
    // the null marker above.
    text = units.empty() ? QString("") : QString::fromUtf16(units.data(), int(units.size()));
    return DataBlockError::None;
}

} // namespace

DecodedBlock decodeLegacyFile(const char* data, qint64 size)
{
    DecodedBlock result;
    // The block is cleared because fields may already be filled in when an error turns up.
    auto refuse = [&result](DataBlockError e) {
        result.error = e;
        result.block = DataBlock();
        return result;
    };
    Cursor in(data, data ? size : 0);
    // A file shorter than four bytes counts as having the wrong magic number, not as truncated.
    if (!in.has(4) || bigendianarrays::loadU32(in.take(4)) != DATA_MAGIC)
        return refuse(DataBlockError::BadMagic);
    if (!in.has(4))
        return refuse(DataBlockError::Truncated);
    const quint32 version = bigendianarrays::loadU32(in.take(4));
    if (version < 10)
        return refuse(DataBlockError::VersionTooOld);
    if (version > 11)
        return refuse(DataBlockError::VersionTooNew);

    DataBlock& b = result.block;
    b.version = version;
    if (!in.has(3))
        return refuse(DataBlockError::Truncated);
    const char* flags = in.take(3);
    b.legacy.showI = flags[0] != 0;
    b.legacy.showIEDF = flags[1] != 0;
    b.legacy.dispMode = static_cast<quint8>(flags[2]);
    if (version == 10) {
        if (!in.has(2))
            return refuse(DataBlockError::Truncated);
        b.legacy.averageCode = bigendianarrays::loadU16(in.take(2));
    } else {
        const DataBlockError e = readString(in, b.legacy.averageText);
        if (e != DataBlockError::None)
            return refuse(e);
    }
    const bool sumFollows = version == 11 && b.legacy.averageText == QLatin1String(LEGACY_CUMULATIVE_AVERAGE);

    // frame, timeRes, acqStart, y, x, N
    if (!in.has(28))
        return refuse(DataBlockError::Truncated);
    // Offsets: frame 0, timeRes 4, acqStart 12, then y, x and N from 16, which makes 28 bytes.
    const char* fields = in.take(28);
    b.frame = bigendianarrays::loadU32(fields);
    b.timeRes = bigendianarrays::loadDouble(fields + 4);
    b.acqStart = bigendianarrays::loadU32(fields + 12);
    const BlockSizes sizes = readBlockSizes(fields + 16);
    const quint32 countBytes = sumFollows ? 4 : 0;
    // Must precede the reads below: they take trace and sum bytes without asking has() again.
    const DataBlockError sizeError = checkBlockSizes(sizes, sumFollows, in.left(), countBytes);
    if (sizeError != DataBlockError::None)
        return refuse(sizeError);

    b.yLength = sizes.y;
    b.xLength = sizes.x;
    const quint64 traceBytes = sizes.traceSize() * sizeof(double);
    const char* p = in.take(quint64(sizes.n) * traceBytes);
    readTraces(p, sizes, b.traces);
    if (sumFollows) {
        b.avgCount = bigendianarrays::loadU32(in.take(4));
        b.hasAverage = true;
        b.averageIsSum = true;
        b.average.resize(sizes.traceSize());
        bigendianarrays::loadDoubles(b.average.data(), in.take(traceBytes), b.average.size());
    }
    return result;
}

LegacyAverageChoice legacyAverageIndex(const DataBlock& block, int itemCount)
{
    if (block.version == 10) {
        const int c = block.legacy.averageCode;
        // Code 7 gives index 2 if the box has at least 3 items; with fewer it falls back to item
        // 0.
        if (c >= 5 && c - 4 <= itemCount)
            return {true, c - 5};
        return {true, 0};
    }
    const QString& s = block.legacy.averageText;
    if (s == QLatin1String(LEGACY_CUMULATIVE_AVERAGE))
        return {true, 0};
    bool isNumber = false;
    const qlonglong n = s.toLongLong(&isNumber, 10);
    if (!isNumber || n <= 32)
        return {true, 0};
    // For n = 96 the match is i = 3, given at least 4 items; n = 100 matches none and fails.
    for (int i = 0; i < itemCount; ++i)
        if (32 * qlonglong(i) == n)
            return {true, i};
    return {false, 0};
}
