// Autosave file names: the time part, the counter of a taken name, and the
// move to a free name that keeps an earlier file.
#include "autosavename.h"
#include "newfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cerrno>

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

// A whole file written in `dir`, then given the first free name.
QString placeNewFile(const QString& dir, const QString& stem, const QByteArray& bytes, QString* error, QString* tried)
{
    NewFile file(dir);
    if (!file.open() || file.device().write(bytes) != bytes.size() || !file.device().flush())
        return "<not written>";
    return takeFreeAutoSaveName([&file](const QString& name) { return file.giveName(name); }, dir, stem, error, tried);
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
    const QString name = placeNewFile("auto", "s", "third", &error, &tried);
    EXPECT_EQ(name, "auto/s_2.vdf") << error.toStdString();
    EXPECT_EQ(bytesOf(name), "third");
    EXPECT_EQ(bytesOf("auto/s.vdf"), "first");
    EXPECT_EQ(bytesOf("auto/s_1.vdf"), "second");
    EXPECT_EQ(placeNewFile("auto", "s", "fourth", &error, &tried), "auto/s_3.vdf");

    // A dangling link holds a name too: moving onto it would drop the link
    // someone made.
    ASSERT_TRUE(QFile::link("auto/nowhere/x", "auto/l.vdf"));
    EXPECT_EQ(placeNewFile("auto", "l", "fifth", &error, &tried), "auto/l_1.vdf");
    EXPECT_TRUE(QFileInfo("auto/l.vdf").isSymLink());
}

TEST(AutoSaveName, PlaceholdersInTheDirectoryOrPrefixStayAsTyped)
{
    struct Case {
        const char* dir;
        const char* stem;
        int counter;
        const char* name;
    };
    const Case cases[] = {
        {"D%1", "run", 0, "D%1/run.vdf"},
        {"D%1", "run", 2, "D%1/run_2.vdf"},
        {"D", "p%1", 2, "D/p%1_2.vdf"},
        {"D%2", "p%1", 7, "D%2/p%1_7.vdf"},
        {"D%3", "p%2%3", 12, "D%3/p%2%3_12.vdf"},
        {"%1%2%3", "%L1", 1, "%1%2%3/%L1_1.vdf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(autoSaveCandidate(c.dir, c.stem, c.counter), c.name) << c.dir << " " << c.stem << " " << c.counter;

    // A taken name moves on to the counter inside that same directory.
    ASSERT_TRUE(QDir().mkpath("d%1%2"));
    ASSERT_TRUE(writeBytes("d%1%2/p%2.vdf", "first"));
    QString error, tried;
    EXPECT_EQ(placeNewFile("d%1%2", "p%2", "second", &error, &tried), "d%1%2/p%2_1.vdf") << error.toStdString();
    EXPECT_EQ(placeNewFile("d%1%2", "p%2", "third", &error, &tried), "d%1%2/p%2_2.vdf") << error.toStdString();
    EXPECT_EQ(QDir("d%1%2").entryList(QDir::Files | QDir::Hidden), (QStringList{"p%2.vdf", "p%2_1.vdf", "p%2_2.vdf"}));
    EXPECT_EQ(bytesOf("d%1%2/p%2.vdf"), "first");
}

TEST(AutoSaveName, ANameRefusedForAnotherReasonIsAFailureNotACounter)
{
    QString error, tried;
    int asked = 0;
    const auto refuse = [&asked](const QString&) {
        ++asked;
        return EACCES;
    };
    EXPECT_TRUE(takeFreeAutoSaveName(refuse, "auto", "s", &error, &tried).isNull());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(tried, "auto/s.vdf");
    EXPECT_EQ(error, qt_error_string(EACCES));
}

} // namespace
