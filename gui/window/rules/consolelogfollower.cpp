#include "consolelogfollower.h"

#include "consolelog.h"

#include <QIODevice>

ConsoleLogFollower::Change ConsoleLogFollower::unavailable()
{
    if (shown < 0)
        return {};
    shown = -1;
    tail.clear();
    return {Change::Kind::Replace, consolelog::UNAVAILABLE};
}

ConsoleLogFollower::Change ConsoleLogFollower::follow(QIODevice& log)
{
    consolelog::Update update = consolelog::update(log.size(), shown);
    if (update == consolelog::Update::Follow) {
        // The controller writes from the acquisition thread too; whatever
        // has arrived by the read is shown, the rest comes next time.
        const qint64 from = shown - tail.size();
        const QByteArray read = log.seek(from) ? log.read(log.size() - from) : QByteArray();
        if (consolelog::continuesShownLog(read, tail) && read.size() > tail.size()) {
            const QByteArray gain = read.mid(tail.size());
            shown += gain.size();
            tail = (tail + gain).right(consolelog::TAIL_BYTES);
            return {Change::Kind::Append, consolelog::text(gain)};
        }
        // Another file under the same name.
        update = consolelog::Update::Reload;
    }
    if (update == consolelog::Update::Reload && log.seek(0)) {
        const QByteArray all = log.readAll();
        shown = all.size();
        tail = all.right(consolelog::TAIL_BYTES);
        return {Change::Kind::Replace, consolelog::text(all)};
    }
    return {};
}
