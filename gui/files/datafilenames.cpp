#include "datafilenames.h"

#include <QFileInfo>

QString openDataFilter()
{
    return QStringLiteral("Veltor Data Files (*.vdf *.VDF)");
}

QString saveDataFilter()
{
    return QStringLiteral("Veltor Documents (*.vdf *.VDF)");
}

QString withDataFileSuffix(const QString& fileName)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    // "name." has an empty suffix: it takes the letters only.
    return fileName + QLatin1String(fileName.endsWith(QLatin1Char('.')) ? "vdf" : ".vdf");
}
