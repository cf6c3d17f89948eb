// The preferences dialog: its group "Preferences" in the program's settings
// file, its signals, the directory chooser and the autosave prefix field.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTabWidget>
#include <QToolButton>
#include <QTranslator>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "autosave_prefix_cases.h"
#include "settingsdialog.h"
#include "dialog_settings_support.h"
#include "mainwin_form_fixture.h"
#include "recording_translator.h"

namespace {

using SettingsDialogTest = FreshSettings;

// Shared by the tests that seed the group and those that read it back, for the settings file as
// well as the data file.
const char* const kGroup = "Preferences";

// A function and not a constant, so the path follows the working directory at the moment of the
// call.
QString defaultAutoSaveDir()
{
    return QDir::currentPath() + QStringLiteral("/data/autosave");
}

struct Choices {
    // The order is binding: the tests and choicesOf() fill the struct by position, and a swap of
    // two bools would go unnoticed by the compiler.
    bool autoSave;
    bool autoClear;
    QString dir;
    QString prefix;
    bool logSeparateFile;
};

// Takes a snapshot through the dialog's public accessors, so the checks see what the rest of the
// program would see and not the widgets.
Choices choicesOf(const SettingsDialog& dialog)
{
    return {dialog.autoSave(), dialog.autoClear(), dialog.autoSaveDir(), dialog.autoSaveFilePrefix(),
            dialog.logSeparateFile()};
}

// Compares field by field with EXPECT, so a failure names each choice that differs.
void expectChoices(const SettingsDialog& dialog, const Choices& expected)
{
    const Choices got = choicesOf(dialog);
    EXPECT_EQ(got.autoSave, expected.autoSave);
    EXPECT_EQ(got.autoClear, expected.autoClear);
    EXPECT_EQ(got.dir, expected.dir);
    EXPECT_EQ(got.prefix, expected.prefix);
    EXPECT_EQ(got.logSeparateFile, expected.logSeparateFile);
}

// Every signal of the dialog, counted.
struct Spies {
    // A spy counts from its construction on. Tests create this after preparing the dialog when the
    // preparation itself must not be counted.
    explicit Spies(SettingsDialog& dialog)
        : loadDefaults(&dialog, &SettingsDialog::loadDefaultSettings),
          logging(&dialog, &SettingsDialog::loggingChanged),
          autoSaveConf(&dialog, &SettingsDialog::autoSaveConfChanged)
    {
    }
    // Zero here proves that none of the three signals fired, which is stronger than comparing the
    // choices before and after.
    int total() const { return loadDefaults.count() + logging.count() + autoSaveConf.count(); }
    QSignalSpy loadDefaults;
    QSignalSpy logging;
    QSignalSpy autoSaveConf;
};

} // namespace

TEST_F(SettingsDialogTest, FirstStartShowsDefaultsAndStoresEveryKey)
{
    const Choices defaults{true, true, defaultAutoSaveDir(), QString(), true};
    {
        // The block ends the dialog's life before the file is examined, because the settings are
        // not written while it is merely open or closed.
        SettingsDialog dialog(nullptr);
        expectChoices(dialog, defaults);
        // The default must be an absolute path with forward slashes.
        EXPECT_TRUE(defaultAutoSaveDir().startsWith(QLatin1Char('/')));
        EXPECT_FALSE(defaultAutoSaveDir().contains(QLatin1Char('\\')));
        EXPECT_EQ(dialog.windowTitle(), "Preferences");
    }
    const QVariantMap stored = readGroup("veltor.ini", kGroup);
    // The geometry and the five choices; a stray extra key would fail here.
    EXPECT_EQ(stored.size(), 6);
    EXPECT_FALSE(stored.value("geometry").toByteArray().isEmpty());
    EXPECT_EQ(stored.value("autoSave").toBool(), true);
    EXPECT_EQ(stored.value("autoClear").toBool(), true);
    EXPECT_EQ(stored.value("autoSaveDir").toString(), defaultAutoSaveDir());
    // Needed because a key that is absent also reads as an empty string, so the comparison below
    // could not tell the two apart.
    ASSERT_TRUE(stored.contains("autoSaveFilePrefix"));
    EXPECT_EQ(stored.value("autoSaveFilePrefix").toString(), "");
    EXPECT_EQ(stored.value("logSeparateFile").toBool(), true);
}

