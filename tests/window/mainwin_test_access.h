// The real main window as every window test drives it, and the one way into
// its internals, for the tests, the soak driver and the benchmarks. The window names MainWinTestAccess its friend; as a
// subclass that adds no behaviour, it brings the members the tests read and
// the slots and steps they call into reach (private ones included), so the
// window's own header keeps the access the program needs and no more.
#pragma once

#include <QString>
#include <QStringList>

#include "mainwin.h"

class MainWinTestAccess : public MainWin {
public:
    using MainWin::MainWin;

    // What the window holds.
    using MainWin::actionAdvancedMode;
    using MainWin::actionProficientControls;
    using MainWin::busyPausing;
    using MainWin::cntrl;
    using MainWin::consoleLog;
    using MainWin::consoleTimer;
    using MainWin::exportDialog;
    using MainWin::scanCount;
    using MainWin::scanning;
    using MainWin::settingsDialog;
    using MainWin::thread;
    using MainWin::ui;
    // The status bar's labels.
    using MainWin::connectionLabel;
    using MainWin::fsweepLabel;
    using MainWin::fsyncLabel;
    using MainWin::memoryLabel;
    using MainWin::scanNoLabel;
    using MainWin::stateLabel;
    using MainWin::tscanLabel;

    // Slots and steps the tests call directly.
    using MainWin::about;
    using MainWin::applyConnectLimits;
    using MainWin::exportData;
    using MainWin::exportTo;
    using MainWin::help;
    using MainWin::loadDefConf;
    using MainWin::openData;
    using MainWin::openDataFile;
    using MainWin::readSettings;
    using MainWin::save;
    using MainWin::saveAs;
    using MainWin::saveData;
    using MainWin::writeSettings;

    TracePlotter& plotter() { return *tracePlotter; }

    // The data-set header: device name, date, software and API versions.
    QStringList header() const { return {deviceName, date, softwareVersion, apiVersion}; }
    void setHeader(const QStringList& values)
    {
        deviceName = values.value(0);
        date = values.value(1);
        softwareVersion = values.value(2);
        apiVersion = values.value(3);
    }

    // Sets a hidden mode to `on` by its own slot, which inverts it.
    void setProficient(bool on)
    {
        actionProficientControls->setChecked(!on);
        setProficientControls();
    }
    void setAdvanced(bool on)
    {
        actionAdvancedMode->setChecked(!on);
        setAdvancedMode();
    }
    // The manual layout, not maximised: the bottom area is on screen.
    void setManualLayout()
    {
        ui.actionAdvanced->setChecked(true);
        ui.actionMaximize_Graph->setChecked(false);
        setLayout();
    }
};
