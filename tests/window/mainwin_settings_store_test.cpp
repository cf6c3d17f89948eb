// The main window's settings through the real window: every key of "MainWin"
// through the settings file at close and start, and through a data file at
// save and open (where only the acquisition controls come back); defaults
// for a missing file or group; "Load Default Settings"; the settings file
// written in one step at close, with a failure reported.
#include "mainwin_files_fixture.h"

#include "RaftonCntrl.h"
#include "appconstants.h"
#include "file_size_limit.h"
#include "unwritable_dir.h"

#include <QActionGroup>
#include <QSettings>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

using StateMap = std::map<std::string, QString>;

// Gives the control of every key (every data-file key when `dataFileOnly`)
// a state other than the default; `fraction` places the spin boxes' values
// inside their ranges, so two fractions give two different sets. The
// measuring range and the voltage channel stay within what the plain state
// (proficient controls off, as at every start) allows: the window re-applies
// that state after each read. The automatic settling delays go last: from
// then on the delay boxes show the controller's values.
void changeEveryControl(Ui_MainWinClass& ui, double fraction, bool dataFileOnly)
{
    using settingsgroups::Kind;
    ui.delaysAutoButton->setChecked(false);
    for (const settingsgroups::Key& key : settingsgroups::mainWinKeys()) {
        if (!key.object || (dataFileOnly && !key.fromDataFile) || key.object(ui) == ui.delaysAutoButton)
            continue;
        QObject* object = key.object(ui);
        switch (key.kind) {
        case Kind::Action: {
            auto* action = static_cast<QAction*>(object);
            if (action == ui.actionStandard)
                (fraction < 0.5 ? ui.actionAdvanced : ui.actionStandard)->setChecked(true);
            else
                action->setChecked(fraction < 0.5);
            break;
        }
        case Kind::Button: {
            auto* button = static_cast<QAbstractButton*>(object);
            if (button == ui.bottomStButton_1 || button == ui.bottomStButton_2 || button == ui.bottomStButton_3)
                (fraction < 0.5 ? ui.bottomStButton_3 : ui.bottomStButton_2)->setChecked(true);
            else if (button == ui.mVoltageSwitchButton)
                button->setChecked(true);
            else
                button->setChecked(!key.defaultValue.toBool() == (fraction < 0.5));
            break;
        }
        case Kind::DoubleSpin: {
            auto* spin = static_cast<QDoubleSpinBox*>(object);
            spin->setValue(spin->minimum() + fraction * (spin->maximum() - spin->minimum()));
            break;
        }
        case Kind::IntSpin: {
            auto* spin = static_cast<QSpinBox*>(object);
            // The acquisition window of a synchronised scan must end after
            // its start.
            const double at = spin == ui.syncAcqStartSpin ? fraction * 0.1
                              : spin == ui.syncAcqEndSpin ? 0.2 + fraction * 0.1
                                                          : fraction;
            spin->setValue(spin->minimum() + int(at * (double(spin->maximum()) - spin->minimum())));
            break;
        }
        case Kind::Text:
            static_cast<QLineEdit*>(object)->setText(QString::number(2.5e6 * (1 + fraction), 'E', 4));
            break;
        case Kind::MeasuringRange:
            (fraction < 0.5 ? ui.mRangeButton_1 : ui.mRangeButton_0)->setChecked(true);
            break;
        default:
            break;
        }
    }
    ui.delaysAutoButton->setChecked(fraction < 0.5);
}

StateMap defaultStates()
{
    StateMap states;
    for (const settingsgroups::Key& key : settingsgroups::mainWinKeys()) {
        if (!key.object)
            continue;
        const QVariant v = key.defaultValue;
        switch (key.kind) {
        case settingsgroups::Kind::DoubleSpin:
            states[key.key] = QString::number(v.toDouble(), 'g', 17);
            break;
        case settingsgroups::Kind::Text:
            states[key.key] = v.toString();
            break;
        case settingsgroups::Kind::Action:
        case settingsgroups::Kind::Button:
            states[key.key] = QString::number(v.toBool());
            break;
        default:
            states[key.key] = QString::number(v.toInt());
            break;
        }
    }
    return states;
}

