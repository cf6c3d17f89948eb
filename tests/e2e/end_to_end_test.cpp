// One user's session with veltorctl on a real X server: the window shown,
// every step taken with the mouse and keyboard on its widgets and menus, the
// modal dialogs answered from their own event loops. The session starts in an
// empty working directory with the unit's bitstreams beside it, connects the
// simulated unit and takes a first scan in the automatic layout, then a
// counted time-averaged run and a synchronised run whose sweep and current
// range change while they run, saves, closes, starts again, opens the file
// and connects with its traces kept, exports it to a spreadsheet and a MAT
// file and changes the display mode with the keyboard's focus in a number
// field, prints the plot to PDF, and finally runs with autosave on and opens
// an autosave file. The files are read back by independent readers (Python's csv module,
// scipy, pdfinfo) run as processes.
#include "iedfpeaks.h"
#include "session_helpers.h"

namespace {

class EndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initProgramResources(); }

    void SetUp() override
    {
        usbsim::reset();
        usbsim::setInstantPacing(true);
        usbsim::setTtlLockReads(0);
        // The working directory starts empty but for the bitstreams, as the
        // program's start script lays it out.
        ASSERT_TRUE(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        const QDir share(QStringLiteral(VELTOR_BINARY_DIR "/share"));
        const QStringList bitstreams = share.entryList({QStringLiteral("*.rbf")}, QDir::Files);
        ASSERT_FALSE(bitstreams.isEmpty());
        for (const QString& name : bitstreams)
            ASSERT_TRUE(QFile::copy(share.filePath(name), name));
    }

    void TearDown() override { win.reset(); }

    // Starts the program's window and makes it the active window, so that
    // its shortcuts reach it.
    void startWindow()
    {
        win = std::make_unique<MainWinTestAccess>();
        win->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get(), kPatienceMs));
        ASSERT_TRUE(activateAndWait(win.get())) << "the window never became active";
        stateLabel = statusLabel("Idle");
        scanNoLabel = statusLabel("Scan No.");
        connectionLabel = statusLabel("Not connected");
        ASSERT_TRUE(stateLabel && scanNoLabel && connectionLabel);
    }

    QLabel* statusLabel(const char* startsWith)
    {
        for (QLabel* label : win->statusBar()->findChildren<QLabel*>())
            if (label->text().startsWith(QString::fromLatin1(startsWith)))
                return label;
        return nullptr;
    }

    Ui_MainWinClass& ui() { return win->ui; }
    const TraceStore& store() { return win->plotter().tracePlot()->traceStore(); }

    // A key pressed in the window. A dialog that just closed may leave no
    // window active for a moment, and shortcuts reach only the active one.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ASSERT_TRUE(activateAndWait(win.get())) << "the window never became active";
        QTest::keyClick(win.get(), k, modifiers);
    }

    // A key pressed where the keyboard's focus is, after a click into
    // `field`: the field sees the key first, as a person's keystroke does.
    // The click gives the focus only in the active window.
    void keyInField(QWidget* field, Qt::Key k, Qt::KeyboardModifiers modifiers)
    {
        ASSERT_TRUE(activateAndWait(win.get())) << "the window never became active";
        QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(6, field->height() / 2));
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(holdsFocus(field)) << (focus ? focus->objectName().toStdString() : "none");
        QTest::keyClick(focus, k, modifiers);
    }

    void click(QAbstractButton* button)
    {
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Clicks a menu of the menu bar open and an entry of it, through a
    // submenu when one is given. The window is made active first, as a
    // person's click makes it: a dialog that just closed leaves its loss
    // of the focus pending, and the program going inactive closes every
    // open menu.
    void chooseMenu(QMenu* menu, QAction* entry, QMenu* submenu = nullptr)
    {
        ASSERT_TRUE(activateAndWait(win.get())) << "the window never became active";
        QMenuBar* bar = win->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(eventually([menu] { return menu->isVisible(); })) << menu->objectName().toStdString();
        QMenu* holder = menu;
        if (submenu) {
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                              menu->actionGeometry(submenu->menuAction()).center());
            ASSERT_TRUE(eventually([submenu] { return submenu->isVisible(); }))
                << submenu->objectName().toStdString();
            holder = submenu;
        }
        ASSERT_TRUE(entry->isEnabled()) << entry->objectName().toStdString();
        QTest::mouseClick(holder, Qt::LeftButton, Qt::NoModifier, holder->actionGeometry(entry).center());
    }

    // Types a value into a spin box: click into it, select all, type, Enter.
    void typeInto(QAbstractSpinBox* spin, const QString& text)
    {
        ASSERT_TRUE(spin->isVisible() && spin->isEnabled()) << spin->objectName().toStdString();
        QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, QPoint(6, spin->height() / 2));
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, text);
        QTest::keyClick(spin, Qt::Key_Return);
    }

    // Preferences opened with F8, autosave clicked to `on`, closed.
    void setAutoSave(bool on)
    {
        ASSERT_NO_FATAL_FAILURE(key(Qt::Key_F8));
        auto* dialog = win->findChild<SettingsDialog*>();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(eventually([dialog] { return dialog->isVisible(); }));
        auto* autoSave = dialog->findChild<QCheckBox*>(QStringLiteral("autoSaveBox"));
        clickTo(autoSave, on);
        click(dialog->findChild<QPushButton*>(QStringLiteral("buttonClose")));
        ASSERT_TRUE(eventually([dialog] { return !dialog->isVisible(); }));
        EXPECT_EQ(dialog->autoSave(), on);
    }

    void connectWithF5()
    {
        ASSERT_NO_FATAL_FAILURE(key(Qt::Key_F5));
        ASSERT_TRUE(eventually([this] { return win->cntrl.connected; }));
        EXPECT_TRUE(ui().connectButton->isChecked());
        EXPECT_EQ(ui().connectButton->text(), QStringLiteral("Disconnect VCU"));
        EXPECT_EQ(connectionLabel->text(), QStringLiteral("<font color=\"#060\">Connected"));
        EXPECT_EQ(stateLabel->text(), QStringLiteral("Idle"));
        EXPECT_TRUE(ui().runScanButton->isEnabled());
        EXPECT_NE(usbsim::handleOf("QUSB-0"), 0);
        EXPECT_TRUE(usbsim::fpgaConfigured());
    }

    // The unit as a disconnect leaves it: module closed, not sweeping, the
    // last block with the run flag clear and every high-voltage supply off.
    void expectUnitSafe()
    {
        EXPECT_EQ(usbsim::handleOf("QUSB-0"), 0);
        EXPECT_FALSE(usbsim::sweeping());
        const usbsim::UnitBlock block = usbsim::currentBlock();
        EXPECT_FALSE(block.run);
        EXPECT_FALSE(block.hvpsEn);
        EXPECT_FALSE(block.hvpsPos);
        EXPECT_FALSE(block.hvpsNeg);
        EXPECT_EQ(block.hvpsCtl[0], 0u);
        EXPECT_EQ(block.hvpsCtl[1], 0u);
        EXPECT_EQ(block.hvpsCtl[2], 0u);
    }

    void expectIdle()
    {
        EXPECT_FALSE(win->scanning);
        EXPECT_FALSE(ui().runScanButton->isChecked());
        EXPECT_EQ(ui().runScanButton->text(), QStringLiteral("Run Scans"));
        EXPECT_EQ(ui().actionScan->text(), QStringLiteral("Run Scans"));
        EXPECT_EQ(stateLabel->text(), QStringLiteral("Idle"));
        EXPECT_TRUE(ui().vaStartSpin_2->isEnabled());
    }

    // The newest trace's voltages, frame 0: the sweep of the boxes less the
    // DC bias, within what the DAC's codes (about 0.1 V) make of the steps.
    void expectSweepAxis()
    {
        const double start = ui().vaStartSpin->value();
        const double step = ui().vaStepSpin->value();
        const double bias = ui().dcBiasSpin->value();
        const double* trace = store().traces(0);
        ASSERT_TRUE(trace);
        for (uint j = 0; j < store().yLength(); ++j)
            ASSERT_NEAR(trace[j], start + j * step - bias, 0.5) << "point " << j;
    }

    void firstSession();
    void reopenAndExport();
    void autosaveRun();

    std::unique_ptr<MainWinTestAccess> win;
    QLabel* stateLabel = nullptr;
    QLabel* scanNoLabel = nullptr;
    QLabel* connectionLabel = nullptr;

    // What the first window showed when it saved the session.
    std::map<std::string, QString> savedControls;
    std::vector<std::vector<double>> savedTraces;
    uint savedFrames = 0;
    uint savedPoints = 0;
};

