// The regions of the main window's layout: which container holds which
// control in which order, the frames' looks and size policies, the given
// margins and spacings, and the stacks' pages.
#include <gtest/gtest.h>

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QStackedWidget>

#include "mainwin_form_fixture.h"

// Builds the form on a bare window and compares its layouts, margins, frames and group boxes with
// expectations written out in each test. Most checks run over a table whose rows name a widget;
// the fixture's find looks it up by object name and the name goes into the failure message. Nested
// layouts are turned into one string by describeLayout, so a moved, missing or reordered control
// shows up as a difference between two texts. The fixture makes a new window for each test, so
// nothing carries over between them, and the window is never shown here.
TEST_F(MainWinFormTest, RegionsHoldTheirControlsInOrder)
{
    // The layout text uses describeLayout's notation and must match in full, including order and
    // blanks.
    struct Region {
        const char* container;
        const char* layout;
    };
    // A widget appears in its parent's text by name alone, so a container's own content needs a
    // row of its own: centralwidget lists plotFrame, and the plotFrame row lists what is inside
    // it. "row[]" means a layout without items, while a widget with no layout at all would read
    // "none". "gap16x127" is a spacer that expands in neither direction, 16 wide and 127 high.
    const Region regions[] = {
        {"centralwidget", "row[col[plotFrame bottomWidget] rightFrame]"},
        {"plotFrame", "col[plotTabBarFrame plotStackedWidget]"},
        {"plotTabBarFrame", "row[]"},
        {"page", "grid[]"},
        {"bottomWidget", "col[bottomFrame_2 bottomFrame]"},
        {"bottomFrame_2",
         "row[hstretch groupBox_2 hstretch col[groupBox_3 vstretch groupBox_4] hstretch "
         "col[groupBox_5 vstretch groupBox_6] hstretch]"},
        {"groupBox_2",
         "col[row[vbStartLabel_2 hstretch vbStartSpin_2] row[vcStartLabel_2 hstretch vcStartSpin_2] "
         "row[vaStartLabel_2 hstretch vaStartSpin_2] row[vaEndLabel_2 hstretch vaEndSpin_2] "
         "row[vaStepLabel_2 hstretch vaStepSpin_2]]"},
        {"groupBox_3",
         "col[row[vbDefLabel_2 hstretch vbDefSpin_2] row[vcDefLabel_2 hstretch vcDefSpin_2] "
         "row[vaDefLabel_2 hstretch vaDefSpin_2]]"},
        {"groupBox_4", "col[row[fsdLabel_2 hstretch fsdSpin_2] row[nsdLabel_2 hstretch nsdSpin_2]]"},
        {"groupBox_5",
         "col[row[smplPerStepLabel_2 hstretch smplPerStepSpin_2] row[traceAvgLabel_2 hstretch traceAvgBox_2]]"},
        {"groupBox_6", "col[row[fluxIonConstantLabel_2 hstretch fluxIonConstant_2]]"},
        {"bottomFrame", "col[advFrame vstretch bottomStW]"},
        {"advFrame", "row[bottomStButton_1 bottomStButton_2 bottomStButton_3 hstretch]"},
        {"signalGeneratorGroupBox", "row[vcGroup gap16x127 vaGroup gap16x127 vbGroup]"},
        {"vcGroup",
         "col[vcSweepEnButton row[vcStartLabel hstretch vcStartSpin] row[vcEndLabel hstretch vcEndSpin] "
         "row[vcStepLabel hstretch vcStepSpin]]"},
        {"vaGroup",
         "col[vaSweepEnButton row[vaStartLabel hstretch vaStartSpin] row[vaEndLabel hstretch vaEndSpin] "
         "row[vaStepLabel hstretch vaStepSpin]]"},
        {"vbGroup",
         "col[vbSweepEnButton row[vbStartLabel hstretch vbStartSpin] row[vbEndLabel hstretch vbEndSpin] "
         "row[vbStepLabel hstretch vbStepSpin]]"},
        {"sgAdvancedGroupBox", "row[defVoltagesGroupBox gap16x127 delaysGroupBox gap16x127 groupBox]"},
        {"defVoltagesGroupBox",
         "col[row[vcDefLabel hstretch vcDefSpin] row[vaDefLabel hstretch vaDefSpin] "
         "row[vbDefLabel hstretch vbDefSpin]]"},
        {"delaysGroupBox",
         "col[delaysAutoButton row[zsdLabel hstretch zsdSpin] row[fsdLabel hstretch fsdSpin] "
         "row[nsdLabel hstretch nsdSpin] row[ivdLabel hstretch ivdSpin]]"},
        {"groupBox",
         "col[row[smplPerStepLabel hstretch smplPerStepSpin] row[traceAvgLabel hstretch traceAvgBox] "
         "row[fluxIonConstantLabel hstretch fluxIonConstant] vstretch row[hstretch doubleScanEnButton]]"},
        {"page_3", "grid[consoleEdit]"},
        {"rightFrame",
         "col[appLogoWidget rangeSettingsGroupBox resultsGroupBox vstretch controlUnitGroupBox "
         "syncScanGroupBox mRangeGroupBox mVoltageSwitchWidget]"},
        {"rangeSettingsGroupBox", "col[row[dcBiasLabel hstretch dcBiasSpin] standardControlsWidget]"},
        {"standardControlsWidget",
         "col[row[ionEnergyRangeLabel hstretch ionEnergyRangeSpin] "
         "row[energyResolutionLabel hstretch energyResolutionSpin] row[hstretch updateScanButton]]"},
        {"resultsGroupBox", "row[ionFluxDensityLabel hstretch ionFluxEdit]"},
        {"syncScanGroupBox",
         "col[row[syncEdgeSelectionButton hstretch resynchronizeButton] row[syncResLabel hstretch syncResSpin] "
         "row[syncAcqStartLabel hstretch syncAcqStartSpin] row[syncAcqEndLabel hstretch syncAcqEndSpin] "
         "row[syncDelayLabel hstretch syncDelaySpin] row[hstretch trmAvgEnButton]]"},
        {"mRangeGroupBox", "row[hstretch mRangeButton_0 mRangeButton_1 mRangeButton_2 mRangeButton_3 hstretch]"},
        {"mVoltageSwitchWidget", "row[hstretch mVoltageSwitchButton hstretch]"},
    };
    for (const Region& row : regions) {
        SCOPED_TRACE(row.container);
        auto* container = find<QWidget>(row.container);
        // The next line dereferences the pointer. A failed ASSERT leaves the whole test, so later
        // rows are not checked then.
        ASSERT_NE(container, nullptr);
        // Converted to std::string so that the comparison with the char pointer is by content and
        // a failure prints both texts.
        EXPECT_EQ(describeLayout(container->layout()).toStdString(), row.layout);
    }

    // The pages of the full frame hold their group boxes.
    EXPECT_TRUE(ui.page_1->isAncestorOf(ui.signalGeneratorGroupBox));
    // Only ancestry is checked for these two pages; the layout of page_3 has its own row in the
    // table.
    EXPECT_TRUE(ui.page_2->isAncestorOf(ui.sgAdvancedGroupBox));

    // The control unit's grid.
    auto* grid = qobject_cast<QGridLayout*>(ui.controlUnitGroupBox->layout());
    // The cast gives null both for a missing layout and for one that is not a grid.
    ASSERT_NE(grid, nullptr);
    // Gives the row and column of a widget that sits directly in the grid, or (-1, -1) if it
    // doesn't. A widget inside a nested layout is not found by indexOf, which is why runScanSpin
    // is checked through spinColumn below.
    auto cell = [grid](QWidget* widget) {
        int row = -1, column = -1, rows = 0, columns = 0;
        const int index = grid->indexOf(widget);
        if (index >= 0)
            grid->getItemPosition(index, &row, &column, &rows, &columns);
        return std::make_pair(row, column);
    };
    EXPECT_EQ(cell(ui.connectButton), std::make_pair(0, 0));
    EXPECT_EQ(cell(ui.syncScanEnButton), std::make_pair(0, 2));
    EXPECT_EQ(cell(ui.runScanButton), std::make_pair(1, 0));
    // Stays null if no layout sits at row 1, column 2; describeLayout then returns "none" and the
    // comparison fails with a readable text instead of a crash.
    QLayout* spinColumn = nullptr;
    for (int i = 0; i < grid->count(); ++i) {
        int row, column, rows, columns;
        grid->getItemPosition(i, &row, &column, &rows, &columns);
        QLayoutItem* item = grid->itemAt(i);
        // Whatever lies in the middle column has to be a spacer; a control placed there would
        // fail.
        if (column == 1) {
            EXPECT_NE(item->spacerItem(), nullptr) << "row " << row << ": a stretch between the columns";
        }
        if (row == 1 && column == 2)
            spinColumn = item->layout();
    }
    EXPECT_EQ(describeLayout(spinColumn).toStdString(), "col[runScanSpin ionEnergyMaxLabel_2]");
    EXPECT_EQ(ui.ionEnergyMaxLabel_2->alignment(), Qt::AlignCenter);
}