StateMap only(const StateMap& states, bool dataFileKeys)
{
    StateMap part;
    for (const settingsgroups::Key& key : settingsgroups::mainWinKeys())
        if (key.object && key.fromDataFile == dataFileKeys && states.count(key.key))
            part[key.key] = states.at(key.key);
    return part;
}

// In the automatic mode the delay boxes show the controller's delays, not
// what a file held: checks that, then leaves the boxes out of `states`.
void expectDelaysOfTheController(MainWinTestAccess& win, StateMap& states)
{
    unsigned zs = 0, fs = 0, ns = 0, iv = 0;
    win.cntrl.getSettlingDelays(&zs, &fs, &ns, &iv);
    const std::pair<const char*, unsigned> delays[] = {{"zsdSpin", zs}, {"fsdSpin", fs}, {"nsdSpin", ns}, {"ivdSpin", iv}};
    for (const auto& [key, value] : delays) {
        if (!states.count(key))
            continue;
        EXPECT_EQ(states.at(key), QString::number(value)) << key;
        states.erase(key);
    }
}

void withoutDelays(StateMap& states)
{
    for (const char* key : {"zsdSpin", "fsdSpin", "nsdSpin", "ivdSpin"})
        states.erase(key);
}

using MainWinSettingsStoreTest = MainWinFilesTest;

TEST_F(MainWinSettingsStoreTest, EveryKeyComesBackThroughTheSettingsFileAtTheNextStart)
{
    // 0.3 leaves the settling delays in the automatic mode, 0.7 in the
    // manual one.
    for (const double fraction : {0.3, 0.7}) {
        SCOPED_TRACE(fraction);
        DialogScript script;
        StateMap saved;
        QRect geometry;
        {
            auto win = makeWindow();
            changeEveryControl(win->ui, fraction, false);
            win->setGeometry(40, 50, 1100, 760);
            saved = controlStates(win->ui);
            geometry = win->geometry();
            ASSERT_NE(saved, defaultStates());
            EXPECT_TRUE(win->close());
        }
        const QSettings file(QStringLiteral("veltor.ini"), QSettings::IniFormat);
        EXPECT_FALSE(file.childGroups().contains(QStringLiteral("Header")));
        for (const settingsgroups::Key& key : settingsgroups::mainWinKeys())
            EXPECT_TRUE(file.contains(QStringLiteral("MainWin/") + key.key)) << key.key;
        EXPECT_TRUE(file.contains(QStringLiteral("TracePlotter/averageBox")));

        auto win = makeWindow();
        StateMap restored = controlStates(win->ui);
        if (win->ui.delaysAutoButton->isChecked()) {
            // The new controller's delays, not the ones saved.
            EXPECT_NE(restored.at("fsdSpin"), saved.at("fsdSpin"));
            expectDelaysOfTheController(*win, restored);
            withoutDelays(saved);
        }
        EXPECT_EQ(restored, saved);
        EXPECT_EQ(win->geometry(), geometry);
        // The settings file names no data set.
        EXPECT_EQ(win->header(), QStringList({"", "", "", ""}));
        EXPECT_TRUE(script.seen.empty()) << script.seen.front().toStdString();
    }
}

