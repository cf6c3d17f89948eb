// The real main window against the simulated unit: a catcher of its
// message boxes, and a fixture that builds the window in the sandbox with
// the unit's bitstreams beside it.
#pragma once

#include "mainwin_form_fixture.h"
#include "mainwin_test_access.h"
#include "modal_dialogs.h"
#include "statustexts.h"
#include "traceplot.h"
#include "traceplotter.h"
#include "tracestore.h"
#include "usbmodule_control.h"
#include "usbmodule_fpga_control.h"
#include "usbmodule_stream_control.h"
#include "usbmodule_ttl_control.h"
#include "usbmodule_unit_control.h"
#include "standin_bitstreams.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Notes every message box the window shows while it lives, with what the
// unit and the window were doing at that moment; the dialogs are closed.
class MessageCatcher {
public:
    struct Seen {
        QString text;
        bool unitSweeping;
        bool windowScanning;
    };
    explicit MessageCatcher(std::function<bool()> windowScanning = [] { return false; })
        : scanning(std::move(windowScanning))
    {
        dialogs.watch([this](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                EXPECT_EQ(box->windowTitle(), QStringLiteral("Veltor System"));
                seen.push_back({box->text(), usbsim::sweeping(), scanning()});
            }
        });
    }
    QStringList texts() const
    {
        QStringList out;
        for (const Seen& s : seen)
            out << s.text;
        return out;
    }
    void clear() { seen.clear(); }

    std::vector<Seen> seen;

private:
    std::function<bool()> scanning;
    // No steps: every dialog is rejected once noted.
    DialogScript dialogs;
};

inline std::string readAll(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline size_t occurrences(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// Runs the event loop until `done` holds; false when it never did within a
// bound far beyond any machine's need (a stall, not a slow machine).
inline bool spinUntil(const std::function<bool()>& done, int boundMs = 120000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > boundMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::yieldCurrentThread();
    }
    return true;
}

// The calibration record of a simulated unit: the default one, with other
// hardware flags and voltage limits when asked.
struct UnitRecord {
    uint32_t hwFlags = 0; // 1 time-resolved range option, 2 second variant
    // Channel limits as stored, controller channels a, b, c; empty: default.
    std::vector<double> vRange;
};

inline void installRecord(const UnitRecord& unit)
{
    std::vector<uint8_t> record = usbsim::defaultCalibrationRecord();
    for (int i = 0; i < 4; ++i)
        record[28 + i] = uint8_t(unit.hwFlags >> (8 * i));
    for (size_t k = 0; k < unit.vRange.size(); ++k)
        std::memcpy(&record[40 + 8 * k], &unit.vRange[k], 8);
    usbsim::setI2cMemory(usbsim::CALIBRATION_RECORD_ADDRESS, record);
}

// The cumulative average of the traces the plot holds, summed oldest first
// as they arrived: what the plot's average is when it covers exactly these.
inline std::vector<double> meanOfStoredTraces(const TraceStore& s)
{
    const size_t n = 2 * size_t(s.yLength()) * s.xLength();
    const uint count = s.stored();
    std::vector<double> sum(s.traces(count - 1), s.traces(count - 1) + n);
    for (uint slot = count - 1; slot-- > 0;)
        for (size_t i = 0; i < n; ++i)
            sum[i] += s.traces(slot)[i];
    for (double& v : sum)
        v /= count;
    return sum;
}

// The plot's average as it stands.
inline std::vector<double> averageTrace(const TraceStore& s)
{
    const size_t n = 2 * size_t(s.yLength()) * s.xLength();
    return std::vector<double>(s.avgTrace(), s.avgTrace() + n);
}

class MainWinTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initProgramResources(); }

    void SetUp() override
    {
        usbsim::reset();
        usbsim::setInstantPacing(true);
        usbsim::setTtlLockReads(0);
        writeStandInBitstreams();
    }
    void TearDown() override
    {
        window.reset();
        usbsim::clearFaults();
        usbsim::setInstantPacing(true);
    }

    // A window with autosave and the auto-clear preference off, so the plot
    // counts every acquisition of a session.
    void build()
    {
        catcher = std::make_unique<MessageCatcher>([this] { return scanning(); });
        window = std::make_unique<MainWinTestAccess>();
        window->show();
        window->findChild<QCheckBox*>(QStringLiteral("autoSaveBox"))->setChecked(false);
        window->findChild<QCheckBox*>(QStringLiteral("autoClearData"))->setChecked(false);
        // The manual layout: a scan start keeps the sweep the boxes hold.
        ui().actionAdvanced->setChecked(true);
    }
    // Builds, connects and leaves a valid grid 2 sweep of `points` steps.
    void buildConnected(int points = 30)
    {
        build();
        ui().connectButton->click();
        ASSERT_TRUE(cntrl().connected);
        setSweep(0.0, double(points), 1.0);
        catcher->clear();
    }
    void setSweep(double start, double end, double step)
    {
        ui().vaSweepEnButton->setChecked(true);
        ui().vbSweepEnButton->setChecked(false);
        ui().vcSweepEnButton->setChecked(false);
        ui().vaStartSpin->setValue(start);
        ui().vaEndSpin->setValue(end);
        ui().vaStepSpin->setValue(step);
    }
    // The unit paced like real hardware and one read that lasts minutes:
    // 4000 sweep points 40 ms apart. A stop ends it within one batch.
    void makeReadsLong()
    {
        ui().nsdSpin->setValue(40000);
        setSweep(0.0, 400.0, 0.1);
        usbsim::setInstantPacing(false);
    }

    // A scan that a failure ended: stopped before its message box came up,
    // nothing sweeping behind the box, and the window idle again.
    void expectStoppedBeforeTheMessage(const MessageCatcher::Seen& message)
    {
        EXPECT_FALSE(message.unitSweeping);
        EXPECT_FALSE(message.windowScanning);
        EXPECT_FALSE(scanning());
        EXPECT_FALSE(thread().isRunning());
        EXPECT_FALSE(ui().runScanButton->isChecked());
        EXPECT_EQ(ui().runScanButton->text(), QStringLiteral("Run Scans"));
        EXPECT_EQ(window->stateLabel->text(), QStringLiteral("Idle"));
        EXPECT_FALSE(usbsim::sweeping());
    }

    RaftonCntrl& cntrl() { return window->cntrl; }
    Ui_MainWinClass& ui() { return window->ui; }
    TransactionThread& thread() { return *window->thread; }
    TracePlotter& plotter() { return window->plotter(); }
    const TraceStore& store() { return plotter().tracePlot()->traceStore(); }
    bool scanning() { return window && window->scanning; }
    int scanCount() { return window->scanCount; }
    unsigned acquisitions() { return plotter().avgCount(); }

    size_t logMark = 0;
    void markLog() { logMark = readAll("veltor.log").size(); }
    std::string logSinceMark() { return readAll("veltor.log").substr(logMark); }

    std::unique_ptr<MainWinTestAccess> window;
    std::unique_ptr<MessageCatcher> catcher;
};
