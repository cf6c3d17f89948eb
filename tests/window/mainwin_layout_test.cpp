// The layouts and hidden modes applied to the real main window: which
// frames, pages and range buttons are on screen, and what the controller is
// told when the plain controls force a choice.
#include "layout_cases.h"
#include "mainwin_form_fixture.h"
#include "mainwin_test_access.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QGroupBox>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedWidget>

#include <array>
#include <memory>

namespace {

// The checks use isVisible(), which is false for every child of a window that is not shown. So
// each test starts with a window that is already on screen.
class MainWinLayoutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initProgramResources(); }

    void SetUp() override { freshWindow(); }

    void freshWindow()
    {
        // The old window is destroyed first. Assigning the new one directly would build it while
        // the old one still exists, and two main windows would overlap.
        window.reset();
        window = std::make_unique<MainWinTestAccess>();
        window->resize(1280, 900);
        window->show();
    }

    bool shown(const char* name) const
    {
        // The search is by object name, so renaming a widget in the form shows up only at run
        // time. A missing widget fails the test here, even where the caller expects false and
        // would otherwise pass.
        auto* widget = window->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget && widget->isVisible();
    }

    // The index in the array is the number of the range, which lets the tables below name a range
    // by a plain integer.
    std::array<QAbstractButton*, 4> rangeButtons() const
    {
        auto& ui = window->ui;
        return {ui.mRangeButton_0, ui.mRangeButton_1, ui.mRangeButton_2, ui.mRangeButton_3};
    }

    int checkedRange() const
    {
        const auto buttons = rangeButtons();
        for (int r = 0; r < 4; ++r)
            if (buttons[r]->isChecked())
                return r;
        // No button checked. None of the tables expects -1, so a window that loses its choice
        // fails the comparison.
        return -1;
    }

    // The range buttons in the order the row shows them.
    QStringList rangeRow() const
    {
        QStringList names;
        // The layout also holds spacers, whose widget() is null. They are skipped, so a row of six
        // items gives four names.
        QLayout* row = window->ui.mRangeGroupBox->layout();
        for (int i = 0; i < row->count(); ++i)
            if (QWidget* w = row->itemAt(i)->widget())
                names << w->objectName();
        return names;
    }

    std::unique_ptr<MainWinTestAccess> window;
};

TEST_F(MainWinLayoutTest, EveryCombinationOfLayoutMaximisedGraphAndControls)
{
    // One window through all of them, so each state is reached from another.
    for (const LayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(testing::Message() << "S " << c.standard << " M " << c.maximized << " P " << c.proficient);
        // Set before the two actions, so the last change in each pass is one of the layout or the
        // graph, made with the controls already in place.
        window->setProficient(c.proficient);
        // The actions' toggles run the slot.
        (c.standard ? window->ui.actionStandard : window->ui.actionAdvanced)->setChecked(true);
        // setChecked() emits toggled only on a change. When a case repeats the state of the one
        // before, no slot runs and the checks show that the earlier state still holds.
        window->ui.actionMaximize_Graph->setChecked(c.maximized);
        // Within the right column, which a maximised graph hides whole.
        EXPECT_EQ(window->ui.standardControlsWidget->isVisibleTo(window->ui.rightFrame), c.standardControls);
        // isVisible() needs every parent visible too. With the standard controls on and the right
        // column hidden, the check above is true and this one is false.
        EXPECT_EQ(shown("standardControlsWidget"), c.standardControls && c.rightFrame);
        EXPECT_EQ(window->ui.rangeSettingsGroupBox->title(), QString::fromLatin1(c.title));
        EXPECT_EQ(shown("bottomWidget"), c.bottomWidget);
        EXPECT_EQ(shown("bottomFrame"), c.bottomFrame);
        EXPECT_EQ(shown("bottomFrame_2"), c.bottomFrame2);
        EXPECT_EQ(shown("rightFrame"), c.rightFrame);
        EXPECT_TRUE(shown("plotStackedWidget"));
    }
}

