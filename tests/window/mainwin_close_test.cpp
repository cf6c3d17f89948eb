// The window's close: the question about modified data and what each answer
// does, a save that really saves (with its dialog when the data set has no
// name) and keeps the window open when it does not happen, no question after
// an export, a close during a scan that stops the scan and disconnects, and
// the settings file written once with every group, a failure told in one
// message.
#include "mainwin_files_fixture.h"

#include "file_size_limit.h"
#include "hand_edited_settings.h"
#include "settingsdialog.h"
#include "unwritable_dir.h"
#include "usbmodule_fpga_control.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

namespace {

const QString kQuestion = QStringLiteral("Data in '%1' has been modified.\nDo You want to save Changes?");

class MainWinCloseTest : public MainWinFilesTest {
protected:
    void SetUp() override
    {
        MainWinFilesTest::SetUp();
        win = makeWindow();
        win->plotter().saveDirName = QDir::current().absoluteFilePath(QStringLiteral("start"));
    }
    // The settings file as the close leaves it.
    static bool settingsWritten()
    {
        const QSettings file(QStringLiteral("veltor.ini"), QSettings::IniFormat);
        return file.contains(QStringLiteral("MainWin/vaStartSpin")) &&
               file.contains(QStringLiteral("TracePlotter/averageBox"));
    }
    std::unique_ptr<MainWinTestAccess> win;
};

TEST_F(MainWinCloseTest, WithoutModifiedDataNothingIsAsked)
{
    DialogScript script;
    EXPECT_TRUE(win->close());
    EXPECT_TRUE(script.seen.empty()) << script.seen.front().toStdString();
    EXPECT_TRUE(settingsWritten());
}

TEST_F(MainWinCloseTest, DiscardClosesAndCancelKeepsTheWindowAndItsData)
{
    addAcquisition(win->plotter(), 30, 1);
    {
        DialogScript script;
        script.answer(QMessageBox::Cancel);
        EXPECT_FALSE(win->close());
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_EQ(script.seen[0], kQuestion.arg(QStringLiteral("New Session")));
        EXPECT_TRUE(win->plotter().isModified());
        EXPECT_FALSE(settingsWritten());
    }
    {
        DialogScript script;
        script.answer(QMessageBox::Discard);
        EXPECT_TRUE(win->close());
        EXPECT_EQ(script.seen.size(), 1u);
        EXPECT_TRUE(settingsWritten());
    }
    EXPECT_TRUE(QDir(QStringLiteral(".")).entryList({QStringLiteral("*.vdf")}).isEmpty());
}

TEST_F(MainWinCloseTest, SaveWritesTheDataSetUnderTheNameAskedForAndThenCloses)
{
    addAcquisition(win->plotter(), 30, 1);
    addAcquisition(win->plotter(), 30, 2);
    const std::vector<std::vector<double>> onScreen = plotTraces(win->plotter());
    DialogScript script;
    script.answer(QMessageBox::Save).chooseFile(QStringLiteral("closing"));
    EXPECT_TRUE(win->close());
    ASSERT_EQ(script.seen.size(), 2u);
    EXPECT_TRUE(script.seen[1].startsWith(QStringLiteral("QFileDialog:Save File Name")));
    // The name without a suffix got the data files' one.
    auto reader = makeWindow();
    ASSERT_TRUE(reader->openDataFile(QStringLiteral("closing.vdf")));
    EXPECT_EQ(plotTraces(reader->plotter()), onScreen);
}

TEST_F(MainWinCloseTest, AfterSaveAsTheDataSetIsSavedUnderItsNameWithoutADialog)
{
    addAcquisition(win->plotter(), 30, 1);
    {
        DialogScript script;
        script.chooseFile(QStringLiteral("named"));
        win->saveAs();
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_TRUE(script.seen[0].startsWith(QStringLiteral("QFileDialog:Save As File Name")));
    }
    const QString name = QDir::current().absoluteFilePath(QStringLiteral("named.vdf"));
    EXPECT_EQ(win->plotter().sessionName(), name);
    EXPECT_EQ(win->plotter().saveDirName, name);
    // Saved again: no dialog, the same file, one INI part and one block.
    QFile::remove(name);
    {
        DialogScript script;
        win->save();
        EXPECT_TRUE(script.seen.empty());
    }
    EXPECT_TRUE(QFile::exists(name));
    EXPECT_EQ(readAll(name).count("[DATA]"), 1);
    // A name given directly is used as given; only the dialog's answers
    // get the data files' suffix.
    EXPECT_TRUE(win->saveData(QStringLiteral("plain")));
    EXPECT_TRUE(QFile::exists(QStringLiteral("plain")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("plain.vdf")));
    EXPECT_EQ(win->plotter().sessionName(), QStringLiteral("plain"));
}

TEST_F(MainWinCloseTest, TheFileDialogsNameTheDataFilesExactly)
{
    addAcquisition(win->plotter(), 30, 1);
    QStringList filters;
    const auto record = [&filters](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        filters << dialog->windowTitle() + QLatin1Char('|') + dialog->nameFilters().join(QStringLiteral(";;"));
        dialog->reject();
    };
    {
        DialogScript script;
        script.then(record);
        win->saveAs();
    }
    {
        DialogScript script;
        script.then(record);
        win->save();
    }
    {
        DialogScript script;
        script.answer(QMessageBox::Discard).then(record);
        win->openData();
    }
    EXPECT_EQ(filters, QStringList({QStringLiteral("Save As File Name|Veltor Documents (*.vdf *.VDF)"),
                                    QStringLiteral("Save File Name|Veltor Documents (*.vdf *.VDF)"),
                                    QStringLiteral("Open File|Veltor Data Files (*.vdf *.VDF)")}));
}

TEST_F(MainWinCloseTest, ASaveThatDoesNotHappenKeepsTheWindowOpen)
{
    addAcquisition(win->plotter(), 30, 1);
    {
        SCOPED_TRACE("dialog cancelled");
        DialogScript script;
        script.answer(QMessageBox::Save).cancel();
        EXPECT_FALSE(win->close());
        EXPECT_EQ(script.seen.size(), 2u);
        EXPECT_TRUE(win->plotter().isModified());
        EXPECT_FALSE(settingsWritten());
    }
    {
        SCOPED_TRACE("file cannot be written");
        ASSERT_TRUE(QDir().mkpath(QStringLiteral("locked")));
        DialogScript script;
        script.answer(QMessageBox::Save).chooseFile(QDir::current().absoluteFilePath(QStringLiteral("locked/data.vdf")));
        bool closed = true;
        {
            UnwritableDir guard(QStringLiteral("locked"));
            ASSERT_TRUE(guard.holds());
            closed = win->close();
        }
        EXPECT_FALSE(closed);
        ASSERT_EQ(script.seen.size(), 3u);
        EXPECT_TRUE(script.seen[2].startsWith(QStringLiteral("Failed to writeNative data\nError code: Cannot ")))
            << script.seen[2].toStdString();
        EXPECT_TRUE(win->plotter().isModified());
        EXPECT_FALSE(QFile::exists(QStringLiteral("locked/data.vdf")));
    }
}

TEST_F(MainWinCloseTest, AfterAnExportNothingIsAsked)
{
    addAcquisition(win->plotter(), 30, 1);
    ASSERT_TRUE(win->exportTo(QStringLiteral("exported.csv")));
    EXPECT_FALSE(win->plotter().isModified());
    DialogScript script;
    EXPECT_TRUE(win->close());
    EXPECT_TRUE(script.seen.empty()) << script.seen.front().toStdString();
}

TEST_F(MainWinCloseTest, TheSettingsFileTakesEveryGroupAtTheCloseAndNothingIsTold)
{
    win->settingsDialog->findChild<QCheckBox*>(QStringLiteral("autoClearData"))->setChecked(false);
    DialogScript script;
    EXPECT_TRUE(win->close());
    EXPECT_TRUE(script.seen.empty()) << script.seen.front().toStdString();
    // The dialogs' groups are in the file before the window and its dialogs
    // are destroyed, which then write nothing more.
    const QByteArray atClose = readAll(QStringLiteral("veltor.ini"));
    {
        const QSettings file(QStringLiteral("veltor.ini"), QSettings::IniFormat);
        EXPECT_EQ(file.childGroups(), QStringList({"ExportOptions", "GraphDialog", "MainWin", "Preferences",
                                                   "TracePlotter"}));
        EXPECT_EQ(file.value(QStringLiteral("Preferences/autoClear")).toString(), QStringLiteral("false"));
        EXPECT_EQ(file.value(QStringLiteral("Preferences/autoSave")).toString(), QStringLiteral("false"));
    }
    win.reset();
    EXPECT_EQ(readAll(QStringLiteral("veltor.ini")), atClose);
}

TEST_F(MainWinCloseTest, AHandEditedSettingsFileNeverBlocksTheClose)
{
    // Whatever the file holds beside the window's own keys, the close writes
    // it silently and keeps those keys, as the settings class rewrites them.
    for (const HandEditedSettings& c : handEditedSettingsFiles()) {
        SCOPED_TRACE(c.what);
        if (!win)
            win = makeWindow();
        win->settingsDialog->findChild<QCheckBox*>(QStringLiteral("autoClearData"))->setChecked(false);
        QFile edited(QStringLiteral("veltor.ini"));
        ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
        ASSERT_EQ(edited.write(c.text), c.text.size());
        edited.close();
        DialogScript script;
        EXPECT_TRUE(win->close());
        win.reset();
        EXPECT_TRUE(script.seen.empty()) << script.seen.front().toStdString();
        EXPECT_TRUE(settingsWritten());
        const QSettings file(QStringLiteral("veltor.ini"), QSettings::IniFormat);
        EXPECT_TRUE(file.contains(QString::fromLatin1(c.keptKey))) << file.allKeys().join(' ').toStdString();
    }
}

TEST_F(MainWinCloseTest, ACloseOnAFullDiskSaysWhyOnceKeepsTheOldFileAndCloses)
{
    // The disk full before anything fits, and full part of the way through
    // the settings text, which the settings class's sync alone reports as
    // written.
    struct Case {
        const char* what;
        rlim_t limit;
    };
    const Case cases[] = {{"nothing fits", 64}, {"the settings text is cut", 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!win)
            win = makeWindow();
        win->show();
        win->settingsDialog->findChild<QCheckBox*>(QStringLiteral("autoClearData"))->setChecked(false);
        const QByteArray old = readAll(QStringLiteral("veltor.ini"));
        struct Box {
            QString title;
            QMessageBox::Icon icon;
            QMessageBox::StandardButtons buttons;
            const QWidget* parent;
        };
        std::vector<Box> boxes;
        DialogScript script;
        script.watch([&boxes](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w))
                boxes.push_back({box->windowTitle(), box->icon(), box->standardButtons(), box->parentWidget()});
        });
        script.answer(QMessageBox::Ok);
        const QWidget* window = win.get();
        bool closed = false;
        bool visible = true;
        {
            FileSizeLimit fullDisk(c.limit);
            ASSERT_TRUE(fullDisk.holds());
            closed = win->close();
            visible = win->isVisible();
            // The disk is still full when the window and its dialogs go.
            win.reset();
        }
        EXPECT_TRUE(closed);
        EXPECT_FALSE(visible);
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_EQ(script.seen[0], QStringLiteral("Failed to write settings into 'veltor.ini': ") + fullDiskReason());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, QStringLiteral("Veltor System"));
        EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(boxes[0].parent, window);
        EXPECT_EQ(readAll(QStringLiteral("veltor.ini")), old);
        EXPECT_EQ(QDir().entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("settings-")), QStringList())
            << "no staged file left";
    }
    // The text the close writes is larger than the cut.
    win = makeWindow();
    EXPECT_TRUE(win->close());
    EXPECT_GT(QFileInfo(QStringLiteral("veltor.ini")).size(), qint64(cases[1].limit));
}

