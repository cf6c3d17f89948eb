// Arbitrary bytes as a data file: the block search over bytes and over a
// device, the native block reader (versions 12 and 13) and the all-binary
// reader (versions 10 and 11), both at the position the search finds and
// straight over the input. Every block read is installed into a trace
// store and saved again, and must come back unchanged. Shared by the
// libFuzzer target and the test that replays the committed corpus.
#ifndef FUZZ_DATAFILEFUZZTARGET_H
#define FUZZ_DATAFILEFUZZTARGET_H

#include "datablockinstall.h"
#include "datafilesearch.h"
#include "legacyfile.h"
#include "nativeblock.h"
#include "tracestore.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace datafilefuzz {

inline void require(bool condition)
{
    if (!condition)
        std::abort();
}

inline bool sameBits(const double* a, const double* b, std::size_t n)
{
    return n == 0 || std::memcmp(a, b, n * sizeof(double)) == 0;
}

inline void checkBlock(const DecodedBlock& d)
{
    const DataBlock& b = d.block;
    if (!d.ok()) {
        // Refused whole.
        require(b.traces.empty() && b.average.empty() && b.yLength == 0 && b.xLength == 0);
        return;
    }
    require(b.traces.size() <= TraceStore::maxSlots);
    const std::size_t size = b.traceSize();
    for (const auto& t : b.traces)
        require(t.size() == size && size > 0);
    require(b.hasAverage == !b.average.empty() || size == 0);
    if (b.hasAverage)
        require(b.average.size() == size);

    TraceStore store;
    store.setAvgEnv(0);
    require(installDataBlock(store, b) == 1);
    const uint n = uint(b.traces.size());
    require(store.stored() == n);
    for (uint k = 0; k < n; ++k)
        require(sameBits(store.traces(k), b.traces[k].data(), size));
    if (n > 0) {
        // Native files carry the count; all-binary ones only beside a sum.
        const bool fileCount = b.version >= 12 || b.averageInstallable();
        require(store.avgCount() == (fileCount ? b.avgCount : n));
    } else {
        require(store.avgCount() == 0 && store.yLength() == 0);
    }

    // Saved and read again: the same traces in the same order.
    const QByteArray again = encodeNativeBlock(store, b.frame, b.timeRes, b.acqStart);
    require(quint64(again.size()) == nativeBlockSize(store));
    const DecodedBlock back = decodeNativeBlock(again.constData() + NATIVE_HEADER_SIZE,
                                                again.size() - NATIVE_HEADER_SIZE, NATIVE_VERSION, true);
    require(back.ok() && back.block.traces.size() == n && back.block.frame == b.frame);
    for (uint k = 0; k < n; ++k)
        require(sameBits(back.block.traces[k].data(), b.traces[k].data(), size));
}

inline int fuzzDataFile(const uint8_t* data, std::size_t size)
{
    const char* p = reinterpret_cast<const char*>(data);
    const qint64 n = qint64(size);
    const QByteArray bytes(p, int(size));

    const DataFileLocation loc = findDataBlock(p, n);
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    const DataFileLocation viaDevice = findDataBlock(device);
    require(viaDevice.status == loc.status);
    if (loc.status != DataSearchStatus::BadFormat) {
        require(viaDevice.version == loc.version && viaDevice.allBinary == loc.allBinary &&
                viaDevice.iniEnd == loc.iniEnd && viaDevice.afterVersion == loc.afterVersion);
        require(loc.iniEnd >= 0 && loc.afterVersion <= n + 4 && loc.iniEnd < loc.afterVersion);
    }
    if (loc.found()) {
        const QByteArray ini = iniPart(bytes, loc);
        require(ini.size() == (loc.allBinary ? 0 : loc.iniEnd) && bytes.startsWith(ini));
        if (loc.version >= 12) {
            checkBlock(decodeNativeBlock(p + loc.afterVersion, n - loc.afterVersion, loc.version, false));
            checkBlock(decodeNativeBlock(p + loc.afterVersion, n - loc.afterVersion, loc.version, true));
        } else {
            checkBlock(decodeLegacyFile(p, n));
        }
    }
    // Straight over the input, so damaged blocks need no search to be found.
    checkBlock(decodeNativeBlock(p, n, 13, true));
    checkBlock(decodeNativeBlock(p, n, 12, false));
    checkBlock(decodeLegacyFile(p, n));
    return 0;
}

} // namespace datafilefuzz

#endif