TEST_F(MainWinSettingsStoreTest, ADataFileBringsBackTheAcquisitionControlsAndTheHeaderOnly)
{
    // Saved with the settling delays automatic (0.3) and opened over manual
    // ones (0.7), then the other way round.
    for (const auto& [savedAt, openedOver] : {std::pair{0.3, 0.7}, std::pair{0.7, 0.3}}) {
        SCOPED_TRACE(savedAt);
        DialogScript script;
        auto win = makeWindow();
        changeEveryControl(win->ui, savedAt, false);
        addAcquisition(win->plotter(), 40, 1);
        win->setHeader({"VCU-0042", "Tue December 15 2026 10:11:12", "old", "old"});
        StateMap atSave = controlStates(win->ui);
        ASSERT_TRUE(win->saveData(QStringLiteral("controls.vdf")));

        changeEveryControl(win->ui, openedOver, false);
        win->setHeader({"other", "other", "other", "other"});
        StateMap beforeOpen = controlStates(win->ui);
        ASSERT_NE(only(beforeOpen, true), only(atSave, true));
        ASSERT_TRUE(win->openDataFile(QStringLiteral("controls.vdf")));

        StateMap opened = controlStates(win->ui);
        if (savedAt < 0.5) {
            // The file holds the automatic mode: the unit keeps the delays
            // it has, and the boxes show them.
            ASSERT_TRUE(win->ui.delaysAutoButton->isChecked());
            for (const char* key : {"zsdSpin", "fsdSpin", "nsdSpin", "ivdSpin"})
                EXPECT_EQ(opened.at(key), beforeOpen.at(key)) << key;
            expectDelaysOfTheController(*win, opened);
            withoutDelays(atSave);
            withoutDelays(beforeOpen);
        }
        EXPECT_EQ(only(opened, true), only(atSave, true));
        // The window's own keys (layout, page buttons, two settling delays)
        // stay as set here.
        EXPECT_EQ(only(opened, false), only(beforeOpen, false));
        // The running program's versions are written, not the header's.
        EXPECT_EQ(win->header(), QStringList({"VCU-0042", "Tue December 15 2026 10:11:12", SOFTWARE_VERSION,
                                              RaftonCntrl::API_VERSION}));
        EXPECT_TRUE(script.seen.empty()) << script.seen.front().toStdString();
    }
}

TEST_F(MainWinSettingsStoreTest, ThePlainStateIsReappliedToRestoredRangeAndVoltageChannel)
{
    // Stored by a session with the proficient controls on; every start is in
    // the plain state, which allows neither the high range nor the measured
    // voltage channel.
    DialogScript script;
    ASSERT_TRUE(writeAll(QStringLiteral("veltor.ini"), "[MainWin]\nmeasuringRange=2\nmVoltageSwitchButton=false\n"));
    auto win = makeWindow();
    EXPECT_TRUE(win->ui.mRangeButton_1->isChecked());
    EXPECT_TRUE(win->ui.mVoltageSwitchButton->isChecked());
    EXPECT_FALSE(win->ui.mVoltageSwitchWidget->isVisibleTo(win.get()));
    EXPECT_TRUE(script.seen.empty()) << script.seen.front().toStdString();
}

