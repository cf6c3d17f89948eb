// The main window's groups "MainWin" and "Header": every key through the
// settings file and through a data file, the defaults, what a data file may
// not change, damaged and out-of-range values, the mirrors, and a restore
// that emits nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>

#include "appconstants.h"
#include "mainwin_form_fixture.h"
#include "settingsgroups.h"
#include "RaftonCntrl.h"

#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace {

using namespace settingsgroups;

// The main window as far as its settings go: the form, and the exclusive
// layout group the window makes before it reads its settings.
struct Window {
    // setupUi has to run first, because the two actions put into the group exist only after it.
    // The group is a child of the window and is destroyed with it. QActionGroup is exclusive by
    // default, so checking one layout unchecks the other.
    Window()
    {
        ui.setupUi(&window);
        auto* layouts = new QActionGroup(&window);
        layouts->addAction(ui.actionStandard);
        layouts->addAction(ui.actionAdvanced);
    }
    // Owns the widgets and actions that setupUi creates. The ui member only holds pointers to
    // them, so nothing taken from it may be used once the Window is gone.
    QMainWindow window;
    Ui_MainWinClass ui;
};

// Looks a key up by its stored name. An unknown name records a test failure but does not stop the
// test: the first key is returned so that the caller still has a valid reference to work with.
const Key& keyNamed(const QString& name)
{
    for (const Key& key : mainWinKeys()) {
        if (name == QLatin1String(key.key))
            return key;
    }
    ADD_FAILURE() << "no key " << name.toStdString();
    return mainWinKeys().front();
}

// A control's state in the form a key stores it.
QVariant controlState(const Ui_MainWinClass& ui, const QString& name)
{
    // The lookup comes before the special case below, so a measuringRange key gone from the table
    // fails the test as well, although that branch does not use the key.
    const Key& key = keyNamed(name);
    if (name == QLatin1String("measuringRange")) {
        // The range is one number spread over four buttons. Only the first three are examined;
        // when none of them is checked the state counts as 3, the last range.
        const QAbstractButton* buttons[] = {ui.mRangeButton_0, ui.mRangeButton_1, ui.mRangeButton_2};
        for (int i = 0; i < 3; ++i) {
            if (buttons[i]->isChecked())
                return i;
        }
        return 3;
    }
    // The key must have a control. Callers skip keys whose object accessor is empty, such as the
    // window geometry, before they ask for a state.
    QObject* object = key.object(ui);
    if (auto* action = qobject_cast<QAction*>(object))
        return action->isChecked();
    // Each branch returns the control's native type in the variant: bool for actions and buttons,
    // double or int for the spin boxes, text for line edits. Comparisons that go through
    // toString() rely on that.
    if (auto* button = qobject_cast<QAbstractButton*>(object))
        return button->isChecked();
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(object))
        return spin->value();
    if (auto* spin = qobject_cast<QSpinBox*>(object))
        return spin->value();
    if (auto* edit = qobject_cast<QLineEdit*>(object))
        return edit->text();
    ADD_FAILURE() << "no state for " << name.toStdString();
    return QVariant();
}

// Sets a control the way a user would, through its ordinary setter.
void setControl(Ui_MainWinClass& ui, const QString& name, const QVariant& value)
{
    // An unknown name fails the test here too, and the setter then acts on the first key of the
    // table.
    const Key& key = keyNamed(name);
    if (name == QLatin1String("measuringRange")) {
        // The value indexes this array directly, so it must lie between 0 and 3. Nothing has to be
        // unchecked by hand, as the buttons form one choice.
        QAbstractButton* buttons[] = {ui.mRangeButton_0, ui.mRangeButton_1, ui.mRangeButton_2, ui.mRangeButton_3};
        buttons[value.toInt()]->setChecked(true);
        return;
    }
    // The casts try unrelated widget classes, so their order does not matter. A control of none of
    // these classes is left alone without a failure here; controlState() is the one that reports
    // it.
    QObject* object = key.object(ui);
    if (auto* action = qobject_cast<QAction*>(object))
        action->setChecked(value.toBool());
    else if (auto* button = qobject_cast<QAbstractButton*>(object))
        button->setChecked(value.toBool());
    else if (auto* spin = qobject_cast<QDoubleSpinBox*>(object))
        spin->setValue(value.toDouble());
    else if (auto* spin = qobject_cast<QSpinBox*>(object))
        spin->setValue(value.toInt());
    else if (auto* edit = qobject_cast<QLineEdit*>(object))
        edit->setText(value.toString());
}

using States = std::vector<std::pair<const char*, QVariant>>;

