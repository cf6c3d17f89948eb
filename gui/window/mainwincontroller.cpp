// The controller settings: each slot reads its controls when it runs and
// passes them to the controller, pausing a running scan around the change.
#include "mainwin.h"

#include "automaticsweep.h"
#include "windowtexts.h"
#include "channelorder.h"
#include "mirrorpairs.h"
#include "rangeandscantype.h"
#include "traceplotter.h"

#include <QSignalBlocker>

#include <algorithm>
#include <array>

// The switch view comes first and runs even with no unit connected or while holdSweep is set, so
// the switches, ends and steps on screen agree at once. A sweep chosen offline is not lost:
// connectRafton sends the boxes through sendControllerSettings.
void MainWin::setScanVoltages()
{
    applySweepSwitchView();
    if (!cntrl.connected || holdSweep)
        return;
    {
        // The inner braces end the pause before the status bar is updated, so updateStatusBar sees
        // the scan as resumed. The other slots with such a block rely on the same order.
        const ScanPause pause(*this);
        sendSweep();
    }
    updateStatusBar();
}

void MainWin::applySweepSwitchView()
{
    // The view is worked out from all three switches together, because the state of one can force
    // another. It is computed before the loop, so changing a switch there cannot affect the
    // entries still to be applied.
    const auto view = sweepsettings::sweepSwitchView(ui.vaSweepEnButton->isChecked(), ui.vbSweepEnButton->isChecked(),
                                             ui.vcSweepEnButton->isChecked());
    QAbstractButton* const switches[3] = {ui.vaSweepEnButton, ui.vbSweepEnButton, ui.vcSweepEnButton};
    QDoubleSpinBox* const ends[3] = {ui.vaEndSpin, ui.vbEndSpin, ui.vcEndSpin};
    QDoubleSpinBox* const steps[3] = {ui.vaStepSpin, ui.vbStepSpin, ui.vcStepSpin};
    for (int k = 0; k < 3; ++k) {
        {
            // Grid 2 is switched back on when no channel sweeps; the sweep
            // is sent once, by this run.
            const QSignalBlocker blocker(switches[k]);
            switches[k]->setChecked(view[k].checked);
        }
        // Text and enabled state need no signal blocker, since neither emits toggled; only
        // setChecked could start this slot again.
        switches[k]->setText(view[k].text);
        ends[k]->setEnabled(view[k].endEnabled);
        steps[k]->setEnabled(view[k].stepEnabled);
    }
}

sweepsettings::SweepSettings MainWin::sweepFromWidgets() const
{
    sweepsettings::SweepSettings s;
    // Index 0 is grid 2, 1 the collector and 2 grid 1, the window order used by every array of
    // channels here. Each entry holds the switch, start, end and step, in that order.
    s[0] = {ui.vaSweepEnButton->isChecked(), ui.vaStartSpin->value(), ui.vaEndSpin->value(), ui.vaStepSpin->value()};
    s[1] = {ui.vbSweepEnButton->isChecked(), ui.vbStartSpin->value(), ui.vbEndSpin->value(), ui.vbStepSpin->value()};
    s[2] = {ui.vcSweepEnButton->isChecked(), ui.vcStartSpin->value(), ui.vcEndSpin->value(), ui.vcStepSpin->value()};
    return s;
}