TEST_F(MainWinCloseTest, ClosingDuringAScanStopsItAndDisconnects)
{
    for (const QMessageBox::StandardButton answer : {QMessageBox::Discard, QMessageBox::Save}) {
        SCOPED_TRACE(answer == QMessageBox::Save ? "saved" : "discarded");
        auto scanWin = makeWindow();
        connectUnit(*scanWin);
        scanWin->ui.runScanSpin->setValue(0);
        scanWin->ui.runScanButton->click();
        ASSERT_TRUE(scanWin->scanning);
        ASSERT_TRUE(waitUntil([&] { return scanWin->scanCount >= 2; }));
        DialogScript script;
        script.answer(answer);
        if (answer == QMessageBox::Save)
            script.chooseFile(QStringLiteral("scan.vdf"));
        EXPECT_TRUE(scanWin->close());
        EXPECT_FALSE(scanWin->scanning);
        EXPECT_FALSE(scanWin->cntrl.connected);
        EXPECT_FALSE(usbsim::currentBlock().run);
        if (answer == QMessageBox::Save) {
            // The scan ended before the save: the file holds every
            // acquisition on screen at the close.
            const std::vector<std::vector<double>> onScreen = plotTraces(scanWin->plotter());
            auto reader = makeWindow();
            ASSERT_TRUE(reader->openDataFile(QStringLiteral("scan.vdf")));
            EXPECT_EQ(plotTraces(reader->plotter()), onScreen);
            EXPECT_FALSE(scanWin->plotter().isModified());
        }
    }
}

