// The scan loop of the real window against the simulated unit: runs that end
// by their count or by Stop, the pause around a setting change, failures of
// the read and of the start, the DC bias, and the changes that start the
// plot's average again.
#include "mainwin_fixture.h"

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTimer>

#include <cmath>
#include <functional>
#include <vector>

TEST_F(MainWinTest, CountedRunAddsExactlyItsAcquisitionsAndEndsByItself)
{
    buildConnected();
    ui().runScanSpin->setValue(3);
    ui().runScanButton->click();
    ASSERT_TRUE(scanning());
    EXPECT_EQ(ui().runScanButton->text(), QStringLiteral("Stop Scan"));
    EXPECT_EQ(ui().actionScan->text(), QStringLiteral("Stop Scan"));
    EXPECT_FALSE(ui().vaStartSpin_2->isEnabled());

    ASSERT_TRUE(spinUntil([&] { return !scanning(); }));
    // Whatever is still queued adds nothing more.
    QApplication::processEvents();
    EXPECT_EQ(acquisitions(), 3u);
    EXPECT_EQ(scanCount(), 3);
    EXPECT_FALSE(thread().isRunning());
    EXPECT_FALSE(ui().runScanButton->isChecked());
    EXPECT_EQ(ui().runScanButton->text(), QStringLiteral("Run Scans"));
    EXPECT_EQ(ui().actionScan->text(), QStringLiteral("Run Scans"));
    for (QWidget* mirror : std::initializer_list<QWidget*>{ui().vaStartSpin_2, ui().vbStartSpin_2, ui().vcStartSpin_2,
                                                           ui().vaStepSpin_2, ui().vaEndSpin_2})
        EXPECT_TRUE(mirror->isEnabled()) << mirror->objectName().toStdString();
    EXPECT_FALSE(usbsim::sweeping());
    EXPECT_TRUE(catcher->seen.empty());

    // The data set's header names the unit and this software.
    const QStringList header = window->header();
    EXPECT_EQ(header[0], QStringLiteral("KV3-0412"));
    EXPECT_FALSE(header[1].isEmpty());
    EXPECT_EQ(header[2], QStringLiteral("2.5.1"));
    EXPECT_EQ(header[3], QString::fromLatin1(RaftonCntrl::API_VERSION));
}

TEST_F(MainWinTest, CountedRunKeepsCountingAcrossASettingChange)
{
    buildConnected();
    ui().runScanSpin->setValue(6);
    ui().runScanButton->click();
    ASSERT_TRUE(spinUntil([&] { return scanCount() >= 2; }));
    ui().smplPerStepSpin->setValue(ui().smplPerStepSpin->value() + 8);
    EXPECT_TRUE(scanning());
    ASSERT_TRUE(spinUntil([&] { return !scanning(); }));
    QApplication::processEvents();
    EXPECT_EQ(acquisitions(), 6u);
    EXPECT_EQ(cntrl().iv_samples, unsigned(ui().smplPerStepSpin->value()));
}

TEST_F(MainWinTest, ContinuousRunStopsOnStopWithinOneRead)
{
    buildConnected();
    ui().runScanSpin->setValue(0);
    ui().runScanButton->click();
    ASSERT_TRUE(spinUntil([&] { return acquisitions() >= 5; }));

    const unsigned before = acquisitions();
    ui().runScanButton->click();
    // The stop has ended the read in flight; its result is dropped.
    EXPECT_FALSE(scanning());
    EXPECT_FALSE(thread().isRunning());
    EXPECT_FALSE(usbsim::sweeping());
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(acquisitions(), before);
    EXPECT_EQ(ui().runScanButton->text(), QStringLiteral("Run Scans"));
    EXPECT_FALSE(ui().runScanButton->isChecked());
    EXPECT_EQ(window->stateLabel->text(), QStringLiteral("Idle"));
    EXPECT_TRUE(catcher->seen.empty());
}

