/*
 * Reads an autosave file back into a report and a decoded block, and compares that result with a
 * live trace store. Both public checks go through the same read, so a file that cannot be read is
 * reported with the same reason by either. The comparison trusts the block only once the report is
 * marked readable.
 */
#include "autosavecheck.h"

#include "nativeblock.h"
#include "openeddatafile.h"
#include "tracestore.h"

#include <QDir>
#include <QSettings>

#include <cstring>
#include <memory>
#include <new>

namespace {

struct ReadBack
{
    // Stays unreadable until the last check has passed, so each early return only has to set the
    // reason.
    AutoSaveFileReport report;
    DataBlock block;
};

ReadBack readBack(const QString& fileName)
{
    ReadBack out;
    AutoSaveFileReport& r = out.report;
    const OpenedDataFile file(fileName);
    const DataFileCheck& check = file.check();
    if (check.verdict != DataFileCheck::Verdict::Native) {
        r.reason = dataFileMessage(check, fileName).simplified();
        return out;
    }
    // Only an empty INI part can lack its staged file: it holds no box.
    const int storedBox =
        check.iniPart ? check.iniPart->settings()->value(QStringLiteral("TracePlotter/averageBox"), 0).toInt() : 0;
    // The decoder gets only the bytes behind the version field: with an offset of 40 in a
    // 1000-byte file, 960 bytes.
    const qint64 offset = check.location.afterVersion;
    const bool averageFollows = averageBoxFromFile(check.location.version, storedBox).averageFollows;
    DecodedBlock decoded;
    // The decoder may ask for more memory than there is; that becomes a refusal of this one file
    // instead of ending the run.
    try {
        decoded = decodeNativeBlock(file.data() + offset, file.size() - offset, check.location.version,
                                    averageFollows);
    } catch (const std::bad_alloc&) {
        r.reason = QStringLiteral("block too large");
        return out;
    }
    if (!decoded.ok()) {
        r.reason = QStringLiteral("block refused (error %1)").arg(int(decoded.error));
        return out;
    }
    out.block = std::move(decoded.block);
    const DataBlock& b = out.block;
    // Filled in before the emptiness check, so a refused block still reports its counts and
    // dimensions.
    r.stored = quint32(b.traces.size());
    r.avgCount = b.avgCount;
    r.yLength = b.yLength;
    r.xLength = b.xLength;
    // An autosave follows an acquisition: at least that one is in the file.
    if (b.traces.empty() || b.avgCount == 0 || !b.averageInstallable()) {
        r.reason = QStringLiteral("no acquisition in the file (traces %1, count %2)").arg(r.stored).arg(r.avgCount);
        return out;
    }
    r.readable = true;
    return out;
}

} // namespace

AutoSaveFileReport readAutoSaveFile(const QString& fileName)
{
    return readBack(fileName).report;
}

QString compareWithStore(const QString& fileName, const TraceStore& store)
{
    const ReadBack back = readBack(fileName);
    const AutoSaveFileReport& r = back.report;
    if (!r.readable)
        return r.reason;
    if (r.yLength != store.yLength() || r.xLength != store.xLength())
        return QStringLiteral("size %1x%2, the plot holds %3x%4")
            .arg(r.yLength)
            .arg(r.xLength)
            .arg(store.yLength())
            .arg(store.xLength());
    if (r.stored != store.stored() || r.avgCount != store.avgCount())
        return QStringLiteral("%1 traces of %2 acquisitions, the plot holds %3 of %4")
            .arg(r.stored)
            .arg(r.avgCount)
            .arg(store.stored())
            .arg(store.avgCount());
    // A readable report guarantees at least one trace, so front() is valid here.
    const std::vector<double>& newest = back.block.traces.front();
    // The length is checked before the bytes are read. The comparison is bitwise: 0.0 and -0.0
    // differ, while identical NaNs match.
    if (newest.size() != back.block.traceSize() ||
        std::memcmp(newest.data(), store.traces(0), newest.size() * sizeof(double)) != 0)
        return QStringLiteral("the newest trace differs from the plot's");
    return QString();
}

QStringList autoSaveFiles(const QString& dir)
{
    // Bare file names; the caller puts the directory in front.
    return QDir(dir).entryList({QStringLiteral("*.vdf")}, QDir::Files, QDir::Name);
}
