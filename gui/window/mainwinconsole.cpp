// The console page: the controller's log file, followed once a second while
// the page is on screen.
#include "mainwin.h"

#include "consolelog.h"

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
    consoleAtEnd = scroll->value() == scroll->maximum();

    QFile log(QString::fromLocal8Bit(cntrl.getLogFileName()));
    if (!log.open(QIODevice::ReadOnly)) {
        if (consoleLogSize >= 0) {
            ui.consoleEdit->setPlainText(consolelog::UNAVAILABLE);
            consoleLogSize = -1;
            consoleLogTail.clear();
        }
    } else {
        consolelog::Update update = consolelog::update(log.size(), consoleLogSize);
        if (update == consolelog::Update::Follow) {
            // The controller writes from the acquisition thread too; whatever
            // has arrived by the read is shown, the rest comes next time.
            const qint64 from = consoleLogSize - consoleLogTail.size();
            const QByteArray read = log.seek(from) ? log.read(log.size() - from) : QByteArray();
            if (consolelog::continuesShownLog(read, consoleLogTail) && read.size() > consoleLogTail.size()) {
                const QByteArray gain = read.mid(consoleLogTail.size());
                QTextCursor cursor(ui.consoleEdit->document());
                cursor.movePosition(QTextCursor::End);
                cursor.insertText(consolelog::text(gain));
                consoleLogSize += gain.size();
                consoleLogTail = (consoleLogTail + gain).right(consolelog::TAIL_BYTES);
            } else {
                // Another file under the same name.
                update = consolelog::Update::Reload;
            }
        }
        if (update == consolelog::Update::Reload && log.seek(0)) {
            const QByteArray all = log.readAll();
            ui.consoleEdit->setPlainText(consolelog::text(all));
            consoleLogSize = all.size();
            consoleLogTail = all.right(consolelog::TAIL_BYTES);
        }
    }
    if (consoleAtEnd)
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
        if (consoleAtEnd)
            scroll->setValue(maximum);
    });
}