TEST_F(SettingsDialogTest, EveryChoiceAndTheSizeComeBackFromTheSettingsFile)
{
    // Each value differs from its default, so a choice that was not stored or not read cannot pass
    // by accident.
    const Choices changed{false, false, QStringLiteral("/srv/scans/autosave"), QStringLiteral("run_"), false};
    {
        SettingsDialog dialog(nullptr);
        // Differs from the form's own 347 by 477, so the size check at the end proves that the
        // geometry was restored.
        dialog.resize(420, 510);
        child<QCheckBox>(dialog, "autoSaveBox")->setChecked(changed.autoSave);
        child<QCheckBox>(dialog, "autoClearData")->setChecked(changed.autoClear);
        // Nothing in this test creates the directory; the path has to come back as text whether or
        // not it exists.
        child<QLineEdit>(dialog, "dirEdit")->setText(changed.dir);
        child<QLineEdit>(dialog, "fileEdit")->setText(changed.prefix);
        // Checking this button unchecks its partner, and the partner's state is what gets stored
        // as logSeparateFile.
        child<QRadioButton>(dialog, "logOneFileButton")->setChecked(true);
    }
    const QVariantMap stored = readGroup("veltor.ini", kGroup);
    EXPECT_EQ(stored.value("autoSave").toBool(), false);
    EXPECT_EQ(stored.value("autoClear").toBool(), false);
    EXPECT_EQ(stored.value("autoSaveDir").toString(), changed.dir);
    EXPECT_EQ(stored.value("autoSaveFilePrefix").toString(), changed.prefix);
    EXPECT_EQ(stored.value("logSeparateFile").toBool(), false);

    SettingsDialog again(nullptr);
    expectChoices(again, changed);
    EXPECT_TRUE(child<QRadioButton>(again, "logOneFileButton")->isChecked());
    EXPECT_EQ(again.size(), QSize(420, 510));
}

TEST_F(SettingsDialogTest, FileWithoutTheGroupGivesDefaultsAndKeepsOtherGroups)
{
    // Both foreign groups must survive the dialog's own write to the same file.
    writeGroup("veltor.ini", "MainWin", {{"runScanSpin", 25}});
    writeGroup("veltor.ini", "ExportOptions", {{"delimiter", ","}});
    {
        SettingsDialog dialog(nullptr);
        expectChoices(dialog, {true, true, defaultAutoSaveDir(), QString(), true});
    }
    EXPECT_EQ(readGroup("veltor.ini", "MainWin").value("runScanSpin").toInt(), 25);
    EXPECT_EQ(readGroup("veltor.ini", "ExportOptions").value("delimiter").toString(), ",");
    // The group did not exist before, yet all six keys are there once the dialog is gone.
    EXPECT_EQ(readGroup("veltor.ini", kGroup).size(), 6);
}

TEST_F(SettingsDialogTest, DataFileCopyOfTheGroupChangesNothing)
{
    const QString dataFile = QStringLiteral("measurement.vdf");
    // Each choice is the opposite of the default or a different text, so a single value taken from
    // this file would show.
    writeGroup(dataFile, kGroup,
               {{"geometry", QByteArray("junk")}, {"autoSave", false}, {"autoClear", false},
                {"autoSaveDir", "/elsewhere"}, {"autoSaveFilePrefix", "x"}, {"logSeparateFile", false}});
    const QByteArray before = fileBytes(dataFile);

    SettingsDialog dialog(nullptr);
    dialog.resize(400, 500);
    // Created after the resize and right before the call under test, so the count covers the
    // reading alone.
    Spies spies(dialog);
    dialog.readSettings(dataFile);
    expectChoices(dialog, {true, true, defaultAutoSaveDir(), QString(), true});
    EXPECT_EQ(dialog.size(), QSize(400, 500));
    // No signal may fire even in passing, for instance if a widget were changed and then set back.
    EXPECT_EQ(spies.total(), 0);
    EXPECT_EQ(fileBytes(dataFile), before);
}

