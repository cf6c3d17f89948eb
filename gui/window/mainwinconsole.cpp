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

    QFile log(QString::fromLocal8Bit(cntrl.getLogFileName()));
    QScrollBar* scroll = ui.consoleEdit->verticalScrollBar();
    const bool atEnd = scroll->value() == scroll->maximum();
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
    if (atEnd)
        scroll->setValue(scroll->maximum());

    consoleTimer->start(1000);
}