// The documented defaults, spelled out independently of the key table.
const States& documentedDefaults()
{
    // The type of each value matters: expectControls() compares a double numerically and all else
    // as text. Keep 0.0 for a double spin box and 0 for an integer one. The three page buttons are
    // all listed here, while the other two tables name only the checked one.
    static const States states = {
        {"standardLayout", true},
        {"fullScreenMode", false},
        {"bottomStButton_1", true},
        {"bottomStButton_2", false},
        {"bottomStButton_3", false},
        {"vaSweepEnButton", true},
        {"vaStartSpin", 0.0},
        {"vaStepSpin", 1.0},
        {"vaEndSpin", 30.0},
        {"vbSweepEnButton", false},
        {"vbStartSpin", -5.0},
        {"vbStepSpin", 1.0},
        {"vbEndSpin", -5.0},
        {"vcSweepEnButton", false},
        {"vcStartSpin", -60.0},
        {"vcStepSpin", 1.0},
        {"vcEndSpin", -60.0},
        {"doubleScanEnButton", false},
        {"syncScanEnButton", false},
        {"vaDefSpin", 0.0},
        {"vbDefSpin", 0.0},
        {"vcDefSpin", 0.0},
        {"delaysAutoButton", false},
        {"zsdSpin", 1000000},
        {"fsdSpin", 100000},
        {"nsdSpin", 40000},
        {"ivdSpin", 10},
        {"smplPerStepSpin", 1000},
        {"fluxIonConstant", "1.45175117E6"},
        {"trmAvgEnButton", true},
        {"dcBiasSpin", 0.0},
        {"ionEnergyRangeSpin", 50.0},
        {"energyResolutionSpin", 1.0},
        {"runScanSpin", 10},
        {"syncEdgeSelectionButton", true},
        {"syncResSpin", 50.0},
        {"syncAcqStartSpin", 0},
        {"syncAcqEndSpin", 0},
        {"syncDelaySpin", 0},
        {"measuringRange", 0},
        {"mVoltageSwitchButton", true},
    };
    return states;
}

// A state of every control that differs from its default, inside every
// control's range.
const States& userStates()
{
    // Only bottomStButton_2 is named for the pages; expectedState() derives false for the other
    // two. A new control key needs an entry in this table and in its two neighbours, or
    // expectControls() reports that it has no state.
    static const States states = {
        {"standardLayout", false},
        {"fullScreenMode", true},
        {"bottomStButton_2", true},
        {"vaSweepEnButton", false},
        {"vaStartSpin", -12.5},
        {"vaStepSpin", 0.5},
        {"vaEndSpin", 44.5},
        {"vbSweepEnButton", true},
        {"vbStartSpin", -7.0},
        {"vbStepSpin", 2.0},
        {"vbEndSpin", 3.0},
        {"vcSweepEnButton", true},
        {"vcStartSpin", -55.5},
        {"vcStepSpin", 0.3},
        {"vcEndSpin", -20.0},
        {"doubleScanEnButton", true},
        {"syncScanEnButton", true},
        {"vaDefSpin", 12.5},
        {"vbDefSpin", -3.0},
        {"vcDefSpin", -150.0},
        {"delaysAutoButton", true},
        {"zsdSpin", 12345},
        {"fsdSpin", 2345},
        {"nsdSpin", 345},
        {"ivdSpin", 45},
        {"smplPerStepSpin", 77},
        {"fluxIonConstant", "2.5E6"},
        {"trmAvgEnButton", false},
        {"dcBiasSpin", 17.5},
        {"ionEnergyRangeSpin", 120.0},
        {"energyResolutionSpin", 2.5},
        {"runScanSpin", 7},
        {"syncEdgeSelectionButton", false},
        {"syncResSpin", 12.25},
        {"syncAcqStartSpin", 100},
        {"syncAcqEndSpin", 900},
        {"syncDelaySpin", 33},
        {"measuringRange", 2},
        {"mVoltageSwitchButton", false},
    };
    return states;
}

// A third state for the controls, to tell "kept" from "read".
const States& otherStates()
{
    // Numbers and texts here differ from both the defaults and userStates(). A boolean has just
    // two values, so each one is the opposite of userStates(), except standardLayout, which is
    // false in both and so cannot tell "kept" from "read".
    static const States states = {
        {"standardLayout", false},
        {"fullScreenMode", false},
        {"bottomStButton_3", true},
        {"vaSweepEnButton", true},
        {"vaStartSpin", 5.0},
        {"vaStepSpin", 2.5},
        {"vaEndSpin", 60.0},
        {"vbSweepEnButton", false},
        {"vbStartSpin", -1.0},
        {"vbStepSpin", 3.0},
        {"vbEndSpin", -1.0},
        {"vcSweepEnButton", false},
        {"vcStartSpin", -40.0},
        {"vcStepSpin", 0.7},
        {"vcEndSpin", -40.0},
        {"doubleScanEnButton", false},
        {"syncScanEnButton", false},
        {"vaDefSpin", 1.5},
        {"vbDefSpin", 2.5},
        {"vcDefSpin", 3.5},
        {"delaysAutoButton", false},
        {"zsdSpin", 222},
        {"fsdSpin", 333},
        {"nsdSpin", 444},
        {"ivdSpin", 55},
        {"smplPerStepSpin", 66},
        {"fluxIonConstant", "3E5"},
        {"trmAvgEnButton", true},
        {"dcBiasSpin", -20.0},
        {"ionEnergyRangeSpin", 30.0},
        {"energyResolutionSpin", 4.0},
        {"runScanSpin", 3},
        {"syncEdgeSelectionButton", true},
        {"syncResSpin", 7.5},
        {"syncAcqStartSpin", 11},
        {"syncAcqEndSpin", 22},
        {"syncDelaySpin", 44},
        {"measuringRange", 1},
        {"mVoltageSwitchButton", true},
    };
    return states;
}

