/*
 * Computes what the main window shows as plain values, touching no widget; the caller applies
 * them. The proficient-controls rule reuses the layout rule for the bottom area, and the
 * advanced-mode rule reuses the page rule, so each pair stays consistent.
 */
#include "layoutrules.h"

namespace layoutrules {

LayoutView layoutView(bool standard, bool maximized, bool proficient)
{
    LayoutView view;
    view.standardControlsWidget = standard;
    view.rangeSettingsTitle = standard ? QStringLiteral("RANGE SETTINGS") : QStringLiteral("PROCESS PARAMETERS");
    view.bottomWidget = !standard && !maximized;
    // The two frames exclude each other, and both are off when the bottom area is hidden.
    view.bottomFrame = view.bottomWidget && proficient;
    view.bottomFrame_2 = view.bottomWidget && !proficient;
    view.rightFrame = !maximized;
    return view;
}

Qt::WindowStates toggledFullScreen(Qt::WindowStates state)
{
    // Only the full-screen bit flips, so a maximised window is still marked maximised after
    // leaving full screen.
    return state ^ Qt::WindowFullScreen;
}

BottomPageView bottomPageView(bool button1, bool button2, bool /*button3*/)
{
    if (button1)
        return {0, false};
    if (button2)
        return {1, false};
    // Reached whenever the first two buttons are unchecked, whatever the third one's state.
    return {2, true};
}

AdvancedModeView advancedModeView(bool advanced, bool button1, bool button2, bool button3)
{
    // The console flag stays false here, so the log is not reloaded for a page that is not shown.
    if (!advanced)
        return {false, {0, false}};
    return {true, bottomPageView(button1, button2, button3)};
}

ProficientControlsView proficientControlsView(bool proficient, bool standard, bool maximized, bool trmRangeOption,
                                              bool timeResolved, int checkedRangeButton)
{
    ProficientControlsView view;
    const LayoutView layout = layoutView(standard, maximized, proficient);
    view.bottomWidget = layout.bottomWidget;
    view.bottomFrame = layout.bottomFrame;
    view.bottomFrame_2 = layout.bottomFrame_2;
    if (proficient) {
        view.rangeButtonVisible = {true, true, true, true};
        view.rangeButton1Enabled = true;
        view.mVoltageSwitchWidget = true;
        // checkRangeButton keeps its -1: all four buttons are visible, so the current choice can
        // stand.
        return view;
    }
    const bool r = trmRangeOption;
    // With the range option buttons 1 and 3 remain, without it 0 and 1; button 2 is hidden either
    // way.
    view.rangeButtonVisible = {!r, true, false, r};
    view.rangeButton1Enabled = !(r && timeResolved);
    if (r) {
        view.moveRangeButton3ToFront = true;
        // A choice that is about to be hidden moves to button 1, which both sets share.
        // Time-resolved scans force button 3 because button 1 is disabled then; in other scans
        // with the option a checked 3 stays.
        if (timeResolved)
            view.checkRangeButton = 3;
        else if (checkedRangeButton == 0 || checkedRangeButton == 2)
            view.checkRangeButton = 1;
    } else if (checkedRangeButton == 2 || checkedRangeButton == 3) {
        view.checkRangeButton = 1;
    }
    view.mVoltageSwitchWidget = false;
    view.checkVoltageSwitch = true;
    view.runSetScanVoltages = true;
    return view;
}

} // namespace layoutrules
