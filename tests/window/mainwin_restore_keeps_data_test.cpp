// What the window keeps when it sends or restores settings: the data on
// screen through a connect, a reconnect and "Load Default Settings"; a new
// sweep average that empties the plot starts a session Save has to name; a
// stored ion energy range comes back whatever DC bias the window held; the
// plot shows the display mode the defaults check.
#include "mainwin_files_fixture.h"
#include "settingspath.h"

#include <QLabel>
#include <QSettings>

#include <cmath>

namespace {

// Fixture for tests that send or restore settings and check what stays on screen. SetUp puts a
// fresh, writable copy of the shipped defaults at DEF_CONF_FILE for loadDefConf to read. The
// helpers drive the window through its own controls and read back its state, so the tests go the
// way a user's clicks do.
class MainWinRestoreTest : public MainWinFilesTest {
protected:
    void SetUp() override
    {
        MainWinFilesTest::SetUp();
        // QFile::copy refuses to overwrite, so a file left at this path has to go first. Removing
        // a missing file merely returns false, which is ignored here.
        QFile::remove(QString::fromLatin1(DEF_CONF_FILE));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELTOR_SOURCE_DIR "/share/veltor.defconf"),
                                QString::fromLatin1(DEF_CONF_FILE)));
        // The copy takes over the source's permissions, and a read-only source tree would give a
        // read-only copy. The ion energy test writes its own values into this file.
        ASSERT_TRUE(QFile::setPermissions(QString::fromLatin1(DEF_CONF_FILE), QFile::ReadOwner | QFile::WriteOwner));
    }

    // Each case of a table starts from the unit's defaults and a settings
    // file without autosave; loading the defaults replaced it.
    static void freshStart()
    {
        // Call this before makeWindow, because a new window reads the settings file. It does not
        // touch DEF_CONF_FILE, so values a case writes there stay until the next SetUp.
        usbsim::reset();
        usbsim::setInstantPacing(true);
        writeAll(QString::fromLatin1(CONF_FILE), "[Preferences]\nautoSave=false\n");
    }

    // F5, as the user connects and disconnects.
    static void pressF5(MainWinTestAccess& win) { win.ui.actionConnect_VCU->trigger(); }

    static void runScans(MainWinTestAccess& win, int count)
    {
        win.ui.runScanSpin->setValue(count);
        win.ui.runScanButton->click();
        // A timeout here returns from this helper only, not from the calling test.
        ASSERT_TRUE(waitUntil([&win] { return !win.scanning; }));
    }

    static QString dispLabel(MainWinTestAccess& win)
    {
        const auto* label = win.plotter().tracePlot()->findChild<QLabel*>(QStringLiteral("dispLabel"));
        return visibleText(label->text());
    }
};

// A copy of what the plot shows, taken before and after the action. The fields are compared one by
// one, so a failure tells which of them changed.
struct OnScreen {
    std::vector<std::vector<double>> traces;
    unsigned avgCount;
    QString session;
    bool modified;
};

OnScreen onScreen(MainWinTestAccess& win)
{
    return {plotTraces(win.plotter()), win.plotter().avgCount(), win.plotter().sessionName(),
            win.plotter().isModified()};
}