TEST_F(MainWinCloseTest, ACloseDuringAPauseWaitsUntilThePauseHasEnded)
{
    auto scanWin = makeWindow();
    connectUnit(*scanWin);
    scanWin->show();
    scanWin->ui.runScanSpin->setValue(0);
    scanWin->ui.runScanButton->click();
    ASSERT_TRUE(waitUntil([&] { return scanWin->scanCount >= 1; }));

    DialogScript script;
    script.answer(QMessageBox::Discard);
    // Delivered while the setting's pause processes pending events.
    bool closedInPause = true;
    QTimer::singleShot(0, scanWin.get(), [&] { closedInPause = scanWin->close(); });
    scanWin->ui.smplPerStepSpin->setValue(scanWin->ui.smplPerStepSpin->value() + 1);
    EXPECT_FALSE(closedInPause);
    // The pause has ended: the scan runs on and the window is still there.
    EXPECT_TRUE(scanWin->scanning);
    EXPECT_TRUE(scanWin->isVisible());
    EXPECT_TRUE(script.seen.empty());
    // Then the close runs by itself.
    EXPECT_TRUE(waitUntil([&] { return !scanWin->isVisible(); }));
    EXPECT_EQ(script.seen.size(), 1u);
    EXPECT_FALSE(scanWin->scanning);
    EXPECT_FALSE(scanWin->cntrl.connected);
}

} // namespace
