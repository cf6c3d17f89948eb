// The scan loop: a scan is a loop of acquisitions, each one blocking read on
// the acquisition thread. The GUI thread starts a read, takes its buffer when
// the thread has ended, passes it to the plot page and starts the next one.
#include "mainwin.h"

#include "appconstants.h"
#include "windowtexts.h"
#include "sweepsettings.h"
#include "mirrorpairs.h"
#include "settingsdialog.h"
#include "traceplotter.h"
#include "voltageaxis.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QStringList>


void MainWin::startScan()
{
    // The button's state is not consulted: the loop's own state decides.
    if (scanning)
        stopBranch();
    else
        startBranch();
}

void MainWin::startBranch()
{
    scanCount = 0;
    if (ui.syncScanEnButton->isChecked())
        setSyncScanParameters();
    if (ui.actionStandard->isChecked())
        setScanParameters();
    if (settingsDialog->autoClear())
        tracePlotter->clearData();

    setMirrorsEnabled(false);

    // The unit rests at the sweep's start between sweeps.
    sendIdleVoltages({ui.vaStartSpin->value(), ui.vbStartSpin->value(), ui.vcStartSpin->value()});

    const int result = cntrl.startScan();
    if (result == 1) {
        // The data set's header describes a scan that did start.
        deviceName = QString::fromLatin1(cntrl.devName, int(qstrnlen(cntrl.devName, sizeof cntrl.devName)));
        date = QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("ddd MMMM d yyyy hh:mm:ss"));
        softwareVersion = QString::fromLatin1(SOFTWARE_VERSION);
        apiVersion = QString::fromLatin1(RaftonCntrl::API_VERSION);

        ui.runScanButton->setText(windowtexts::runScan(true));
        ui.actionScan->setText(ui.runScanButton->text());
        scanning = true;
        startRead();
        updateProgressBar();
    } else {
        showCritical(errorText("Failed to start new scan", result));
        // A start refused at its run write leaves the controller's copy of
        // the block running: the next block sent while idle would set the
        // unit sweeping with nobody reading. Only then was the channel-c
        // exchange made that the stop undoes. The unit never took the run
        // flag, so a refused stop here leaves it idle too (the controller
        // logs it); the copy is idle either way.
        if (cntrl.run_en)
            cntrl.stopScan();
        uncheckSilently(ui.runScanButton, &MainWin::startScan);
        setMirrorsEnabled(true);
    }
    updateStatusBar();
}

void MainWin::stopBranch()
{
    enterBusy();
    scanning = false;
    const int result = cntrl.stopScan();
    if (result != 1)
        showCritical(errorText("Failed to stop scan", result));
    // The read ends at its next batch of words once the run flag is clear.
    thread->wait();
    // The interrupted read's finished() is delivered here and dropped.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    setDefVoltages();
    setRunButtonOff();
    setMirrorsEnabled(true);
    updateStatusBar();
    leaveBusy();
}

void MainWin::updateMeasuredData()
{
    if (!scanning) {
        updateProgressBar();
        return;
    }
    // A late finished() of a read interrupted by a pause or a stop may arrive
    // while the next read runs, or after it has been taken: it hands nothing
    // over.
    ScanResult r;
    if (!thread->takeResult(readGeneration, r))
        return;

    if (r.result != 1) {
        // The unit must not sweep on behind the message box.
        stopBranch();
        showCritical(errorText("Failed to read measured data", r.result));
        updateProgressBar();
        return;
    }

    // The plot shows the ion energy: retarding voltage over the electrode's
    // DC bias. The buffer is the controller's and is modified in place.
    const double dcBias = ui.dcBiasSpin->value();
    sweepsettings::subtractDcBias(r.data, r.xLength, r.yLength, dcBias);
    keepAverageToOneSweep({unitSweep, dcBias}, r);
    QStringList autoSaveMessages;
    const bool autoSaved = tracePlotter->addData(r.data, r.xLength, r.yLength, r.timeRes, r.acqStart,
                                                 autoSaveMessages) != 0;

    ++scanCount;
    if (ui.runScanSpin->value() != 0 && ui.runScanSpin->value() == scanCount) {
        // The run is complete: the unit keeps the sweep's start voltages as
        // its idle voltages.
        setRunButtonOff();
        scanning = false;
        const int result = cntrl.stopScan();
        if (result != 1)
            showCritical(errorText("Failed to stop scan", result));
        setMirrorsEnabled(true);
    } else if (!autoSaved) {
        // An autosave that failed fails again at the next acquisition, whose
        // message would come before the user could reach Stop. The scan ends
        // as a failed read ends it; the data stay on the plot, unsaved.
        stopBranch();
    } else {
        startRead();
    }
    for (const QString& text : autoSaveMessages)
        showCritical(text);
    updateProgressBar();
}

void MainWin::keepAverageToOneSweep(const sweepsettings::AcquiredSweep& sweep, const ScanResult& result)
{
    // Another sweep, or the same one over another bias, puts other energies
    // at the same points: averaged with the traces on screen it would show
    // peaks the plasma does not have. The same sweep sent again at a
    // connect, a restore or a resume averages on.
    if ((tracePlotter->avgCount() > 0 || tracePlotter->holdsTraces()) && !joinsAverage(sweep, result))
        tracePlotter->setAvgEnv(0);
    averagedSweep = sweep;
    openedSweep = OpenedSweep::None;
}

bool MainWin::joinsAverage(const sweepsettings::AcquiredSweep& sweep, const ScanResult& result) const
{
    switch (openedSweep) {
    case OpenedSweep::Unknown:
        // The voltages cannot tell: the automatic layout moves the sweep
        // with the bias, so two biases give nearly the same axis.
        return false;
    case OpenedSweep::FromControls: {
        if (!averagedSweep || *averagedSweep != sweep)
            return false;
        // A file written before its sweep edits were marked holds the new
        // controls beside the old sweep's traces. Its average is the
        // steadiest axis to hold a new reading against.
        uint frames = 0;
        uint points = 0;
        const double* dataSet = tracePlotter->dataSetTrace(frames, points);
        return voltageaxis::sameVoltageAxis({dataSet, frames, points}, {result.data, result.xLength, result.yLength});
    }
    case OpenedSweep::None:
        break;
    }
    return !averagedSweep || *averagedSweep == sweep;
}

bool MainWin::controlsDescribeDataSet() const
{
    if (!tracePlotter->holdsTraces())
        return true;
    return openedSweep != OpenedSweep::Unknown && averagedSweep && *averagedSweep == controlsSweep();
}

void MainWin::startRead()
{
    const quint64 generation = thread->startIfIdle();
    if (generation != 0)
        readGeneration = generation;
}

bool MainWin::pauseScan()
{
    if (!scanning)
        return false;
    enterBusy();
    scanning = false;
    cntrl.stopScan();
    thread->wait();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

void MainWin::resumeScan(bool paused)
{
    if (!paused)
        return;
    scanning = true;
    if (cntrl.startScan() == 1) {
        startRead();
        updateProgressBar();
    } else {
        // The stop branch ends the scan; its message appears only when the
        // stop fails too.
        stopBranch();
    }
    leaveBusy();
}

void MainWin::setMirrorsEnabled(bool enabled)
{
    mirrorpairs::setSweepCopiesEnabled(ui, enabled);
}

void MainWin::setRunButtonOff()
{
    uncheckSilently(ui.runScanButton, &MainWin::startScan);
    ui.runScanButton->setText(windowtexts::runScan(false));
    ui.actionScan->setText(ui.runScanButton->text());
}