TEST_F(SettingsDialogTest, RereadingTheSettingsFileEmitsForChangedWidgetsOnly)
{
    SettingsDialog dialog(nullptr);
    Spies spies(dialog);
    // Written behind the back of a live dialog that still shows the defaults. The autosave keys
    // are left out, and their fallback equals what the widgets already hold, so those widgets do
    // not change.
    writeGroup("veltor.ini", kGroup, {{"autoClear", false}, {"logSeparateFile", false}});
    dialog.readSettings(QString());
    EXPECT_FALSE(dialog.autoClear());
    EXPECT_FALSE(dialog.logSeparateFile());
    // An assertion, because the next line indexes the first recorded signal and needs it to exist.
    ASSERT_EQ(spies.logging.count(), 1);
    EXPECT_EQ(spies.logging.at(0).at(0).toBool(), false);
    EXPECT_EQ(spies.autoSaveConf.count(), 0) << "autosave choices are unchanged";
    EXPECT_EQ(spies.loadDefaults.count(), 0);

    writeGroup("veltor.ini", kGroup, {{"autoSaveFilePrefix", "night_"}});
    dialog.readSettings(QString());
    EXPECT_EQ(dialog.autoSaveFilePrefix(), "night_");
    // The prefix goes from empty to "night_" in one step, which must give one signal and not one
    // for each character.
    EXPECT_EQ(spies.autoSaveConf.count(), 1);
}

TEST_F(SettingsDialogTest, SignalsFollowTheirWidgets)
{
    SettingsDialog dialog(nullptr);
    Spies spies(dialog);

    // This click toggles both radio buttons, one on and one off, but must lead to a single signal.
    // Its argument is the state of the separate-file button, hence false.
    child<QRadioButton>(dialog, "logOneFileButton")->click();
    ASSERT_EQ(spies.logging.count(), 1) << "only the separate-file button reports";
    EXPECT_EQ(spies.logging.at(0).at(0).toBool(), false);
    child<QRadioButton>(dialog, "logSeparateFileButton")->click();
    ASSERT_EQ(spies.logging.count(), 2);
    EXPECT_EQ(spies.logging.at(1).at(0).toBool(), true);

    child<QCheckBox>(dialog, "autoSaveBox")->click();
    EXPECT_EQ(spies.autoSaveConf.count(), 1);
    // Counts add up through the test: one from the check box, two more for the keys "/" and "a",
    // then one for "p", which makes 4.
    QTest::keyClicks(child<QLineEdit>(dialog, "dirEdit"), "/a");
    EXPECT_EQ(spies.autoSaveConf.count(), 3);
    QTest::keyClicks(child<QLineEdit>(dialog, "fileEdit"), "p");
    EXPECT_EQ(spies.autoSaveConf.count(), 4);
    child<QCheckBox>(dialog, "autoClearData")->click();
    EXPECT_EQ(spies.autoSaveConf.count(), 4) << "clearing is no autosave choice";

    EXPECT_EQ(spies.loadDefaults.count(), 0);
    child<QPushButton>(dialog, "buttonLoadDefSett")->click();
    EXPECT_EQ(spies.loadDefaults.count(), 1);
}

TEST_F(SettingsDialogTest, CloseHidesWithoutWritingAndKeepsTheChoices)
{
    SettingsDialog dialog(nullptr);
    dialog.show();
    child<QLineEdit>(dialog, "fileEdit")->setText("kept_");
    child<QPushButton>(dialog, "buttonClose")->click();
    EXPECT_FALSE(dialog.isVisible());
    // Closing merely hides the dialog. The file is written when the dialog is destroyed, as the
    // first test shows, so none may exist at this point.
    EXPECT_FALSE(QFile::exists("veltor.ini"));
    dialog.show();
    EXPECT_EQ(dialog.autoSaveFilePrefix(), "kept_");
}