void MainWin::writeSweepWidgets(const sweepsettings::SweepSettings& settings)
{
    QAbstractButton* const switches[3] = {ui.vaSweepEnButton, ui.vbSweepEnButton, ui.vcSweepEnButton};
    QDoubleSpinBox* const starts[3] = {ui.vaStartSpin, ui.vbStartSpin, ui.vcStartSpin};
    QDoubleSpinBox* const steps[3] = {ui.vaStepSpin, ui.vbStepSpin, ui.vcStepSpin};
    QDoubleSpinBox* const ends[3] = {ui.vaEndSpin, ui.vbEndSpin, ui.vcEndSpin};
    for (int k = 0; k < 3; ++k) {
        // All four controls of a channel are blocked together, so no slot runs on a half-written
        // sweep. A box clamps and rounds what it is given, so the sweep that counts afterwards is
        // the one read back from the boxes, not the argument.
        const QSignalBlocker b1(switches[k]), b2(starts[k]), b3(steps[k]), b4(ends[k]);
        switches[k]->setChecked(settings[k].sweeps);
        starts[k]->setValue(settings[k].start);
        steps[k]->setValue(settings[k].step);
        ends[k]->setValue(settings[k].end);
    }
    // The mirrors follow as their connections would have made them.
    mirrorpairs::copySweep(ui);
    // With the signals blocked, button texts and enabled ends and steps did not follow the new
    // switch states; this brings them into line.
    applySweepSwitchView();
}

void MainWin::sendSweep()
{
    // The sweep boxes as they stand, noted as the window passed them: the
    // controller rounds its arguments to DAC codes in place.
    const auto sendBoxes = [this] {
        // Read anew at each call, so the second call below picks up the fallback sweep just
        // written to the boxes.
        const sweepsettings::SweepSettings boxes = sweepFromWidgets();
        sweepsettings::ScanVoltageArguments args = sweepsettings::scanVoltageArguments(boxes, cntrl.secondVariant);
        const int result = cntrl.setScanVoltages(args.start, args.end, args.leadCh, args.step);
        // Noted only on success: after a refusal unitSweep still names the last sweep the unit
        // took. It is built from the boxes again because args may have been rounded and are in
        // controller order.
        if (result == 1)
            unitSweep = sweepsettings::windowOrderArguments(boxes);
        return result;
    };
    const int result = sendBoxes();
    if (result == 1)
        return;
    // A refused sweep falls back to a fixed one that every unit takes, sent
    // as the boxes show it.
    writeSweepWidgets(sweepsettings::fallbackSweep());
    sendBoxes();
    // The code shown is that of the user's refused sweep; the result of sending the fallback is
    // not kept. By now the boxes already show the fallback.
    showCritical(errorText("Failed to set scan voltages", result));
}

sweepsettings::AcquiredSweep MainWin::controlsSweep() const
{
    return {sweepsettings::windowOrderArguments(sweepFromWidgets()), ui.dcBiasSpin->value()};
}

void MainWin::setScanParameters()
{
    automaticsweep::AutomaticSweepInput in;
    in.dcBias = ui.dcBiasSpin->value();
    in.ionEnergyRange = ui.ionEnergyRangeSpin->value();
    in.energyResolution = ui.energyResolutionSpin->value();
    // The limits are taken from the boxes' own ranges, which applyConnectLimits sets from the
    // connected unit, so the automatic sweep follows the unit without asking the controller.
    in.gridTwoStartMinimum = ui.vaStartSpin->minimum();
    in.gridTwoEndMaximum = ui.vaEndSpin->maximum();
    in.collectorMinimum = ui.vbStartSpin->minimum();
    in.collectorMaximum = ui.vbStartSpin->maximum();
    automaticsweep::AutomaticSweep automatic = automaticsweep::automaticSweep(in);

    // The collector and grid 1 sit at the voltage the collector's start box
    // shows once it has taken the value.
    {
        const QSignalBlocker blocker(ui.vbStartSpin);
        // The box clamps and rounds the value; with two decimals, for instance, 1.234 would read
        // back as 1.23. Blocking keeps connected slots from running while the other sweep boxes
        // still hold the former sweep.
        ui.vbStartSpin->setValue(automatic.settings[1].start);
    }
    const double collector = ui.vbStartSpin->value();
    // Start and end are made equal so that both channels stay fixed, and both take the value read
    // back, so the collector and grid 1 cannot differ by a rounding step.
    automatic.settings[1].start = automatic.settings[1].end = collector;
    automatic.settings[2].start = automatic.settings[2].end = collector;
    writeSweepWidgets(automatic.settings);

    // writeSweepWidgets ran no connections, so this explicit call is what sends the sweep, once.
    // Offline or during a restore it sends nothing, yet the plot still gets its point counts
    // below.
    setScanVoltages();
    tracePlotter->setRemPoints(automatic.pointsBelow, automatic.pointsAbove);
}

