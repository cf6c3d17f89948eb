// Autosave file names: the time part, the counter of a taken name, and the
// exclusive creation that keeps an earlier file.
#include "autosavename.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

QByteArray bytesOf(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeBytes(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

TEST(AutoSaveName, TimePartInTheCLocalesDigits)
{
    const QDateTime time(QDate(2026, 12, 14), QTime(21, 15, 56, 42));
    // Digits other than ASCII in the desktop's locale must not reach the name.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(autoSaveStem("run", time), "run261214211556042");
    EXPECT_EQ(autoSaveStem("", QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6, 7))), "010203040506007");
    QLocale::setDefault(before);

    EXPECT_EQ(autoSaveCandidate("D", "run261214211556042", 0), "D/run261214211556042.vdf");
    EXPECT_EQ(autoSaveCandidate("D", "run261214211556042", 3), "D/run261214211556042_3.vdf");
    EXPECT_EQ(defaultAutoSaveDir(), QDir::currentPath() + "/data/autosave");
}

TEST(AutoSaveName, TakenNamesGetACounterAndStayUntouched)
{
    ASSERT_TRUE(QDir().mkpath("auto"));
    ASSERT_TRUE(writeBytes("auto/s.vdf", "first"));
    ASSERT_TRUE(writeBytes("auto/s_1.vdf", "second"));
    QString error, tried;
    const QString name = reserveAutoSaveFile("auto", "s", &error, &tried);
    EXPECT_EQ(name, "auto/s_2.vdf");
    EXPECT_TRUE(QFile::exists(name)) << "reserved as an empty file";
    EXPECT_EQ(bytesOf(name), QByteArray());
    EXPECT_EQ(bytesOf("auto/s.vdf"), "first");
    EXPECT_EQ(bytesOf("auto/s_1.vdf"), "second");
    EXPECT_EQ(reserveAutoSaveFile("auto", "s", &error, &tried), "auto/s_3.vdf");

    // A dangling link holds a name too: creating through it would write
    // somewhere else.
    ASSERT_TRUE(QFile::link("auto/nowhere/x", "auto/l.vdf"));
    EXPECT_EQ(reserveAutoSaveFile("auto", "l", &error, &tried), "auto/l_1.vdf");
}

TEST(AutoSaveName, MissingDirectoryIsAFailureNotACounter)
{
    QString error, tried;
    EXPECT_TRUE(reserveAutoSaveFile("no/such/dir", "s", &error, &tried).isNull());
    EXPECT_EQ(tried, "no/such/dir/s.vdf");
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