void EndToEndTest::firstSession()
{
    DialogScript script;
    ASSERT_NO_FATAL_FAILURE(startWindow());
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    EXPECT_EQ(connectionLabel->text(), QStringLiteral("Not connected"));
    EXPECT_FALSE(ui().runScanButton->isEnabled());

    // Autosave is on in a new installation; this user keeps files by hand.
    ASSERT_NO_FATAL_FAILURE(setAutoSave(false));
    ASSERT_NO_FATAL_FAILURE(connectWithF5());

    // A first scan in the automatic layout, over the default ion energy
    // range of 50 eV, shows the plasma's lower ion population as an IEDF
    // peak at its energy and the upper one's edge rising at the end.
    ASSERT_TRUE(ui().actionStandard->isChecked());
    EXPECT_EQ(ui().ionEnergyRangeSpin->value(), 50.0);
    ASSERT_NO_FATAL_FAILURE(typeInto(ui().runScanSpin, QStringLiteral("1")));
    ASSERT_NO_FATAL_FAILURE(click(ui().runScanButton));
    ASSERT_TRUE(eventually([this] { return !win->scanning; }));
    ASSERT_EQ(store().stored(), 1u);
    const std::vector<IedfPeak> lower = shownIedfPeaks(store());
    ASSERT_EQ(lower.size(), 1u);
    EXPECT_NEAR(lower[0].energy, 20.0, 2.0);
    const uint last = store().yLength() - 1 - store().remEnd();
    EXPECT_GT(store().avgdIdV()[last], 0.1 * lower[0].iedf);

    // A range of 80 eV shows both populations as peaks at their energies.
    ASSERT_NO_FATAL_FAILURE(typeInto(ui().ionEnergyRangeSpin, QStringLiteral("80")));
    EXPECT_EQ(ui().ionEnergyRangeSpin->value(), 80.0);
    ASSERT_NO_FATAL_FAILURE(click(ui().runScanButton));
    ASSERT_TRUE(eventually([this] { return !win->scanning; }));
    ASSERT_EQ(store().stored(), 1u);
    const std::vector<IedfPeak> peaks = shownIedfPeaks(store());
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_NEAR(peaks[0].energy, 20.0, 2.0);
    EXPECT_NEAR(peaks[1].energy, 55.0, 2.0);
    EXPECT_GT(peaks[0].iedf, 0.0);
    EXPECT_GT(peaks[1].iedf, 0.0);

    ASSERT_NO_FATAL_FAILURE(chooseMenu(ui().menuMode, ui().actionAdvanced));
    ASSERT_TRUE(ui().actionAdvanced->isChecked());
    ASSERT_TRUE(eventually([this] { return ui().vaEndSpin_2->isVisible(); }));

    // A sweep of grid 2 from 0 V to 20 V in 1 V steps: 21 points.
    ASSERT_NO_FATAL_FAILURE(typeInto(ui().vaStartSpin_2, QStringLiteral("0")));
    ASSERT_NO_FATAL_FAILURE(typeInto(ui().vaEndSpin_2, QStringLiteral("20")));
    ASSERT_NO_FATAL_FAILURE(typeInto(ui().vaStepSpin_2, QStringLiteral("1")));
    EXPECT_EQ(ui().vaEndSpin->value(), 20.0);
    EXPECT_EQ(ui().vaStepSpin->value(), 1.0);

    // A counted time-averaged run of three acquisitions.
    EXPECT_FALSE(ui().syncScanEnButton->isChecked());
    ASSERT_NO_FATAL_FAILURE(typeInto(ui().runScanSpin, QStringLiteral("3")));
    ASSERT_EQ(ui().runScanSpin->value(), 3);
    ASSERT_NO_FATAL_FAILURE(click(ui().runScanButton));
    ASSERT_TRUE(eventually([this] { return !win->scanning; }));
    ASSERT_NO_FATAL_FAILURE(expectIdle());
    EXPECT_EQ(win->scanCount, 3);
    EXPECT_EQ(store().stored(), 3u);
    EXPECT_EQ(store().xLength(), 1u);
    EXPECT_EQ(scanNoLabel->text(), QStringLiteral("Scan No. 3"));
    EXPECT_FALSE(usbsim::sweeping());
    // The voltage axis is the sweep less the DC bias: 20 steps from 0 V.
    EXPECT_EQ(store().yLength(), 20u);
    ASSERT_NO_FATAL_FAILURE(expectSweepAxis());

    // A synchronised run without a count, started with F9.
    ASSERT_NO_FATAL_FAILURE(click(ui().syncScanEnButton));
    ASSERT_TRUE(ui().syncScanEnButton->isChecked());
    ASSERT_NO_FATAL_FAILURE(typeInto(ui().runScanSpin, QStringLiteral("0")));
    ASSERT_EQ(ui().runScanSpin->value(), 0);
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_F9));
    ASSERT_TRUE(win->scanning);
    EXPECT_EQ(ui().runScanButton->text(), QStringLiteral("Stop Scan"));
    EXPECT_FALSE(ui().vaStartSpin_2->isEnabled());
    ASSERT_TRUE(eventually([this] { return store().avgCount() >= 2; }));
    EXPECT_GT(store().xLength(), 1u);
    const uint syncPoints = store().yLength();
    ASSERT_GE(syncPoints, 20u);
    EXPECT_TRUE(usbsim::currentBlock().syncMode);
    EXPECT_TRUE(stateLabel->text().startsWith(QStringLiteral("Scan Running...")))
        << stateLabel->text().toStdString();

    // The sweep's end changed while the unit sweeps: the boxes of the full
    // bottom area come with the proficient controls (Alt+F7, Alt+F3).
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_F7, Qt::AltModifier));
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_F3, Qt::AltModifier));
    ASSERT_TRUE(eventually([this] { return ui().vaEndSpin->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(typeInto(ui().vaEndSpin, QStringLiteral("30")));
    EXPECT_EQ(ui().vaEndSpin->value(), 30.0);
    // Ten steps more per sweep, the last at 30 V.
    ASSERT_TRUE(eventually([&] { return store().yLength() == syncPoints + 10 && store().avgCount() >= 1; }))
        << "points " << store().yLength() << ", acquisitions " << store().avgCount() << ", scanning " << win->scanning
        << ", unit sweeping " << usbsim::sweeping() << ", sweep " << ui().vaStartSpin->value() << " to "
        << ui().vaEndSpin->value() << " by " << ui().vaStepSpin->value();
    EXPECT_TRUE(win->scanning);
    ASSERT_NO_FATAL_FAILURE(expectSweepAxis());

    // The measuring range changed while the unit sweeps.
    QAbstractButton* range = nullptr;
    for (QAbstractButton* b : {ui().mRangeButton_0, ui().mRangeButton_1, ui().mRangeButton_2, ui().mRangeButton_3})
        if (!range && b->isVisible() && !b->isChecked())
            range = b;
    ASSERT_TRUE(range);
    auto rangeBits = [] {
        const usbsim::UnitBlock block = usbsim::currentBlock();
        return std::make_pair(block.relays, block.gain);
    };
    const auto rangeBefore = rangeBits();
    const unsigned countBefore = store().avgCount();
    ASSERT_NO_FATAL_FAILURE(click(range));
    EXPECT_TRUE(range->isChecked());
    EXPECT_NE(rangeBits(), rangeBefore);
    ASSERT_TRUE(eventually([&] { return store().avgCount() >= countBefore + 2; }));
    EXPECT_TRUE(win->scanning);
    EXPECT_TRUE(usbsim::currentBlock().run);

    // Stop with the button.
    ASSERT_NO_FATAL_FAILURE(click(ui().runScanButton));
    ASSERT_NO_FATAL_FAILURE(expectIdle());
    EXPECT_FALSE(usbsim::sweeping());
    EXPECT_FALSE(usbsim::currentBlock().run);
    EXPECT_TRUE(win->plotter().isModified());
    EXPECT_TRUE(script.seen.empty()) << script.seen.front().toStdString();

    // File > Save As, the name typed into its dialog.
    savedControls = controlStates(ui());
    savedTraces = plotTraces(win->plotter());
    savedFrames = store().xLength();
    savedPoints = store().yLength();
    ASSERT_FALSE(savedTraces.empty());
    script.chooseFile(QStringLiteral("session"));
    ASSERT_NO_FATAL_FAILURE(chooseMenu(ui().menuFile, ui().actionSave_As));
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_TRUE(script.seen[0].startsWith(QStringLiteral("QFileDialog:"))) << script.seen[0].toStdString();
    const QString saved = QDir::current().absoluteFilePath(QStringLiteral("session.vdf"));
    ASSERT_TRUE(QFile::exists(saved)) << QDir::current().entryList().join(QLatin1Char(' ')).toStdString() << " / "
                                      << win->plotter().saveDirName.toStdString();
    EXPECT_FALSE(win->plotter().isModified());
    EXPECT_EQ(win->plotter().sessionName(), saved);

    // File > Exit: the data are saved, so nothing is asked; the close
    // disconnects the unit.
    ASSERT_NO_FATAL_FAILURE(chooseMenu(ui().menuFile, ui().actionExit));
    ASSERT_TRUE(eventually([this] { return !win->isVisible(); }));
    EXPECT_EQ(script.seen.size(), 1u);
    EXPECT_FALSE(win->cntrl.connected);
    expectUnitSafe();
    win.reset();
    EXPECT_TRUE(QFile::exists(QStringLiteral("veltor.ini")));
}

void EndToEndTest::reopenAndExport()
{
    DialogScript script;
    ASSERT_NO_FATAL_FAILURE(startWindow());
    EXPECT_FALSE(win->cntrl.connected);
    EXPECT_EQ(store().stored(), 0u);

    // A control changed before the open; the file brings back its value.
    ASSERT_TRUE(eventually([this] { return ui().vaEndSpin_2->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(typeInto(ui().vaEndSpin_2, QStringLiteral("12")));
    ASSERT_EQ(ui().vaEndSpin->value(), 12.0);

    script.chooseFile(QStringLiteral("session.vdf"));
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_O, Qt::ControlModifier));
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_EQ(plotTraces(win->plotter()), savedTraces);
    EXPECT_EQ(store().xLength(), savedFrames);
    EXPECT_EQ(store().yLength(), savedPoints);
    EXPECT_EQ(controlStates(ui()), savedControls);
    EXPECT_EQ(ui().vaEndSpin->value(), 30.0);
    EXPECT_TRUE(ui().syncScanEnButton->isChecked());
    EXPECT_EQ(win->plotter().sessionName(), QDir::current().absoluteFilePath(QStringLiteral("session.vdf")));
    EXPECT_FALSE(win->header().value(0).isEmpty());

    // Connecting sends every setting to the unit and leaves the opened
    // traces, their name and the scan number on screen.
    const QString scanNo = scanNoLabel->text();
    ASSERT_NO_FATAL_FAILURE(connectWithF5());
    EXPECT_EQ(plotTraces(win->plotter()), savedTraces);
    EXPECT_EQ(win->plotter().sessionName(), QDir::current().absoluteFilePath(QStringLiteral("session.vdf")));
    EXPECT_FALSE(win->plotter().isModified());
    EXPECT_EQ(scanNoLabel->text(), scanNo);

    const uint frames = store().xLength();
    const uint points = store().yLength();
    const uint traces = std::min(store().stored(), 32u);
    uint remStart = 0, remEnd = 0;
    store().getRemPoints(remStart, remEnd);
    const uint rows = points - remStart - remEnd;
    ASSERT_GT(rows, 0u);

    // Spreadsheet export through Ctrl+E, read back with Python's csv module.
    const QString csvName = QDir::current().absoluteFilePath(QStringLiteral("session.csv"));
    // Pressed with the keyboard's focus in the DC-bias box, whose line edit
    // would take Ctrl+E as the end of the line.
    script.then(exportAs(sessionExport(QStringLiteral("session.csv"), true)));
    ASSERT_NO_FATAL_FAILURE(keyInField(ui().dcBiasSpin, Qt::Key_E, Qt::ControlModifier));
    ASSERT_EQ(script.seen.size(), 2u);
    ASSERT_TRUE(QFile::exists(csvName));
    {
        const ProcessResult read = runProcess(
            QStringLiteral("/usr/bin/python3"),
            {sourceFile("tests/files/check_csv.py"), csvName, QStringLiteral("3b"), QStringLiteral("6"),
             QStringLiteral("traces")});
        ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
        const QJsonObject csv = QJsonDocument::fromJson(read.out).object();
        EXPECT_TRUE(csv.value(QStringLiteral("errors")).toArray().isEmpty()) << read.out.toStdString();
        const QJsonArray header = csv.value(QStringLiteral("header")).toArray();
        ASSERT_EQ(header.size(), 6);
        EXPECT_EQ(header[0].toString(), QStringLiteral("HEADER"));
        EXPECT_EQ(header[1].toString(), QStringLiteral("deviceName;") + win->header().value(0));
        EXPECT_EQ(header[3].toString(), QStringLiteral("softwareVersion;2.5.1"));
        EXPECT_TRUE(csv.value(QStringLiteral("data")).toBool());
        EXPECT_EQ(csv.value(QStringLiteral("heading")).toArray().size(), int(1 + traces));
        const QJsonArray blocks = csv.value(QStringLiteral("blocks")).toArray();
        ASSERT_EQ(blocks.size(), int(frames));
        for (uint f = 0; f < frames; ++f) {
            const QJsonArray table = blocks[int(f)].toObject().value(QStringLiteral("rows")).toArray();
            ASSERT_EQ(table.size(), int(rows)) << "frame " << f;
            for (uint j = 0; j < rows; ++j) {
                const QJsonArray row = table[int(j)].toArray();
                ASSERT_EQ(row.size(), int(1 + traces)) << "frame " << f << " row " << j;
                const uint point = remStart + j;
                auto close = [](double got, double want) {
                    return std::fabs(got - want) <= 1e-5 * std::fabs(want) + 1e-300;
                };
                EXPECT_TRUE(close(row[0].toDouble(), store().traces(0)[point]))
                    << "frame " << f << " row " << j << ": " << row[0].toDouble();
                for (uint k = 0; k < traces; ++k) {
                    const double want = store().traces(k)[2 * std::size_t(points) * f + points + point];
                    EXPECT_TRUE(close(row[int(1 + k)].toDouble(), want))
                        << "frame " << f << " row " << j << " trace " << k << ": " << row[int(1 + k)].toDouble()
                        << " against " << want;
                }
            }
        }
    }

    // Ctrl+D in the same box steps the display mode round: normal,
    // average, envelope and back to where it was.
    auto displayMode = [this] {
        return ui().actionAverage->isChecked() ? 1 : ui().actionEnvelope->isChecked() ? 2 : 0;
    };
    const int modeBefore = displayMode();
    for (int press = 1; press <= 3; ++press) {
        ASSERT_NO_FATAL_FAILURE(keyInField(ui().dcBiasSpin, Qt::Key_D, Qt::ControlModifier));
        EXPECT_EQ(displayMode(), (modeBefore + press) % 3) << "press " << press;
    }
    EXPECT_EQ(plotTraces(win->plotter()), savedTraces);

    // MAT export, read back with scipy.io.loadmat.
    const QString matName = QDir::current().absoluteFilePath(QStringLiteral("session.mat"));
    script.then(exportAs(sessionExport(QStringLiteral("session.mat"), false)));
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_E, Qt::ControlModifier));
    ASSERT_EQ(script.seen.size(), 3u);
    ASSERT_TRUE(QFile::exists(matName));
    {
        const ProcessResult read =
            runProcess(QStringLiteral("/usr/bin/python3"), {sourceFile("tests/files/check_mat.py"), matName});
        ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
        const QList<QByteArray> lines = read.out.split('\n');
        QStringList names;
        std::map<QString, std::vector<quint64>> bits;
        QString last;
        for (const QByteArray& line : lines) {
            const QList<QByteArray> words = line.split(' ');
            if (words.value(0) == "var") {
                last = QString::fromLatin1(words.value(1));
                names << last;
                EXPECT_EQ(words.value(2).toUInt(), frames) << line.toStdString();
                EXPECT_EQ(words.value(3).toUInt(), last == QStringLiteral("t") ? 1u : points) << line.toStdString();
            } else if (words.value(0) == "bits") {
                for (int k = 1; k < words.size(); ++k)
                    bits[last].push_back(words[k].toULongLong(nullptr, 16));
            } else if (words.value(0) == "bad") {
                ADD_FAILURE() << line.toStdString();
            }
        }
        QStringList expected;
        for (uint k = 0; k < traces; ++k)
            expected << QStringLiteral("v%1").arg(k) << QStringLiteral("i%1").arg(k) << QStringLiteral("dIdV%1").arg(k);
        expected << QStringLiteral("t");
        EXPECT_EQ(names, expected);
        // Voltages and currents bit for bit, frame by frame.
        for (uint k = 0; k < traces; ++k) {
            const std::vector<quint64>& v = bits[QStringLiteral("v%1").arg(k)];
            const std::vector<quint64>& i = bits[QStringLiteral("i%1").arg(k)];
            ASSERT_EQ(v.size(), std::size_t(frames) * points);
            ASSERT_EQ(i.size(), std::size_t(frames) * points);
            const double* trace = store().traces(k);
            for (uint f = 0; f < frames; ++f)
                for (uint j = 0; j < points; ++j) {
                    quint64 want = 0;
                    std::memcpy(&want, &trace[2 * std::size_t(points) * f + j], 8);
                    ASSERT_EQ(v[std::size_t(f) * points + j], want) << "v" << k << " frame " << f << " point " << j;
                    std::memcpy(&want, &trace[2 * std::size_t(points) * f + points + j], 8);
                    ASSERT_EQ(i[std::size_t(f) * points + j], want) << "i" << k << " frame " << f << " point " << j;
                }
        }
    }

    // File > Print... > To PDF, checked with pdfinfo.
    script.chooseFile(QStringLiteral("plot"));
    ASSERT_NO_FATAL_FAILURE(chooseMenu(ui().menuFile, ui().actionTo_PDF_2, ui().menuPrint));
    ASSERT_TRUE(eventually([&] { return script.seen.size() == 4u && QFile::exists(QStringLiteral("plot.pdf")); }));
    {
        const ProcessResult info = runProcess(QStringLiteral("pdfinfo"), {QStringLiteral("plot.pdf")});
        ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
        int pages = 0;
        for (const QByteArray& line : info.out.split('\n'))
            if (line.startsWith("Pages:"))
                pages = line.mid(6).trimmed().toInt();
        EXPECT_GE(pages, 1) << info.out.toStdString();
        EXPECT_TRUE(info.out.contains("Creator:")) << info.out.toStdString();
    }
    EXPECT_EQ(script.seen.size(), 4u);
}

void EndToEndTest::autosaveRun()
{
    DialogScript script;
    ASSERT_NO_FATAL_FAILURE(setAutoSave(true));
    const QDir autosaveDir(QDir::current().absoluteFilePath(QStringLiteral("data/autosave")));
    EXPECT_TRUE(autosaveDir.entryList(QDir::Files).isEmpty());

    ASSERT_TRUE(win->cntrl.connected);
    ASSERT_NO_FATAL_FAILURE(typeInto(ui().runScanSpin, QStringLiteral("5")));
    ASSERT_NO_FATAL_FAILURE(click(ui().runScanButton));
    ASSERT_TRUE(eventually([this] { return !win->scanning; }));
    ASSERT_NO_FATAL_FAILURE(expectIdle());
    EXPECT_EQ(win->scanCount, 5);
    EXPECT_EQ(scanNoLabel->text(), QStringLiteral("Scan No. 5"));
    EXPECT_TRUE(script.seen.empty());

    // One autosave file per acquisition; the plot counts as kept.
    QStringList files = autosaveDir.entryList({QStringLiteral("*.vdf")}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 5) << files.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(win->plotter().isModified());
    const std::vector<std::vector<double>> before = plotTraces(win->plotter());
    ASSERT_FALSE(before.empty());

    // The last file by name, opened with File > Open: its traces are the
    // newest run of those on screen at its time, in their order.
    // A path through folders is set into the name field whole: typed key by
    // key, the dialog's completion would walk into each folder.
    script.chooseFile(autosaveDir.filePath(files.last()));
    ASSERT_NO_FATAL_FAILURE(chooseMenu(ui().menuFile, ui().actionOpen));
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_EQ(win->plotter().sessionName(), autosaveDir.filePath(files.last()));
    const std::vector<std::vector<double>> opened = plotTraces(win->plotter());
    ASSERT_FALSE(opened.empty());
    ASSERT_LE(opened.size(), before.size());
    bool found = false;
    for (std::size_t offset = 0; offset + opened.size() <= before.size() && !found; ++offset)
        found = std::equal(opened.begin(), opened.end(), before.begin() + std::ptrdiff_t(offset));
    EXPECT_TRUE(found) << opened.size() << " traces opened of " << before.size();

    // F5 again disconnects; the unit is left safe.
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_F5));
    ASSERT_TRUE(eventually([this] { return !win->cntrl.connected; }));
    EXPECT_EQ(connectionLabel->text(), QStringLiteral("Not connected"));
    EXPECT_EQ(ui().connectButton->text(), QStringLiteral("Connect VCU"));
    EXPECT_FALSE(ui().runScanButton->isEnabled());
    expectUnitSafe();

    EXPECT_TRUE(win->close());
    EXPECT_EQ(script.seen.size(), 1u);
}

TEST_F(EndToEndTest, OneUsersSessionFromConnectToAutosave)
{
    ASSERT_NO_FATAL_FAILURE(firstSession());
    ASSERT_NO_FATAL_FAILURE(reopenAndExport());
    ASSERT_NO_FATAL_FAILURE(autosaveRun());
}

} // namespace