void setControls(Ui_MainWinClass& ui, const States& states)
{
    // Applied in table order through the ordinary setters, so signals are emitted as usual and a
    // later entry wins where buttons exclude each other.
    for (const auto& [name, value] : states)
        setControl(ui, QString::fromLatin1(name), value);
}

// The three page buttons are one choice; a state names only the checked one.
QVariant expectedState(const States& states, const QString& name)
{
    const bool pageButton = name.startsWith(QLatin1String("bottomStButton_"));
    // The loop stops at the first entry that settles the question. For bottomStButton_1 in
    // userStates() it meets bottomStButton_2 set to true and answers false. In
    // documentedDefaults(), bottomStButton_3 is answered by the checked bottomStButton_1 before
    // its own entry is reached, with the same result.
    for (const auto& [key, value] : states) {
        const QString keyName = QString::fromLatin1(key);
        if (keyName == name)
            return value;
        if (pageButton && keyName.startsWith(QLatin1String("bottomStButton_")) && value.toBool())
            return false;
    }
    ADD_FAILURE() << "no state for " << name.toStdString();
    return QVariant();
}

// Compares the controls with a table of states. An empty set in `only` means no filter, so all
// keys that have a control are checked; a filter that happens to come out empty would therefore
// widen the check instead of skipping it.
void expectControls(const Ui_MainWinClass& ui, const States& states, const std::set<QString>& only = {})
{
    for (const Key& key : mainWinKeys()) {
        const QString name = QString::fromLatin1(key.key);
        if (!key.object || (!only.empty() && !only.count(name)))
            continue;
        const QVariant expected = expectedState(states, name);
        const QVariant got = controlState(ui, name);
        // The expected value's type chooses the comparison. Doubles may differ by a few units in
        // the last place, which absorbs rounding in the spin box and in the file's text; bools,
        // integers and strings must match as text.
        if (expected.type() == QVariant::Double)
            EXPECT_DOUBLE_EQ(got.toDouble(), expected.toDouble()) << name.toStdString();
        else
            EXPECT_EQ(got.toString(), expected.toString()) << name.toStdString();
    }
}

// Splits the keys that have a control by whether a data file may change them. With false it gives
// seven names: the layout, full screen, the three page buttons, zsdSpin and ivdSpin. The window's
// geometry, state and advanced mode have no control and appear in neither half.
std::set<QString> dataFileKeys(bool fromDataFile)
{
    std::set<QString> names;
    for (const Key& key : mainWinKeys()) {
        if (key.object && key.fromDataFile == fromDataFile)
            names.insert(QString::fromLatin1(key.key));
    }
    return names;
}

// Some values are shown by a second widget whose name ends in _2. A restore emits no signals, so a
// mirror cannot follow its main control through a connection; the reading code has to bring it up
// to date itself, and this checks that it did.
void expectMirrorsEqual(const Ui_MainWinClass& ui)
{
    const std::pair<QDoubleSpinBox*, QDoubleSpinBox*> doubles[] = {
        {ui.vbStartSpin, ui.vbStartSpin_2}, {ui.vcStartSpin, ui.vcStartSpin_2}, {ui.vaStartSpin, ui.vaStartSpin_2},
        {ui.vaEndSpin, ui.vaEndSpin_2},     {ui.vaStepSpin, ui.vaStepSpin_2},   {ui.vbDefSpin, ui.vbDefSpin_2},
        {ui.vcDefSpin, ui.vcDefSpin_2},     {ui.vaDefSpin, ui.vaDefSpin_2},
    };
    for (const auto& [main, mirror] : doubles)
        EXPECT_DOUBLE_EQ(mirror->value(), main->value()) << mirror->objectName().toStdString();
    const std::pair<QSpinBox*, QSpinBox*> ints[] = {
        {ui.fsdSpin, ui.fsdSpin_2}, {ui.nsdSpin, ui.nsdSpin_2}, {ui.smplPerStepSpin, ui.smplPerStepSpin_2}};
    for (const auto& [main, mirror] : ints)
        EXPECT_EQ(mirror->value(), main->value()) << mirror->objectName().toStdString();
    // The averaging box is not a key of this group, yet its mirror has to agree after a read as
    // well.
    EXPECT_EQ(ui.traceAvgBox_2->currentIndex(), ui.traceAvgBox->currentIndex());
    EXPECT_EQ(ui.fluxIonConstant_2->text(), ui.fluxIonConstant->text());
}

// The lengths are given explicitly because the second array contains a zero byte, at which a plain
// C string would end: "state" is 5 bytes, the zero 1 and "bytes" 5, which makes 11. The first is
// 14 characters and two control bytes, 16 in all. This proves that binary data survives the text
// format.
const WindowDescription kDescription{QByteArray("geometry bytes\x01\x02", 16), QByteArray("state\0bytes", 11), true};