TEST_F(MainWinFormTest, GivenMarginsAndSpacings)
{
    // The four sides are in the order left, top, right, bottom, the same order as the arrays built
    // from QMargins below.
    struct Spacing {
        const char* container;
        int spacing;  // -1: not given
        int left, top, right, bottom;  // -1: not given
    };
    // For example, the bottomFrame row asks for a spacing of 6 and margins of 9 at top and bottom,
    // and leaves left and right unchecked.
    const Spacing given[] = {
        {"plotFrame", 0, 0, 0, 0, 0},
        {"plotTabBarFrame", -1, 0, 9, 0, 0},
        {"page", -1, 0, 0, 0, 0},
        {"bottomWidget", 0, 0, 6, 0, 0},
        {"bottomFrame", 6, -1, 9, -1, 9},
        {"advFrame", 6, 0, 0, 0, 0},
        {"signalGeneratorGroupBox", 0, 0, 0, 0, 0},
        {"page_3", -1, 0, 0, 0, 0},
        {"standardControlsWidget", -1, 0, 0, 0, 0},
        {"mRangeGroupBox", 3, 9, -1, -1, -1},
        {"mVoltageSwitchWidget", -1, 0, 0, 0, 0},
    };
    for (const Spacing& row : given) {
        SCOPED_TRACE(row.container);
        QLayout* layout = find<QWidget>(row.container)->layout();
        ASSERT_NE(layout, nullptr);
        // A spacing the form doesn't set can read back as the style's own value, so comparing it
        // with -1 would make the result depend on the desktop style.
        if (row.spacing >= 0) {
            EXPECT_EQ(layout->spacing(), row.spacing);
        }
        const QMargins margins = layout->contentsMargins();
        const int expected[] = {row.left, row.top, row.right, row.bottom};
        const int actual[] = {margins.left(), margins.top(), margins.right(), margins.bottom()};
        for (int side = 0; side < 4; ++side) {
            // Zero is a real expectation here, a margin removed on purpose; only a negative entry
            // skips the side.
            if (expected[side] >= 0) {
                EXPECT_EQ(actual[side], expected[side]) << "side " << side;
            }
        }
    }
    // The left column, plot above bottom area, has no gap.
    QLayout* central = ui.centralwidget->layout();
    // This column is a layout nested straight in the central row, with no widget around it, so it
    // has no object name and can't be a row of the table.
    ASSERT_NE(central->itemAt(0)->layout(), nullptr);
    EXPECT_EQ(central->itemAt(0)->layout()->spacing(), 0);
}

