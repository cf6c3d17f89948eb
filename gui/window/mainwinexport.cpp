// The export command: the export dialog, then the plot page's spreadsheet
// or MAT-file writer with the dialog's options.
#include "mainwin.h"

#include "exportfiledialog.h"
#include "exportheader.h"
#include "traceplotter.h"

#include <QStringList>

void MainWin::exportData()
{
    exportDialog->selectFile(tracePlotter->exportDirName);
    if (exportDialog->exec() != QDialog::Accepted)
        return;
    const QStringList files = exportDialog->selectedFiles();
    if (files.isEmpty() || files.constFirst().isEmpty())
        return;
    exportTo(files.constFirst());
}

bool MainWin::exportTo(const QString& fileName)
{
    // Remembered even when the writer fails.
    tracePlotter->exportDirName = fileName;
    QString name = fileName;
    if (!exportDialog->formatSpreadsheet())
        return tracePlotter->writeMatlab(name, exportDialog->average());
    const QString delimiter = exportDialog->delimiter();
    QString header = exportDialog->header()
                         ? exportHeaderText(delimiter, deviceName, date, softwareVersion, apiVersion)
                         : QString();
    return tracePlotter->writeSpreadSheet(name, header, exportDialog->iedfTrace(), exportDialog->ivTrace(),
                                          exportDialog->results(), exportDialog->average(), delimiter);
}