TEST_F(MainWinLayoutTest, SwitchingTheLayoutWhileMaximisedKeepsBothAreasHidden)
{
    window->setProficient(true);
    // Starting from the advanced layout makes the first pass of the loop a real switch to the
    // standard one.
    window->ui.actionAdvanced->setChecked(true);
    window->ui.actionMaximize_Graph->setChecked(true);
    for (bool standard : {true, false, true}) {
        (standard ? window->ui.actionStandard : window->ui.actionAdvanced)->setChecked(true);
        EXPECT_EQ(shown("standardControlsWidget"), false); // in the hidden right column
        // The layout's choice is still recorded on the widget while its column is hidden, so it is
        // right as soon as the column returns.
        EXPECT_EQ(window->ui.standardControlsWidget->isVisibleTo(window->ui.rightFrame), standard);
        EXPECT_EQ(window->ui.rangeSettingsGroupBox->title(),
                  standard ? QStringLiteral("RANGE SETTINGS") : QStringLiteral("PROCESS PARAMETERS"));
        EXPECT_FALSE(shown("bottomWidget"));
        EXPECT_FALSE(shown("rightFrame"));
    }
    // The loop ended on the standard layout, so leaving the maximised graph brings back the right
    // column but not the bottom area.
    window->ui.actionMaximize_Graph->setChecked(false);
    EXPECT_TRUE(shown("rightFrame"));
    EXPECT_FALSE(shown("bottomWidget")); // automatic layout
}

TEST_F(MainWinLayoutTest, ProficientAndPlainControlsOnBothRangeOptions)
{
    // R: the unit has the time-resolved current range (3); T: time-resolved
    // scanning on; from: the range checked before the switch.
    const struct {
        bool proficient, r, t;
        int from;
        // Indexed by range number, not by position in the row, which changes when range 3 is moved
        // to the front.
        std::array<bool, 4> visible;
        // False only for the plain controls with both R and T on: button 1 stays in sight but
        // cannot be chosen.
        bool button1Enabled;
        // The range checked after the switch. Proficient controls keep the one from before. Plain
        // controls keep it if its button is shown and enabled, otherwise they pick another: with R
        // on and T off, from 2 gives 1 and from 3 stays 3. With T on as well, button 1 is disabled
        // and from 1 gives 3.
        int checked;
        bool switchShown;
    } cases[] = {
        {true, false, false, 2, {true, true, true, true}, true, 2, true},
        {true, true, true, 3, {true, true, true, true}, true, 3, true},
        {true, true, false, 0, {true, true, true, true}, true, 0, true},
        {false, false, false, 0, {true, true, false, false}, true, 0, false},
        {false, false, false, 1, {true, true, false, false}, true, 1, false},
        {false, false, false, 2, {true, true, false, false}, true, 1, false},
        {false, false, false, 3, {true, true, false, false}, true, 1, false},
        {false, false, true, 3, {true, true, false, false}, true, 1, false},
        {false, true, false, 0, {false, true, false, true}, true, 1, false},
        {false, true, false, 1, {false, true, false, true}, true, 1, false},
        {false, true, false, 2, {false, true, false, true}, true, 1, false},
        {false, true, false, 3, {false, true, false, true}, true, 3, false},
        {false, true, true, 0, {false, true, false, true}, false, 3, false},
        {false, true, true, 1, {false, true, false, true}, false, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "P " << c.proficient << " R " << c.r << " T " << c.t << " from " << c.from);
        // A new window for each case, because range 3 stays in front once it has been moved and
        // would spoil the check of the row's first button in later cases.
        freshWindow();
        auto& ui = window->ui;
        // The automatic layout can hide the whole bottom area, and then neither bottom frame would
        // count as shown, whatever the controls.
        window->setManualLayout();
        window->cntrl.trmRangeOption = c.r;
        {
            // The blockers keep these presets from running the window's slots, so the state is
            // only a starting point. They end with the braces, and the signals of setProficient()
            // get through again.
            const QSignalBlocker blockSync(ui.syncScanEnButton);
            ui.syncScanEnButton->setChecked(c.t);
            const QSignalBlocker blockRange(rangeButtons()[c.from]);
            rangeButtons()[c.from]->setChecked(true);
            // The user had switched the voltage channel to the collector.
            const QSignalBlocker blockSwitch(ui.mVoltageSwitchButton);
            ui.mVoltageSwitchButton->setChecked(false);
        }
        // Preset to the opposite of what the plain controls need, so the false expected below can
        // only come from the switch itself.
        window->cntrl.vFromAdc = true;
        window->setProficient(c.proficient);

        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(rangeButtons()[r]->isVisible(), c.visible[r]) << "mRangeButton_" << r;
        EXPECT_EQ(ui.mRangeButton_1->isEnabled(), c.button1Enabled);
        EXPECT_EQ(checkedRange(), c.checked);
        EXPECT_EQ(shown("mVoltageSwitchWidget"), c.switchShown);
        // One of the two bottom frames is on screen and the other is not; they take each other's
        // place.
        EXPECT_EQ(shown("bottomFrame"), c.proficient);
        EXPECT_EQ(shown("bottomFrame_2"), !c.proficient);
        if (!c.proficient) {
            // The plain controls measure on grid 2 from the set voltages,
            // and the controller is told so.
            EXPECT_TRUE(ui.mVoltageSwitchButton->isChecked());
            EXPECT_FALSE(window->cntrl.vFromAdc);
            EXPECT_EQ(ui.mVoltageSwitchButton->text(), QStringLiteral("Measure voltage on GRID 2"));
        } else {
            // The proficient controls leave the user's choice of the collector alone.
            EXPECT_FALSE(ui.mVoltageSwitchButton->isChecked());
        }
        // value(0) returns an empty string for an empty row, so the comparison fails instead of
        // reading past the end.
        const QString front = rangeRow().value(0);
        EXPECT_EQ(front, c.r && !c.proficient ? QStringLiteral("mRangeButton_3") : QStringLiteral("mRangeButton_0"));
    }
}

