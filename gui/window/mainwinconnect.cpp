// Connecting the unit, adapting the window to it, and disconnecting.
#include "mainwin.h"

#include "windowtexts.h"
#include "connectlimits.h"
#include "rangeandscantype.h"
#include "statustexts.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStatusBar>

#include <algorithm>

void MainWin::connectRafton(bool on)
{
    if (on) {
        showProgressText(QStringLiteral("Connecting Veltor device..."));
        const int result = cntrl.connectTo(false);
        if (result != 1) {
            showCritical(errorText("Failed to connect to Rafton", result));
            uncheckSilently(ui.connectButton, &MainWin::connectRafton);
            connectionLabel->setText(statustexts::NOT_CONNECTED);
            connectionEnd();
            return;
        }
        if (!cntrl.i2cMemValid) {
            showProgressText(QStringLiteral("Calibrating Veltor device..."));
            calibrateRafton();
        }
        showProgressText(QStringLiteral("Initializing Veltor device..."));
        applyConnectLimits();

        // The unit receives every setting of the window; no scan runs.
        sendControllerSettings();

        // The plain controls depend on the unit's range option: lay them out
        // again in the same mode.
        actionProficientControls->toggle();
        setProficientControls();

        ui.connectButton->setText(windowtexts::connect(true));
        ui.actionConnect_VCU->setText(ui.connectButton->text());
        connectionLabel->setText(statustexts::CONNECTED);
        scanCount = 0;
        ui.runScanButton->setEnabled(true);
        ui.actionScan->setEnabled(true);
        connectionEnd();
        return;
    }

    // The controller frees its buffers at disconnect: no read may run.
    if (scanning)
        startScan();
    ui.runScanButton->setEnabled(false);
    ui.actionScan->setEnabled(false);
    showProgressText(QStringLiteral("Disconnecting Veltor device..."));
    const int result = cntrl.disconnect();
    if (result != 1)
        showCritical(errorText("Failed to disconnect Rafton", result));
    ui.connectButton->setText(windowtexts::connect(false));
    ui.actionConnect_VCU->setText(ui.connectButton->text());
    connectionLabel->setText(statustexts::NOT_CONNECTED);
    connectionEnd();
}

void MainWin::applyConnectLimits()
{
    const auto limits = connectlimits::channelLimits(cntrl.vRange, cntrl.secondVariant);
    const std::initializer_list<QDoubleSpinBox*> boxes[3] = {
        {ui.vaStartSpin, ui.vaEndSpin, ui.vaDefSpin, ui.vaStartSpin_2, ui.vaEndSpin_2, ui.vaDefSpin_2},
        {ui.vbStartSpin, ui.vbEndSpin, ui.vbDefSpin, ui.vbStartSpin_2, ui.vbDefSpin_2},
        {ui.vcStartSpin, ui.vcEndSpin, ui.vcDefSpin, ui.vcStartSpin_2, ui.vcDefSpin_2}};
    for (int k = 0; k < 3; ++k)
        for (QDoubleSpinBox* box : boxes[k])
            box->setRange(limits[k].minimum, limits[k].maximum);

    QAbstractButton* const rangeButtons[4] = {ui.mRangeButton_0, ui.mRangeButton_1, ui.mRangeButton_2,
                                              ui.mRangeButton_3};
    for (int r = 0; r < 4; ++r)
        rangeButtons[r]->setText(rangeandscantype::rangeButtonLabel(cntrl.iRange[r]));

    // A record may hold channel 0's limits high first; unsorted they would
    // lock the box at one value.
    const connectlimits::Limits bias = connectlimits::dcBiasLimits(cntrl.vRange);
    ui.dcBiasSpin->setRange(std::min(bias.minimum, bias.maximum), std::max(bias.minimum, bias.maximum));

    ui.ionEnergyRangeSpin->setMinimum(0);
    setMaxIonEnergyRange();

    const connectlimits::Limits resolution = connectlimits::energyResolutionLimits(cntrl.secondVariant);
    ui.energyResolutionSpin->setMinimum(resolution.minimum);
    ui.energyResolutionSpin->setMaximum(resolution.maximum);
}

void MainWin::calibrateRafton()
{
    if (scanning) {
        startScan();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    statusBar()->showMessage(tr("Calibrating Veltor device..."));
    const int result = cntrl.calibrate();
    if (result != 1)
        showCritical(errorText("Failed to calibrate Rafton", result));
    statusBar()->clearMessage();
    if (result == 1) {
        // The new record is read by a fresh connect; the button stays down.
        connectRafton(false);
        connectRafton(true);
    }
}

void MainWin::showProgressText(const QString& text)
{
    stateLabel->setText(text);
    // The next call blocks the GUI thread for seconds.
    repaint();
}

void MainWin::connectionEnd()
{
    updateStatusBar();
    stateLabel->setText(statustexts::IDLE);
    statusBar()->clearMessage();
}