void MainWin::setMaxIonEnergyRange()
{
    // Depends on the range of the grid 2 start box and on the bias, so it must run after either
    // changes; applyConnectLimits calls it once both boxes have their limits. Lowering the maximum
    // also pulls down a larger value already in the box.
    ui.ionEnergyRangeSpin->setMaximum(automaticsweep::maxIonEnergyRange(ui.vaStartSpin->maximum(), ui.dcBiasSpin->value()));
}

void MainWin::setScanType()
{
    {
        // setSyncScanParameters opens a pause of its own inside this one. The inner guard finds
        // the scan already ended and restarts nothing; the outer one resumes it when the whole
        // change is made.
        const ScanPause pause(*this);
        const rangeandscantype::ScanTypeView view =
            rangeandscantype::scanTypeView(ui.doubleScanEnButton->isChecked(), ui.syncScanEnButton->isChecked(), cntrl.trmRangeOption);
        ui.doubleScanEnButton->setText(view.doubleScanText);
        ui.syncScanEnButton->setText(view.syncScanText);
        for (QWidget* w :
             std::initializer_list<QWidget*>{ui.resynchronizeButton, ui.syncEdgeSelectionButton, ui.syncResSpin,
                                             ui.syncAcqStartSpin, ui.syncAcqEndSpin, ui.syncDelaySpin,
                                             ui.trmAvgEnButton})
            w->setEnabled(view.timeResolvedControlsEnabled);
        if (view.checkRangeButton3)
            ui.mRangeButton_3->setChecked(true);
        // The test asks whether the view holds a value, not whether it is true: an empty one
        // leaves the button as it is, while a held false disables it.
        if (view.rangeButton1Enabled)
            ui.mRangeButton_1->setEnabled(*view.rangeButton1Enabled);

        if (view.sendWithSyncParameters) {
            // That slot sends the scan type itself, together with the sync parameters, so it is
            // not sent here as well. The other branch passes false for the sync scan.
            setSyncScanParameters();
        } else {
            const int result = cntrl.setScanType(ui.doubleScanEnButton->isChecked(), false,
                                                 ui.syncEdgeSelectionButton->isChecked());
            if (result != 1)
                showCritical(errorText("Failed to set scan type", result));
        }
    }
    updateStatusBar();
}

void MainWin::setSyncScanParameters()
{
    {
        const ScanPause pause(*this);
        ui.syncEdgeSelectionButton->setText(windowtexts::syncEdge(ui.syncEdgeSelectionButton->isChecked()));
        ui.trmAvgEnButton->setText(windowtexts::trmAverage(ui.trmAvgEnButton->isChecked()));

        // The type goes out before the parameters. A refused type does not stop the parameters
        // from being sent, so one run can report two errors.
        const int typeResult = cntrl.setScanType(ui.doubleScanEnButton->isChecked(), ui.syncScanEnButton->isChecked(),
                                                 ui.syncEdgeSelectionButton->isChecked());
        if (typeResult != 1)
            showCritical(errorText("Failed to set scan type", typeResult));

        // The controller may adjust these to what the unit can do; the boxes
        // keep what the user typed.
        double timeRes = ui.syncResSpin->value();
        unsigned acqStart = unsigned(ui.syncAcqStartSpin->value());
        unsigned acqEnd = unsigned(ui.syncAcqEndSpin->value());
        unsigned syncDelay = unsigned(ui.syncDelaySpin->value());
        const int result =
            cntrl.setSyncScanParameters(timeRes, acqStart, acqEnd, syncDelay, ui.trmAvgEnButton->isChecked());
        if (result != 1)
            showCritical(errorText("Failed to set SYNC scan parameters", result));
    }
    updateStatusBar();
}

