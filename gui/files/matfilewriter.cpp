#include "matfilewriter.h"

#include <QDateTime>
#include <QLocale>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Element and sub-element types of the format.
constexpr quint32 miINT8 = 1;
constexpr quint32 miINT32 = 5;
constexpr quint32 miUINT32 = 6;
constexpr quint32 miDOUBLE = 9;
constexpr quint32 miMATRIX = 14;
// Class 6 (double) in the low byte, 0x20 in the flags byte.
constexpr quint32 arrayFlags = 0x00002006;
// Every name here has at most 8 characters, so it pads to 8 bytes.
constexpr quint64 namePadded = 8;
// Tag, array flags, dimensions, name and the data tag.
constexpr quint64 elementOverhead = 8 + 16 + 16 + 8 + namePadded + 8;

constexpr std::size_t headerBytes = 128;
constexpr std::size_t headerTextBytes = 124;

void putU32(char* p, quint32 v)
{
    qToLittleEndian(v, p);
}

void putDouble(char* p, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    qToLittleEndian(bits, p);
}

constexpr bool littleEndianHost = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;

// Element (f, j) of a matrix is base[f·frameStride + j]; the file wants it
// column-major: all frames of point 0, then all frames of point 1, ...
struct Matrix
{
    const char* name;
    quint64 rows = 0;
    quint64 cols = 0;
    const double* base = nullptr;
    quint64 frameStride = 0;
};

class MatFile
{
public:
    explicit MatFile(QIODevice* device) : sink_(device) {}

    void header(const QDateTime& created) { sink_.append(matFileHeader(created)); }
    void matrix(const Matrix& m);
    void column(const char* name, quint64 rows, uint acqStart, double timeRes);
    ExportResult finish() { return sink_.finish(); }

private:
    void elementHead(const char* name, quint64 rows, quint64 cols);
    void values(const Matrix& m);

    ExportSink sink_;
};

void MatFile::elementHead(const char* name, quint64 rows, quint64 cols)
{
    char h[elementOverhead] = {};
    const quint64 dataBytes = 8 * rows * cols;
    const std::size_t nameLength = std::min<std::size_t>(std::strlen(name), namePadded);
    putU32(h + 0, miMATRIX);
    putU32(h + 4, static_cast<quint32>(elementOverhead - 8 + dataBytes));
    putU32(h + 8, miUINT32);
    putU32(h + 12, 8);
    putU32(h + 16, arrayFlags);
    putU32(h + 20, 0);
    putU32(h + 24, miINT32);
    putU32(h + 28, 8);
    putU32(h + 32, static_cast<quint32>(rows));
    putU32(h + 36, static_cast<quint32>(cols));
    putU32(h + 40, miINT8);
    putU32(h + 44, static_cast<quint32>(nameLength));
    std::memcpy(h + 48, name, nameLength);
    putU32(h + 48 + namePadded, miDOUBLE);
    putU32(h + 52 + namePadded, static_cast<quint32>(dataBytes));
    sink_.append(h, sizeof h);
}

void MatFile::matrix(const Matrix& m)
{
    elementHead(m.name, m.rows, m.cols);
    if (m.rows == 0 || m.cols == 0)
        return;
    values(m);
}

void MatFile::values(const Matrix& m)
{
    const quint64 x = m.rows;
    const quint64 y = m.cols;
    // One frame: the row is already in file order.
    if (x == 1 && littleEndianHost) {
        sink_.append(reinterpret_cast<const char*>(m.base), static_cast<std::size_t>(8 * y));
        return;
    }
    // Several frames: transpose in tiles of whole columns that fill at most
    // a quarter of the sink's buffer. Within a tile eight frames are read
    // side by side, each as a contiguous stretch of points, so every column
    // receives a whole cache line of eight consecutive values at a time.
    const quint64 tileBytes = sink_.capacity() / 4;
    if (8 * x <= tileBytes) {
        const quint64 perTile = tileBytes / (8 * x);
        for (quint64 j0 = 0; j0 < y; j0 += perTile) {
            const quint64 cols = std::min(perTile, y - j0);
            char* out = sink_.reserve(static_cast<std::size_t>(8 * x * cols));
            quint64 f0 = 0;
            for (; f0 + 8 <= x; f0 += 8) {
                const double* src[8];
                for (int r = 0; r < 8; ++r)
                    src[r] = m.base + (f0 + r) * m.frameStride + j0;
                for (quint64 c = 0; c < cols; ++c) {
                    char* o = out + 8 * (c * x + f0);
                    for (int r = 0; r < 8; ++r)
                        putDouble(o + 8 * r, src[r][c]);
                }
            }
            for (; f0 < x; ++f0) {
                const double* src = m.base + f0 * m.frameStride + j0;
                for (quint64 c = 0; c < cols; ++c)
                    putDouble(out + 8 * (c * x + f0), src[c]);
            }
            sink_.commit(out + 8 * x * cols);
        }
        return;
    }
    // A column longer than the buffer goes out in stretches of frames.
    const quint64 perChunk = sink_.capacity() / 8;
    for (quint64 j = 0; j < y; ++j)
        for (quint64 f0 = 0; f0 < x; f0 += perChunk) {
            const quint64 rows = std::min(perChunk, x - f0);
            char* out = sink_.reserve(static_cast<std::size_t>(8 * rows));
            for (quint64 r = 0; r < rows; ++r)
                putDouble(out + 8 * r, m.base[(f0 + r) * m.frameStride + j]);
            sink_.commit(out + 8 * rows);
        }
}