TEST_F(MainWinSettingsStoreTest, AMissingFileOrGroupGivesEveryDefaultAndAnEmptyHeader)
{
    DialogScript script;
    for (const QByteArray& file : {QByteArray(), QByteArray("[Preferences]\nautoSave=false\n")}) {
        SCOPED_TRACE(file.isEmpty() ? "no settings file" : "no MainWin group");
        QFile::remove(QStringLiteral("veltor.ini"));
        if (!file.isEmpty()) {
            ASSERT_TRUE(writeAll(QStringLiteral("veltor.ini"), file));
        }
        auto win = makeWindow();
        EXPECT_EQ(controlStates(win->ui), defaultStates());
        // The product's default, not one fitted to the simulated plasma.
        EXPECT_EQ(win->ui.ionEnergyRangeSpin->value(), 50.0);
        EXPECT_EQ(win->header(), QStringList({"", "", "", ""}));
        // A window already in use reads the same from the file.
        changeEveryControl(win->ui, 0.3, false);
        win->setHeader({"a", "b", "c", "d"});
        win->readSettings();
        EXPECT_EQ(controlStates(win->ui), defaultStates());
        EXPECT_EQ(win->header(), QStringList({"", "", "", ""}));
        win->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    EXPECT_TRUE(script.seen.empty()) << script.seen.front().toStdString();
}

class LoadDefaultSettingsTest : public MainWinFilesTest {
protected:
    void SetUp() override
    {
        MainWinFilesTest::SetUp();
        QFile::remove(QStringLiteral("veltor.defconf"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELTOR_SOURCE_DIR "/share/veltor.defconf"),
                                QStringLiteral("veltor.defconf")));
        ASSERT_TRUE(QFile::setPermissions(QStringLiteral("veltor.defconf"),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    }
    const QByteArray oldSettings = "[MainWin]\nvaStartSpin=7\nvbStartSpin=-3\n";
};

TEST_F(LoadDefaultSettingsTest, TheDefaultsReplaceTheSettingsFileAndComeBackIntoTheControls)
{
    DialogScript script;
    ASSERT_TRUE(writeAll(QStringLiteral("veltor.ini"), oldSettings));
    auto win = makeWindow();
    EXPECT_EQ(win->ui.vaStartSpin->value(), 7.0);
    changeEveryControl(win->ui, 0.3, false);
    win->setHeader({"a", "b", "c", "d"});
    win->loadDefConf();
    EXPECT_EQ(readAll(QStringLiteral("veltor.ini")), readAll(QStringLiteral("veltor.defconf")));
    EXPECT_EQ(controlStates(win->ui), defaultStates());
    EXPECT_EQ(win->ui.ionEnergyRangeSpin->value(), 50.0);
    EXPECT_EQ(win->header(), QStringList({"", "", "", ""}));
    EXPECT_TRUE(script.seen.empty()) << script.seen.front().toStdString();
}

TEST_F(LoadDefaultSettingsTest, AFailureLeavesTheSettingsFileAndTheControlsAsTheyWere)
{
    enum class Obstacle { None, LockedDirectory, FullDisk };
    struct Case {
        const char* what;
        bool defaultsFile;
        Obstacle obstacle;
        const char* message;
    };
    const Case cases[] = {
        {"no defaults file", false, Obstacle::None, "Failed to find default configuration file 'veltor.defconf'"},
        {"settings file cannot be replaced", true, Obstacle::LockedDirectory,
         "Failed to remove existing configuration file 'veltor.ini'"},
        {"copy cannot be written out", true, Obstacle::FullDisk,
         "Failed to copy default configuration file 'veltor.defconf' in 'veltor.ini'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeAll(QStringLiteral("veltor.ini"), oldSettings));
        if (!c.defaultsFile)
            QFile::remove(QStringLiteral("veltor.defconf"));
        DialogScript script;
        auto win = makeWindow();
        changeEveryControl(win->ui, 0.3, false);
        const StateMap before = controlStates(win->ui);
        {
            std::unique_ptr<UnwritableDir> guard;
            std::unique_ptr<FileSizeLimit> fullDisk;
            if (c.obstacle == Obstacle::LockedDirectory) {
                guard = std::make_unique<UnwritableDir>(QStringLiteral("."));
                ASSERT_TRUE(guard->holds());
            } else if (c.obstacle == Obstacle::FullDisk) {
                // The defaults file is far larger.
                fullDisk = std::make_unique<FileSizeLimit>(64);
                ASSERT_TRUE(fullDisk->holds());
            }
            win->loadDefConf();
        }
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_EQ(script.seen[0], QString::fromLatin1(c.message));
        EXPECT_EQ(readAll(QStringLiteral("veltor.ini")), oldSettings);
        EXPECT_EQ(controlStates(win->ui), before);
        win.reset();
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELTOR_SOURCE_DIR "/share/veltor.defconf"),
                                QStringLiteral("veltor.defconf")) ||
                    QFile::exists(QStringLiteral("veltor.defconf")));
    }
}

TEST_F(MainWinSettingsStoreTest, ASettingsFileThatCannotBeWrittenAtCloseIsReportedAndKeptWhole)
{
    DialogScript script;
    const QByteArray old = "[MainWin]\nvaStartSpin=7\n";
    ASSERT_TRUE(writeAll(QStringLiteral("veltor.ini"), old));
    auto win = makeWindow();
    win->ui.vaStartSpin->setValue(9);
    // The log stays writable for the user the guard switches to.
    ASSERT_EQ(chmod("veltor.log", 0666), 0);
    const int logged = logLines("Failed to write settings into 'veltor.ini'");
    testing::internal::CaptureStderr();
    bool closed = false;
    {
        UnwritableDir guard(QStringLiteral("."));
        ASSERT_TRUE(guard.holds());
        closed = win->close();
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(closed);
    EXPECT_NE(errors.find("Failed to write settings into 'veltor.ini'"), std::string::npos) << errors;
    EXPECT_EQ(logLines("Failed to write settings into 'veltor.ini'"), logged + 1);
    EXPECT_EQ(readAll(QStringLiteral("veltor.ini")), old);
    // The message names the file and the folder's refusal.
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_EQ(script.seen[0], QStringLiteral("Failed to write settings into 'veltor.ini': ") +
                                  QString::fromLocal8Bit(std::strerror(EACCES)));
}

} // namespace