// The QSettings object lives only inside this function; its destructor writes the pending changes
// out, so the file is complete before a test reads it. The description is the same for every file,
// and the header stays empty unless a test passes one.
void writeFile(const QString& file, FileKind kind, const Ui_MainWinClass& ui, const DataSetHeader& header = {})
{
    QSettings settings(file, QSettings::IniFormat);
    writeSettings(settings, kind, ui, kDescription, header);
}

// Opens the file anew, changes the controls of `ui` directly and returns what the caller still has
// to act on: geometry, header, changed keys and follow-up steps.
ReadResult readFile(const QString& file, FileKind kind, Ui_MainWinClass& ui)
{
    QSettings settings(file, QSettings::IniFormat);
    return readSettings(settings, kind, ui);
}

// Adds to whatever the file already holds, since QSettings merges new keys into an existing file.
// Loops that reuse one name therefore remove the file first, or keys of the previous round would
// still be read.
void writeKeys(const QString& file, const char* group, const States& values)
{
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(QString::fromLatin1(group));
    for (const auto& [key, value] : values)
        settings.setValue(QString::fromLatin1(key), value);
}

class MainWinSettingsTest : public ::testing::Test {
protected:
    // Runs once for the suite, before the first test builds a Window.
    static void SetUpTestSuite() { initProgramResources(); }
};

// Checks the key table itself: unique names, an accessor that agrees with the widget name, and the
// split between the two kinds of file.
TEST_F(MainWinSettingsTest, EveryKeyNamesItsFormObjectAndWhetherADataFileMayChangeIt)
{
    Window w;
    std::set<QString> names;
    for (const Key& key : mainWinKeys()) {
        // insert() reports false in `second` when the name was there already, so a duplicated key
        // fails here.
        EXPECT_TRUE(names.insert(QString::fromLatin1(key.key)).second) << key.key;
        if (!key.object) {
            EXPECT_STREQ(key.widget, "") << key.key;
            continue;
        }
        // Finds the object by name, independently of the accessor. A row whose accessor points to
        // one control while its text names another shows up in the second comparison below.
        QObject* byName = w.window.findChild<QObject*>(QString::fromLatin1(key.widget));
        EXPECT_NE(byName, nullptr) << key.widget;
        EXPECT_EQ(byName, key.object(w.ui)) << key.widget;
    }
    const std::set<QString> settingsFileOnly = {
        "geometry",         "windowState",      "standardLayout",   "fullScreenMode", "advancedMode",
        "bottomStButton_1", "bottomStButton_2", "bottomStButton_3", "zsdSpin",        "ivdSpin"};
    // Compares in both directions: a listed key must not be open to data files, and a key that is
    // not listed must be. A new key is thus expected to come back from data files unless it is
    // added to the list above.
    for (const Key& key : mainWinKeys())
        EXPECT_EQ(key.fromDataFile, !settingsFileOnly.count(QString::fromLatin1(key.key))) << key.key;
    // 41 keys have a control and an entry in the state tables; geometry, windowState and
    // advancedMode make up the other three.
    EXPECT_EQ(names.size(), 44u);
}

TEST_F(MainWinSettingsTest, EveryKeyComesBackThroughTheSettingsFile)
{
    Window written;
    setControls(written.ui, userStates());
    writeFile(QStringLiteral("veltor.ini"), FileKind::SettingsFile, written.ui);

    // Nothing of a data set lands in the settings file.
    QSettings raw(QStringLiteral("veltor.ini"), QSettings::IniFormat);
    EXPECT_FALSE(raw.childGroups().contains(QStringLiteral("Header")));
    // Comes from the third member of kDescription, not from a control.
    EXPECT_EQ(raw.value("MainWin/advancedMode").toBool(), true);

    Window read;
    // Taken before the read, so that the reported changes can be checked against what really
    // changed in this window.
    std::map<QString, QVariant> before;
    for (const Key& key : mainWinKeys()) {
        if (key.object)
            before[QString::fromLatin1(key.key)] = controlState(read.ui, QString::fromLatin1(key.key));
    }
    const ReadResult result = readFile(QStringLiteral("veltor.ini"), FileKind::SettingsFile, read.ui);
    expectControls(read.ui, userStates());
    // Only standardLayout is stored. A stored false has to end with the other action checked, so
    // exactly one of the two is on.
    EXPECT_FALSE(read.ui.actionAdvanced->isChecked() == read.ui.actionStandard->isChecked());
    ASSERT_TRUE(result.geometry.has_value());
    ASSERT_TRUE(result.windowState.has_value());
    // Equality here covers the zero byte and the control bytes, so a value cut short would fail.
    EXPECT_EQ(*result.geometry, kDescription.geometry);
    EXPECT_EQ(*result.windowState, kDescription.windowState);
    EXPECT_TRUE(result.advancedMode);
    EXPECT_TRUE(result.header.deviceName.isEmpty());
    EXPECT_TRUE(result.header.date.isEmpty());
    EXPECT_TRUE(result.header.softwareVersion.isEmpty());
    EXPECT_TRUE(result.header.apiVersion.isEmpty());
    expectMirrorsEqual(read.ui);
    // The order of the steps is part of the contract: the window is restored first, and the
    // controller gets its settings last, after all other steps.
    EXPECT_EQ(result.afterRead.front(), AfterRead::RestoreWindow);
    EXPECT_EQ(result.afterRead.back(), AfterRead::PushControllerSettings);

    // Exactly the controls that took a new state are reported; a second
    // read changes nothing.
    QStringList changed;
    for (const auto& [name, state] : before) {
        if (controlState(read.ui, name) != state)
            changed << name;
    }
    // The order in which keys are reported is not fixed by this test, so both lists are sorted
    // before they are compared.
    QStringList reported = result.changedKeys;
    changed.sort();
    reported.sort();
    EXPECT_EQ(reported, changed);
    // Two empty lists would also be equal; this makes sure that the comparison above covered a
    // real restore.
    EXPECT_GT(changed.size(), 30);
    const ReadResult again = readFile(QStringLiteral("veltor.ini"), FileKind::SettingsFile, read.ui);
    EXPECT_TRUE(again.changedKeys.isEmpty()) << again.changedKeys.join(QLatin1Char(' ')).toStdString();
}

