// The settings store: the window's groups "MainWin" and "Header" written to
// and read from the settings file or a data file, every group of the
// settings file written at the close, and "Load Default Settings".
#include "mainwin.h"

#include "settingspath.h"
#include "datafilecheck.h"
#include "defaultsfile.h"
#include "exportfiledialog.h"
#include "settingsgroups.h"
#include "consolelog.h"
#include "settingsdialog.h"
#include "settingsfile.h"
#include "traceplotter.h"

#include <QSettings>
#include <QSignalBlocker>

void MainWin::writeSettings()
{
    writeSettings(QString());
}

void MainWin::writeSettings(QString fileName)
{
    const QString target = settingsFilePath(fileName);
    const bool dataFile = settingsgroups::fileKindOf(fileName) == settingsgroups::FileKind::DataFile;
    QString reason;
    const QString error = writeSettingsFile(
        target, {[this, dataFile](QSettings& settings) { writeWindowGroups(settings, dataFile); }}, &reason);
    if (!error.isEmpty())
        reportSettingsFailure(target, error, reason);
}

void MainWin::writeSettingsAtClose()
{
    const QString target = settingsFilePath();
    QString reason;
    const QString error = writeSettingsFile(target,
                                            {[this](QSettings& settings) {
                                                writeWindowGroups(settings, false);
                                                tracePlotter->writeSettings(settings);
                                                tracePlotter->writeGraphSettings(settings);
                                                settingsDialog->writeSettings(settings);
                                                exportDialog->writeSettings(settings);
                                            }},
                                            &reason);
    // Written, or told as failed: a dialog's own write would be a second
    // file write, and on a full disk a second failure nobody hears of.
    settingsDialog->setWritesOnDestruction(false);
    exportDialog->setWritesOnDestruction(false);
    tracePlotter->setGraphDialogWritesOnDestruction(false);
    if (!error.isEmpty())
        reportSettingsFailure(target, error, reason);
}

void MainWin::writeWindowGroups(QSettings& settings, bool dataFile)
{
    const settingsgroups::WindowDescription window{saveGeometry(), saveState(0), actionAdvancedMode->isChecked()};
    const settingsgroups::DataSetHeader header{deviceName, date, softwareVersion, apiVersion,
                                               !dataFile || controlsDescribeDataSet()};
    settingsgroups::writeSettings(settings,
                                   dataFile ? settingsgroups::FileKind::DataFile
                                            : settingsgroups::FileKind::SettingsFile,
                                   ui, window, header);
}

void MainWin::readSettings()
{
    readSettings(QString());
}

void MainWin::readSettings(QString fileName)
{
    if (fileName.isEmpty()) {
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        restoreSettings(settings, true);
        return;
    }
    // A data file's INI part alone: its block could read as settings lines.
    // A file without a block is taken whole, as an INI file.
    const DataFileCheck check = checkDataFile(fileName);
    if (check.verdict == DataFileCheck::Verdict::Native || check.verdict == DataFileCheck::Verdict::AllBinary) {
        if (!check.iniPart)
            return;
        restoreSettings(*check.iniPart->settings(), false);
        return;
    }
    QSettings settings(fileName, QSettings::IniFormat);
    restoreSettings(settings, false);
}

void MainWin::restoreSettings(QSettings& settings, bool settingsFile)
{
    using settingsgroups::AfterRead;
    const ScanPause pause(*this);
    const settingsgroups::ReadResult result = settingsgroups::readSettings(
        settings, settingsFile ? settingsgroups::FileKind::SettingsFile : settingsgroups::FileKind::DataFile, ui);
    deviceName = result.header.deviceName;
    date = result.header.date;
    softwareVersion = result.header.softwareVersion;
    apiVersion = result.header.apiVersion;

    for (const AfterRead step : result.afterRead) {
        switch (step) {
        case AfterRead::RestoreWindow:
            if (result.windowState)
                restoreState(*result.windowState, 0);
            if (result.geometry)
                restoreGeometry(*result.geometry);
            break;
        case AfterRead::SetLayout:
            setLayout();
            break;
        case AfterRead::ApplyAdvancedMode:
            actionAdvancedMode->setChecked(!result.advancedMode);
            setAdvancedMode();
            break;
        case AfterRead::SetFluxIonConstant:
            setFluxIonConstant();
            break;
        case AfterRead::ReadExportOptions:
            exportDialog->readSettings(QString());
            break;
        case AfterRead::ApplyProficientControls: {
            // The plain controls force a range and the voltage switch; what
            // they force reaches the controller with the rest, below.
            const QSignalBlocker b0(ui.mRangeButton_0), b1(ui.mRangeButton_1), b2(ui.mRangeButton_2),
                b3(ui.mRangeButton_3), b4(ui.mVoltageSwitchButton);
            holdSweep = true;
            actionProficientControls->toggle();
            setProficientControls();
            holdSweep = false;
            break;
        }
        case AfterRead::SetMaxIonEnergyRange:
            setMaxIonEnergyRange();
            break;
        case AfterRead::UpdateStatusBar:
            updateStatusBar();
            break;
        case AfterRead::PushControllerSettings:
            // The constructor pushes once its connections exist.
            if (settingsPushReady)
                pushControllerSettings();
            break;
        }
    }
}

void MainWin::pushControllerSettings()
{
    sendControllerSettings();
    updateStatusBar();
}

void MainWin::loadDefConf()
{
    const DefaultsLoad load =
        replaceSettingsByDefaults(settingsFilePath(), QString::fromLatin1(DEF_CONF_FILE));
    if (!load.loaded) {
        VELTOR_LOG_ERROR(QString::fromLocal8Bit(cntrl.getLogFileName()), load.detail);
        showCritical(load.message);
        return;
    }
    // One pause for the whole reload: the plot page's sweep average reaches
    // the controller through its box.
    const ScanPause pause(*this);
    readSettings(QString());
    // The page only checks the display actions; the plot follows them here,
    // as at start-up.
    tracePlotter->readSettings(13, QString());
    tracePlotter->setDispMode();
    settingsDialog->readSettings(QString());
}

void MainWin::reportSettingsFailure(const QString& target, const QString& error, const QString& reason)
{
    const QString failed = QStringLiteral("Failed to write settings into '%1': %2");
    VELTOR_LOG_ERROR(QString::fromLocal8Bit(cntrl.getLogFileName()), failed.arg(target, error));
    // The error names the staged temporary file; the user is told of the
    // settings file alone, with the system's reason when one is known.
    showCritical(failed.arg(target, reason.isEmpty() ? QStringLiteral("access error") : reason));
}
