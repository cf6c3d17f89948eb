// The window's layouts (automatic or manual, maximised graph, full screen),
// the bottom area's pages, and the two hidden modes: the advanced mode and
// the proficient controls.
#include "mainwin.h"

#include "layoutrules.h"

#include <QBoxLayout>
#include <QTimer>

// Reads the three layout actions, lets layoutrules decide what they mean together, and applies the
// answer. Nothing is toggled here, so calling it again with the same actions gives the same
// layout.
void MainWin::setLayout()
{
    const layoutrules::LayoutView view = layoutrules::layoutView(
        ui.actionStandard->isChecked(), ui.actionMaximize_Graph->isChecked(), actionProficientControls->isChecked());
    ui.standardControlsWidget->setVisible(view.standardControlsWidget);
    ui.rangeSettingsGroupBox->setTitle(view.rangeSettingsTitle);
    ui.bottomFrame->setVisible(view.bottomFrame);
    ui.bottomFrame_2->setVisible(view.bottomFrame_2);
    ui.bottomWidget->setVisible(view.bottomWidget);
    ui.rightFrame->setVisible(view.rightFrame);
    followConsoleIfShown();
}

// The new state is derived from the window's current one, so the same command both enters and
// leaves full screen.
void MainWin::setFullScreen() { setWindowState(layoutrules::toggledFullScreen(windowState())); }

void MainWin::setBottomFrame()
{
    const layoutrules::BottomPageView view = layoutrules::bottomPageView(
        ui.bottomStButton_1->isChecked(), ui.bottomStButton_2->isChecked(), ui.bottomStButton_3->isChecked());
    ui.bottomStW->setCurrentIndex(view.page);
    if (view.console)
        updateConsoleEdit();
}

// Flips the action itself before reading it, so a caller wanting a given state must first set the
// opposite. restoreSettings does this: for a stored true it unchecks the action, and the toggle
// here checks it again.
void MainWin::setAdvancedMode()
{
    actionAdvancedMode->toggle();
    const layoutrules::AdvancedModeView view =
        layoutrules::advancedModeView(actionAdvancedMode->isChecked(), ui.bottomStButton_1->isChecked(),
                                      ui.bottomStButton_2->isChecked(), ui.bottomStButton_3->isChecked());
    ui.advFrame->setVisible(view.advFrame);
    // With the frame shown, the page follows the checked button and the console may start
    // updating; with it hidden, the page is set directly and no console update starts.
    if (view.advFrame)
        setBottomFrame();
    else
        ui.bottomStW->setCurrentIndex(view.bottomPage.page);
}

// Also flips its action first. restoreSettings toggles once beforehand, so the two flips cancel
// and the call only reapplies the state already chosen.
void MainWin::setProficientControls()
{
    actionProficientControls->toggle();
    const layoutrules::ProficientControlsView view = layoutrules::proficientControlsView(
        actionProficientControls->isChecked(), ui.actionStandard->isChecked(), ui.actionMaximize_Graph->isChecked(),
        cntrl.trmRangeOption, ui.syncScanEnButton->isChecked(), checkedRangeButton());

    ui.bottomFrame->setVisible(view.bottomFrame);
    ui.bottomFrame_2->setVisible(view.bottomFrame_2);
    ui.bottomWidget->setVisible(view.bottomWidget);

    QAbstractButton* const rangeButtons[4] = {ui.mRangeButton_0, ui.mRangeButton_1, ui.mRangeButton_2,
                                              ui.mRangeButton_3};
    // The array index is the range number, in the same order as in checkedRangeButton().
    for (int r = 0; r < 4; ++r)
        rangeButtons[r]->setVisible(view.rangeButtonVisible[r]);
    ui.mRangeButton_1->setEnabled(view.rangeButton1Enabled);

    if (view.moveRangeButton3ToFront) {
        // The row is: stretch, the four buttons, stretch.
        auto* row = static_cast<QBoxLayout*>(ui.mRangeGroupBox->layout());
        // Index 0 is the leading stretch, so 1 is the first button's place. A button already there
        // is not moved again.
        if (row->indexOf(ui.mRangeButton_3) != 1) {
            row->removeWidget(ui.mRangeButton_3);
            row->insertWidget(1, ui.mRangeButton_3);
        }
    }
    // Checking a button runs its slot, so the controller follows the forced
    // range and voltage channel.
    if (view.checkRangeButton >= 0)
        rangeButtons[view.checkRangeButton]->setChecked(true);
    ui.mVoltageSwitchWidget->setVisible(view.mVoltageSwitchWidget);
    if (view.checkVoltageSwitch)
        ui.mVoltageSwitchButton->setChecked(true);
    // Comes after the forced range and voltage switch, so the scan voltages are set with those
    // choices in place.
    if (view.runSetScanVoltages)
        setScanVoltages();
    followConsoleIfShown();
}

// Gives 0 to 3 for the first checked button, for example 2 for mRangeButton_2, or -1 when none is
// checked.
int MainWin::checkedRangeButton() const
{
    const QAbstractButton* const rangeButtons[4] = {ui.mRangeButton_0, ui.mRangeButton_1, ui.mRangeButton_2,
                                                    ui.mRangeButton_3};
    for (int r = 0; r < 4; ++r)
        if (rangeButtons[r]->isChecked())
            return r;
    return -1;
}

// Call this after the visibility changes: isVisible() is false while any parent of the console is
// hidden.
void MainWin::followConsoleIfShown()
{
    // A console brought back on screen by a layout change resumes its
    // polling; a running chain is left alone.
    if (ui.consoleEdit->isVisible() && !consoleTimer->isActive())
        updateConsoleEdit();
}