TEST_F(MainWinSettingsTest, ADataFileCarriesTheHeaderAndRestoresOnlyTheAcquisitionControls)
{
    Window written;
    setControls(written.ui, userStates());
    const DataSetHeader header{QStringLiteral("VCU-0042"), QStringLiteral("2024-05-01 10:00:00"),
                               QStringLiteral("0.0.1"), QStringLiteral("0.1")};
    writeFile(QStringLiteral("data.vdf"), FileKind::DataFile, written.ui, header);

    // The versions are the running program's, whatever the data set had.
    QSettings raw(QStringLiteral("data.vdf"), QSettings::IniFormat);
    EXPECT_EQ(raw.value("Header/deviceName").toString(), header.deviceName);
    EXPECT_EQ(raw.value("Header/date").toString(), header.date);
    EXPECT_EQ(raw.value("Header/softwareVersion").toString(), QString::fromLatin1(SOFTWARE_VERSION));
    EXPECT_EQ(raw.value("Header/apiVersion").toString(), QString::fromLatin1(RaftonCntrl::API_VERSION));
    raw.beginGroup(QStringLiteral("MainWin"));
    // Every key is written to a data file, even those that a data file may not change. The
    // selection happens on reading, which the checks below rely on.
    EXPECT_EQ(raw.childKeys().size(), int(mainWinKeys().size()));
    raw.endGroup();

    Window read;
    // Starting from a third state shows where each value came from: runScanSpin must become 7,
    // from the file, while zsdSpin must stay 222 although the file holds 12345.
    setControls(read.ui, otherStates());
    const ReadResult result = readFile(QStringLiteral("data.vdf"), FileKind::DataFile, read.ui);
    expectControls(read.ui, userStates(), dataFileKeys(true));
    expectControls(read.ui, otherStates(), dataFileKeys(false));
    // The file does contain both values, as the count of its keys showed, but they must not be
    // handed on for a data file.
    EXPECT_FALSE(result.geometry.has_value());
    EXPECT_FALSE(result.windowState.has_value());
    EXPECT_EQ(result.header.deviceName, header.deviceName);
    EXPECT_EQ(result.header.date, header.date);
    EXPECT_EQ(result.header.softwareVersion, QString::fromLatin1(SOFTWARE_VERSION));
    EXPECT_EQ(result.header.apiVersion, QString::fromLatin1(RaftonCntrl::API_VERSION));
    expectMirrorsEqual(read.ui);
    for (const QString& name : dataFileKeys(false))
        EXPECT_FALSE(result.changedKeys.contains(name)) << name.toStdString();
    // Opening a data file must not ask the window to move, change its layout or switch the
    // advanced mode; the controller still gets the new acquisition settings at the end.
    for (AfterRead step : result.afterRead) {
        EXPECT_NE(step, AfterRead::RestoreWindow);
        EXPECT_NE(step, AfterRead::SetLayout);
        EXPECT_NE(step, AfterRead::ApplyAdvancedMode);
    }
    EXPECT_EQ(result.afterRead.back(), AfterRead::PushControllerSettings);
}

