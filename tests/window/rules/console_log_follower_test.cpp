// The console's follower over a log file's successive states: it appends
// what a log gained, reloads one that shrank or was replaced, says once that
// the log is unavailable, and keeps its place in a log larger than its tail.
#include "consolelog.h"
#include "consolelogfollower.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Kind = ConsoleLogFollower::Change::Kind;

struct Look {
    std::optional<QByteArray> log; // the file's bytes; nothing: it cannot be opened
    Kind kind;
    QString text;
    qint64 shownSize;
};

ConsoleLogFollower::Change look(ConsoleLogFollower& follower, const std::optional<QByteArray>& log)
{
    if (!log)
        return follower.unavailable();
    QByteArray bytes = *log;
    QBuffer file(&bytes);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return follower.follow(file);
}

} // namespace

TEST(ConsoleLogFollower, SuccessiveLooksAtTheLog)
{
    const QByteArray longLog = QByteArray(3 * consolelog::TAIL_BYTES, 'x') + "end\n";
    const QByteArray longLogGrown = longLog + "more\n";
    // Same size and the same last bytes as longLog, other bytes before them.
    const QByteArray longLogOtherStart = QByteArray(3 * consolelog::TAIL_BYTES, 'y') + "end\n";
    const struct {
        const char* name;
        std::vector<Look> looks;
    } cases[] = {
        {"grows line by line",
         {{QByteArray("one\n"), Kind::Append, "one\n", 4},
          {QByteArray("one\ntwo\n"), Kind::Append, "two\n", 8},
          {QByteArray("one\ntwo\n"), Kind::None, "", 8},
          {QByteArray("one\ntwo\nthr"), Kind::Append, "thr", 11}}},
        {"an empty log shows nothing", {{QByteArray(), Kind::None, "", 0}}},
        {"shrinks", {{QByteArray("a long line\n"), Kind::Append, "a long line\n", 12},
                     {QByteArray("short\n"), Kind::Replace, "short\n", 6}}},
        {"replaced by a longer other file",
         {{QByteArray("first\n"), Kind::Append, "first\n", 6},
          {QByteArray("another, longer\n"), Kind::Replace, "another, longer\n", 16}}},
        {"unavailable once, then back",
         {{QByteArray("log\n"), Kind::Append, "log\n", 4},
          {std::nullopt, Kind::Replace, consolelog::UNAVAILABLE, -1},
          {std::nullopt, Kind::None, "", -1},
          {QByteArray("log\n"), Kind::Replace, "log\n", 4}}},
        {"unavailable from the start", {{std::nullopt, Kind::Replace, consolelog::UNAVAILABLE, -1}}},
        {"a log longer than the tail grows",
         {{longLog, Kind::Append, QString::fromLatin1(longLog), longLog.size()},
          {longLogGrown, Kind::Append, "more\n", longLogGrown.size()}}},
        {"a file of the same size is taken for the same log",
         {{longLog, Kind::Append, QString::fromLatin1(longLog), longLog.size()},
          {longLogOtherStart, Kind::None, "", longLog.size()}}},
        {"text stops at a zero byte", {{QByteArray("ab\0cd", 5), Kind::Append, "ab", 5}}},
    };
    for (const auto& c : cases) {
        ConsoleLogFollower follower;
        int n = 0;
        for (const Look& l : c.looks) {
            const ConsoleLogFollower::Change change = look(follower, l.log);
            EXPECT_EQ(int(change.kind), int(l.kind)) << c.name << ", look " << n;
            EXPECT_EQ(change.text.toStdString(), l.text.toStdString()) << c.name << ", look " << n;
            EXPECT_EQ(follower.shownSize(), l.shownSize) << c.name << ", look " << n;
            ++n;
        }
    }
}
