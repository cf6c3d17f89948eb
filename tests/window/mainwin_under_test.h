// The real main window with its protected members in reach of the tests,
// shown on the offscreen platform so that visibility is what a user sees.
#pragma once

#include <gtest/gtest.h>

#include <QString>

#include "mainwin.h"
#include "modal_dialogs.h"

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

class MainWinUnderTest : public MainWin {
public:
    using MainWin::actionAdvancedMode;
    using MainWin::actionProficientControls;
    using MainWin::cntrl;
    using MainWin::consoleLog;
    using MainWin::consoleTimer;
    using MainWin::tracePlotter;
    using MainWin::ui;

    using MainWin::about;
    using MainWin::help;
    using MainWin::setAdvancedMode;
    using MainWin::setBottomFrame;
    using MainWin::setFullScreen;
    using MainWin::setLayout;
    using MainWin::setProficientControls;
    using MainWin::updateConsoleEdit;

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

inline void initWindowResources() { Q_INIT_RESOURCE(veltor); }
