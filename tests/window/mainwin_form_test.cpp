// The main window's form as uic builds it: the window, the regions of its
// layout, and every control with its kind, range, step, decimals, suffix,
// special text, initial value, keyboard tracking, size and tab order.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextEdit>

#include <set>
#include <string>

#include "mainwin_form_fixture.h"

namespace {

// Lists the expected controls in tables and checks the built form against them, then types, clicks
// and walks the focus chain to check behaviour. The rows hold object names, which find turns into
// widgets. The same tables feed the test of object kinds, which pools their names and rejects any
// named widget not listed, and the totals of spin boxes and buttons are compared with the table
// sizes. A control added to the form therefore needs a row in the matching table. Each test gets a
// newly built form from the fixture, so values changed in one test don't reach the next.
struct DoubleSpin {
    const char* name;
    // Both limits belong to the range. The step is what one press of an arrow adds or takes away.
    double min, max, step;
    int decimals;
    // Compared character by character, so leading and trailing blanks count: "   [V]" and " [V]"
    // are different.
    const char* suffix;
    // Shown in place of the number while the box is at its minimum; empty means the number is
    // shown there too.
    const char* special;
    // The value right after setupUi. It has to lie within the range, which is why
    // energyResolutionSpin starts at 0.2 and not at 0.
    double value;
    // With tracking off, typing reports no value until the edit is finished with Return or by
    // leaving the box.
    bool tracking;
    // True for plus and minus signs on the step buttons, false for arrows.
    bool plusMinus;
};

// Names ending in _2 belong to the reduced bottom frame and repeat the values of their partner
// without the suffix, except for the blanks padding the unit of vaStepSpin. The boxes with Def in
// their name share a narrower range, -200 to 200 against -1000 to 1000 for the start and end
// boxes, and they alone have plus and minus buttons.
const DoubleSpin doubleSpins[] = {
    {"dcBiasSpin", -1000, 1000, 1, 1, "   [V]", "", 0, true, false},
    {"ionEnergyRangeSpin", 0, 2000, 1, 1, " [eV]", "", 0, true, false},
    {"energyResolutionSpin", 0.2, 20, 1, 1, " [eV]", "", 0.2, true, false},
    {"syncResSpin", 0, 255, 1, 2, " [us]", "", 1, false, false},
    {"vcStartSpin", -1000, 1000, 1, 1, " [V]", "", 0, false, false},
    {"vcEndSpin", -1000, 1000, 1, 1, " [V]", "", 30, false, false},
    {"vcStepSpin", 0.1, 20, 0.1, 1, " [V]", "", 1, false, false},
    {"vaStartSpin", -1000, 1000, 1, 1, " [V]", "", -60, false, false},
    {"vaEndSpin", -1000, 1000, 1, 1, " [V]", "", -60, false, false},
    {"vaStepSpin", 0.1, 20, 0.1, 1, " [V]     ", "", 1, false, false},
    {"vbStartSpin", -1000, 1000, 1, 1, " [V]", "", -5, false, false},
    {"vbEndSpin", -1000, 1000, 1, 1, " [V]", "", -5, false, false},
    {"vbStepSpin", 0.1, 20, 0.1, 1, " [V]     ", "", 1, false, false},
    {"vcDefSpin", -200, 200, 1, 1, " [V]", "", 0, false, true},
    {"vaDefSpin", -200, 200, 1, 1, " [V]", "", 0, false, true},
    {"vbDefSpin", -200, 200, 1, 1, " [V]", "", 0, false, true},
    {"vbStartSpin_2", -1000, 1000, 1, 1, " [V]", "", -5, false, false},
    {"vcStartSpin_2", -1000, 1000, 1, 1, " [V]", "", 0, false, false},
    {"vaStartSpin_2", -1000, 1000, 1, 1, " [V]", "", -60, false, false},
    {"vaEndSpin_2", -1000, 1000, 1, 1, " [V]", "", -60, false, false},
    {"vaStepSpin_2", 0.1, 20, 0.1, 1, " [V]", "", 1, false, false},
    {"vbDefSpin_2", -200, 200, 1, 1, " [V]", "", 0, false, true},
    {"vcDefSpin_2", -200, 200, 1, 1, " [V]", "", 0, false, true},
    {"vaDefSpin_2", -200, 200, 1, 1, " [V]", "", 0, false, true},
};

// Has no step or button style, since the test expects a step of 1 and arrows for every integer
// box.
struct IntSpin {
    const char* name;
    int min, max;
    const char* suffix;
    const char* special;
    int value;
    bool tracking;
};

// runScanSpin and syncAcqEndSpin start at their minimum of 0, so at first they show their special
// text and not a number.
const IntSpin intSpins[] = {
    {"runScanSpin", 0, 1000000000, "", "Continuously", 0, true},
    {"syncAcqStartSpin", 0, 1048575, " [us]", "", 0, false},
    {"syncAcqEndSpin", 0, 1048575, " [us]", "End Of Period", 0, false},
    {"syncDelaySpin", 0, 1048575, " [us]", "", 0, false},
    {"zsdSpin", 0, 1000000, " [us]", "", 10000, false},
    {"fsdSpin", 0, 1000000, " [us]", "", 1500, false},
    {"nsdSpin", 0, 1000000, " [us]", "", 100, false},
    {"ivdSpin", 0, 250, " [us]", "", 4, false},
    {"smplPerStepSpin", 1, 4000, "", "", 32, false},
    {"fsdSpin_2", 0, 1000000, " [us]", "", 1500, false},
    {"nsdSpin_2", 0, 1000000, " [us]", "", 100, false},
    {"smplPerStepSpin_2", 1, 4000, "", "", 32, false},
};

// Every object of the form that code or layout names, with its class.
const std::pair<const char*, const char*> objectKinds[] = {
    {"centralwidget", "QWidget"}, {"plotFrame", "QFrame"}, {"plotTabBarFrame", "QFrame"},
    {"plotStackedWidget", "QStackedWidget"}, {"page", "QWidget"}, {"bottomWidget", "QWidget"},
    {"bottomFrame_2", "QFrame"}, {"bottomFrame", "QFrame"}, {"advFrame", "QFrame"},
    {"bottomStW", "QStackedWidget"}, {"page_1", "QWidget"}, {"page_2", "QWidget"}, {"page_3", "QWidget"},
    {"rightFrame", "QFrame"}, {"appLogoWidget", "QWidget"}, {"standardControlsWidget", "QWidget"},
    {"mVoltageSwitchWidget", "QWidget"}, {"menubar", "QMenuBar"}, {"statusbar", "QStatusBar"},
    {"groupBox_2", "QGroupBox"}, {"groupBox_3", "QGroupBox"}, {"groupBox_4", "QGroupBox"},
    {"groupBox_5", "QGroupBox"}, {"groupBox_6", "QGroupBox"}, {"signalGeneratorGroupBox", "QGroupBox"},
    {"vcGroup", "QGroupBox"}, {"vaGroup", "QGroupBox"}, {"vbGroup", "QGroupBox"},
    {"sgAdvancedGroupBox", "QGroupBox"}, {"defVoltagesGroupBox", "QGroupBox"}, {"delaysGroupBox", "QGroupBox"},
    {"groupBox", "QGroupBox"}, {"rangeSettingsGroupBox", "QGroupBox"}, {"resultsGroupBox", "QGroupBox"},
    {"controlUnitGroupBox", "QGroupBox"}, {"syncScanGroupBox", "QGroupBox"}, {"mRangeGroupBox", "QGroupBox"},
    {"traceAvgBox", "QComboBox"}, {"traceAvgBox_2", "QComboBox"}, {"fluxIonConstant", "QLineEdit"},
    {"fluxIonConstant_2", "QLineEdit"}, {"ionFluxEdit", "QLineEdit"}, {"consoleEdit", "QTextEdit"},
};

// Names alone are enough, as each of these must be a QLabel. The channel labels among them,
// starting with va, vb or vc, number 20, the total that the colour test expects.
const char* const labels[] = {
    "vbStartLabel_2", "vcStartLabel_2", "vaStartLabel_2", "vaEndLabel_2", "vaStepLabel_2", "vbDefLabel_2",
    "vcDefLabel_2", "vaDefLabel_2", "fsdLabel_2", "nsdLabel_2", "smplPerStepLabel_2", "traceAvgLabel_2",
    "fluxIonConstantLabel_2", "vcStartLabel", "vcEndLabel", "vcStepLabel", "vaStartLabel", "vaEndLabel",
    "vaStepLabel", "vbStartLabel", "vbEndLabel", "vbStepLabel", "vcDefLabel", "vaDefLabel", "vbDefLabel",
    "zsdLabel", "fsdLabel", "nsdLabel", "ivdLabel", "smplPerStepLabel", "traceAvgLabel", "fluxIonConstantLabel",
    "dcBiasLabel", "ionEnergyRangeLabel", "energyResolutionLabel", "ionFluxDensityLabel", "ionEnergyMaxLabel_2",
    "syncResLabel", "syncAcqStartLabel", "syncAcqEndLabel", "syncDelayLabel",
};

// The text is the one shown at start; the size test also allows for the longer text the connect
// button gets later.
struct Button {
    const char* name;
    const char* text;
    // An auto-exclusive button shares one checked state with its exclusive siblings under the same
    // parent, so each such group needs exactly one row that starts checked.
    bool checkable, checked, autoExclusive;
};

// The checked members of the two exclusive groups are bottomStButton_1 and mRangeButton_0.
// syncEdgeSelectionButton also starts checked but toggles on its own.
const Button buttons[] = {
    {"bottomStButton_1", "Signal Generator", true, true, true},
    {"bottomStButton_2", "Signal Generator Advanced", true, false, true},
    {"bottomStButton_3", "Program Console", true, false, true},
    {"vcSweepEnButton", "Sweep Enabled", true, false, false},
    {"vaSweepEnButton", "Sweep Enabled", true, false, false},
    {"vbSweepEnButton", "Sweep Enabled", true, false, false},
    {"delaysAutoButton", "Set Manually", true, false, false},
    {"doubleScanEnButton", "Asymmetric Scan", true, false, false},
    {"updateScanButton", "Update Scan Parameters", false, false, false},
    {"connectButton", "Connect VCU", true, false, false},
    {"syncScanEnButton", "Time-Averaged", true, false, false},
    {"runScanButton", "SCAN", true, false, false},
    {"syncEdgeSelectionButton", "Rising Edge", true, true, false},
    {"resynchronizeButton", "Resynchronize", true, false, false},
    {"trmAvgEnButton", "Average 1us ON", true, false, false},
    {"mRangeButton_0", "6", true, true, true},
    {"mRangeButton_1", "60", true, false, true},
    {"mRangeButton_2", "240", true, false, true},
    {"mRangeButton_3", "2400", true, false, true},
    {"mVoltageSwitchButton", "Measure voltage on GRID 2", true, false, false},
};

} // namespace

