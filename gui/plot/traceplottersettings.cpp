// The settings group "TracePlotter": in the settings file with the zoom
// switch and the file dialogs' directories, in a data file with the curve
// families, the display mode and the sweep average it was shown with.
#include "traceplotter.h"

#include "settingspath.h"
#include "ui_mainwin.h"
#include "nativeblock.h"
#include "traceplot.h"

#include <QDir>
#include <QSettings>

namespace {

const char* const kGroup = "TracePlotter";

bool isOwnFile(const QString& fileName)
{
    return namesSettingsFile(fileName) || fileName == settingsFilePath();
}

} // namespace

void TracePlotter::writeSettings(QSettings& settings)
{
    settings.beginGroup(QString::fromLatin1(kGroup));
    settings.setValue("btnZoom", actionZoom->isChecked());
    settings.setValue("curveIButton", actionIV_Trace->isChecked());
    settings.setValue("curvedIdVButton", actionIEDF_Trace->isChecked());
    settings.setValue("dispMode", actionNormal->isChecked() ? 0 : actionEnvelope->isChecked() ? 2 : 1);
    settings.setValue("averageBox", traceAvgBox->currentIndex());
    settings.setValue("printDirName", printDirName);
    settings.setValue("saveDirName", saveDirName);
    settings.setValue("exportDirName", exportDirName);
    settings.setValue("openDirName", openDirName);
    settings.endGroup();
}

void TracePlotter::writeGraphSettings(QSettings& settings)
{
    plot->writeGraphSettings(settings);
}

void TracePlotter::setGraphDialogWritesOnDestruction(bool on)
{
    plot->setGraphDialogWritesOnDestruction(on);
}

bool TracePlotter::writeSettings(QString fileName)
{
    QSettings settings(settingsFilePath(fileName), QSettings::IniFormat);
    writeSettings(settings);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool TracePlotter::readSettings(int version, QString fileName)
{
    const bool ownFile = isOwnFile(fileName);
    QSettings settings(settingsFilePath(fileName), QSettings::IniFormat);
    settings.beginGroup(QString::fromLatin1(kGroup));
    // The zoom switch and where the dialogs start belong to this desktop,
    // not to a data set. Checking an action runs its toggled slot.
    if (ownFile) {
        actionZoom->setChecked(settings.value("btnZoom", false).toBool());
        const QString dataDir = QStringLiteral("%1/data").arg(QDir::currentPath());
        printDirName = settings.value("printDirName", dataDir).toString();
        saveDirName = settings.value("saveDirName", dataDir).toString();
        exportDirName = settings.value("exportDirName", dataDir).toString();
        openDirName = settings.value("openDirName", dataDir).toString();
    }
    actionIV_Trace->setChecked(settings.value("curveIButton", true).toBool());
    actionIEDF_Trace->setChecked(settings.value("curvedIdVButton", true).toBool());
    // Only checked here: the caller applies the mode.
    // Anything but 0 and 2, a text included, is the average.
    bool isNumber = false;
    int mode = settings.value("dispMode", 1).toInt(&isNumber);
    if (!isNumber)
        mode = 1;
    actionNormal->setChecked(mode == 0);
    actionEnvelope->setChecked(mode == 2);
    actionAverage->setChecked(mode != 0 && mode != 2);

    const AverageBoxSetting box = averageBoxFromFile(quint32(version), settings.value("averageBox", 0).toInt());
    // A value no item of the box shows (a damaged or hand-edited file)
    // selects the first item.
    const int index = box.index >= 0 && box.index < traceAvgBox->count() ? box.index : 0;
    traceAvgBox->setCurrentIndex(index);
    settings.endGroup();

    if (ownFile)
        plot->readGraphSettings(QString());
    return box.averageFollows;
}
