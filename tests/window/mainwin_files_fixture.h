// A real main window in the test's sandbox with its members in reach and
// the simulated unit at instant pacing; the modal dialogs the window opens
// (message boxes, file dialogs, the export dialog) are answered by a
// DialogScript.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include "appconstants.h"
#include "exportfiledialog.h"
#include "mainwin_form_fixture.h"
#include "mainwin_test_access.h"
#include "modal_dialogs.h"
#include "settingsgroups.h"
#include "traceplot.h"
#include "traceplotter.h"
#include "tracestore.h"
#include "usbmodule_control.h"
#include "standin_bitstreams.h"

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

inline QByteArray readAll(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeAll(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The state of every control a "MainWin" key stores, as text, by key; the
// window's own keys (geometry, state, the hidden advanced mode) are left out.
inline std::map<std::string, QString> controlStates(const Ui_MainWinClass& ui, bool dataFileKeysOnly = false)
{
    std::map<std::string, QString> states;
    for (const settingsgroups::Key& key : settingsgroups::mainWinKeys()) {
        if (!key.object || (dataFileKeysOnly && !key.fromDataFile))
            continue;
        QObject* object = key.object(ui);
        QString value;
        using settingsgroups::Kind;
        switch (key.kind) {
        case Kind::Action:
            value = QString::number(static_cast<QAction*>(object)->isChecked());
            break;
        case Kind::Button:
            value = QString::number(static_cast<QAbstractButton*>(object)->isChecked());
            break;
        case Kind::DoubleSpin:
            value = QString::number(static_cast<QDoubleSpinBox*>(object)->value(), 'g', 17);
            break;
        case Kind::IntSpin:
            value = QString::number(static_cast<QSpinBox*>(object)->value());
            break;
        case Kind::Text:
            value = static_cast<QLineEdit*>(object)->text();
            break;
        case Kind::MeasuringRange:
            value = ui.mRangeButton_0->isChecked()   ? QStringLiteral("0")
                    : ui.mRangeButton_1->isChecked() ? QStringLiteral("1")
                    : ui.mRangeButton_2->isChecked() ? QStringLiteral("2")
                                                     : QStringLiteral("3");
            break;
        default:
            break;
        }
        states[key.key] = value;
    }
    return states;
}

// The stored traces of the plot, newest first.
inline std::vector<std::vector<double>> plotTraces(TracePlotter& plotter)
{
    const TraceStore& store = plotter.tracePlot()->traceStore();
    std::vector<std::vector<double>> traces;
    const std::size_t size = 2 * std::size_t(store.yLength()) * store.xLength();
    for (uint k = 0; k < store.stored(); ++k)
        traces.emplace_back(store.traces(k), store.traces(k) + size);
    return traces;
}

// One acquisition of `points` sweep points, distinct per `seed`.
inline std::vector<double> acquisition(int points, int seed)
{
    std::vector<double> data(2 * std::size_t(points));
    for (int j = 0; j < points; ++j) {
        data[std::size_t(j)] = j - 10.0;
        data[std::size_t(points + j)] = -1e-6 * (seed + 1) / (1.0 + j);
    }
    return data;
}

inline void addAcquisition(TracePlotter& plotter, int points, int seed)
{
    std::vector<double> data = acquisition(points, seed);
    plotter.addData(data.data(), 1, uint(points), 1.0, 0);
}

// Lines of the controller's log file that contain `text`.
inline int logLines(const char* text)
{
    std::ifstream log("veltor.log");
    int count = 0;
    for (std::string line; std::getline(log, line);)
        if (line.find(text) != std::string::npos)
            ++count;
    return count;
}

// The last line of the controller's log file that contains `text`.
inline std::string lastLogLine(const char* text)
{
    std::ifstream log("veltor.log");
    std::string last;
    for (std::string line; std::getline(log, line);)
        if (line.find(text) != std::string::npos)
            last = line;
    return last;
}

// Waits, however long the machine takes, until `done` holds or a minute
// has passed; the caller asserts the outcome.
inline bool waitUntil(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 60000);
}

class MainWinFilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initProgramResources(); }

    void SetUp() override
    {
        usbsim::reset();
        usbsim::setInstantPacing(true);
        // The blocks the unit receives are read back by the tests.
        usbsim::recordJournal(true);
        writeStandInBitstreams();
        // Autosave would clear the modified flag after every acquisition.
        writeAll(QStringLiteral("veltor.ini"), "[Preferences]\nautoSave=false\n");
    }

    std::unique_ptr<MainWinTestAccess> makeWindow() { return std::make_unique<MainWinTestAccess>(); }

    // Connects the window to the simulated unit.
    static void connectUnit(MainWinTestAccess& win)
    {
        win.ui.connectButton->setChecked(true);
        ASSERT_TRUE(win.cntrl.connected);
    }
};