void MainWin::getSyncFreq(bool resynchronize)
{
    {
        const ScanPause pause(*this);
        // A momentary button: one click runs this once.
        if (ui.resynchronizeButton->isChecked())
            uncheckSilently(ui.resynchronizeButton, &MainWin::getSyncFreq);
        const double frequency = cntrl.getSyncFreq(resynchronize);
        // Written as a negation so that NaN counts as a failure too, along with zero and negative
        // values, which are shown as the error code. Without a resynchronization, a frequency of 0
        // is no error and passes silently.
        if (resynchronize && !(frequency > 0.0))
            showCritical(
                QStringLiteral("Failed to resynchronize Rafton\nError Code: %1").arg(QString::number(frequency)));
    }
    updateStatusBar();
}

void MainWin::setMRange()
{
    const ScanPause pause(*this);
    // The fourth button is not passed: none of these three being checked stands for it.
    const unsigned range = rangeandscantype::measuringRange(ui.mRangeButton_0->isChecked(), ui.mRangeButton_1->isChecked(),
                                                        ui.mRangeButton_2->isChecked());
    const int result = cntrl.setMeasuringRange(range);
    if (result != 1)
        showCritical(errorText("Failed to set measuring range", result));
}

void MainWin::sendControllerSettings()
{
    // A restore inside a pause (its own or its caller's) leaves the unit at
    // the sweep's start until the scan stops.
    const bool scanPaused = busyPausing;
    // The scan type goes before the measuring range because setScanType may check range button 3,
    // and setMRange then sends the button that is checked by that time.
    setScanType();
    setScanVoltages();
    setMRange();
    if (!scanPaused)
        setDefVoltages();
    // In the automatic mode the delay boxes show the controller's delays,
    // whatever a restored file held.
    setAutoDelays();
    setSettlingDelays();
    // setScanType reaches this slot only when its view asks for it; the call here gives the
    // controller the sync boxes in the other case too.
    setSyncScanParameters();
    // Sent as the box stands: nothing changed, so the data on screen stay.
    sendSweepAverage();
    setAverageHW();
    setMeasureVoltageChannel();
}

void MainWin::setDefVoltages()
{
    // While a scan runs the unit rests at the sweep's start; the stop sends
    // these.
    if (scanning)
        return;
    sendIdleVoltages({ui.vaDefSpin->value(), ui.vbDefSpin->value(), ui.vcDefSpin->value()});
    updateStatusBar();
}

void MainWin::sendIdleVoltages(const std::array<double, 3>& voltages)
{
    const std::array<double, 3> v = channelorder::toControllerOrder(voltages, cntrl.secondVariant);
    // The controller takes a plain, writable array, so it gets a copy and the ordered values stay
    // untouched.
    double idle[3] = {v[0], v[1], v[2]};
    const int result = cntrl.setDefVoltages(idle);
    if (result != 1)
        showCritical(errorText("Failed to set defaulf voltages", result));
}

void MainWin::setAutoDelays()
{
    {
        const ScanPause pause(*this);
        const bool automatic = ui.delaysAutoButton->isChecked();
        ui.delaysAutoButton->setText(windowtexts::settlingDelays(automatic));
        // The fourth delay box, ivdSpin, is left out and stays editable in both modes. Read-only
        // stops typing but not setValue, so the controller's delays can still be written into the
        // boxes.
        for (QSpinBox* spin : {ui.zsdSpin, ui.fsdSpin, ui.nsdSpin}) {
            spin->setReadOnly(automatic);
            spin->setButtonSymbols(automatic ? QAbstractSpinBox::NoButtons : QAbstractSpinBox::UpDownArrows);
        }
        const int result = cntrl.setSettlingDelaysAuto(automatic);
        if (result != 1)
            showCritical(errorText(automatic ? "Failed to set automaticaly settling delays"
                                             : "Failed to set settling delays manualy",
                                   result));
        // Read only after the mode was sent, so the boxes show the delays of the automatic mode.
        // Switching to manual leaves the boxes alone and sends no delays; setSettlingDelays does
        // that.
        if (automatic)
            readSettlingDelaysBack();
    }
    updateStatusBar();
}

