/*
 * Swaps a pdf or svg suffix for the wanted one.
 */
#include "printfilenames.h"

#include <QFileInfo>

QString printNameProposal(const QString& lastPrinted, const QString& suffix)
{
    const QString current = QFileInfo(lastPrinted).suffix();
    const bool printed = current.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0 ||
                         current.compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
    if (!printed || current.compare(suffix, Qt::CaseInsensitive) == 0)
        return lastPrinted;
    // Cuts just the letters after the dot: "plot.PDF" with "svg" becomes "plot." and then
    // "plot.svg".
    return lastPrinted.left(lastPrinted.size() - current.size()) + suffix;
}
