// A native file's INI part is read through a temporary file of its own: a
// temporary folder that takes no file must neither make a valid file "bad"
// nor hide why a file could not be read.
#include "datafilecheck.h"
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
    QFile file(name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(vdftest::build(nativeFile()));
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
        const DataFileCheck check = checkDataFile(name);
        EXPECT_EQ(check.verdict, DataFileCheck::Verdict::Native) << dataFileMessage(check, name).toStdString();
        EXPECT_EQ(check.ini, nativeFile().ini);
        {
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

} // namespace