TEST_F(MainWinFormTest, WindowProperties)
{
    // The fixture's window had no name before setupUi, so it takes the form's; the end of this
    // test covers the other case.
    EXPECT_EQ(window.objectName(), "MainWinClass");
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(window.size(), QSize(1037, 833));
    EXPECT_EQ(window.minimumSize(), QSize(0, 0));
    EXPECT_EQ(window.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    EXPECT_EQ(window.sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    const QFont font = window.font();
    // The plain getters would return false for a default font as well. The resolve mask tells
    // which properties were set explicitly, so the check proves that the form itself turns italic,
    // underline and strike-out off.
    const uint styleBits = QFont::StyleResolved | QFont::UnderlineResolved | QFont::StrikeOutResolved;
    EXPECT_EQ(font.resolve() & styleBits, styleBits);
    EXPECT_FALSE(font.italic());
    EXPECT_FALSE(font.underline());
    EXPECT_FALSE(font.strikeOut());
    // The icon is among the compiled-in images, which the fixture registers once before the tests
    // of the suite run.
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ(window.windowTitle(), "VELTOR SYSTEM CONTROL");
    EXPECT_EQ(window.centralWidget(), ui.centralwidget);
    EXPECT_EQ(window.menuBar(), ui.menubar);
    EXPECT_EQ(window.statusBar(), ui.statusbar);
    // This is the geometry written in the form, 1036 wide against a window of 1037. It can be read
    // here because the window has not been shown and its layout has not yet resized the bar.
    EXPECT_EQ(ui.menubar->geometry(), QRect(0, 0, 1036, 19));
    EXPECT_TRUE(ui.statusbar->isSizeGripEnabled());

    // A window that already carries a name keeps it.
    QMainWindow named;
    // The name must be set before setupUi, which names the window only if it has no name yet.
    named.setObjectName(QStringLiteral("veltorMain"));
    Ui_MainWinClass second;
    second.setupUi(&named);
    EXPECT_EQ(named.objectName(), "veltorMain");
}

TEST_F(MainWinFormTest, StyleSheetColoursTheChannelsAndPaintsTheLogo)
{
    // A set, because the order of selectors within a rule has no effect; a selector listed twice
    // also counts once.
    struct Rule {
        std::set<std::string> selectors;
        std::string declarations;
    };
    // The order of the rules does matter here, since they are compared by index.
    const Rule expected[] = {
        {{"appLogoWidget"}, "border-image: url(:/images/appLogo2) 1;"},
        {{"vbDefSpin", "vbStartSpin", "vbEndSpin", "vbStepSpin", "vbDefSpin_2", "vbStartSpin_2"},
         "background: #333; color: #ffc;"},
        {{"vcDefSpin", "vcStartSpin", "vcEndSpin", "vcStepSpin", "vcDefSpin_2", "vcStartSpin_2"},
         "background: #f66; color: #ffc;"},
        {{"vaDefSpin", "vaStartSpin", "vaEndSpin", "vaStepSpin", "vaDefSpin_2", "vaStartSpin_2", "vaEndSpin_2",
          "vaStepSpin_2"},
         "background: #66f; color: #ffc;"},
    };
    QStringList rules;
    // Splitting at the closing brace leaves one piece per rule plus whatever follows the last
    // brace; the blank remainder is dropped.
    for (const QString& rule : window.styleSheet().split(QLatin1Char('}')))
        if (!rule.trimmed().isEmpty())
            rules << rule;
    // Must hold before the loop, which indexes both rules and expected up to 3.
    ASSERT_EQ(rules.size(), 4) << window.styleSheet().toStdString();
    for (int i = 0; i < 4; ++i) {
        // The part before the opening brace holds the selectors and the part after it the
        // declarations. "#a, #b { color: red; " gives "#a, #b " and " color: red; ".
        const QStringList halves = rules[i].split(QLatin1Char('{'));
        ASSERT_EQ(halves.size(), 2);
        std::set<std::string> selectors;
        for (const QString& selector : halves[0].split(QLatin1Char(','))) {
            const QString id = selector.trimmed();
            // The next line cuts off the first character, which is only right for an id selector.
            ASSERT_TRUE(id.startsWith(QLatin1Char('#'))) << id.toStdString();
            selectors.insert(id.mid(1).toStdString());
            // Qt ignores a style rule whose id matches no widget, so a misspelt or renamed control
            // would lose its colour without any message.
            EXPECT_NE(window.findChild<QWidget*>(id.mid(1)), nullptr) << id.toStdString();
        }
        EXPECT_EQ(selectors, expected[i].selectors) << "rule " << i;
        // simplified trims the ends and turns line breaks and runs of blanks into single blanks,
        // so the indentation of the style sheet doesn't matter.
        EXPECT_EQ(halves[1].simplified().toStdString(), expected[i].declarations) << "rule " << i;
    }
}

TEST_F(MainWinFormTest, EveryNamedObjectHasItsKind)
{
    // Collects each checked name, so that the loop at the end can tell listed widgets from
    // unexpected ones.
    std::set<std::string> expected;
    // A failed ASSERT in here returns from the lambda only, so one missing object doesn't keep the
    // remaining names from being checked. The name goes into the set first, before anything can
    // return.
    auto check = [&](const char* name, const char* kind) {
        expected.insert(name);
        // Looked up as a plain QObject, so an object of the wrong class fails with its actual
        // class name and isn't reported as missing.
        QObject* object = find<QObject>(name);
        ASSERT_NE(object, nullptr) << name;
        // Compares the exact class; an object of a derived class with its own meta-object would
        // not pass.
        EXPECT_STREQ(object->metaObject()->className(), kind) << name;
    };
    for (const auto& [name, kind] : objectKinds)
        check(name, kind);
    for (const DoubleSpin& spin : doubleSpins)
        check(spin.name, "QDoubleSpinBox");
    for (const IntSpin& spin : intSpins)
        check(spin.name, "QSpinBox");
    for (const Button& button : buttons)
        check(button.name, "QPushButton");
    for (const char* label : labels)
        check(label, "QLabel");

    // The form adds no named widget beyond these.
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        // Skips what Qt creates inside its own widgets, such as the line edit within a spin box,
        // which has a name starting with qt_, and menus.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || qobject_cast<const QMenu*>(widget))
            continue;
        EXPECT_TRUE(expected.count(name.toStdString())) << "unexpected widget " << name.toStdString();
    }
    // The member pointers are the objects of the same name.
    EXPECT_EQ(ui.vaStartSpin, find<QDoubleSpinBox>("vaStartSpin"));
    // A member pointer set to the wrong object would compile and pass the name checks above, so a
    // few are compared with the lookup by name.
    EXPECT_EQ(ui.bottomStW, find<QStackedWidget>("bottomStW"));
    EXPECT_EQ(ui.traceAvgBox_2, find<QComboBox>("traceAvgBox_2"));
}

TEST_F(MainWinFormTest, DoubleSpinBoxes)
{
    for (const DoubleSpin& row : doubleSpins) {
        SCOPED_TRACE(row.name);
        auto* spin = find<QDoubleSpinBox>(row.name);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->decimals(), row.decimals);
        EXPECT_DOUBLE_EQ(spin->minimum(), row.min);
        // Values such as 0.1 and 0.2 have no exact binary form; this comparison allows a few units
        // in the last place.
        EXPECT_DOUBLE_EQ(spin->maximum(), row.max);
        EXPECT_DOUBLE_EQ(spin->singleStep(), row.step);
        EXPECT_EQ(spin->suffix(), QString::fromUtf8(row.suffix));
        EXPECT_EQ(spin->prefix(), "");
        EXPECT_EQ(spin->specialValueText(), QString::fromUtf8(row.special));
        EXPECT_DOUBLE_EQ(spin->value(), row.value);
        EXPECT_EQ(spin->keyboardTracking(), row.tracking);
        // The arrows are expected by name too, so a box that picks up plus and minus signs without
        // being listed for them fails.
        EXPECT_EQ(spin->buttonSymbols(),
                  row.plusMinus ? QAbstractSpinBox::PlusMinus : QAbstractSpinBox::UpDownArrows);
    }
}