TEST_F(SettingsDialogTest, EnterInAFieldDoesNotLoadTheDefaultSettings)
{
    SettingsDialog dialog(nullptr);
    Spies spies(dialog);
    dialog.show();
    for (const char* name : {"dirEdit", "fileEdit"}) {
        // Enter in the first field may have hidden the dialog, so it is shown again before the
        // second field gets its turn.
        dialog.show();
        QLineEdit* edit = child<QLineEdit>(dialog, name);
        edit->setFocus();
        // Enter in a line edit can trigger an auto-default push button of the dialog, and loading
        // the default settings by accident would discard the user's setup.
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(spies.loadDefaults.count(), 0) << name;
    }
}

TEST_F(SettingsDialogTest, DirectoryChooserTakesAnAnswerAndIgnoresACancel)
{
    ASSERT_TRUE(QDir().mkpath("chosen/inner"));
    const QString chosen = QDir::current().absoluteFilePath("chosen");
    SettingsDialog dialog(nullptr);
    // Set before the spies exist, so that this change does not count as a signal.
    child<QLineEdit>(dialog, "dirEdit")->setText(QDir::currentPath());
    Spies spies(dialog);

    QString startedAt;
    DialogScript script;
    // The step has to be queued before the click, since the click does not return until the modal
    // chooser has closed.
    script.then([&](QWidget* modal) {
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->windowTitle(), "Auto save directory");
        // Copied out because the chooser is judged after the click has returned: it should open at
        // the directory in the field.
        startedAt = chooser->directory().absolutePath();
        chooser->reject();
    });
    child<QToolButton>(dialog, "dirButton")->click();
    EXPECT_EQ(script.stepsLeft(), 0u) << "no modal dialog";
    EXPECT_EQ(startedAt, QDir::currentPath());
    EXPECT_EQ(dialog.autoSaveDir(), QDir::currentPath());
    // A cancel must not even rewrite the same path in a way that emits.
    EXPECT_EQ(spies.total(), 0);

    // The same script is used again once its first step has run; the check for leftover steps
    // guards both rounds.
    script.then([&](QWidget* modal) {
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(chooser, nullptr);
        EXPECT_TRUE(chooser->testOption(QFileDialog::ShowDirsOnly));
        chooser->setDirectory(chosen);
        // QFileDialog declares accept() as protected while QDialog has it public. The cast makes
        // the call legal, and since the function is virtual, the file dialog's own version still
        // runs.
        static_cast<QDialog*>(chooser)->accept();
    });
    child<QToolButton>(dialog, "dirButton")->click();
    EXPECT_EQ(script.stepsLeft(), 0u) << "no modal dialog";
    EXPECT_EQ(dialog.autoSaveDir(), chosen);
    // The spies have been running since before the cancel, so this one signal belongs to the
    // accepted choice.
    EXPECT_EQ(spies.autoSaveConf.count(), 1);
}

TEST(AutoSavePrefixValidatorTest, RefusesTextThatLeavesTheDirectory)
{
    AutoSavePrefixValidator validator;
    for (const AutoSavePrefixCase& c : kAutoSavePrefixCases) {
        QString text = QString::fromLatin1(c.prefix);
        // validate() takes the text and the cursor position by non-const reference, so both need
        // to be real variables.
        int pos = text.size();
        // No case may give Intermediate, because a QLineEdit blocks an edit only when the
        // validator says Invalid.
        EXPECT_EQ(validator.validate(text, pos), c.allowed ? QValidator::Acceptable : QValidator::Invalid)
            << c.prefix;
    }
}