TEST_F(MainWinRestoreTest, SendingTheUnchangedSettingsKeepsTheDataOnScreen)
{
    enum class Source { OpenedFile, Scans };
    enum class Then { Connect, Reconnect, LoadDefaults };
    struct Case {
        const char* what;
        Source source;
        Then then;
    };
    const Case cases[] = {
        {"a file opened while disconnected, then F5", Source::OpenedFile, Then::Connect},
        {"a file opened, then the defaults loaded", Source::OpenedFile, Then::LoadDefaults},
        {"scans with autosave off, then F5 twice", Source::Scans, Then::Reconnect},
        {"scans with autosave off, then the defaults loaded", Source::Scans, Then::LoadDefaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshStart();
        // Declared before the window and so destroyed after it: the script is still in place while
        // the window is torn down.
        DialogScript script;
        auto win = makeWindow();
        if (c.source == Source::OpenedFile) {
            for (int seed = 0; seed < 3; ++seed)
                addAcquisition(win->plotter(), 40, seed);
            ASSERT_TRUE(win->saveData(QStringLiteral("kept.vdf")));
            // Empties the plot, so the three traces compared below can only have come from the
            // file.
            win->plotter().clearData();
            ASSERT_TRUE(win->openDataFile(QStringLiteral("kept.vdf")));
        } else {
            connectUnit(*win);
            runScans(*win, 3);
        }
        const OnScreen before = onScreen(*win);
        // Without these two checks an empty plot before and after would compare equal and the case
        // would pass without testing anything.
        ASSERT_EQ(before.avgCount, 3u);
        ASSERT_EQ(before.traces.size(), 3u);

        switch (c.then) {
        case Then::Connect:
            pressF5(*win);
            EXPECT_TRUE(win->cntrl.connected);
            break;
        case Then::Reconnect:
            // connectUnit has already connected the unit, so the first F5 disconnects and the
            // second connects again.
            pressF5(*win);
            ASSERT_FALSE(win->cntrl.connected);
            pressF5(*win);
            EXPECT_TRUE(win->cntrl.connected);
            break;
        case Then::LoadDefaults:
            win->loadDefConf();
            break;
        }
        const OnScreen after = onScreen(*win);
        EXPECT_EQ(after.traces, before.traces);
        EXPECT_EQ(after.avgCount, before.avgCount);
        EXPECT_EQ(after.session, before.session);
        EXPECT_EQ(after.modified, before.modified);
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(script.seen.empty()) << script.seen.front().toStdString();
    }
}

TEST_F(MainWinRestoreTest, ANewSweepAverageEmptiesThePlotIntoASessionThatSaveAsksToName)
{
    DialogScript script;
    auto win = makeWindow();
    for (int seed = 0; seed < 3; ++seed)
        addAcquisition(win->plotter(), 40, seed);
    // Saved under the name the next save would take without asking.
    const QString name = QStringLiteral("kept.vdf");
    win->plotter().saveDirName = name;
    ASSERT_TRUE(win->saveData(name));
    ASSERT_EQ(win->plotter().sessionName(), name);
    const QByteArray saved = readAll(name);

    QComboBox* box = win->ui.traceAvgBox;
    // Picks a different entry whichever is current: with four entries, index 3 goes to (3 + 1) % 4
    // = 0. Setting the same index again would emit no change.
    box->setCurrentIndex((box->currentIndex() + 1) % box->count());
    EXPECT_TRUE(plotTraces(win->plotter()).empty());
    EXPECT_EQ(win->plotter().avgCount(), 0u);
    EXPECT_EQ(win->plotter().sessionName(), QStringLiteral("New Session"));
    EXPECT_FALSE(win->plotter().isModified());
    EXPECT_EQ(win->findChild<QLabel*>(QStringLiteral("scanNoLabel"))->text(), QStringLiteral("Scan No. 0"));

    script.cancel();
    win->save();
    ASSERT_EQ(script.seen.size(), 1u) << "saved without asking";
    // The prefix tells the file dialog from a message box, which would also count as one dialog
    // seen.
    EXPECT_TRUE(script.seen[0].startsWith(QStringLiteral("QFileDialog:"))) << script.seen[0].toStdString();
    // The cancelled save must leave the earlier file byte for byte as it was.
    EXPECT_EQ(readAll(name), saved);
}

TEST_F(MainWinRestoreTest, AStoredIonEnergyRangeComesBackWhateverTheBiasBefore)
{
    struct Case {
        const char* what;
        std::function<void(MainWinTestAccess&)> restore;
    };
    const Case cases[] = {
        {"opening the data file",
         [](MainWinTestAccess& win) { ASSERT_TRUE(win.openDataFile(QStringLiteral("bias.vdf"))); }},
        {"loading defaults that hold the pair", [](MainWinTestAccess& win) { win.loadDefConf(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshStart();
        DialogScript script;
        auto win = makeWindow();
        connectUnit(*win);
        Ui_MainWinClass& ui = win->ui;
        // The unit's limits: a low bias with a wide range, then a high bias
        // that leaves room for a narrow range only.
        const double gridTwoTop = ui.vaStartSpin->maximum();
        const double lowBias = ui.dcBiasSpin->minimum();
        // Leaves exactly 10 for the range. If grid 2 reached 200 and the lowest bias were 0, the
        // high bias would be 190 and the stored range floor(200 / 2) = 100, far more than the 10
        // allowed there.
        const double highBias = gridTwoTop - 10.0;
        ASSERT_LT(lowBias, highBias);
        ASSERT_LE(highBias, ui.dcBiasSpin->maximum());
        const double storedRange = std::floor((gridTwoTop - lowBias) / 2.0);
        ASSERT_GT(storedRange, gridTwoTop - highBias);

        // Bias first: the range's maximum is grid 2's top less the bias, and a spin box clamps
        // what is set above its maximum.
        ui.dcBiasSpin->setValue(lowBias);
        ui.ionEnergyRangeSpin->setValue(storedRange);
        ASSERT_EQ(ui.ionEnergyRangeSpin->value(), storedRange);
        addAcquisition(win->plotter(), 40, 1);
        ASSERT_TRUE(win->saveData(QStringLiteral("bias.vdf")));
        {
            QSettings defaults(QString::fromLatin1(DEF_CONF_FILE), QSettings::IniFormat);
            defaults.setValue(QStringLiteral("MainWin/dcBiasSpin"), lowBias);
            defaults.setValue(QStringLiteral("MainWin/ionEnergyRangeSpin"), storedRange);
        }

        ui.dcBiasSpin->setValue(highBias);
        // The higher bias has cut the range, to 10 in the example above. A restore that set the
        // range before the bias would be clamped to that 10 and miss the stored 100.
        ASSERT_EQ(ui.ionEnergyRangeSpin->value(), gridTwoTop - highBias);
        c.restore(*win);
        EXPECT_EQ(ui.dcBiasSpin->value(), lowBias);
        EXPECT_EQ(ui.ionEnergyRangeSpin->value(), storedRange);
        EXPECT_EQ(ui.ionEnergyRangeSpin->maximum(), gridTwoTop - lowBias);
        EXPECT_TRUE(script.seen.empty()) << script.seen.front().toStdString();
    }
}

TEST_F(MainWinRestoreTest, LoadingTheDefaultsShowsTheDisplayModeTheyCheck)
{
    const int storedMode = QSettings(QString::fromLatin1(DEF_CONF_FILE), QSettings::IniFormat)
                               .value(QStringLiteral("TracePlotter/dispMode"))
                               .toInt();
    // The checks below expect the average by name, so they hold only while the defaults store this
    // mode.
    ASSERT_EQ(storedMode, 1) << "the shipped defaults show the average";
    DialogScript script;
    auto win = makeWindow();
    Ui_MainWinClass& ui = win->ui;
    for (QAction* before : {ui.actionNormal, ui.actionEnvelope}) {
        SCOPED_TRACE(before->objectName().toStdString());
        before->trigger();
        // Makes sure the label really has to change when the defaults load.
        ASSERT_NE(dispLabel(*win), QStringLiteral("Disp:AVG"));
        win->loadDefConf();
        // The checked menu entry and the plot's label are tested separately, as one could change
        // without the other.
        EXPECT_TRUE(ui.actionAverage->isChecked());
        EXPECT_EQ(dispLabel(*win), QStringLiteral("Disp:AVG"));
    }
    EXPECT_TRUE(script.seen.empty()) << script.seen.front().toStdString();
}

} // namespace
