// A native file's INI part is read through a temporary file of its own: a
// temporary folder that takes no file must neither make a valid file "bad"
// nor hide why a file could not be read.
#include "datafilecheck.h"
#include "inipartfile.h"
#include "temp_folder_guard.h"
#include "vdf_builder.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

namespace {

vdftest::Contents nativeFile()
{
    vdftest::Contents c;
    c.ini = "[MainWin]\nvcStartSpin=-33\n\n[TracePlotter]\naverageBox=3\n";
    c.y = 3;
    c.x = 1;
    c.traces = {{1, 2, 3, -1e-6, -2e-6, -3e-6}};
    c.count = 1;
    c.withAverage = true;
    c.average = c.traces[0];
    return c;
}

QString writeNativeFile()
{
    const QString name = QDir::current().absoluteFilePath(QStringLiteral("valid.vdf"));
    EXPECT_TRUE(vdftest::writeFile(name, vdftest::build(nativeFile())));
    return name;
}

QStringList stagedLeftovers()
{
    return QDir::current().entryList({QStringLiteral(".veltor-ini-*")}, QDir::Files | QDir::Hidden);
}

TEST(IniPartStaging, AValidFileReadsWhateverTheTemporaryFolder)
{
    const QString name = writeNativeFile();
    ASSERT_TRUE(QFile(QStringLiteral("plain-file")).open(QIODevice::WriteOnly));
    // /proc takes no new file, not even from root.
    const QString folders[] = {QStringLiteral("/proc"), QDir::current().absoluteFilePath(QStringLiteral("missing")),
                               QDir::current().absoluteFilePath(QStringLiteral("plain-file"))};
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        const TempFolderGuard guard(folder);
        {
            // The check keeps its staged part for the callers while it lives.
            const DataFileCheck check = checkDataFile(name);
            EXPECT_EQ(check.verdict, DataFileCheck::Verdict::Native) << dataFileMessage(check, name).toStdString();
            EXPECT_EQ(check.ini, nativeFile().ini);
            ASSERT_TRUE(check.iniPart);
            EXPECT_EQ(check.iniPart->settings()->value(QStringLiteral("MainWin/vcStartSpin")).toInt(), -33);
            IniPartFile part;
            ASSERT_TRUE(part.load(check.ini)) << part.errorText().toStdString();
            EXPECT_EQ(part.settings()->value(QStringLiteral("MainWin/vcStartSpin")).toInt(), -33);
            EXPECT_EQ(part.settings()->value(QStringLiteral("TracePlotter/averageBox")).toInt(), 3);
        }
        EXPECT_EQ(stagedLeftovers(), QStringList());
    }
}

TEST(IniPartStaging, NoPlaceForThePartIsReportedWithItsCause)
{
    const QString name = writeNativeFile();
    const TempFolderGuard guard(QStringLiteral("/proc/no-such-folder"), QStringLiteral("/proc"));
    ASSERT_TRUE(guard.holds());
    const DataFileCheck check = checkDataFile(name);
    EXPECT_EQ(check.verdict, DataFileCheck::Verdict::IniNotStaged);
    EXPECT_FALSE(check.accepted());
    const QString message = dataFileMessage(check, name);
    const QString start = QStringLiteral("Failed to load data\nError code: Cannot read the settings part of '%1' "
                                         "(Cannot make a temporary file in '/proc/no-such-folder': ")
                              .arg(name);
    EXPECT_TRUE(message.startsWith(start)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("; '/proc': "))) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral(")\n"))) << message.toStdString();

    IniPartFile part;
    EXPECT_FALSE(part.load(check.ini.isEmpty() ? nativeFile().ini : check.ini));
    EXPECT_FALSE(part.isNotIni());
}

TEST(IniPartStaging, TextThatIsNoIniStaysABadFormat)
{
    IniPartFile part;
    EXPECT_FALSE(part.load("[MainWin\nvcStartSpin=-33\n"));
    EXPECT_TRUE(part.isNotIni());
}

// The check stages the INI part once and keeps it for the callers: a native
// file's part, empty when DATA_MAGIC stands at byte 0, and an all-binary
// file's empty one. Only a native file's part with text refuses the file
// when no temporary file takes it; an empty part leaves the verdict alone.
TEST(IniPartStaging, TheCheckKeepsThePartItStaged)
{
    vdftest::Contents withText = nativeFile();
    vdftest::Contents emptyNative = nativeFile();
    emptyNative.ini.clear();
    emptyNative.allBinary = true;
    vdftest::Contents allBinary = nativeFile();
    allBinary.version = 11;
    allBinary.ini.clear();
    struct Case
    {
        const char* what;
        vdftest::Contents contents;
        DataFileCheck::Verdict verdict;
        DataFileCheck::Verdict verdictUnstaged;
        int keys;
    };
    const Case cases[] = {
        {"native with settings", withText, DataFileCheck::Verdict::Native, DataFileCheck::Verdict::IniNotStaged, 2},
        {"native, magic at byte 0", emptyNative, DataFileCheck::Verdict::Native, DataFileCheck::Verdict::Native, 0},
        {"all-binary", allBinary, DataFileCheck::Verdict::AllBinary, DataFileCheck::Verdict::AllBinary, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = vdftest::build(c.contents);
        QString staged;
        {
            const DataFileCheck check = checkDataBytes(bytes.constData(), bytes.size());
            EXPECT_EQ(check.verdict, c.verdict);
            ASSERT_TRUE(check.iniPart);
            EXPECT_EQ(check.iniPart->settings()->allKeys().size(), c.keys);
            staged = check.iniPart->fileName();
            EXPECT_TRUE(QFile::exists(staged));
        }
        EXPECT_FALSE(QFile::exists(staged));

        const TempFolderGuard guard(QStringLiteral("/proc/no-such-folder"), QStringLiteral("/proc"));
        ASSERT_TRUE(guard.holds());
        const DataFileCheck check = checkDataBytes(bytes);
        EXPECT_EQ(check.verdict, c.verdictUnstaged);
        EXPECT_FALSE(check.iniPart);
        EXPECT_TRUE(check.errorText.startsWith(QStringLiteral("Cannot make a temporary file in")))
            << check.errorText.toStdString();
    }
}

} // namespace