TEST_F(MainWinSettingsTest, AMissingSettingsFileOrGroupGivesEveryDefault)
{
    for (const bool fileExists : {false, true}) {
        SCOPED_TRACE(fileExists ? "file without the group" : "no file");
        QFile::remove(QStringLiteral("veltor.ini"));
        if (fileExists)
            writeKeys(QStringLiteral("veltor.ini"), "Preferences", {{"autoSave", false}});
        Window w;
        // The controls start away from the defaults, so the check below passes only if the read
        // really sets them.
        setControls(w.ui, userStates());
        // This box has no key in the group, so falling back to defaults must leave it at 4, and
        // its mirror must take over that 4.
        w.ui.traceAvgBox->setCurrentIndex(4);
        const ReadResult result = readFile(QStringLiteral("veltor.ini"), FileKind::SettingsFile, w.ui);
        expectControls(w.ui, documentedDefaults());
        EXPECT_TRUE(w.ui.actionStandard->isChecked());
        EXPECT_FALSE(w.ui.actionAdvanced->isChecked());
        EXPECT_FALSE(result.geometry.has_value());
        EXPECT_FALSE(result.windowState.has_value());
        EXPECT_FALSE(result.advancedMode);
        expectMirrorsEqual(w.ui);
        EXPECT_EQ(w.ui.traceAvgBox_2->currentIndex(), 4);
    }
}

TEST_F(MainWinSettingsTest, ADataFileWithoutTheGroupsLeavesTheControlsAndEmptiesTheHeader)
{
    // An autosaved file holds only the plot's groups.
    writeKeys(QStringLiteral("autosave.vdf"), "TracePlotter", {{"dispMode", 2}});
    Window w;
    setControls(w.ui, otherStates());
    const ReadResult result = readFile(QStringLiteral("autosave.vdf"), FileKind::DataFile, w.ui);
    // This is the opposite of the settings file, where a missing group means defaults. Here the
    // controls keep their state, and only the returned header comes back empty.
    expectControls(w.ui, otherStates());
    EXPECT_TRUE(result.changedKeys.isEmpty());
    EXPECT_TRUE(result.header.deviceName.isEmpty());
    EXPECT_TRUE(result.header.date.isEmpty());
    EXPECT_TRUE(result.header.softwareVersion.isEmpty());
    EXPECT_TRUE(result.header.apiVersion.isEmpty());
}

TEST_F(MainWinSettingsTest, TheHeaderIsReadFromEveryFile)
{
    // The program never writes the group into the settings file, but a
    // defaults file made from a data file carries one.
    writeKeys(QStringLiteral("veltor.ini"), "Header",
              {{"deviceName", QStringLiteral("VCU-0007")}, {"date", QStringLiteral("Mon June 3 2024 09:00:00")}});
    Window w;
    const ReadResult result = readFile(QStringLiteral("veltor.ini"), FileKind::SettingsFile, w.ui);
    EXPECT_EQ(result.header.deviceName, QStringLiteral("VCU-0007"));
    EXPECT_EQ(result.header.date, QStringLiteral("Mon June 3 2024 09:00:00"));
    // A header may be partial: entries that the group lacks come back empty, without affecting the
    // two that are present.
    EXPECT_TRUE(result.header.softwareVersion.isEmpty());
    EXPECT_TRUE(result.header.apiVersion.isEmpty());
}

TEST_F(MainWinSettingsTest, ADataFileKeepsTheControlsOfTheKeysItDoesNotHold)
{
    // The last two keys are in the file but closed to data files. They must be ignored, so zsdSpin
    // stays 222 instead of 99 and the standard layout stays off.
    writeKeys(QStringLiteral("partial.vdf"), "MainWin",
              {{"vaStartSpin", 7.5}, {"runScanSpin", 4}, {"zsdSpin", 99}, {"standardLayout", true}});
    Window w;
    setControls(w.ui, otherStates());
    readFile(QStringLiteral("partial.vdf"), FileKind::DataFile, w.ui);
    EXPECT_DOUBLE_EQ(w.ui.vaStartSpin->value(), 7.5);
    EXPECT_EQ(w.ui.runScanSpin->value(), 4);
    States expected = otherStates();
    for (auto& [name, value] : expected) {
        // The names are C strings. Wrapping them compares their characters; a plain == would
        // compare pointers.
        if (QLatin1String(name) == QLatin1String("vaStartSpin"))
            value = 7.5;
        if (QLatin1String(name) == QLatin1String("runScanSpin"))
            value = 4;
    }
    expectControls(w.ui, expected);
}

// A key with a stored value that cannot be used as a number. The variant allows both text and a
// real double to be written.
struct DamagedValue {
    const char* key;
    QVariant stored;
};

