#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// What the console shows of the controller's log, and how far: the shown
// size and the tail that recognises the same log grown in a longer file.
// It reads only what is new; the page applies the change it returns.
class ConsoleLogFollower {
public:
    struct Change {
        enum class Kind { None, Append, Replace };
        Kind kind = Kind::None;
        QString text; // appended to the shown text, or replacing it
    };

    // The log could not be opened: the console says so once.
    Change unavailable();
    // The log, open for reading: what it gained since the last look, or
    // all of it when it shrank or is another file.
    Change follow(QIODevice& log);

    // Bytes of the log the console shows; -1 while it shows no log.
    qint64 shownSize() const { return shown; }

    // The console was at the log's end at its last update: new lines and a
    // resized page keep it there.
    bool atEnd() const { return followsEnd; }
    void setAtEnd(bool atEnd) { followsEnd = atEnd; }

private:
    qint64 shown = 0;
    QByteArray tail;
    bool followsEnd = true;
};