TEST_F(MainWinFormTest, IntegerSpinBoxes)
{
    for (const IntSpin& row : intSpins) {
        SCOPED_TRACE(row.name);
        auto* spin = find<QSpinBox>(row.name);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->minimum(), row.min);
        EXPECT_EQ(spin->maximum(), row.max);
        // No column exists for the step: each integer box moves by 1, even where the range goes up
        // to 1000000000.
        EXPECT_EQ(spin->singleStep(), 1);
        EXPECT_EQ(spin->suffix(), QString::fromUtf8(row.suffix));
        EXPECT_EQ(spin->prefix(), "");
        EXPECT_EQ(spin->specialValueText(), QString::fromUtf8(row.special));
        EXPECT_EQ(spin->value(), row.value);
        EXPECT_EQ(spin->keyboardTracking(), row.tracking);
        EXPECT_EQ(spin->buttonSymbols(), QAbstractSpinBox::UpDownArrows);
    }
}

TEST_F(MainWinFormTest, EverySpinBoxSharesTheCommonLook)
{
    const auto spins = window.findChildren<QAbstractSpinBox*>();
    // The tables hold 24 and 12 rows, so the form must have 36 spin boxes. A box missing from both
    // tables fails here even if it has no name.
    EXPECT_EQ(spins.size(), int(std::size(doubleSpins) + std::size(intSpins)));
    for (const QAbstractSpinBox* spin : spins) {
        SCOPED_TRACE(spin->objectName().toStdString());
        EXPECT_EQ(spin->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        // Acceleration makes the steps come faster while an arrow is held down, which matters with
        // ranges as wide as these.
        EXPECT_TRUE(spin->isAccelerated());
        EXPECT_TRUE(spin->hasFrame());
        EXPECT_FALSE(spin->isReadOnly());
    }
}

TEST_F(MainWinFormTest, SpecialTextsShowAtTheMinimum)
{
    // At the minimum the special text replaces the whole display, unit included; syncAcqEndSpin
    // shows its unit only from the first value above 0.
    EXPECT_EQ(ui.runScanSpin->text(), "Continuously");
    EXPECT_EQ(ui.syncAcqEndSpin->text(), "End Of Period");
    ui.runScanSpin->setValue(3);
    EXPECT_EQ(ui.runScanSpin->text(), "3");
    // 250 is an ordinary value, so the number and the suffix " [us]" are joined to "250 [us]".
    ui.syncAcqEndSpin->setValue(250);
    EXPECT_EQ(ui.syncAcqEndSpin->text(), "250 [us]");
    // Its minimum, as the form gives it no value of its own.
    EXPECT_EQ(ui.energyResolutionSpin->text(), "0.2 [eV]");
}

TEST_F(MainWinFormTest, TypedValuesReportOnlyWhenTheEditFinishesExceptInFourBoxes)
{
    window.show();
    // Waits until the window is really on screen, so that focus and key presses act as they do for
    // a user.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // valueChanged is overloaded, so the argument type has to be named to select the signal that
    // carries a double.
    QSignalSpy grid2(ui.vaStartSpin, qOverload<double>(&QDoubleSpinBox::valueChanged));
    ui.vaStartSpin->setFocus();
    // Selecting the old number makes the typed digits replace -60 and not extend it.
    ui.vaStartSpin->selectAll();
    QTest::keyClicks(ui.vaStartSpin, QStringLiteral("25"));
    // With tracking off, the text "25" is only pending: no signal has gone out and value() still
    // returns -60.
    EXPECT_EQ(grid2.count(), 0);
    EXPECT_DOUBLE_EQ(ui.vaStartSpin->value(), -60);
    // Return ends the edit and reports once, with 25 and not with the intermediate 2.
    QTest::keyClick(ui.vaStartSpin, Qt::Key_Return);
    ASSERT_EQ(grid2.count(), 1);
    EXPECT_DOUBLE_EQ(grid2.takeFirst().at(0).toDouble(), 25);
    // An arrow step is a finished change in itself, so it reports at once even with tracking off:
    // 25 plus the step of 1 gives 26.
    QTest::keyClick(ui.vaStartSpin, Qt::Key_Up);
    ASSERT_EQ(grid2.count(), 1);
    EXPECT_DOUBLE_EQ(grid2.takeFirst().at(0).toDouble(), 26);

    // These are exactly the four rows with tracking switched on in the two spin box tables.
    const char* const tracking[] = {"dcBiasSpin", "ionEnergyRangeSpin", "energyResolutionSpin", "runScanSpin"};
    for (const char* name : tracking) {
        SCOPED_TRACE(name);
        auto* spin = find<QAbstractSpinBox>(name);
        // The string form is needed because the pointer is of the base class, which doesn't
        // declare valueChanged. The QString version exists in both the integer and the double box,
        // so one name serves all four.
        QSignalSpy changed(spin, SIGNAL(valueChanged(QString)));
        spin->setFocus();
        spin->selectAll();
        // "1" and then "15" are both in range and differ from the value before them, so each key
        // gives a report. The smallest maximum here is 20, for energyResolutionSpin, so 15 fits
        // everywhere.
        QTest::keyClicks(spin, QStringLiteral("15"));
        EXPECT_EQ(changed.count(), 2) << "one report per keystroke that forms a value";
    }
}

TEST_F(MainWinFormTest, Buttons)
{
    const auto all = window.findChildren<QPushButton*>();
    // Together with the lookup by name below, the equal count means that the form has no push
    // button outside the table.
    EXPECT_EQ(all.size(), int(std::size(buttons)));
    for (const Button& row : buttons) {
        SCOPED_TRACE(row.name);
        auto* button = find<QPushButton>(row.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(row.text));
        EXPECT_EQ(button->isCheckable(), row.checkable);
        EXPECT_EQ(button->isChecked(), row.checked);
        EXPECT_EQ(button->autoExclusive(), row.autoExclusive);
        EXPECT_FALSE(button->isFlat());
        EXPECT_TRUE(button->icon().isNull());
    }
    for (QPushButton* button : {ui.runScanButton, ui.mRangeButton_1}) {
        EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
        EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
    }
    EXPECT_FALSE(ui.bottomStButton_3->autoDefault());
    // The size is set even though the button has no icon, as the loop above has checked.
    EXPECT_EQ(ui.mRangeButton_1->iconSize(), QSize(35, 35));
}

TEST_F(MainWinFormTest, RangeAndPageButtonsAreExclusiveGroups)
{
    // Each inner list is one exclusive group. The last member matters: the loop leaves it checked
    // for the second click below.
    const std::vector<QPushButton*> groups[] = {
        {ui.mRangeButton_0, ui.mRangeButton_1, ui.mRangeButton_2, ui.mRangeButton_3},
        {ui.bottomStButton_1, ui.bottomStButton_2, ui.bottomStButton_3},
    };
    for (const auto& group : groups) {
        SCOPED_TRACE(group.front()->objectName().toStdString());
        for (QPushButton* clicked : group) {
            // click acts as a real press and works without showing the window. Clicking
            // mRangeButton_1, for instance, checks it and clears mRangeButton_0.
            clicked->click();
            for (QPushButton* button : group)
                EXPECT_EQ(button->isChecked(), button == clicked) << button->objectName().toStdString();
        }
        // Clicking the checked one leaves it checked.
        group.back()->click();
        EXPECT_TRUE(group.back()->isChecked());
    }
}

TEST_F(MainWinFormTest, SizesAndFonts)
{
    // Widgets the form makes wider than the design so that their texts fit
    // the desktop's fonts; their sizes stay fixed or bounded.
    const std::set<std::string> grownForFonts = {
        "connectButton", "syncScanEnButton", "runScanSpin", "syncResSpin", "syncAcqStartSpin", "syncAcqEndSpin",
        "syncDelaySpin", "trmAvgEnButton", "mVoltageSwitchButton", "rightFrame", "groupBox_2",
        "groupBox_3", "groupBox_4", "groupBox_5", "groupBox_6"};
    // Fixed means that minimum and maximum are equal, AtLeast looks at the minimum alone and
    // AtMost at the maximum alone.
    enum Kind { Fixed, AtLeast, AtMost };
    // The width is the design's figure. For a name in grownForFonts it is a limit the real width
    // must exceed, not the width itself.
    struct Width {
        const char* name;
        Kind kind;
        int width;
    };
    // runScanButton must be exactly 100 wide, while connectButton has the same 100 in its row but
    // is in grownForFonts, so it passes only above 100.
    const Width widths[] = {
        {"dcBiasSpin", Fixed, 100}, {"ionEnergyRangeSpin", Fixed, 100}, {"energyResolutionSpin", Fixed, 100},
        {"connectButton", Fixed, 100}, {"syncScanEnButton", Fixed, 100}, {"runScanButton", Fixed, 100},
        {"runScanSpin", Fixed, 100}, {"syncEdgeSelectionButton", Fixed, 90}, {"resynchronizeButton", Fixed, 110},
        {"syncResSpin", Fixed, 110}, {"syncAcqStartSpin", Fixed, 110}, {"syncAcqEndSpin", Fixed, 110},
        {"syncDelaySpin", Fixed, 110}, {"trmAvgEnButton", Fixed, 110}, {"mRangeButton_0", Fixed, 45},
        {"mRangeButton_1", Fixed, 45}, {"mRangeButton_2", Fixed, 45}, {"mRangeButton_3", Fixed, 45},
        {"fluxIonConstant", Fixed, 100}, {"fluxIonConstant_2", Fixed, 100}, {"groupBox_2", Fixed, 220},
        {"groupBox_3", Fixed, 220}, {"groupBox_4", Fixed, 220}, {"groupBox_5", Fixed, 220},
        {"groupBox_6", Fixed, 220}, {"ionFluxEdit", AtLeast, 100}, {"traceAvgBox", AtLeast, 100},
        {"mVoltageSwitchButton", AtMost, 180}, {"rightFrame", AtMost, 250},
    };
    for (const Width& row : widths) {
        SCOPED_TRACE(row.name);
        auto* widget = find<QWidget>(row.name);
        ASSERT_NE(widget, nullptr);
        const bool grown = grownForFonts.count(row.name) > 0;
        switch (row.kind) {
        case Fixed:
            // Holds for widened controls too: they may be larger than the design but still may not
            // stretch.
            EXPECT_EQ(widget->minimumWidth(), widget->maximumWidth());
            if (grown) {
                EXPECT_GT(widget->minimumWidth(), row.width);
            } else {
                EXPECT_EQ(widget->minimumWidth(), row.width);
            }
            break;
        case AtLeast:
            // No special case for widened controls is needed, as neither of the two AtLeast rows
            // is in grownForFonts.
            EXPECT_EQ(widget->minimumWidth(), row.width);
            break;
        case AtMost:
            if (grown) {
                EXPECT_GT(widget->maximumWidth(), row.width);
                // The upper limit catches a maximum that was never set, since Qt's default is far
                // larger than these widths. For rightFrame the accepted range is 251 to 499.
                EXPECT_LT(widget->maximumWidth(), 2 * row.width);
            } else {
                EXPECT_EQ(widget->maximumWidth(), row.width);
            }
            break;
        }
    }
    // Every spin box and combo box of both bottom frames.
    for (const QWidget* widget : ui.bottomWidget->findChildren<QWidget*>()) {
        // The search also returns labels, frames and the line edits inside the spin boxes; the
        // casts keep only the boxes themselves.
        if (qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget)) {
            EXPECT_GE(widget->minimumWidth(), 100) << widget->objectName().toStdString();
        }
    }
    // The connect button's longer text, shown while connected, fits inside
    // the button's frame.
    QStyleOptionButton connectOption;
    // Copies state, font metrics and rectangle from the button. It has to come before the next
    // line, as it would overwrite the rectangle set there.
    connectOption.initFrom(ui.connectButton);
    // Uses the minimum size because the window isn't shown and the button's current size needn't
    // be the one it gets from the layout.
    connectOption.rect = QRect(0, 0, ui.connectButton->minimumWidth(), ui.connectButton->minimumHeight());
    // The style's contents rectangle is what remains for the text once the frame is taken off.
    // Comparing the text with the full button width would accept a text running into the frame.
    EXPECT_GE(ui.connectButton->style()->subElementRect(QStyle::SE_PushButtonContents, &connectOption, ui.connectButton)
                  .width(),
              ui.connectButton->fontMetrics().horizontalAdvance(QStringLiteral("Disconnect VCU")));
    // Only the lower limit of the height is checked for these buttons; their maximum stays open.
    for (const QWidget* widget : {static_cast<QWidget*>(ui.updateScanButton), static_cast<QWidget*>(ui.connectButton),
                                  static_cast<QWidget*>(ui.syncScanEnButton),
                                  static_cast<QWidget*>(ui.syncEdgeSelectionButton),
                                  static_cast<QWidget*>(ui.resynchronizeButton),
                                  static_cast<QWidget*>(ui.trmAvgEnButton),
                                  static_cast<QWidget*>(ui.mVoltageSwitchButton)})
        EXPECT_EQ(widget->minimumHeight(), 24) << widget->objectName().toStdString();
    EXPECT_EQ(ui.appLogoWidget->minimumHeight(), 96);

    for (const QWidget* spin : {static_cast<QWidget*>(ui.dcBiasSpin), static_cast<QWidget*>(ui.ionEnergyRangeSpin),
                                static_cast<QWidget*>(ui.energyResolutionSpin)})
        EXPECT_EQ(spin->font().pointSize(), 8) << spin->objectName().toStdString();
    // The four range buttons are alike in font, so that they read as one row of choices.
    for (const QPushButton* button : {ui.mRangeButton_0, ui.mRangeButton_1, ui.mRangeButton_2, ui.mRangeButton_3}) {
        EXPECT_EQ(button->font().pointSize(), 8) << button->objectName().toStdString();
        EXPECT_TRUE(button->font().bold()) << button->objectName().toStdString();
    }
    EXPECT_EQ(ui.ionFluxEdit->font().pointSize(), 10);
    EXPECT_TRUE(ui.ionFluxEdit->font().bold());
    EXPECT_TRUE(ui.runScanButton->font().bold());
    EXPECT_FALSE(ui.traceAvgBox_2->font().bold());
    // Not being bold is also the default. The mask shows that the weight was set on this box
    // itself, so a bold font further up would not be inherited.
    EXPECT_TRUE(ui.traceAvgBox_2->font().resolve() & QFont::WeightResolved);
    EXPECT_EQ(ui.syncDelaySpin->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
}

TEST_F(MainWinFormTest, ChannelLabelsAreBoldAndColouredByChannel)
{
    // The two greys are for disabled labels only; which one applies depends on the label's name.
    const QColor blue(0, 0, 255), red(255, 0, 0), grey(106, 104, 100), lighterGrey(118, 116, 108);
    int seen = 0;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        const QString name = label->objectName();
        if (!name.startsWith(QLatin1String("va")) && !name.startsWith(QLatin1String("vb"))
            && !name.startsWith(QLatin1String("vc")))
            continue;
        SCOPED_TRACE(name.toStdString());
        // Counted so that the test can't pass by filtering out every label, for example after a
        // renaming.
        ++seen;
        EXPECT_TRUE(label->font().bold());
        const QPalette palette = label->palette();
        if (name.startsWith(QLatin1String("vb"))) {
            // The attribute is set once a widget gets a palette of its own, so its absence means
            // that the label follows the window's colours, whatever the desktop theme makes them.
            EXPECT_FALSE(label->testAttribute(Qt::WA_SetPalette)) << "collector labels keep the default colour";
            continue;
        }
        const QColor colour = name.startsWith(QLatin1String("va")) ? blue : red;
        // vcEndLabel and vcStepLabel use (118, 116, 108) when disabled; the other red and blue
        // labels use (106, 104, 100).
        const bool lighter = name == QLatin1String("vcEndLabel") || name == QLatin1String("vcStepLabel");
        // The active and inactive groups are checked separately, so a label keeps its channel
        // colour when the window loses focus.
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::WindowText), colour);
        EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::WindowText), colour);
        EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::WindowText), lighter ? lighterGrey : grey);
    }
    // Eight labels start with va, six with vb and six with vc, copies in the reduced frame
    // included.
    EXPECT_EQ(seen, 20);
}