TEST_F(MainWinSettingsTest, ANumberThatIsNotFiniteCountsAsMissing)
{
    // Covers spellings that parse as a non-finite number, a real NaN, plain words, and 1e400,
    // which lies beyond the largest double of about 1.8e308. Integer keys and the button range are
    // included as well as double ones.
    const std::vector<DamagedValue> damaged = {
        {"vaStartSpin", QStringLiteral("nan")},    {"vaEndSpin", QStringLiteral("inf")},
        {"dcBiasSpin", QStringLiteral("-inf")},    {"syncResSpin", std::nan("")},
        {"vcDefSpin", QStringLiteral("volts")},    {"zsdSpin", QStringLiteral("nan")},
        {"fsdSpin", QStringLiteral("1e400")},      {"runScanSpin", QStringLiteral("many")},
        {"measuringRange", QStringLiteral("nan")},
    };
    for (const FileKind kind : {FileKind::SettingsFile, FileKind::DataFile}) {
        const bool settingsFile = kind == FileKind::SettingsFile;
        SCOPED_TRACE(settingsFile ? "settings file" : "data file");
        const QString file = settingsFile ? QStringLiteral("veltor.ini") : QStringLiteral("damaged.vdf");
        QFile::remove(file);
        {
            // The block ends the life of this object before the read, which writes the file out.
            // The good values go in first and the damaged ones then overwrite some of them.
            QSettings settings(file, QSettings::IniFormat);
            settings.beginGroup(QStringLiteral("MainWin"));
            for (const auto& [key, value] : userStates())
                settings.setValue(QString::fromLatin1(key), value);
            for (const DamagedValue& value : damaged)
                settings.setValue(QString::fromLatin1(value.key), value.stored);
        }
        Window w;
        setControls(w.ui, otherStates());
        readFile(file, kind, w.ui);
        for (const DamagedValue& value : damaged) {
            const QString name = QString::fromLatin1(value.key);
            // zsdSpin is not read from data files at all.
            const States& expected = settingsFile ? documentedDefaults() : otherStates();
            // "Missing" means something different for each kind of file. For vaStartSpin stored as
            // "nan", the settings file gives the default 0, while the data file leaves the 5 that
            // was set before.
            EXPECT_EQ(controlState(w.ui, name).toString(), expectedState(expected, name).toString()) << value.key;
        }
        // The sound values around them are read as usual.
        EXPECT_DOUBLE_EQ(w.ui.vaStepSpin->value(), 0.5);
        EXPECT_EQ(w.ui.nsdSpin->value(), 345);
    }
}

// A stored value outside the control's range and the state the control must show after the read.
struct OutOfRange {
    const char* key;
    QVariant stored;
    QVariant expected;
};

TEST_F(MainWinSettingsTest, OutOfRangeValuesEndClampedByTheControls)
{
    // The two eleven-digit texts do not fit into a 32-bit int, whose largest value is 2147483647.
    // They must still end at the nearest limit: runScanSpin at 1000000000, not its default 10, and
    // fsdSpin at 0, not 100000. The range buttons do not clamp to the nearest: both 7 and -1 end
    // at 3.
    const std::vector<OutOfRange> cases = {
        {"vaStartSpin", 5000.0, 1000.0},
        {"vbEndSpin", -1e9, -1000.0},
        {"vcStepSpin", 0.01, 0.1},
        {"vaStepSpin", 25.0, 20.0},
        {"vaDefSpin", 250.0, 200.0},
        {"syncResSpin", 300.0, 255.0},
        {"energyResolutionSpin", 0.0, 0.2},
        {"smplPerStepSpin", 0, 1},
        {"smplPerStepSpin", 5000, 4000},
        {"ivdSpin", 1000, 250},
        {"syncAcqEndSpin", -5, 0},
        {"syncDelaySpin", 2000000, 1048575},
        {"runScanSpin", QStringLiteral("99999999999"), 1000000000},
        {"fsdSpin", QStringLiteral("-99999999999"), 0},
        {"measuringRange", 7, 3},
        {"measuringRange", -1, 3},
        {"measuringRange", 2, 2},
    };
    for (const OutOfRange& c : cases) {
        SCOPED_TRACE(c.key);
        // Without this, the key of the previous case would still be in the file and be read along
        // with the new one.
        QFile::remove(QStringLiteral("veltor.ini"));
        writeKeys(QStringLiteral("veltor.ini"), "MainWin", {{c.key, c.stored}});
        Window w;
        readFile(QStringLiteral("veltor.ini"), FileKind::SettingsFile, w.ui);
        EXPECT_EQ(controlState(w.ui, QString::fromLatin1(c.key)).toString(), c.expected.toString());
        // The mirrors must show the limited value too, not the one stored in the file.
        expectMirrorsEqual(w.ui);
    }
}