TEST_F(MainWinLayoutTest, TheTimeResolvedRangeStaysInFrontOnceMoved)
{
    window->setManualLayout();
    window->cntrl.trmRangeOption = true;
    const QStringList moved = {QStringLiteral("mRangeButton_3"), QStringLiteral("mRangeButton_0"),
                               QStringLiteral("mRangeButton_1"), QStringLiteral("mRangeButton_2")};
    // The first pass moves the button. The later ones must neither move it back nor insert it a
    // second time.
    for (bool proficient : {false, true, false, true, false}) {
        window->setProficient(proficient);
        EXPECT_EQ(rangeRow(), moved) << "proficient " << proficient;
    }
    // The row keeps its stretches on both sides.
    QLayout* row = window->ui.mRangeGroupBox->layout();
    // Four buttons and a stretch at each end. Asserted first, because itemAt() returns null past
    // the end and the lines below follow its result.
    ASSERT_EQ(row->count(), 6);
    EXPECT_NE(row->itemAt(0)->spacerItem(), nullptr);
    EXPECT_EQ(row->itemAt(1)->widget(), window->ui.mRangeButton_3);
    EXPECT_NE(row->itemAt(5)->spacerItem(), nullptr);
}

TEST_F(MainWinLayoutTest, TheAdvancedModeShowsThePageButtonsAndTheirPage)
{
    auto& ui = window->ui;
    // The frame with the page buttons needs more than the advanced mode: it is on screen only with
    // the bottom area and the proficient controls shown too.
    window->setManualLayout();
    window->setProficient(true);
    ui.bottomStButton_2->setChecked(true);
    // The pages count from 0 and the button names from 1, so button 2 leads to page 1.
    EXPECT_EQ(ui.bottomStW->currentIndex(), 1);

    window->setAdvanced(true);
    EXPECT_TRUE(shown("advFrame"));
    EXPECT_EQ(ui.bottomStW->currentIndex(), 1);

    window->setAdvanced(false);
    EXPECT_FALSE(shown("advFrame"));
    EXPECT_EQ(ui.bottomStW->currentIndex(), 0);
    EXPECT_TRUE(ui.bottomStButton_2->isChecked()); // the buttons keep their states

    window->setAdvanced(true);
    // The page is taken again from the button that stayed checked, with no new click.
    EXPECT_EQ(ui.bottomStW->currentIndex(), 1);
    ui.bottomStButton_1->setChecked(true);
    EXPECT_EQ(ui.bottomStW->currentIndex(), 0);
    ui.bottomStButton_3->setChecked(true);
    EXPECT_EQ(ui.bottomStW->currentIndex(), 2);
    EXPECT_TRUE(ui.consoleEdit->isVisible());
}