TEST_F(MainWinFormTest, FramesAndSizePolicies)
{
    struct Frame {
        const char* name;
        QFrame::Shape shape;
        QFrame::Shadow shadow;
    };
    const Frame frames[] = {
        {"plotFrame", QFrame::Panel, QFrame::Raised},       {"plotTabBarFrame", QFrame::StyledPanel, QFrame::Raised},
        {"bottomFrame_2", QFrame::Panel, QFrame::Raised},   {"bottomFrame", QFrame::Panel, QFrame::Raised},
        {"rightFrame", QFrame::Panel, QFrame::Raised},
    };
    for (const Frame& row : frames) {
        auto* frame = find<QFrame>(row.name);
        ASSERT_NE(frame, nullptr) << row.name;
        EXPECT_EQ(frame->frameShape(), row.shape) << row.name;
        EXPECT_EQ(frame->frameShadow(), row.shadow) << row.name;
    }
    // Only the shape is checked, as a frame without a shape draws no shadow.
    EXPECT_EQ(ui.advFrame->frameShape(), QFrame::NoFrame);

    // The policies are plain ints so that -1 can stand beside the QSizePolicy values.
    struct Policy {
        const char* name;
        int horizontal;  // -1: not given
        int vertical;
    };
    const Policy policies[] = {
        {"plotFrame", QSizePolicy::Expanding, QSizePolicy::Expanding},
        {"plotTabBarFrame", QSizePolicy::Minimum, -1},
        {"bottomFrame_2", -1, QSizePolicy::Fixed},
        {"bottomFrame", -1, QSizePolicy::Fixed},
        {"bottomStW", -1, QSizePolicy::Fixed},
        {"rightFrame", -1, QSizePolicy::Expanding},
    };
    for (const Policy& row : policies) {
        SCOPED_TRACE(row.name);
        const QSizePolicy policy = find<QWidget>(row.name)->sizePolicy();
        if (row.horizontal >= 0) {
            EXPECT_EQ(policy.horizontalPolicy(), row.horizontal);
        }
        // QSizePolicy::Fixed has the value 0, so the test must be >= 0; with > 0 the three rows
        // asking for a fixed height would be skipped.
        if (row.vertical >= 0) {
            EXPECT_EQ(policy.verticalPolicy(), row.vertical);
        }
    }
}

TEST_F(MainWinFormTest, GroupBoxesAreCentredAndOnlyTheTwoPageBoxesFlat)
{
    const auto boxes = window.findChildren<QGroupBox*>();
    // The count makes a newly added group box fail here until someone decides which rules apply to
    // it.
    EXPECT_EQ(boxes.size(), 18);
    for (const QGroupBox* box : boxes) {
        SCOPED_TRACE(box->objectName().toStdString());
        // The mask drops the vertical bits, so only the horizontal alignment counts.
        EXPECT_EQ(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        EXPECT_FALSE(box->isCheckable());
        // Working out the expected value for each box checks both directions: the two page boxes
        // must be flat and the others must not.
        const bool flat = box == ui.signalGeneratorGroupBox || box == ui.sgAdvancedGroupBox;
        EXPECT_EQ(box->isFlat(), flat);
    }
}