TEST_F(MainWinSettingsTest, RestoringEmitsNothingAndLeavesEverySignalOn)
{
    Window written;
    setControls(written.ui, userStates());
    written.ui.traceAvgBox->setCurrentIndex(5);
    writeFile(QStringLiteral("veltor.ini"), FileKind::SettingsFile, written.ui);

    Window w;
    // Set before the spies are attached, so this change is not counted. The mirror box then still
    // has to be brought to 5 by the restore, which gives its spy something to catch.
    w.ui.traceAvgBox->setCurrentIndex(5);
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // QSignalSpy is a QObject and can be neither copied nor moved, so the vector holds pointers.
    // The checks at the end pick spies by position; add new ones after the existing ones.
    auto spy = [&spies](auto* sender, auto signal) { spies.push_back(std::make_unique<QSignalSpy>(sender, signal)); };
    spy(w.ui.vaStartSpin, QOverload<double>::of(&QDoubleSpinBox::valueChanged));
    spy(w.ui.vaStartSpin_2, QOverload<double>::of(&QDoubleSpinBox::valueChanged));
    spy(w.ui.fsdSpin, QOverload<int>::of(&QSpinBox::valueChanged));
    spy(w.ui.fsdSpin_2, QOverload<int>::of(&QSpinBox::valueChanged));
    spy(w.ui.syncScanEnButton, &QAbstractButton::toggled);
    spy(w.ui.bottomStButton_1, &QAbstractButton::toggled);
    spy(w.ui.bottomStButton_2, &QAbstractButton::toggled);
    spy(w.ui.mRangeButton_0, &QAbstractButton::toggled);
    spy(w.ui.mRangeButton_2, &QAbstractButton::toggled);
    spy(w.ui.actionStandard, &QAction::toggled);
    spy(w.ui.actionAdvanced, &QAction::toggled);
    spy(w.ui.fluxIonConstant, &QLineEdit::textChanged);
    spy(w.ui.fluxIonConstant_2, &QLineEdit::textChanged);
    spy(w.ui.traceAvgBox_2, QOverload<int>::of(&QComboBox::currentIndexChanged));

    const ReadResult result = readFile(QStringLiteral("veltor.ini"), FileKind::SettingsFile, w.ui);
    // If nothing had changed, silent spies would prove nothing.
    ASSERT_FALSE(result.changedKeys.isEmpty());
    for (const auto& s : spies)
        EXPECT_EQ(s->count(), 0) << s->signal().constData();

    // Signals blocked during the restore must be released on every object inside the window, or
    // later input by the user would have no effect.
    for (QObject* object : w.window.findChildren<QObject*>())
        EXPECT_FALSE(object->signalsBlocked()) << object->objectName().toStdString();
    // The restore left range 2 checked, so choosing range 0 toggles two buttons. Spies 7 and 8,
    // counted from zero, watch exactly these two, and each must see one signal.
    w.ui.mRangeButton_0->setChecked(true);
    EXPECT_EQ(spies[7]->count(), 1);
    EXPECT_EQ(spies[8]->count(), 1);
}

TEST_F(MainWinSettingsTest, TheLayoutGroupFollowsASilentRestore)
{
    writeKeys(QStringLiteral("veltor.ini"), "MainWin", {{"standardLayout", false}});
    Window w;
    // The stored false has to change something, so the form must start with the standard layout
    // checked.
    ASSERT_TRUE(w.ui.actionStandard->isChecked());
    readFile(QStringLiteral("veltor.ini"), FileKind::SettingsFile, w.ui);
    EXPECT_FALSE(w.ui.actionStandard->isChecked());
    EXPECT_TRUE(w.ui.actionAdvanced->isChecked());
    // QActionGroup keeps its own record of the checked action and updates it through the actions'
    // signals. A restore that silences those could set the check marks right and leave the record
    // behind, and the next menu choice would then not uncheck the old action.
    EXPECT_EQ(w.ui.actionStandard->actionGroup()->checkedAction(), w.ui.actionAdvanced);

    // The menu choice afterwards still leaves exactly one layout chosen.
    w.ui.actionStandard->trigger();
    EXPECT_TRUE(w.ui.actionStandard->isChecked());
    EXPECT_FALSE(w.ui.actionAdvanced->isChecked());
}

TEST_F(MainWinSettingsTest, TheStoredPageButtonsEndWithOneChecked)
{
    // The stored state of the three page buttons and the index, from zero, of the one that must
    // end up checked.
    struct Pages {
        bool one, two, three;
        int checked;
    };
    // The buttons are set in key order; a checked button cannot be
    // unchecked directly, so a later checked key wins.
    const Pages cases[] = {{true, false, false, 0},
                           {false, true, false, 1},
                           {false, false, true, 2},
                           {false, false, false, 0},
                           {true, true, true, 2}};
    // With all three stored as true, the first, second and third are checked in turn and index 2
    // remains. With all three false, the button that was checked at the start cannot be switched
    // off, so index 0 remains; this row needs a fresh Window.
    for (const Pages& c : cases) {
        QFile::remove(QStringLiteral("veltor.ini"));
        writeKeys(QStringLiteral("veltor.ini"), "MainWin",
                  {{"bottomStButton_1", c.one}, {"bottomStButton_2", c.two}, {"bottomStButton_3", c.three}});
        Window w;
        readFile(QStringLiteral("veltor.ini"), FileKind::SettingsFile, w.ui);
        const QAbstractButton* buttons[] = {w.ui.bottomStButton_1, w.ui.bottomStButton_2, w.ui.bottomStButton_3};
        // Looks at all three buttons, so a second checked button fails as much as a wrong one.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(buttons[i]->isChecked(), i == c.checked) << c.one << c.two << c.three << " button " << i;
    }
}

TEST_F(MainWinSettingsTest, FileNamesFollowTheProgramsConvention)
{
    // The kind is decided from the name alone, and neither file has to exist for this.
    EXPECT_EQ(fileKindOf(QString()), FileKind::SettingsFile);
    EXPECT_EQ(fileKindOf(QStringLiteral("scan.vdf")), FileKind::DataFile);
}

} // namespace