TEST_F(MainWinLayoutTest, HiddenShortcutsFlipTheirModes)
{
    auto* advanced = window->findChild<QShortcut*>(QStringLiteral("advancedModeShortcut"));
    auto* proficient = window->findChild<QShortcut*>(QStringLiteral("proficientControlsShortcut"));
    ASSERT_NE(advanced, nullptr);
    ASSERT_NE(proficient, nullptr);
    EXPECT_EQ(advanced->key(), QKeySequence(Qt::SHIFT + Qt::META + Qt::Key_K));
    // A sequence of two strokes: Alt+F7 and then Alt+F3, not both at once.
    EXPECT_EQ(proficient->key(), QKeySequence(Qt::ALT + Qt::Key_F7, Qt::ALT + Qt::Key_F3));
    // With this context a shortcut works from any window of the application, not just while the
    // main window has the focus.
    EXPECT_EQ(advanced->context(), Qt::ApplicationShortcut);
    EXPECT_EQ(proficient->context(), Qt::ApplicationShortcut);

    window->setManualLayout();
    for (bool expected : {true, false}) {
        // The signal is emitted directly, so the test needs no key events and no active window.
        emit advanced->activated();
        EXPECT_EQ(window->actionAdvancedMode->isChecked(), expected);
        // False in both passes: in the first the proficient controls are still off, in the second
        // the advanced mode has just gone off.
        EXPECT_EQ(shown("advFrame"), expected && window->actionProficientControls->isChecked());
        emit proficient->activated();
        EXPECT_EQ(window->actionProficientControls->isChecked(), expected);
        EXPECT_EQ(shown("bottomFrame"), expected);
        EXPECT_EQ(shown("bottomFrame_2"), !expected);
    }
}

TEST_F(MainWinLayoutTest, FullScreenFlipsWithEveryToggle)
{
    auto& ui = window->ui;
    EXPECT_FALSE(window->windowState() & Qt::WindowFullScreen);
    ui.actionFull_Screen->setChecked(true);
    EXPECT_TRUE(window->windowState() & Qt::WindowFullScreen);
    ui.actionFull_Screen->setChecked(false);
    EXPECT_FALSE(window->windowState() & Qt::WindowFullScreen);
    // Left full screen another way, the next toggle enters it again.
    ui.actionFull_Screen->setChecked(true);
    // Only the one flag is cleared, and the action knows nothing of it: it stays checked while the
    // window has left full screen.
    window->setWindowState(window->windowState() & ~Qt::WindowFullScreen);
    ui.actionFull_Screen->setChecked(false);
    // The slot flips the window's present state and does not follow the check mark, so unchecking
    // the action enters full screen here.
    EXPECT_TRUE(window->windowState() & Qt::WindowFullScreen);
}

} // namespace
