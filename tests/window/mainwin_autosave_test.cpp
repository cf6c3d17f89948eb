// Autosave inside the scan loop: a working autosave keeps the run going, a
// failing one ends it like a failed read, with one message after the stop.
#include "mainwin_fixture.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

namespace {

class MainWinAutoSaveTest : public MainWinTest {
protected:
    void buildSaving(const QString& dir)
    {
        buildConnected();
        window->findChild<QCheckBox*>(QStringLiteral("autoSaveBox"))->setChecked(true);
        window->findChild<QLineEdit*>(QStringLiteral("dirEdit"))->setText(dir);
        window->findChild<QLineEdit*>(QStringLiteral("fileEdit"))->setText(QStringLiteral("run"));
    }
    // Ends a run the window failed to end, so a failing check cannot leave
    // the unit sweeping into the next test.
    void stopIfScanning()
    {
        if (scanning())
            ui().runScanButton->click();
    }
};

TEST_F(MainWinAutoSaveTest, WorkingAutoSaveKeepsAContinuousRunGoing)
{
    buildSaving(QStringLiteral("auto"));
    ui().runScanSpin->setValue(0);
    ui().runScanButton->click();
    ASSERT_TRUE(spinUntil([&] { return acquisitions() >= 3; }));
    EXPECT_TRUE(scanning());
    ui().runScanButton->click();
    QApplication::processEvents();

    EXPECT_TRUE(catcher->seen.empty()) << catcher->texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_GE(QDir(QStringLiteral("auto")).entryList(QDir::Files).size(), 3);
    EXPECT_FALSE(plotter().isModified());
}

TEST_F(MainWinAutoSaveTest, FailingAutoSaveStopsTheScanThenReportsOnce)
{
    struct Case {
        const char* dir;
        const char* message; // the start of the one message
    };
    // /proc takes no new files, not even from root.
    const Case cases[] = {
        {"/proc/veltor/autosave",
         "Failed to autosave data\nError code: Cannot make path to '/proc/veltor/autosave' autosave directory\n"},
        {"/proc", "Failed to writeNative data\nError code: Cannot open file '/proc/run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        buildSaving(QString::fromLatin1(c.dir));
        ui().vaDefSpin->setValue(5.0);
        const unsigned idleCode = usbsim::currentBlock().vaDef;
        ui().vaDefSpin->setValue(20.0);
        ui().runScanSpin->setValue(0);
        ui().runScanButton->click();
        // The idle-voltage box changed during the scan: the stop sends it.
        ui().vaDefSpin->setValue(5.0);
        ASSERT_TRUE(spinUntil([&] { return !catcher->seen.empty(); }));
        // A loop that went on would bring the next message with its next read.
        spinUntil([&] { return !scanning() && !thread().isRunning(); }, 2000);
        QApplication::processEvents();

        EXPECT_EQ(catcher->seen.size(), 1u) << catcher->texts().join(QStringLiteral(" | ")).toStdString();
        const MessageCatcher::Seen& message = catcher->seen.front();
        EXPECT_TRUE(message.text.startsWith(QString::fromLatin1(c.message))) << message.text.toStdString();
        expectStoppedBeforeTheMessage(message);
        EXPECT_TRUE(ui().vaStartSpin_2->isEnabled());
        EXPECT_EQ(usbsim::currentBlock().vaDef, idleCode);
        // The acquisition stays on the plot, unsaved.
        EXPECT_EQ(acquisitions(), 1u);
        EXPECT_TRUE(plotter().isModified());
        EXPECT_EQ(plotter().sessionName(), QStringLiteral("New Session"));

        stopIfScanning();
        TearDown();
        SetUp();
    }
}

TEST_F(MainWinAutoSaveTest, FailingAutoSaveAtTheLastAcquisitionEndsTheRunByItsCount)
{
    buildSaving(QStringLiteral("/proc/veltor/autosave"));
    ui().vaStartSpin->setValue(10.0);
    ui().vaDefSpin->setValue(20.0);
    ui().runScanSpin->setValue(1);
    ui().runScanButton->click();
    const unsigned startCode = usbsim::currentBlock().vaDef;
    ASSERT_TRUE(spinUntil([&] { return !catcher->seen.empty(); }));
    QApplication::processEvents();

    ASSERT_EQ(catcher->seen.size(), 1u) << catcher->texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(catcher->seen.front().unitSweeping);
    EXPECT_FALSE(catcher->seen.front().windowScanning);
    EXPECT_FALSE(scanning());
    EXPECT_EQ(acquisitions(), 1u);
    // As any run that reaches its count: the sweep's start stays the idle
    // voltage.
    EXPECT_EQ(usbsim::currentBlock().vaDef, startCode);
    stopIfScanning();
}

} // namespace
