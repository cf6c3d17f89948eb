// The native data file on the plot page: writing it whole (the main
// window's save and autosave) and reading versions 12 and 13.
#include "traceplotter.h"

#include "bigendianarrays.h"
#include "blocksizes.h"
#include "datablockinstall.h"
#include "datafilecheck.h"
#include "datafilesearch.h"
#include "filebytes.h"
#include "inipartfile.h"
#include "nativeblock.h"
#include "traceplot.h"

#include <QFile>
#include <QScrollBar>
#include <QSettings>

#include <algorithm>
#include <climits>
#include <new>

namespace {

// 16·y·x in decimal; y·x fits 64 bits, sixteen times it may not.
QString traceBytesText(quint32 y, quint32 x)
{
    QString digits = QString::number(quint64(y) * x);
    int carry = 0;
    for (int i = digits.size() - 1; i >= 0; --i) {
        const int v = (digits[i].unicode() - '0') * 16 + carry;
        digits[i] = QLatin1Char(char('0' + v % 10));
        carry = v / 10;
    }
    for (; carry != 0; carry /= 10)
        digits.prepend(QLatin1Char(char('0' + carry % 10)));
    return digits;
}

} // namespace

bool TracePlotter::writeNative(QString& fileName) { return writeNative(fileName, IniGroupsWriter()); }

bool TracePlotter::writeNative(QString& fileName, const IniGroupsWriter& leadingGroups)
{
    const NativeFileResult result = writeNativeFile(fileName, pageGroups(leadingGroups), plot->traceStore(),
                                                    quint32(frameScrollBar->value()), timeRes, acqStart);
    return reportNativeWrite(fileName, result);
}

IniGroupsWriter TracePlotter::pageGroups(const IniGroupsWriter& leadingGroups)
{
    return [this, leadingGroups](QSettings& settings) {
        if (leadingGroups)
            leadingGroups(settings);
        writeSettings(settings);
        plot->writeGraphSettings(settings);
    };
}

bool TracePlotter::reportNativeWrite(const QString& fileName, const NativeFileResult& result)
{
    if (result.failure == NativeFileResult::Failure::Open) {
        report(QStringLiteral("Failed to writeNative data\nError code: Cannot open file '%1' for writing (%2)\n")
                   .arg(fileName, result.errorText));
        return false;
    }
    if (!result.ok()) {
        report(QStringLiteral("Failed to writeNative data\nError code: Cannot close file '%1' (%2)\n")
                   .arg(fileName, result.errorText));
        return false;
    }
    markSaved(fileName);
    return true;
}

bool TracePlotter::openV13(QString& fileName, int offset, int version)
{
    QFile file(fileName);
    FileBytes bytes;
    if (!file.open(QIODevice::ReadOnly) || !bytes.load(file)) {
        const QString reason = file.isOpen() ? bytes.errorText() : file.errorString();
        showCritical(QStringLiteral("Failed to load data\nError code: Cannot open file '%1' (%2)\n").arg(fileName, reason));
        return false;
    }
    // The block the caller found must be the file's first, of the version
    // it names; everything before its separator is the INI part.
    const DataFileLocation location = findDataBlock(bytes.data(), bytes.size());
    if (!location.found() || location.afterVersion != offset || location.version != quint32(version) ||
        (version != 12 && version != 13))
        return refuseFormat(fileName);
    // A byte array holds the INI part; no part the program writes comes near
    // its limit.
    if (location.iniEnd >= qint64(INT_MAX) - 1)
        return refuseFormat(fileName);
    IniPartFile ini;
    // The settings class's verdict on the text is the open command's to
    // give; here only a part that found no file stops the read.
    if (!ini.load(QByteArray::fromRawData(bytes.data(), int(location.iniEnd))) && !ini.isNotIni()) {
        showCritical(iniNotStagedMessage(fileName, ini.errorText()));
        return false;
    }
    return openV13(fileName, bytes.data(), bytes.size(), location, ini);
}

bool TracePlotter::openV13(QString& fileName, const char* data, qint64 size, const DataFileLocation& location,
                           const IniPartFile& ini)
{
    const quint32 version = location.version;
    if (!location.found() || (version != 12 && version != 13) || location.afterVersion > size)
        return refuseFormat(fileName);

    // Check the whole block before anything on screen changes.
    int storedBox = 0;
    {
        QSettings settings(ini.fileName(), QSettings::IniFormat);
        storedBox = settings.value(QStringLiteral("TracePlotter/averageBox"), 0).toInt();
    }
    const bool averageFollows = averageBoxFromFile(version, storedBox).averageFollows;
    const char* block = data + location.afterVersion;
    const qint64 blockSize = size - location.afterVersion;
    DecodedBlock decoded;
    try {
        decoded = decodeNativeBlock(block, blockSize, version, averageFollows);
    } catch (const std::bad_alloc&) {
        decoded.error = DataBlockError::Oversized;
    }
    if (!decoded.ok()) {
        BlockSizes sizes;
        if (blockSize >= NATIVE_FIELDS_SIZE)
            sizes = readBlockSizes(block + 16);
        reportRefusedBlock(fileName, decoded.error, sizes.y, sizes.x);
        return false;
    }
    const DataBlock& stored = decoded.block;

    plot->clearData();
    readSettings(int(version), ini.fileName());
    plot->readGraphSettings(ini.fileName());
    setDispMode();
    timeRes = stored.timeRes;
    acqStart = stored.acqStart;
    if (!installBlock(stored))
        return false;
    showStoredFrame(stored.frame);
    emit dataCleared();
    markSaved(fileName);
    return true;
}

bool TracePlotter::refuseFormat(const QString& fileName)
{
    showCritical(QStringLiteral("Failed to load data\nError code: Bad file format of %1\n").arg(fileName));
    return false;
}

bool TracePlotter::installBlock(const DataBlock& block)
{
    // The plot only reads the arrays it is given.
    return installDataBlockWith(
               block,
               [this](const double* trace, uint x, uint y, bool last) {
                   return plot->addData(const_cast<double*>(trace), x, y, last);
               },
               [this](uint count) { plot->setAvgCount(count); },
               [this](const double* sum, uint count, uint avgCount) {
                   plot->setAverageFromFile(const_cast<double*>(sum), count, avgCount);
               }) == 1;
}

void TracePlotter::showStoredFrame(quint32 frame)
{
    // After the traces, so the scroll bar's range already reaches the
    // frames of time-resolved data; it clamps what the file says.
    frameScrollBar->setValue(int(std::min<quint32>(frame, INT_MAX)));
    setTimeBase();
}

void TracePlotter::reportRefusedBlock(const QString& fileName, DataBlockError error, quint32 yLength,
                                      quint32 xLength)
{
    switch (error) {
    case DataBlockError::Oversized:
        showCritical(QStringLiteral("Failed to allocate dynamic memory of %1 Bytes").arg(traceBytesText(yLength, xLength)));
        return;
    case DataBlockError::VersionTooOld:
    case DataBlockError::VersionTooNew:
        showCritical(QStringLiteral("Failed to load data\nError code: File format version of %1 too %2\n")
                         .arg(fileName, QLatin1String(error == DataBlockError::VersionTooOld ? "old" : "new")));
        return;
    default:
        showCritical(QStringLiteral("Failed to load data\nError code: Bad file format of %1\n").arg(fileName));
        return;
    }
}