void MatFile::column(const char* name, quint64 rows, uint acqStart, double timeRes)
{
    elementHead(name, rows, 1);
    const quint64 perChunk = sink_.capacity() / 8;
    for (quint64 f0 = 0; f0 < rows; f0 += perChunk) {
        const quint64 n = std::min(perChunk, rows - f0);
        char* out = sink_.reserve(static_cast<std::size_t>(8 * n));
        for (quint64 r = 0; r < n; ++r)
            putDouble(out + 8 * r, frameTime(acqStart, timeRes, f0 + r));
        sink_.commit(out + 8 * n);
    }
}

} // namespace

QByteArray matFileHeader(const QDateTime& created)
{
    const QString text = QStringLiteral("MATLAB 5.0 MAT-file, Platform: PCWIN, Created on: %1")
                             .arg(QLocale::c().toString(created, QStringLiteral("ddd MMM dd hh:mm:ss yyyy")));
    QByteArray header = text.toLatin1().left(headerTextBytes);
    header.reserve(headerBytes);
    header.append(static_cast<int>(headerTextBytes) - header.size(), ' ');
    header.append('\x00');
    header.append('\x01');
    header.append('I');
    header.append('M');
    return header;
}

quint64 matElementBytes(quint64 rows, quint64 cols)
{
    // Saturates instead of wrapping, so an absurd size is refused.
    constexpr quint64 limit = std::numeric_limits<quint64>::max() / 16;
    if (rows != 0 && cols > limit / rows)
        return std::numeric_limits<quint64>::max();
    return elementOverhead + 8 * rows * cols;
}

bool matMatrixFits(quint64 rows, quint64 cols)
{
    // The element's byte count (everything after its tag) is the largest
    // 32-bit field; the dimensions are signed 32-bit words.
    constexpr quint64 maxDim = std::numeric_limits<qint32>::max();
    const quint64 bytes = matElementBytes(rows, cols);
    return rows <= maxDim && cols <= maxDim && bytes != std::numeric_limits<quint64>::max() &&
           bytes - 8 <= std::numeric_limits<quint32>::max();
}

ExportResult writeMatFile(QIODevice* device, const ExportData& d, uint acqStart, double timeRes, bool average,
                          const QDateTime& created)
{
    const quint64 x = d.xLength;
    const quint64 y = d.yLength;
    const bool withTimes = x > 1;
    // Nothing averaged since the last reset: the three names stand with
    // empty matrices, as after a clear.
    const bool values = average ? d.hasAverage() : d.stored > 0;
    if ((values && !matMatrixFits(x, y)) || (withTimes && !matMatrixFits(x, 1))) {
        ExportResult refused;
        refused.errorText = QStringLiteral("%1 time frames of %2 points exceed the size limits of a MAT file")
                                .arg(x)
                                .arg(y);
        return refused;
    }

    MatFile file(device);
    file.header(created);
    if (average) {
        const quint64 rows = values ? x : 0;
        const quint64 cols = values ? y : 0;
        file.matrix({"v", rows, cols, d.avgTrace, 2 * y});
        file.matrix({"i", rows, cols, d.avgTrace ? d.avgTrace + y : nullptr, 2 * y});
        file.matrix({"dIdV", rows, cols, d.avgdIdV, y});
    } else {
        // At most 32 traces: every name has at most 6 characters.
        const uint n = std::min(d.stored, ExportData::maxTraces);
        for (uint k = 0; k < n; ++k) {
            char v[16], i[16], dIdV[16];
            std::snprintf(v, sizeof v, "v%u", k);
            std::snprintf(i, sizeof i, "i%u", k);
            std::snprintf(dIdV, sizeof dIdV, "dIdV%u", k);
            file.matrix({v, x, y, d.traces[k], 2 * y});
            file.matrix({i, x, y, d.traces[k] + y, 2 * y});
            file.matrix({dIdV, x, y, d.dIdV[k], y});
        }
    }
    if (withTimes)
        file.column("t", x, acqStart, timeRes);
    return file.finish();
}

ExportResult writeMatFile(QIODevice* device, const TraceStore& store, uint acqStart, double timeRes, bool average,
                          const QDateTime& created)
{
    return writeMatFile(device, exportDataOf(store), acqStart, timeRes, average, created);
}
