// Which parts of the main window each layout and mode shows, as tables of
// the layouts, pages and range-button states.
#include "layout_cases.h"
#include "layoutrules.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace layoutrules;

// The expected views come from the kLayoutCases table of layout_cases.h, so a row added there is
// checked here without a change to this loop.
TEST(LayoutRules, AutomaticManualAndMaximisedLayouts)
{
    for (const LayoutCase& c : kLayoutCases) {
        // The three inputs go into the trace, since the checks below compare plain flags and a
        // failure would otherwise not tell which row it came from.
        SCOPED_TRACE(testing::Message() << "S " << c.standard << " M " << c.maximized << " P " << c.proficient);
        const LayoutView v = layoutView(c.standard, c.maximized, c.proficient);
        EXPECT_EQ(v.standardControlsWidget, c.standardControls);
        EXPECT_EQ(v.rangeSettingsTitle.toStdString(), c.title);
        EXPECT_EQ(v.bottomWidget, c.bottomWidget);
        EXPECT_EQ(v.bottomFrame, c.bottomFrame);
        EXPECT_EQ(v.bottomFrame_2, c.bottomFrame2);
        EXPECT_EQ(v.rightFrame, c.rightFrame);
    }
}

TEST(LayoutRules, FullScreenFlipsOnlyItsOwnFlag)
{
    // A window state is a set of flags, so the full-screen bit has to be flipped and not assigned.
    // The last two rows show why: a maximised window that enters and leaves full screen must come
    // back maximised, which it would not if leaving set Qt::WindowNoState.
    const struct {
        Qt::WindowStates before, after;
    } cases[] = {
        {Qt::WindowNoState, Qt::WindowFullScreen},
        {Qt::WindowFullScreen, Qt::WindowNoState},
        {Qt::WindowMaximized, Qt::WindowMaximized | Qt::WindowFullScreen},
        {Qt::WindowMaximized | Qt::WindowFullScreen, Qt::WindowMaximized},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toggledFullScreen(c.before), c.after) << int(c.before);
}

TEST(LayoutRules, BottomPagesAndTheAdvancedMode)
{
    // The buttons are asked in order and the first checked one wins: b1 and b2 together give page
    // 0. With neither of them checked the result is page 2 with the console, whether b3 is checked
    // or not.
    const struct {
        bool b1, b2, b3;
        int page;
        bool console;
    } pages[] = {
        {true, false, false, 0, false},
        {false, true, false, 1, false},
        {false, false, true, 2, true},
        {false, false, false, 2, true}, // no button checked: the console
        {true, true, false, 0, false},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(testing::Message() << p.b1 << p.b2 << p.b3);
        const BottomPageView v = bottomPageView(p.b1, p.b2, p.b3);
        EXPECT_EQ(v.page, p.page);
        EXPECT_EQ(v.console, p.console);
        // The advanced mode shows the chosen page with the buttons...
        const AdvancedModeView on = advancedModeView(true, p.b1, p.b2, p.b3);
        EXPECT_TRUE(on.advFrame);
        EXPECT_EQ(on.bottomPage.page, p.page);
        EXPECT_EQ(on.bottomPage.console, p.console);
        // ...leaving it shows the first page, whatever the buttons say.
        const AdvancedModeView off = advancedModeView(false, p.b1, p.b2, p.b3);
        // The same three button states go into both calls, so the rows for pages 1 and 2 prove
        // that leaving the mode really overrides the buttons.
        EXPECT_FALSE(off.advFrame);
        EXPECT_EQ(off.bottomPage.page, 0);
        EXPECT_FALSE(off.bottomPage.console);
    }
}