TEST_F(MainWinTest, SettingChangedDuringAReadPausesAppliesAndResumes)
{
    buildConnected();
    makeReadsLong();
    ui().runScanSpin->setValue(0);
    ui().runScanButton->click();
    ASSERT_TRUE(scanning());
    ASSERT_TRUE(thread().isRunning());
    const quint64 interrupted = thread().generation();
    usbsim::recordJournal(true);
    const size_t blocksBefore = usbsim::packetsWritten().size();

    ui().smplPerStepSpin->setValue(48);

    // Stopped, set, started again: a new read runs and the one that was
    // interrupted added nothing, now or later.
    EXPECT_TRUE(scanning());
    EXPECT_TRUE(thread().isRunning());
    EXPECT_EQ(thread().generation(), interrupted + 1);
    EXPECT_EQ(cntrl().iv_samples, 48u);
    QApplication::processEvents();
    EXPECT_EQ(acquisitions(), 0u);
    EXPECT_EQ(scanCount(), 0);
    const std::vector<usbsim::Packet> blocks = usbsim::packetsWritten();
    ASSERT_GT(blocks.size(), blocksBefore);
    bool stopped = false, restarted = false;
    for (size_t i = blocksBefore; i < blocks.size(); ++i) {
        const usbsim::UnitBlock b = usbsim::decodeBlock(blocks[i]);
        if (!b.run)
            stopped = true;
        else if (stopped && b.sampleCount == 48)
            restarted = true;
    }
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(restarted);
    EXPECT_TRUE(usbsim::sweeping());
    EXPECT_TRUE(catcher->seen.empty());

    ui().runScanButton->click();
    EXPECT_FALSE(usbsim::sweeping());
    EXPECT_EQ(acquisitions(), 0u);
}

TEST_F(MainWinTest, IdleVoltagesChangedDuringAScanAreSentOnlyAtTheStop)
{
    buildConnected();
    ui().vaDefSpin->setValue(20.0);
    const unsigned idleCode = usbsim::currentBlock().vaDef;
    ui().vaDefSpin->setValue(5.0);
    const unsigned newIdleCode = usbsim::currentBlock().vaDef;
    ASSERT_NE(idleCode, newIdleCode);
    ui().vaDefSpin->setValue(20.0);

    makeReadsLong();
    ui().runScanSpin->setValue(0);
    ui().runScanButton->click();
    ASSERT_TRUE(scanning());
    usbsim::recordJournal(true);
    const size_t blocks = usbsim::packetsWritten().size();
    const unsigned duringScan = usbsim::currentBlock().vaDef;
    ui().vaDefSpin->setValue(5.0);
    EXPECT_EQ(usbsim::packetsWritten().size(), blocks);
    EXPECT_EQ(usbsim::currentBlock().vaDef, duringScan);
    EXPECT_TRUE(scanning());
    // The mirror follows at once; only the unit waits.
    EXPECT_EQ(ui().vaDefSpin_2->value(), 5.0);

    ui().runScanButton->click();
    EXPECT_EQ(usbsim::currentBlock().vaDef, newIdleCode);
    EXPECT_FALSE(usbsim::currentBlock().run);
}

TEST_F(MainWinTest, FailedReadStopsTheUnitThenReportsItsCode)
{
    buildConnected();
    ui().runScanSpin->setValue(0);
    ui().runScanButton->click();
    ASSERT_TRUE(spinUntil([&] { return acquisitions() >= 2; }));
    usbsim::failAlways(usbsim::Op::ReadData);
    ASSERT_TRUE(spinUntil([&] { return !catcher->seen.empty(); }));
    usbsim::clearFaults();
    QApplication::processEvents();

    ASSERT_EQ(catcher->seen.size(), 1u) << catcher->texts().join(QStringLiteral(" | ")).toStdString();
    const MessageCatcher::Seen& message = catcher->seen.front();
    const QString prefix = QStringLiteral("Failed to read measured data\nError Code: ");
    ASSERT_TRUE(message.text.startsWith(prefix)) << message.text.toStdString();
    bool isNumber = false;
    const int code = message.text.mid(prefix.size()).toInt(&isNumber);
    EXPECT_TRUE(isNumber);
    EXPECT_LT(code, 0);
    expectStoppedBeforeTheMessage(message);
}

