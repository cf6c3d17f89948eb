// The real main window with its protected members in reach of the tests,
// shown on the offscreen platform so that visibility is what a user sees.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "mainwin.h"

#include <functional>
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

// What a modal message box showed while `action` ran; the box is closed as
// soon as it is read. Empty title and text when no box came up.
struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int count = 0;
};

inline ShownBox runWithModalBox(const std::function<void()>& action)
{
    ShownBox shown;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown.title = box->windowTitle();
        shown.text = box->text();
        shown.icon = box->icon();
        ++shown.count;
        box->done(0);
    });
    watcher.start();
    action();
    // A box that an action would show comes up before it returns.
    QApplication::processEvents();
    watcher.stop();
    return shown;
}
