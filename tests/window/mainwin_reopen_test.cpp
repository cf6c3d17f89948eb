// A session as a new user has it: connect, run a few scans, save the data
// set, close the program, start it again and open the file. The plot holds
// the saved traces bit for bit and every control shows what it showed at
// the save.
#include "mainwin_files_fixture.h"

namespace {

using MainWinReopenTest = MainWinFilesTest;

TEST_F(MainWinReopenTest, ASavedScanComesBackAfterARestart)
{
    std::vector<std::vector<double>> traces;
    std::map<std::string, QString> controls;
    uint avgCount = 0;
    {
        DialogScript script;
        auto win = makeWindow();
        connectUnit(*win);
        Ui_MainWinClass& ui = win->ui;
        ui.actionAdvanced->setChecked(true);
        ui.vaStartSpin->setValue(5);
        ui.vaEndSpin->setValue(45);
        ui.vaStepSpin->setValue(0.5);
        ui.dcBiasSpin->setValue(2.5);
        ui.mRangeButton_1->setChecked(true);
        ui.smplPerStepSpin->setValue(200);
        ui.runScanSpin->setValue(3);
        ui.runScanButton->click();
        ASSERT_TRUE(waitUntil([&] { return !win->scanning; }));
        ASSERT_EQ(win->scanCount, 3);
        traces = plotTraces(win->plotter());
        ASSERT_EQ(traces.size(), 3u);
        avgCount = win->plotter().avgCount();
        controls = controlStates(ui);

        script.chooseFile(QStringLiteral("session"));
        win->saveAs();
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_TRUE(win->close());
        EXPECT_EQ(script.seen.size(), 1u);
    }

    DialogScript script;
    auto win = makeWindow();
    // The settings file brought the controls back already; the file does it
    // again over other values.
    EXPECT_EQ(controlStates(win->ui), controls);
    win->ui.vaStartSpin->setValue(0);
    win->ui.smplPerStepSpin->setValue(1000);
    script.chooseFile(QStringLiteral("session.vdf"));
    win->openData();
    EXPECT_EQ(script.seen.size(), 1u);
    EXPECT_EQ(plotTraces(win->plotter()), traces);
    EXPECT_EQ(win->plotter().avgCount(), avgCount);
    EXPECT_EQ(controlStates(win->ui), controls);
    EXPECT_EQ(win->plotter().sessionName(), QDir::current().absoluteFilePath(QStringLiteral("session.vdf")));
    EXPECT_FALSE(win->plotter().isModified());
    EXPECT_EQ(win->header().value(2), QString::fromLatin1(SOFTWARE_VERSION));
    EXPECT_FALSE(win->header().value(0).isEmpty());
}

} // namespace
