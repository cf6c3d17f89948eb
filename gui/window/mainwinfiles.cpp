// Data sets in the window: open, save, save as, the question about modified
// data, and the window's close.
#include "mainwin.h"

#include "settingspath.h"
#include "completednamequestion.h"
#include "datafilecheck.h"
#include "datafilenames.h"
#include "exportfiledialog.h"
#include "openeddatafile.h"
#include "settingsgroups.h"
#include "traceplotter.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

#include <climits>

void MainWin::openData()
{
    if (!settleModifiedData(false))
        return;
    const QString fileName =
        QFileDialog::getOpenFileName(this, tr("Open File"), tracePlotter->openDirName, openDataFilter());
    if (fileName.isEmpty())
        return;
    openDataFile(fileName);
}

bool MainWin::openDataFile(const QString& fileName)
{
    // The next dialog starts on this file, whatever becomes of it.
    tracePlotter->openDirName = QFileInfo(fileName).absoluteFilePath();

    // The file is read once: the check and the plot page's readers take the
    // same bytes, and the settings come from the INI part the check staged.
    OpenedDataFile file(fileName);
    DataFileCheck& check = file.check();
    if (check.verdict == DataFileCheck::Verdict::Native) {
        // Positions past INT_MAX are no file the program writes.
        if (check.location.afterVersion > INT_MAX)
            check.verdict = DataFileCheck::Verdict::BadIniPart;
        else if (!check.iniPart)
            check.verdict = DataFileCheck::Verdict::IniNotStaged;
    }
    if (!check.accepted()) {
        showCritical(dataFileMessage(check, fileName));
        return false;
    }

    // One pause for the whole open. The plot page checks the block whole
    // before it changes anything; the controls follow only an opened file.
    const ScanPause pause(*this);
    QString name = fileName;
    bool opened = false;
    if (check.verdict == DataFileCheck::Verdict::Native) {
        opened = tracePlotter->openV13(name, file.data(), file.size(), check.location, *check.iniPart);
        if (opened) {
            restoreSettings(*check.iniPart->settings(), false);
            // A file with the window's group gives the sweep its traces were
            // taken on, unless it says its controls are not that sweep;
            // scans of that sweep add to its average. An autosave file holds
            // none: the controls stay as they are and describe nothing of
            // its traces.
            if (settingsgroups::namesSweepOfTraces(*check.iniPart->settings())) {
                averagedSweep = controlsSweep();
                openedSweep = OpenedSweep::FromControls;
            } else {
                openedSweep = OpenedSweep::Unknown;
            }
        }
    } else {
        // An all-binary file holds no settings group: the header and the
        // controls stay as they are, and its sweep is not known.
        opened = tracePlotter->open(name, file.data(), file.size()) == 1;
        if (opened)
            openedSweep = OpenedSweep::Unknown;
    }
    return opened;
}

void MainWin::save()
{
    save(QString());
}

void MainWin::save(QString fileName)
{
    saveData(fileName);
}

bool MainWin::saveData(const QString& fileName)
{
    const QString target = saveTarget(fileName);
    return !target.isEmpty() && writeDataFile(target);
}

void MainWin::saveAs()
{
    const QString fileName = askSaveName(tr("Save As File Name"));
    if (fileName.isEmpty())
        return;
    tracePlotter->saveDirName = fileName;
    writeDataFile(fileName);
}

QString MainWin::saveTarget(const QString& fileName)
{
    if (!fileName.isEmpty())
        return fileName;
    // The data on screen were last saved under this name.
    if (tracePlotter->sessionName() == tracePlotter->saveDirName)
        return tracePlotter->saveDirName;
    const QString chosen = askSaveName(tr("Save File Name"));
    if (!chosen.isEmpty())
        tracePlotter->saveDirName = chosen;
    return chosen;
}

QString MainWin::askSaveName(const QString& caption)
{
    QFileDialog dialog(this, caption, tracePlotter->saveDirName, saveDataFilter());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added before the dialog asks whether to replace an existing file.
    dialog.setDefaultSuffix(QStringLiteral("vdf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString fileName = withDataFileSuffix(dialog.selectedFiles().constFirst());
    // Declined, the command ends as if the dialog had been cancelled.
    return mayWriteCompletedName(dialog, fileName) ? fileName : QString();
}

bool MainWin::writeDataFile(const QString& fileName)
{
    // Every group and the block go into one INI part and one commit; a
    // failed save leaves the earlier file whole.
    QString name = fileName;
    return tracePlotter->writeNative(name, [this](QSettings& settings) {
        writeWindowGroups(settings, true);
        exportDialog->writeSettings(settings);
    });
}

bool MainWin::settleModifiedData(bool closing)
{
    if (!tracePlotter->isModified())
        return true;
    QMessageBox box;
    box.setText(QStringLiteral("Data in '%1' has been modified.").arg(tracePlotter->sessionName()));
    box.setInformativeText(QStringLiteral("Do You want to save Changes?"));
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    const int answer = box.exec();
    if (answer == QMessageBox::Discard)
        return true;
    if (answer != QMessageBox::Save)
        return false;

    const QString target = saveTarget(QString());
    if (target.isEmpty())
        return false;
    // A scan would go on adding to the data set behind the save.
    if (closing && scanning)
        startScan();
    return writeDataFile(target) && !tracePlotter->isModified();
}

void MainWin::closeEvent(QCloseEvent* event)
{
    if (deferClose(event))
        return;
    // A second request while the question or a save dialog is open is the
    // first one's business.
    if (closeQuestionOpen) {
        event->ignore();
        return;
    }
    closeQuestionOpen = true;
    const bool settled = settleModifiedData(true);
    closeQuestionOpen = false;
    if (!settled) {
        event->ignore();
        return;
    }

    // Disconnecting stops a running scan and awaits its read.
    if (ui.connectButton->isChecked())
        ui.connectButton->setChecked(false);

    writeSettingsAtClose();
    event->accept();
}
