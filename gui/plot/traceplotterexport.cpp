// Exports of the data on screen: spreadsheet text and MAT-file. The target
// is replaced only when the whole export was written.
#include "traceplotter.h"

#include "matfilewriter.h"
#include "spreadsheetwriter.h"
#include "traceplot.h"
#include "wholefile.h"

#include <QDateTime>
#include <QSaveFile>

namespace {

// Commits a complete export; otherwise the target keeps its old bytes.
// Returns the reason of a failure, null on success.
QString commitExport(QSaveFile& file, const ExportResult& result)
{
    // A failed writer may have left part of the export in the temporary file. Cancelling discards
    // that part, and the target is not touched.
    if (!result.ok) {
        file.cancelWriting();
        // Callers recognise success by a null string, so a failure without a text of its own still
        // needs some words here.
        return result.errorText.isEmpty() ? QStringLiteral("Write failed") : result.errorText;
    }
    QString reason;
    if (!commitWhole(file, &reason))
        return reason;
    return QString();
}

} // namespace

bool TracePlotter::writeSpreadSheet(QString& fileName, QString& header, bool iedf, bool iv, bool results,
                                    bool average, QString sep)
{
    // The bytes go to a temporary file until the commit. Each early return below destroys `file`
    // uncommitted, which drops them.
    QSaveFile file(fileName);
    // Text mode writes line ends in the platform's form. The MAT-file below is binary and is
    // opened without it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        showCritical(
            QStringLiteral("Failed to writeSpreadSheetAvg data\nError code: Cannot open file '%1' for writing (%2)\n")
                .arg(fileName, openRefusal(file, fileName)));
        return false;
    }
    SpreadsheetOptions options;
    options.header = header;
    options.iedf = iedf;
    options.iv = iv;
    options.results = results;
    options.average = average;
    options.sep = sep;
    // The writer runs first, as an argument, so commitExport already has the verdict on the whole
    // export when it decides between commit and cancel.
    const QString failure = commitExport(file, writeSpreadsheet(&file, plot->traceStore(), acqStart, timeRes, options));
    if (!failure.isNull()) {
        showCritical(QStringLiteral("Failed to writeSpreadSheet data\nError code: Cannot close file '%1' (%2)\n")
                         .arg(fileName, failure));
        return false;
    }
    // An export counts as a save: the session label takes the file's name and the modified flag is
    // cleared. After a failure both stay as they were.
    markSaved(fileName);
    return true;
}

bool TracePlotter::writeMatlab(QString& fileName, bool average)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        // Shown at once rather than through report, since messages are held back only inside
        // addData.
        showCritical(
            QStringLiteral("Failed to writeMatlabAvg data\nError code: Cannot open file '%1' for writing (%2)\n")
                .arg(fileName, openRefusal(file, fileName)));
        return false;
    }
    const QString failure = commitExport(
        file, writeMatFile(&file, plot->traceStore(), acqStart, timeRes, average, QDateTime::currentDateTime()));
    // isNull, not isEmpty, matches the null string that commitExport returns on success.
    if (!failure.isNull()) {
        showCritical(QStringLiteral("Failed to writeMatlab data\nError code: Cannot close file '%1' (%2)\n")
                         .arg(fileName, failure));
        return false;
    }
    markSaved(fileName);
    return true;
}