TEST_F(MainWinTest, RefusedStopIsReportedAndTheStopGoesOn)
{
    buildConnected();
    ui().runScanSpin->setValue(0);
    ui().runScanButton->click();
    ASSERT_TRUE(spinUntil([&] { return acquisitions() >= 1; }));
    usbsim::failAlways(usbsim::Op::WriteData);
    ui().runScanButton->click();
    usbsim::clearFaults();
    QApplication::processEvents();

    // The stop, then the idle voltages the stop sends, each refused.
    EXPECT_EQ(catcher->texts(), (QStringList{QStringLiteral("Failed to stop scan\nError Code: 0"),
                                             QStringLiteral("Failed to set defaulf voltages\nError Code: 0")}));
    EXPECT_FALSE(scanning());
    EXPECT_FALSE(thread().isRunning());
    EXPECT_FALSE(ui().runScanButton->isChecked());
    EXPECT_EQ(ui().runScanButton->text(), QStringLiteral("Run Scans"));
    EXPECT_TRUE(ui().vaStartSpin_2->isEnabled());
    EXPECT_EQ(window->stateLabel->text(), QStringLiteral("Idle"));
}

TEST_F(MainWinTest, RefusedStartUnchecksRunAndKeepsTheHeader)
{
    buildConnected();
    const QString idleText = ui().runScanButton->text();
    usbsim::failAlways(usbsim::Op::WriteData);
    ui().runScanButton->click();
    usbsim::clearFaults();

    EXPECT_EQ(catcher->texts(), (QStringList{QStringLiteral("Failed to set defaulf voltages\nError Code: 0"),
                                             QStringLiteral("Failed to start new scan\nError Code: 0")}));
    EXPECT_FALSE(scanning());
    EXPECT_FALSE(thread().isRunning());
    EXPECT_FALSE(ui().runScanButton->isChecked());
    EXPECT_EQ(ui().runScanButton->text(), idleText);
    EXPECT_TRUE(ui().vaStartSpin_2->isEnabled());
    // No scan started, so the data set is not described as one.
    for (const QString& field : window->header())
        EXPECT_TRUE(field.isEmpty());

    // The button works again at once.
    catcher->clear();
    ui().runScanSpin->setValue(1);
    ui().runScanButton->click();
    ASSERT_TRUE(spinUntil([&] { return !scanning(); }));
    EXPECT_EQ(acquisitions(), 1u);
    EXPECT_TRUE(catcher->seen.empty());
}

TEST_F(MainWinTest, StartRefusedAtItsRunWriteLeavesTheUnitIdle)
{
    buildConnected();
    ui().vcDefSpin->setValue(-10.0);
    const unsigned idleCode = usbsim::currentBlock().vcDef;
    ui().vcStartSpin->setValue(-40.0);
    // The start sends the sweep's start voltages as the idle ones, then the
    // block with the run flag: that one is refused.
    usbsim::failOnCall(usbsim::Op::WriteData, 2);
    ui().runScanButton->click();
    EXPECT_EQ(catcher->texts(), QStringList{QStringLiteral("Failed to start new scan\nError Code: 0")});
    EXPECT_FALSE(scanning());
    EXPECT_FALSE(usbsim::sweeping());

    // The next block sent while idle keeps the unit idle, at the idle voltages.
    catcher->clear();
    ui().vaDefSpin->setValue(12.0);
    EXPECT_FALSE(usbsim::sweeping());
    EXPECT_FALSE(usbsim::currentBlock().run);
    EXPECT_EQ(usbsim::currentBlock().vcDef, idleCode);
    ui().connectButton->click();
    EXPECT_FALSE(usbsim::sweeping());
    EXPECT_FALSE(usbsim::currentBlock().run);
    EXPECT_TRUE(catcher->seen.empty()) << catcher->texts().join(QStringLiteral(" | ")).toStdString();
}

