#pragma once

#include <QString>
#include <Qt>

#include <array>

// Which parts of the main window are shown in each layout and mode; the
// fields are named after the form's objects they apply to.
namespace layoutrules {

// The automatic layout (standard: the sweep follows from DC bias, energy
// range and resolution) or the manual one (sweep controls under the plot, in
// their reduced copy or, with the proficient controls, in full); a maximised
// graph hides both side areas.
struct LayoutView {
    bool standardControlsWidget = false;
    QString rangeSettingsTitle; // rangeSettingsGroupBox
    bool bottomWidget = false;
    bool bottomFrame = false;
    bool bottomFrame_2 = false;
    bool rightFrame = false;
};
LayoutView layoutView(bool standard, bool maximized, bool proficient);

// Every toggle of full screen flips the window's full-screen state, whatever
// the action's check state.
Qt::WindowStates toggledFullScreen(Qt::WindowStates state);

// Page of bottomStW chosen by the three page buttons; the console page (2)
// reloads the log when it is shown.
struct BottomPageView {
    int page = 0;
    bool console = false;
};
BottomPageView bottomPageView(bool button1, bool button2, bool button3);

// The advanced mode shows the page buttons (advFrame) and the page they
// choose; without it the first page is shown and the buttons keep their
// states.
struct AdvancedModeView {
    bool advFrame = false;
    BottomPageView bottomPage;
};
AdvancedModeView advancedModeView(bool advanced, bool button1, bool button2, bool button3);

// The proficient controls show all four current ranges and the voltage
// switch and the full bottom frame. The plain controls offer two ranges:
// 0 and 1, or on a unit with the time-resolved range option 3 (moved to the
// front of the row) and 1, where 3 is the only usable one in time-resolved
// scans; they measure the voltage axis from the set voltages.
struct ProficientControlsView {
    // setLayout's bottom-area rule under the new mode
    bool bottomWidget = false;
    bool bottomFrame = false;
    bool bottomFrame_2 = false;
    std::array<bool, 4> rangeButtonVisible{}; // mRangeButton_0 to _3
    bool rangeButton1Enabled = true;
    bool mVoltageSwitchWidget = false;
    bool moveRangeButton3ToFront = false; // unless it is there already
    int checkRangeButton = -1;            // button to check, -1 none
    bool checkVoltageSwitch = false;      // check mVoltageSwitchButton
    bool runSetScanVoltages = false;
};
// checkedRangeButton: the checked one of the four buttons, -1 none.
ProficientControlsView proficientControlsView(bool proficient, bool standard, bool maximized, bool trmRangeOption,
                                              bool timeResolved, int checkedRangeButton);

} // namespace layoutrules