TEST_F(SettingsDialogTest, PrefixFieldRefusesSeparatorsWhetherTypedPastedOrStored)
{
    struct Typed {
        const char* keys;
        const char* result;
    };
    // Keys are judged one at a time, and a refused key leaves the text as it was. For "run/../x"
    // both slashes drop out and the rest adds up to "run..x". For ".." the second dot is refused
    // because the whole text would be "..", which leaves ".".
    const Typed typed[] = {
        {"run", "run"}, {"a/b", "ab"}, {"a\\b", "ab"}, {"run/../x", "run..x"}, {"..", "."},
    };
    SettingsDialog dialog(nullptr);
    QLineEdit* edit = child<QLineEdit>(dialog, "fileEdit");
    for (const Typed& t : typed) {
        // Without this the next case would be typed after the previous result.
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(t.keys));
        EXPECT_EQ(dialog.autoSaveFilePrefix(), QString::fromLatin1(t.result)) << t.keys;
    }

    edit->setText("day_");
    // With everything selected, the insert would replace the old text. It is refused as a whole,
    // so the selection has to come back too; no harmless part of the pasted text is kept.
    edit->selectAll();
    edit->insert("../../etc/x");
    EXPECT_EQ(dialog.autoSaveFilePrefix(), "day_") << "a refused paste changes nothing";

    // A refused stored prefix gives an empty field. It is not cut down to its acceptable
    // characters as typing would do: "sub/run" becomes "" and not "subrun".
    for (const char* stored : {"../x", "sub/run", "..", "c:\\data\\run"}) {
        writeGroup("veltor.ini", kGroup, {{"autoSaveFilePrefix", stored}});
        SettingsDialog restored(nullptr);
        EXPECT_EQ(restored.autoSaveFilePrefix(), "") << stored;
    }
    // Two leading dots alone are no reason to refuse: "..run" is an ordinary file name.
    writeGroup("veltor.ini", kGroup, {{"autoSaveFilePrefix", "..run"}});
    SettingsDialog restored(nullptr);
    EXPECT_EQ(restored.autoSaveFilePrefix(), "..run");
}

