// How the console decides between keeping, following and reloading the log,
// and how it turns the log's bytes into text.
#include "consolelog.h"

#include <gtest/gtest.h>

using consolelog::Update;

TEST(ConsoleLog, SizeDecidesBetweenKeepFollowAndReload)
{
    const struct {
        qint64 fileSize, shownSize;
        Update update;
    } cases[] = {
        {0, 0, Update::Keep},
        {120, 120, Update::Keep},
        {121, 120, Update::Follow},
        {1, 0, Update::Follow},
        {119, 120, Update::Reload},
        {0, 120, Update::Reload},
        {0, -1, Update::Reload},
        {50, -1, Update::Reload}, // the console shows no log
        {qint64(5) << 32, (qint64(5) << 32) - 1, Update::Follow},
    };
    for (const auto& c : cases)
        EXPECT_EQ(consolelog::update(c.fileSize, c.shownSize), c.update) << c.fileSize << " " << c.shownSize;
}

TEST(ConsoleLog, AGrownLogStartsWithTheShownTail)
{
    const struct {
        const char* read;
        const char* tail;
        bool continues;
    } cases[] = {
        {"end of line\nnew line\n", "end of line\n", true},
        {"new line\n", "", true},                            // nothing shown yet
        {"end of lime\nnew line\n", "end of line\n", false}, // other bytes at the old end
        {"end of", "end of line\n", false},                  // shorter than the tail
        {"end of line\n", "end of line\n", true},            // nothing gained
    };
    for (const auto& c : cases)
        EXPECT_EQ(consolelog::continuesShownLog(QByteArray(c.read), QByteArray(c.tail)), c.continues) << c.read;
}

TEST(ConsoleLog, TextEndsAtTheFirstZeroByte)
{
    EXPECT_EQ(consolelog::text(QByteArray("line\n")), QStringLiteral("line\n"));
    EXPECT_EQ(consolelog::text(QByteArray("abc\0def", 7)), QStringLiteral("abc"));
    EXPECT_EQ(consolelog::text(QByteArray("\0abc", 4)), QString());
    EXPECT_EQ(consolelog::text(QByteArray()), QString());
    EXPECT_EQ(consolelog::text(QByteArray("<b>x</b>")), QStringLiteral("<b>x</b>"));
}