TEST_F(MainWinTest, DcBiasShiftsOnlyTheVoltages)
{
    buildConnected();
    // The voltage axis from the set voltages, the same in every
    // acquisition: 0 V to 30 V in steps of about 1 V.
    ui().mVoltageSwitchButton->setChecked(true);
    ASSERT_FALSE(cntrl().vFromAdc);
    ui().runScanSpin->setValue(1);
    const auto acquire = [&](double bias) {
        ui().dcBiasSpin->setValue(bias);
        EXPECT_EQ(ui().dcBiasSpin->value(), bias);
        ui().runScanButton->click();
        EXPECT_TRUE(spinUntil([&] { return !scanning(); }));
        const uint y = store().yLength();
        return std::vector<double>(store().traces(0), store().traces(0) + 2 * y);
    };
    // A DC bias of 10 V shows the sweep from -10 V to 20 V.
    const std::vector<double> low = acquire(10.0);
    const std::vector<double> high = acquire(25.0);
    // The second bias put other energies at the same points: its
    // acquisition began a new average.
    ASSERT_EQ(acquisitions(), 1u);
    ASSERT_EQ(store().xLength(), 1u);
    const size_t y = low.size() / 2;
    ASSERT_EQ(high.size(), low.size());
    ASSERT_GT(y, 20u);
    // The sweep from 0 V, in steps of a whole number of DAC codes.
    EXPECT_NEAR(low[0], 0.0 - 10.0, 0.2);
    for (size_t j = 0; j < y; ++j) {
        if (j + 1 < y) {
            EXPECT_NEAR(low[j + 1] - low[j], 1.0, 0.1) << "point " << j;
        }
        EXPECT_NEAR(high[j], low[j] - 15.0, 1e-9) << "point " << j;
        // Currents of the simulated sensor: microamperes.
        EXPECT_LT(std::fabs(low[y + j]), 1e-4) << "point " << j;
        EXPECT_LT(std::fabs(high[y + j]), 1e-4) << "point " << j;
    }
}

TEST_F(MainWinTest, StatusBarIsLiveDuringAScan)
{
    buildConnected();
    makeReadsLong();
    ui().runScanSpin->setValue(0);
    ui().runScanButton->click();
    ASSERT_TRUE(scanning());
    EXPECT_TRUE(window->stateLabel->text().startsWith(QStringLiteral("Scan Running...")));
    EXPECT_EQ(window->scanNoLabel->text(), QStringLiteral("Scan No. 0"));
    EXPECT_NE(window->memoryLabel->text(), statustexts::MEMORY_UNKNOWN);
    EXPECT_NE(window->tscanLabel->text(), statustexts::TSCAN_UNKNOWN);
    ui().runScanButton->click();
    EXPECT_EQ(window->stateLabel->text(), QStringLiteral("Idle"));
}

