// The console page: the controller's log file, followed once a second while
// the page is on screen.
#include "mainwin.h"

#include <QFile>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

void MainWin::updateConsoleEdit()
{
    // Hidden, the console costs nothing: no read and no new poll until the
    // page is shown again.
    if (!ui.consoleEdit->isVisible())
        return;

    // Where the user left it: at the end the console follows the log,
    // scrolled back it stays put.
    QScrollBar* scroll = ui.consoleEdit->verticalScrollBar();
    consoleLog.setAtEnd(scroll->value() == scroll->maximum());

    QFile log(QString::fromLocal8Bit(cntrl.getLogFileName()));
    const ConsoleLogFollower::Change change =
        log.open(QIODevice::ReadOnly) ? consoleLog.follow(log) : consoleLog.unavailable();
    if (change.kind == ConsoleLogFollower::Change::Kind::Append) {
        QTextCursor cursor(ui.consoleEdit->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(change.text);
    } else if (change.kind == ConsoleLogFollower::Change::Kind::Replace) {
        ui.consoleEdit->setPlainText(change.text);
    }
    if (consoleLog.atEnd())
        scroll->setValue(scroll->maximum());
    consoleTimer->start(1000);
}

void MainWin::setupConsole()
{
    consoleTimer = new QTimer(this);
    consoleTimer->setSingleShot(true);
    connect(consoleTimer, &QTimer::timeout, this, &MainWin::updateConsoleEdit);

    // The scroll range grows with new text and changes with the page's
    // size, which is laid out only after the page is first shown: a console
    // at its end stays there.
    QScrollBar* scroll = ui.consoleEdit->verticalScrollBar();
    connect(scroll, &QScrollBar::rangeChanged, this, [this, scroll](int, int maximum) {
        if (consoleLog.atEnd())
            scroll->setValue(maximum);
    });
}
