// The all-binary data files of versions 10 and 11 on the plot page: read,
// never written. They carry the curve families, the display mode and the
// sweep average ahead of the time base, and no settings group.
#include "traceplotter.h"

#include "bigendianarrays.h"
#include "blocksizes.h"
#include "filebytes.h"
#include "legacyfile.h"
#include "ui_mainwin.h"
#include "traceplot.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <new>

namespace {

// The sizes of an all-binary file as announced, for the message about a
// block too large to hold; zero where the file ends before them.
BlockSizes announcedSizes(const char* data, qint64 size)
{
    // magic, version, three flag bytes, then the average setting.
    quint64 at = 11;
    if (size >= 8 && bigendianarrays::loadU32(data + 4) == 10) {
        at += 2;
    } else {
        if (quint64(size) < at + 4)
            return {};
        const quint32 bytes = bigendianarrays::loadU32(data + at);
        at += 4 + (bytes == 0xFFFFFFFF ? 0 : quint64(bytes));
    }
    // frame, timeRes, acqStart, then y, x, N.
    at += 16;
    if (quint64(size) < at + 12)
        return {};
    return readBlockSizes(data + at);
}

} // namespace

int TracePlotter::open()
{
    return open(QString());
}

int TracePlotter::open(QString fileName)
{
    if (fileName.isNull()) {
        fileName = QFileDialog::getOpenFileName(this, tr("Open File"), openDirName,
                                                QStringLiteral("Veltor Data Files (*.vdf)"));
        if (fileName.isEmpty())
            return 0;
    }
    openDirName = QFileInfo(fileName).absoluteFilePath();

    QFile file(fileName);
    FileBytes bytes;
    if (!file.open(QIODevice::ReadOnly) || !bytes.load(file)) {
        showCritical(QStringLiteral("Failed to load data\nError code: Cannot open file %1 for reading\n").arg(fileName));
        return 0;
    }
    return open(fileName, bytes.data(), bytes.size());
}

int TracePlotter::open(const QString& fileName, const char* bytes, qint64 size)
{
    // The whole file is checked before anything on screen changes.
    DecodedBlock decoded;
    try {
        decoded = decodeLegacyFile(bytes, size);
    } catch (const std::bad_alloc&) {
        decoded.error = DataBlockError::Oversized;
    }
    if (!decoded.ok()) {
        const BlockSizes sizes = announcedSizes(bytes, size);
        reportRefusedBlock(fileName, decoded.error, sizes.y, sizes.x);
        return 0;
    }
    const DataBlock& data = decoded.block;
    const LegacyAverageChoice average = legacyAverageIndex(data, traceAvgBox->count());
    if (!average.ok) {
        showCritical(QStringLiteral("Failed to load data\nError code: Cannot set %1 avg\n").arg(data.legacy.averageText));
        return 0;
    }

    plot->clearData();
    actionIV_Trace->setChecked(data.legacy.showI);
    actionIEDF_Trace->setChecked(data.legacy.showIEDF);
    actionNormal->setChecked(data.legacy.dispMode == 0);
    actionAverage->setChecked(data.legacy.dispMode == 1);
    actionEnvelope->setChecked(data.legacy.dispMode > 1);
    setDispMode();
    // Reaches the main window's sweep-average slot when it changes.
    traceAvgBox->setCurrentIndex(average.index);
    timeRes = data.timeRes;
    acqStart = data.acqStart;
    if (!installBlock(data))
        return 0;
    showStoredFrame(data.frame);
    markSaved(fileName);
    return 1;
}