TEST_F(MainWinTest, ANewSweepStartsANewAverageAndOtherChangesKeepIt)
{
    using Apply = std::function<void(MainWinTestAccess&)>;
    struct Case {
        const char* what;
        bool automaticLayout;
        bool newSweep;
        bool betweenRunsOnly;
        Apply apply;
    };
    const Case cases[] = {
        // Grid 2 moved by 5 V over as many points: the same trace length.
        {"grid 2's sweep moved", false, true, false,
         [](MainWinTestAccess& w) {
             w.ui.vaEndSpin->setValue(35.0);
             w.ui.vaStartSpin->setValue(5.0);
         }},
        {"the collector's fixed voltage", false, true, false,
         [](MainWinTestAccess& w) { w.ui.vbStartSpin->setValue(w.ui.vbStartSpin->value() - 10.0); }},
        // Nothing is sent: only the voltages subtracted change.
        {"the DC bias", false, true, false, [](MainWinTestAccess& w) { w.ui.dcBiasSpin->setValue(10.0); }},
        // The sweep follows the bias, so the energy axis stays the same.
        {"the DC bias, then Update Scan Parameters", true, true, false,
         [](MainWinTestAccess& w) {
             w.ui.dcBiasSpin->setValue(10.0);
             w.ui.updateScanButton->click();
         }},
        {"the samples per step", false, false, false,
         [](MainWinTestAccess& w) { w.ui.smplPerStepSpin->setValue(w.ui.smplPerStepSpin->value() + 8); }},
        {"a settling delay", false, false, false,
         [](MainWinTestAccess& w) { w.ui.ivdSpin->setValue(w.ui.ivdSpin->value() + 10); }},
        {"the measuring range", false, false, false,
         [](MainWinTestAccess& w) {
             (w.ui.mRangeButton_2->isChecked() ? w.ui.mRangeButton_1 : w.ui.mRangeButton_2)->setChecked(true);
         }},
        {"the same settings restored", false, false, false,
         [](MainWinTestAccess& w) {
             w.writeSettings(QString());
             w.readSettings(QString());
         }},
        {"Update Scan Parameters with nothing changed", true, false, false,
         [](MainWinTestAccess& w) { w.ui.updateScanButton->click(); }},
        {"the unit connected again", false, false, true,
         [](MainWinTestAccess& w) {
             w.ui.connectButton->click();
             w.ui.connectButton->click();
             EXPECT_TRUE(w.cntrl.connected);
         }},
    };
    const auto run = [&](int count) {
        ui().runScanSpin->setValue(count);
        ui().runScanButton->click();
        ASSERT_TRUE(spinUntil([&] { return !scanning(); }));
    };

    for (const Case& c : cases) {
        for (const bool duringRun : {true, false}) {
            if (duringRun && c.betweenRunsOnly)
                continue;
            SCOPED_TRACE(testing::Message() << c.what << (duringRun ? ", during a run" : ", between runs"));
            window.reset();
            usbsim::reset();
            usbsim::setInstantPacing(true);
            buildConnected();
            if (c.automaticLayout)
                ui().actionStandard->setChecked(true);

            // Two acquisitions, the change, three more; "Clear Data before
            // starting new scan" is off.
            if (duringRun) {
                bool appliedWhileScanning = false;
                bool armed = true;
                // Applied once the loop has taken the second acquisition and
                // started the next read: through the pause of a running scan.
                const QMetaObject::Connection hook =
                    QObject::connect(&plotter(), &TracePlotter::ionFluxDensityChanged, window.get(), [&] {
                        if (!armed || acquisitions() != 2)
                            return;
                        armed = false;
                        QTimer::singleShot(0, window.get(), [&] {
                            appliedWhileScanning = scanning();
                            c.apply(*window);
                        });
                    });
                run(5);
                QObject::disconnect(hook);
                ASSERT_TRUE(appliedWhileScanning);
            } else {
                run(2);
                ASSERT_EQ(acquisitions(), 2u);
                c.apply(*window);
                run(3);
            }
            QApplication::processEvents();
            EXPECT_TRUE(catcher->seen.empty()) << catcher->texts().join(QStringLiteral(" | ")).toStdString();

            const unsigned expected = c.newSweep ? 3u : 5u;
            EXPECT_EQ(acquisitions(), expected);
            EXPECT_EQ(store().stored(), expected);
            ASSERT_GT(store().stored(), 0u);
            EXPECT_EQ(averageTrace(store()), meanOfStoredTraces(store()));
        }
    }
}