// Builds the bare form on a plain QDialog, without the settings logic, so the states checked here
// come from the form and not from stored or default settings.
TEST(SettingsDialogFormTest, WidgetTreeTextsAndInitialStates)
{
    initProgramResources();
    RecordingTranslator recorder;
    // Installed just around setupUi(), so the recorder collects the texts that the form asks to
    // have translated and nothing from the checks that follow.
    QCoreApplication::installTranslator(&recorder);
    QDialog dialog;
    Ui_SettingsDialogClass form;
    form.setupUi(&dialog);
    QCoreApplication::removeTranslator(&recorder);

    EXPECT_EQ(dialog.objectName(), "SettingsDialogClass");
    EXPECT_EQ(dialog.size(), QSize(347, 477));
    EXPECT_EQ(dialog.windowTitle(), "Preferences");
    EXPECT_FALSE(dialog.windowIcon().isNull());

    struct Box {
        const char* name;
        // Expected output of describeLayout(): the kind of layout, then its items in order, with
        // nested layouts in brackets and stretches named by direction.
        const char* layout;
        int spacing;
    };
    const Box boxes[] = {
        {"SettingsDialogClass", "col[tabWidget row[hstretch buttonLoadDefSett] row[hstretch buttonClose]]", 6},
        {"tab_1", "col[autoSaveGBox scanOptionsBox vstretch]", 6},
        {"autoSaveGBox", "grid[autoSaveBox dirLabel dirEdit dirButton fileLabel fileEdit]", 6},
        {"scanOptionsBox", "col[autoClearData]", 6},
        {"tab_2", "col[groupBox vstretch]", 6},
        {"groupBox", "col[logSeparateFileButton logOneFileButton]", 6},
    };
    for (const Box& row : boxes) {
        SCOPED_TRACE(row.name);
        // The dialog is not a child of itself, so a search among its children cannot find it. The
        // std::string makes this a comparison of text and not of pointers.
        QWidget* widget = row.name == std::string("SettingsDialogClass") ? &dialog : child<QWidget>(dialog, row.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(describeLayout(widget->layout()).toStdString(), row.layout);
        EXPECT_EQ(widget->layout()->spacing(), row.spacing);
        EXPECT_EQ(widget->layout()->contentsMargins(), QMargins(11, 11, 11, 11));
    }
    auto* grid = qobject_cast<QGridLayout*>(form.autoSaveGBox->layout());
    ASSERT_NE(grid, nullptr);
    // The grid's description above lists its items but not their cells, so row and column are
    // checked separately.
    const std::pair<QWidget*, std::pair<int, int>> cells[] = {
        {form.autoSaveBox, {0, 0}}, {form.dirLabel, {1, 0}},  {form.dirEdit, {1, 1}},
        {form.dirButton, {1, 2}},   {form.fileLabel, {2, 0}}, {form.fileEdit, {2, 1}},
    };
    for (const auto& [widget, cell] : cells) {
        // getItemPosition() leaves its outputs alone when the widget is not in the grid, and -1
        // matches no expected cell.
        int row = -1, column = -1, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(widget), &row, &column, &rows, &columns);
        EXPECT_EQ(std::make_pair(row, column), cell) << widget->objectName().toStdString();
    }

    EXPECT_EQ(form.tabWidget->currentIndex(), 0);
    ASSERT_EQ(form.tabWidget->count(), 2);
    EXPECT_EQ(form.tabWidget->widget(0), form.tab_1);
    EXPECT_EQ(form.tabWidget->tabText(0), "General");
    EXPECT_EQ(form.tabWidget->widget(1), form.tab_2);
    EXPECT_EQ(form.tabWidget->tabText(1), "Advanced");

    EXPECT_EQ(form.autoSaveGBox->title(), "Auto Save");
    EXPECT_EQ(form.scanOptionsBox->title(), "Scan Options");
    EXPECT_EQ(form.groupBox->title(), "Veltor Message Logger");
    // The alignment can carry vertical flags as well, so they are masked out before comparing.
    EXPECT_EQ(form.groupBox->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);

    const std::pair<QAbstractButton*, const char*> buttons[] = {
        {form.autoSaveBox, "Auto save"},
        {form.dirButton, "..."},
        {form.autoClearData, "Clear Data before starting new scan"},
        {form.logSeparateFileButton, "Log each session in separate file"},
        {form.logOneFileButton, "Log last session in same file (overwrite old contents)"},
        {form.buttonLoadDefSett, "Load Default Settings"},
        {form.buttonClose, "Close"},
    };
    for (const auto& [button, text] : buttons)
        EXPECT_EQ(button->text(), QString::fromUtf8(text)) << button->objectName().toStdString();
    EXPECT_EQ(form.dirLabel->text(), "Directory");
    EXPECT_EQ(form.fileLabel->text(), "File prefix");

    // The form leaves both boxes unchecked, while a SettingsDialog on its first start has them on.
    // That default therefore comes from reading the settings, not from the form.
    EXPECT_FALSE(form.autoSaveBox->isChecked());
    EXPECT_FALSE(form.autoClearData->isChecked());
    EXPECT_TRUE(form.logSeparateFileButton->isChecked());
    form.logOneFileButton->click();
    EXPECT_FALSE(form.logSeparateFileButton->isChecked()) << "the two radio buttons exclude each other";
    EXPECT_TRUE(form.dirEdit->text().isEmpty());
    EXPECT_TRUE(form.fileEdit->text().isEmpty());

    // Apart from the form's own context, Qt's widgets may ask for texts of their own under class
    // names that begin with Q.
    for (const auto& [context, texts] : recorder.sources)
        EXPECT_TRUE(context == "SettingsDialogClass" || context[0] == 'Q') << context;
    for (const char* text : {"Preferences", "General", "Advanced", "Auto Save", "Directory", "File prefix",
                             "Load Default Settings", "Close", "Veltor Message Logger"})
        EXPECT_TRUE(recorder.sources["SettingsDialogClass"].count(QString::fromUtf8(text))) << text;
}
