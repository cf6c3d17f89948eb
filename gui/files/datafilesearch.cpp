/*
 * Finds where a block starts and reads the version behind it, from memory or from a device in
 * chunks of 64 KiB. DATA_MAGIC at byte 0 is tried first, and the full sequence is searched for
 * only when it is absent. Either way located() turns the position of the version word into the
 * result; the device search hands it positions inside its window and then adds the window's own
 * offset.
 */
#include "datafilesearch.h"

#include "bigendianarrays.h"
#include "datablock.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace {

constexpr char magicBytes[4] = {char(0xAC), char(0xDC), char(0xB0), char(0x70)};
constexpr char sequence[DATA_SEQUENCE_SIZE] = {'\r', '\n', '[', 'D', 'A', 'T', 'A', ']', '\r', '\n',
                                               char(0xAC), char(0xDC), char(0xB0), char(0x70)};

// The version word at `at` (a read past the end yields 0) and the verdict.
DataFileLocation located(const char* data, qint64 size, qint64 at, bool allBinary)
{
    DataFileLocation loc;
    loc.allBinary = allBinary;
    // The version word follows the sequence directly: a sequence at byte 200 gives at = 214,
    // iniEnd = 200 and afterVersion = 218.
    loc.iniEnd = allBinary ? 0 : at - DATA_SEQUENCE_SIZE;
    loc.afterVersion = at + 4;
    loc.version = size - at >= 4 ? bigendianarrays::loadU32(data + at) : 0;
    if (loc.version < OLDEST_DATA_VERSION)
        loc.status = DataSearchStatus::VersionTooOld;
    else if (loc.version > NEWEST_DATA_VERSION)
        loc.status = DataSearchStatus::VersionTooNew;
    else
        loc.status = DataSearchStatus::Found;
    return loc;
}

// Offset of the first full block sequence in [data, data + size), or -1.
qint64 findSequence(const char* data, qint64 size)
{
    const char* end = data + size;
    const char* hit = std::search(data, end, sequence, sequence + DATA_SEQUENCE_SIZE);
    return hit == end ? -1 : hit - data;
}

} // namespace

DataFileLocation findDataBlock(const char* data, qint64 size)
{
    if (!data || size < 4)
        return {};
    if (std::memcmp(data, magicBytes, 4) == 0)
        return located(data, size, 4, true);
    const qint64 at = findSequence(data, size);
    if (at < 0)
        return {};
    return located(data, size, at + DATA_SEQUENCE_SIZE, false);
}

DataFileLocation findDataBlock(const QByteArray& file)
{
    return findDataBlock(file.constData(), file.size());
}

DataFileLocation findDataBlock(QIODevice& device)
{
    constexpr qint64 chunk = 1 << 16;
    // window holds the bytes from `base` on: the last 13 bytes of what was
    // searched (a sequence may straddle two reads) and the newest read.
    QByteArray window;
    qint64 base = 0;
    bool first = true;
    auto readMore = [&device, &window]() -> qint64 {
        const int old = window.size();
        // Grows the window by a full chunk and then cuts it back to what arrived, so an error or
        // the end of the device leaves its contents as they were.
        window.resize(old + int(chunk));
        const qint64 got = device.read(window.data() + old, chunk);
        window.resize(old + int(std::max<qint64>(got, 0)));
        return got;
    };
    auto fail = [] {
        DataFileLocation loc;
        loc.status = DataSearchStatus::ReadError;
        return loc;
    };
    // The version word needs 4 bytes behind the hit, which may not be read yet.
    auto finish = [&](qint64 at, bool allBinary) {
        while (window.size() - at < 4) {
            const qint64 got = readMore();
            if (got < 0)
                return fail();
            // At the end of the device the short window still goes to located(), which takes the
            // missing version word as 0.
            if (got == 0)
                break;
        }
        DataFileLocation loc = located(window.constData(), window.size(), at, allBinary);
        loc.iniEnd += allBinary ? 0 : base;
        loc.afterVersion += base;
        return loc;
    };

    for (;;) {
        const qint64 got = readMore();
        if (got < 0)
            return fail();
        // A read may deliver fewer than 4 bytes, so the test for the magic waits until 4 are there
        // or the device ends. It runs once, while the window still starts at byte 0.
        if (first && (window.size() >= 4 || got == 0)) {
            first = false;
            if (window.size() >= 4 && std::memcmp(window.constData(), magicBytes, 4) == 0)
                return finish(4, true);
        }
        const qint64 at = findSequence(window.constData(), window.size());
        if (at >= 0)
            return finish(at + DATA_SEQUENCE_SIZE, false);
        if (got == 0)
            return {};
        // With 65536 bytes searched, 13 are kept and base grows by 65523; the next chunk is
        // appended behind them.
        const int keep = std::min(window.size(), DATA_SEQUENCE_SIZE - 1);
        if (!first) {
            base += window.size() - keep;
            window = window.right(keep);
        }
    }
}

QByteArray iniPart(const QByteArray& file, const DataFileLocation& location)
{
    if (!location.found() || location.allBinary || location.iniEnd <= 0)
        return {};
    return file.left(int(std::min<qint64>(location.iniEnd, file.size())));
}