TEST(LayoutRules, ProficientAndPlainControlsOnBothRangeOptions)
{
    using Visible = std::array<bool, 4>;
    // The index in these arrays is the number of the range button, so PLAIN_TRM reads as buttons 1
    // and 3 visible, 0 and 2 hidden.
    const Visible ALL{true, true, true, true};
    const Visible PLAIN{true, true, false, false};      // ranges 0 and 1
    const Visible PLAIN_TRM{false, true, false, true};  // ranges 3 and 1
    const struct {
        bool proficient, trm, timeResolved;
        // Number of the range button checked beforehand; -1 stands for none.
        int checked;
        Visible visible;
        bool range1Enabled, switchWidget, moveToFront;
        // Button the view asks to have checked; -1 leaves the choice alone. In the plain rows a
        // hidden button must not stay checked: with the range option and averaged scans, a checked
        // 0 gives 1, while a checked 3 is visible and gives -1. Time-resolved scans with the range
        // option ask for 3 even where 3 is checked already.
        int check;
    } cases[] = {
        // proficient: everything shown and usable, nothing forced
        {true, false, false, 2, ALL, true, true, false, -1},
        {true, true, true, 3, ALL, true, true, false, -1},
        {true, true, false, 0, ALL, true, true, false, -1},
        // plain, no range option: ranges 2 and 3 fall back to 1
        {false, false, false, 0, PLAIN, true, false, false, -1},
        {false, false, false, 1, PLAIN, true, false, false, -1},
        {false, false, false, 2, PLAIN, true, false, false, 1},
        {false, false, false, 3, PLAIN, true, false, false, 1},
        {false, false, true, 3, PLAIN, true, false, false, 1},
        {false, false, false, -1, PLAIN, true, false, false, -1},
        // plain with the range option: 3 moves to the front; time-resolved
        // scans use range 3 and lock out 1
        {false, true, true, 1, PLAIN_TRM, false, false, true, 3},
        {false, true, true, 3, PLAIN_TRM, false, false, true, 3},
        {false, true, true, -1, PLAIN_TRM, false, false, true, 3},
        {false, true, false, 0, PLAIN_TRM, true, false, true, 1},
        {false, true, false, 2, PLAIN_TRM, true, false, true, 1},
        {false, true, false, 3, PLAIN_TRM, true, false, true, -1},
        {false, true, false, 1, PLAIN_TRM, true, false, true, -1},
        {false, true, false, -1, PLAIN_TRM, true, false, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "P " << c.proficient << " R " << c.trm << " TR " << c.timeResolved
                                        << " checked " << c.checked);
        // The standard and maximised flags stay false here, so the rows vary nothing but the range
        // options. Their effect on the bottom frame has its own test below.
        const ProficientControlsView v = proficientControlsView(c.proficient, false, false, c.trm, c.timeResolved,
                                                                c.checked);
        // Whole arrays are compared, so a button that is wrongly shown fails as well as one that
        // is wrongly hidden.
        EXPECT_EQ(v.rangeButtonVisible, c.visible);
        EXPECT_EQ(v.rangeButton1Enabled, c.range1Enabled);
        EXPECT_EQ(v.mVoltageSwitchWidget, c.switchWidget);
        EXPECT_EQ(v.moveRangeButton3ToFront, c.moveToFront);
        EXPECT_EQ(v.checkRangeButton, c.check);
        // The plain controls always measure the voltage axis from the set
        // voltages and send the sweep again.
        EXPECT_EQ(v.checkVoltageSwitch, !c.proficient);
        EXPECT_EQ(v.runSetScanVoltages, !c.proficient);
    }
}

TEST(LayoutRules, ProficientControlsChooseTheBottomFrame)
{
    // In the plain window layout, neither standard nor maximised, one of the two frames is shown:
    // bottomFrame for the proficient controls, bottomFrame_2 for the others. The last two rows
    // expect the surrounding widget and both frames hidden, once for each of the two layout flags.
    const struct {
        bool proficient, standard, maximized;
        bool bottomWidget, bottomFrame, bottomFrame2;
    } cases[] = {
        {true, false, false, true, true, false},
        {false, false, false, true, false, true},
        {true, true, false, false, false, false},
        {false, false, true, false, false, false},
    };
    for (const auto& c : cases) {
        // The range arguments are fixed at no option, averaged scans and button 0, as the frames
        // are what is checked here.
        const ProficientControlsView v = proficientControlsView(c.proficient, c.standard, c.maximized, false, false, 0);
        EXPECT_EQ(v.bottomWidget, c.bottomWidget) << c.proficient << c.standard << c.maximized;
        EXPECT_EQ(v.bottomFrame, c.bottomFrame) << c.proficient << c.standard << c.maximized;
        EXPECT_EQ(v.bottomFrame_2, c.bottomFrame2) << c.proficient << c.standard << c.maximized;
    }
}