void MainWin::setSettlingDelays()
{
    {
        const ScanPause pause(*this);
        unsigned zs = 0, fs = 0, ns = 0, iv = 0;
        if (ui.delaysAutoButton->isChecked()) {
            cntrl.getSettlingDelays(&zs, &fs, &ns, &iv);
        } else {
            zs = unsigned(ui.zsdSpin->value());
            fs = unsigned(ui.fsdSpin->value());
            ns = unsigned(ui.nsdSpin->value());
        }
        // Replaces whatever getSettlingDelays put in iv: this delay comes from its box in both
        // modes, the other three only in the manual one.
        iv = unsigned(ui.ivdSpin->value());
        const int result = cntrl.setSettlingDelays(zs, fs, ns, iv);
        if (result != 1)
            showCritical(errorText("Failed to set automaticaly settling delays", result));
        // Runs after a refusal too, so the boxes return to what the controller reports instead of
        // keeping values it did not take.
        readSettlingDelaysBack();
    }
    updateStatusBar();
}

void MainWin::readSettlingDelaysBack()
{
    // All four first: setting a box runs setSettlingDelays, which reads the
    // other boxes.
    unsigned zs = 0, fs = 0, ns = 0, iv = 0;
    cntrl.getSettlingDelays(&zs, &fs, &ns, &iv);
    // The limit is applied while the number is still unsigned. With a maximum of 1000, a delay of
    // 4294967295 becomes 1000; converted to int first it would turn negative and land on the box's
    // minimum. A box signals only a changed value, so the slots started from here stop once the
    // boxes match.
    ui.zsdSpin->setValue(int(std::min<unsigned>(zs, unsigned(ui.zsdSpin->maximum()))));
    ui.fsdSpin->setValue(int(std::min<unsigned>(fs, unsigned(ui.fsdSpin->maximum()))));
    ui.nsdSpin->setValue(int(std::min<unsigned>(ns, unsigned(ui.nsdSpin->maximum()))));
    ui.ivdSpin->setValue(int(std::min<unsigned>(iv, unsigned(ui.ivdSpin->maximum()))));
}

void MainWin::setAverageHW()
{
    {
        const ScanPause pause(*this);
        const int result = cntrl.setAverageHW(unsigned(ui.smplPerStepSpin->value()), 0);
        if (result != 1)
            showCritical(errorText("Failed to set HW averaging", result));
    }
    updateStatusBar();
}

void MainWin::setSweepAverage()
{
    {
        const ScanPause pause(*this);
        // Sending the count and restarting the average share one pause, so no acquisition with the
        // new count can join the old average in between.
        sendSweepAverage();
        // Acquisitions of another sweep count do not average with those on
        // screen: the plot's average starts again.
        tracePlotter->setAvgEnv(0);
    }
    updateStatusBar();
}

void MainWin::sendSweepAverage()
{
    const int sweeps = ui.traceAvgBox->currentText().toInt();
    // Text that is no number gives 0. The max keeps a negative number from wrapping: -1 would
    // become 4294967295 as unsigned, and is sent as 0 instead.
    cntrl.setAverage(unsigned(std::max(sweeps, 0)));
}

void MainWin::setMeasureVoltageChannel()
{
    const ScanPause pause(*this);
    const bool fromSetVoltages = ui.mVoltageSwitchButton->isChecked();
    // The button and the flag have opposite senses: checked means the set voltages are used, so
    // vFromAdc becomes false. The flag is written straight into the controller, and the pause
    // keeps it from changing during a read.
    cntrl.vFromAdc = !fromSetVoltages;
    ui.mVoltageSwitchButton->setText(windowtexts::measureVoltage(fromSetVoltages));
}

void MainWin::setLogging(bool useSeparateFiles)
{
    // Only modes 1 and 2 are passed from here, and no pause is taken, unlike in the slots that
    // change a scan setting.
    cntrl.setLogging(useSeparateFiles ? 2 : 1);
}