TEST_F(MainWinFormTest, LineEditsComboBoxesAndConsole)
{
    EXPECT_TRUE(ui.ionFluxEdit->isReadOnly());
    EXPECT_FALSE(ui.ionFluxEdit->hasFrame());
    // A text such as "-1.23e-05[A/m2]" has exactly 15 characters and just fits.
    EXPECT_EQ(ui.ionFluxEdit->maxLength(), 15);
    EXPECT_EQ(ui.ionFluxEdit->text(), "- [mA/m2]");
    EXPECT_EQ(ui.ionFluxEdit->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    // Read-only refuses the keyboard but not the program, as the setText below shows.
    QTest::keyClicks(ui.ionFluxEdit, QStringLiteral("12"));
    EXPECT_EQ(ui.ionFluxEdit->text(), "- [mA/m2]");
    ui.ionFluxEdit->setText(QStringLiteral("1234567890123456789"));
    // The limit also applies to text set from code: of 19 digits the first 15 stay.
    EXPECT_EQ(ui.ionFluxEdit->text(), "123456789012345");

    for (QLineEdit* edit : {ui.fluxIonConstant, ui.fluxIonConstant_2}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        EXPECT_FALSE(edit->isReadOnly());
        // The form leaves the constant empty; the default the flux tests expect appears only in
        // the full main window.
        EXPECT_TRUE(edit->text().isEmpty());
        EXPECT_EQ(edit->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    }

    // The entries are powers of two, so index i holds 2 to the power i, from 1 at index 0 to 2048
    // at index 11.
    const QStringList items = {"1", "2", "4", "8", "16", "32", "64", "128", "256", "512", "1024", "2048"};
    for (QComboBox* box : {ui.traceAvgBox, ui.traceAvgBox_2}) {
        SCOPED_TRACE(box->objectName().toStdString());
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        // Comparing whole lists checks the number of entries, their texts and their order at once.
        EXPECT_EQ(texts, items);
        EXPECT_EQ(box->currentIndex(), 0);
        EXPECT_EQ(box->currentText(), "1");
        EXPECT_FALSE(box->isEditable());
    }
    // With 12 entries and 10 visible, the open list has to scroll.
    EXPECT_EQ(ui.traceAvgBox->maxVisibleItems(), 10);

    EXPECT_FALSE(ui.consoleEdit->isUndoRedoEnabled());
    EXPECT_EQ(ui.consoleEdit->lineWrapMode(), QTextEdit::NoWrap);
    EXPECT_FALSE(ui.consoleEdit->acceptRichText());
    EXPECT_TRUE(ui.consoleEdit->isReadOnly());
    // Read-only text can still be selected and copied, by mouse or keyboard, but not changed.
    EXPECT_EQ(ui.consoleEdit->textInteractionFlags(), Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    EXPECT_TRUE(ui.consoleEdit->toPlainText().isEmpty());
    QTest::keyClicks(ui.consoleEdit->viewport(), QStringLiteral("typed"));
    EXPECT_TRUE(ui.consoleEdit->toPlainText().isEmpty());
}

TEST_F(MainWinFormTest, MirrorsInTheReducedFrameMatchTheirControls)
{
    // Pairs a control of the reduced frame with the one in the full frame that it repeats, and
    // names the box that must contain the copy.
    struct Mirror {
        const char* mirror;
        const char* control;
        const char* groupBox;
    };
    const Mirror mirrors[] = {
        {"vbStartSpin_2", "vbStartSpin", "groupBox_2"}, {"vcStartSpin_2", "vcStartSpin", "groupBox_2"},
        {"vaStartSpin_2", "vaStartSpin", "groupBox_2"}, {"vaEndSpin_2", "vaEndSpin", "groupBox_2"},
        {"vaStepSpin_2", "vaStepSpin", "groupBox_2"},   {"vbDefSpin_2", "vbDefSpin", "groupBox_3"},
        {"vcDefSpin_2", "vcDefSpin", "groupBox_3"},     {"vaDefSpin_2", "vaDefSpin", "groupBox_3"},
        {"fsdSpin_2", "fsdSpin", "groupBox_4"},         {"nsdSpin_2", "nsdSpin", "groupBox_4"},
        {"smplPerStepSpin_2", "smplPerStepSpin", "groupBox_5"}, {"traceAvgBox_2", "traceAvgBox", "groupBox_5"},
        {"fluxIonConstant_2", "fluxIonConstant", "groupBox_6"},
    };
    for (const Mirror& row : mirrors) {
        SCOPED_TRACE(row.mirror);
        QWidget* mirror = find<QWidget>(row.mirror);
        QWidget* control = find<QWidget>(row.control);
        ASSERT_NE(mirror, nullptr);
        ASSERT_NE(control, nullptr);
        // The classes have to agree first, because the branches below choose by the mirror's class
        // and cast the control to the same one.
        EXPECT_STREQ(mirror->metaObject()->className(), control->metaObject()->className());
        // An ancestor at any depth will do; the exact place inside the group box is covered by the
        // layout test.
        EXPECT_TRUE(find<QGroupBox>(row.groupBox)->isAncestorOf(mirror));
        EXPECT_TRUE(ui.bottomFrame_2->isAncestorOf(mirror));
        EXPECT_TRUE(ui.bottomFrame->isAncestorOf(control));
        if (auto* spin = qobject_cast<QDoubleSpinBox*>(mirror)) {
            // Range, step and decimals must agree, or a value allowed in one box would be clamped
            // or rounded in its partner.
            auto* twin = qobject_cast<QDoubleSpinBox*>(control);
            EXPECT_DOUBLE_EQ(spin->minimum(), twin->minimum());
            EXPECT_DOUBLE_EQ(spin->maximum(), twin->maximum());
            EXPECT_DOUBLE_EQ(spin->singleStep(), twin->singleStep());
            EXPECT_EQ(spin->decimals(), twin->decimals());
            // The step boxes of the full frame pad their unit with blanks.
            EXPECT_EQ(spin->suffix(), twin->suffix().trimmed().prepend(QLatin1Char(' ')));
            // Both boxes must start equal, so that the two frames agree before anything is edited.
            EXPECT_DOUBLE_EQ(spin->value(), twin->value());
            EXPECT_EQ(spin->buttonSymbols(), twin->buttonSymbols());
        } else if (auto* spin = qobject_cast<QSpinBox*>(mirror)) {
            auto* twin = qobject_cast<QSpinBox*>(control);
            EXPECT_EQ(spin->minimum(), twin->minimum());
            EXPECT_EQ(spin->maximum(), twin->maximum());
            EXPECT_EQ(spin->suffix(), twin->suffix());
            EXPECT_EQ(spin->value(), twin->value());
        } else if (auto* box = qobject_cast<QComboBox*>(mirror)) {
            auto* twin = qobject_cast<QComboBox*>(control);
            // Has to hold before the entries are compared by index.
            ASSERT_EQ(box->count(), twin->count());
            for (int i = 0; i < box->count(); ++i)
                EXPECT_EQ(box->itemText(i), twin->itemText(i));
        } else if (auto* edit = qobject_cast<QLineEdit*>(mirror)) {
            // The texts aren't compared here; another test expects both constant fields to be
            // empty.
            auto* twin = qobject_cast<QLineEdit*>(control);
            EXPECT_EQ(edit->minimumWidth(), twin->minimumWidth());
            EXPECT_EQ(edit->alignment(), twin->alignment());
        }
    }
}

TEST_F(MainWinFormTest, TabOrder)
{
    // Only the relative order of these controls is checked. Others, such as syncDelaySpin,
    // syncEdgeSelectionButton and the copies in the reduced frame, are left out and may come
    // anywhere between them.
    const char* const order[] = {
        "vcSweepEnButton", "vcStartSpin", "vcEndSpin", "vcStepSpin", "vaSweepEnButton", "vaStartSpin",
        "vaEndSpin", "vaStepSpin", "vbSweepEnButton", "vbStartSpin", "vbEndSpin", "vbStepSpin",
        "bottomStButton_1", "bottomStButton_2", "bottomStButton_3", "dcBiasSpin", "ionEnergyRangeSpin",
        "energyResolutionSpin", "updateScanButton", "ionFluxEdit", "connectButton", "syncScanEnButton",
        "runScanButton", "runScanSpin", "resynchronizeButton", "syncResSpin", "syncAcqStartSpin",
        "syncAcqEndSpin", "trmAvgEnButton", "mRangeButton_0", "mRangeButton_1", "mRangeButton_2",
        "mRangeButton_3", "mVoltageSwitchButton", "vcDefSpin", "vaDefSpin", "vbDefSpin", "delaysAutoButton",
        "zsdSpin", "fsdSpin", "nsdSpin", "ivdSpin", "smplPerStepSpin", "traceAvgBox", "fluxIonConstant",
        "doubleScanEnButton", "consoleEdit"};
    std::set<QWidget*> listed;
    for (const char* name : order) {
        QWidget* widget = find<QWidget>(name);
        ASSERT_NE(widget, nullptr) << name;
        listed.insert(widget);
    }
    // Walk the focus chain once round from the first control and keep the
    // listed ones in the order met.
    QStringList met;
    QWidget* first = find<QWidget>(order[0]);
    // The chain is a ring through all widgets of the window, labels and containers included, so
    // the walk ends when it returns to the first control. Unlisted widgets are passed over.
    for (QWidget* widget = first->nextInFocusChain(); widget != first; widget = widget->nextInFocusChain())
        if (listed.count(widget))
            met << widget->objectName();
    // The loop starts after the first control and stops on reaching it again, so it never adds
    // that one itself.
    met.prepend(first->objectName());
    QStringList expected;
    for (const char* name : order)
        expected << QString::fromLatin1(name);
    // A listed control that is absent from the chain also fails here, as it would be missing from
    // met.
    EXPECT_EQ(met, expected);
}

TEST_F(MainWinFormTest, TheFormHidesAndDisablesNothing)
{
    window.show();
    // Waiting lets Qt finish showing the child widgets, so the hidden flags read below are
    // settled.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(ui.plotStackedWidget->count(), 1);
    EXPECT_EQ(ui.plotStackedWidget->widget(0), ui.page);
    ASSERT_EQ(ui.bottomStW->count(), 3);
    EXPECT_EQ(ui.bottomStW->widget(0), ui.page_1);
    EXPECT_EQ(ui.bottomStW->widget(1), ui.page_2);
    EXPECT_EQ(ui.bottomStW->widget(2), ui.page_3);
    // Index 1 is page_2, which is why page_1 and page_3 are the two pages expected to be hidden
    // further down.
    EXPECT_EQ(ui.bottomStW->currentIndex(), 1);
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || qobject_cast<const QMenu*>(widget))
            continue;
        SCOPED_TRACE(name.toStdString());
        // A widget also counts as disabled when one of its parents is, so a disabled group box
        // would show up here through its controls as well.
        EXPECT_TRUE(widget->isEnabled());
        // A stack shows only its current page.
        const bool otherPage = widget == ui.page_1 || widget == ui.page_3;
        // isHidden tells whether the widget itself is hidden, not whether it can be seen. Controls
        // on the two hidden pages must therefore still read false, and only the pages themselves
        // true.
        EXPECT_EQ(widget->isHidden(), otherPage);
    }
}
