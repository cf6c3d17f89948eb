// A native data file written whole or not at all: the INI part from one
// settings object, the block behind it, and the old file kept when any
// step fails.
#include "nativefilewriter.h"

#include "datafilesearch.h"
#include "file_size_limit.h"
#include "nativeblock.h"
#include "tracestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

void fill(TraceStore& store, unsigned traces, unsigned y)
{
    store.setAvgEnv(0);
    for (unsigned k = 0; k < traces; ++k) {
        std::vector<double> data(2 * y);
        for (unsigned i = 0; i < y; ++i) {
            data[i] = i;
            data[y + i] = -(k + 1.0) * (y - i) * 1e-7;
        }
        ASSERT_EQ(store.addData(data.data(), 1, y), 1);
    }
}

const IniGroupsWriter twoGroups = [](QSettings& s) {
    s.setValue("Header/deviceName", "VCU-7");
    s.setValue("TracePlotter/dispMode", 2);
};

TEST(NativeFileWriter, IniPartThenTheBlockOfTheStore)
{
    TraceStore store;
    fill(store, 3, 100);
    const NativeFileResult result = writeNativeFile("set.vdf", twoGroups, store, 1, 2.5, 10);
    ASSERT_TRUE(result.ok()) << result.errorText.toStdString();

    const QByteArray file = bytesOf("set.vdf");
    const DataFileLocation location = findDataBlock(file);
    ASSERT_TRUE(location.found());
    EXPECT_FALSE(location.allBinary);
    EXPECT_EQ(location.version, 13u);
    EXPECT_EQ(file.size() - location.iniEnd, 50 + 3 * 1600 + 1600);
    EXPECT_EQ(file.mid(int(location.iniEnd)), encodeNativeBlock(store, 1, 2.5, 10));

    ASSERT_TRUE(writeBytes("ini.ini", iniPart(file, location)));
    QSettings ini("ini.ini", QSettings::IniFormat);
    EXPECT_EQ(ini.status(), QSettings::NoError);
    EXPECT_EQ(ini.childGroups(), (QStringList{"Header", "TracePlotter"}));
    EXPECT_EQ(ini.value("Header/deviceName").toString(), "VCU-7");
    // Nothing is left beside the file.
    EXPECT_EQ(QDir().entryList(QDir::Files | QDir::Hidden), (QStringList{"ini.ini", "set.vdf"}));
    QFile::remove("ini.ini");
}

TEST(NativeFileWriter, ReplacesAnOlderFileWhole)
{
    TraceStore store;
    fill(store, 1, 10);
    ASSERT_TRUE(writeBytes("set.vdf", QByteArray(100000, 'x')));
    ASSERT_TRUE(writeNativeFile("set.vdf", twoGroups, store, 1, 1.0, 0).ok());
    const QByteArray file = bytesOf("set.vdf");
    EXPECT_FALSE(file.contains('x')) << "nothing of the old file is left";
    EXPECT_EQ(findDataBlock(file).afterVersion + 28 + 16 * 10 + 4 + 16 * 10, file.size());
}

TEST(NativeFileWriter, MissingDirectoryFailsAtOpen)
{
    TraceStore store;
    const NativeFileResult result = writeNativeFile("missing/set.vdf", twoGroups, store, 1, 1.0, 0);
    EXPECT_EQ(result.failure, NativeFileResult::Failure::Open);
    EXPECT_FALSE(result.errorText.isEmpty());
    EXPECT_FALSE(QDir("missing").exists());
}

// A full disk: files of the child may not grow past `limit` bytes. 0 when
// the write failed as a write, with the file system's reason; 1 for another
// failure or none, 2 for another reason.
int writeWithFileLimit(rlim_t limit, const TraceStore& store)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
        const NativeFileResult result = writeNativeFile("set.vdf", twoGroups, store, 1, 1.0, 0);
        if (result.failure != NativeFileResult::Failure::Write)
            _exit(1);
        _exit(result.errorText == fullDiskReason() ? 0 : 2);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(NativeFileWriter, FullDiskKeepsTheOldFileByteForByte)
{
    TraceStore store;
    fill(store, 8, 1000);
    ASSERT_TRUE(writeNativeFile("set.vdf", twoGroups, store, 1, 1.0, 0).ok());
    const qint64 whole = QFileInfo("set.vdf").size();
    TraceStore small;
    fill(small, 1, 10);
    ASSERT_TRUE(writeNativeFile("set.vdf", twoGroups, small, 1, 1.0, 0).ok());
    const qint64 wholeSmall = QFileInfo("set.vdf").size();
    const QByteArray old("an earlier data set");
    ASSERT_TRUE(writeBytes("set.vdf", old));
    // All but the last byte fits: the disk fills with the last bytes the
    // writer still holds when it is done.
    EXPECT_EQ(writeWithFileLimit(whole - 1, store), 0);
    EXPECT_EQ(bytesOf("set.vdf"), old);
    EXPECT_EQ(writeWithFileLimit(wholeSmall - 1, small), 0);
    EXPECT_EQ(bytesOf("set.vdf"), old);
    // The INI part fits, the block does not.
    EXPECT_EQ(writeWithFileLimit(16384, store), 0);
    EXPECT_EQ(bytesOf("set.vdf"), old);
    // Even the INI part does not fit.
    EXPECT_EQ(writeWithFileLimit(16, store), 0);
    EXPECT_EQ(bytesOf("set.vdf"), old);
    EXPECT_EQ(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{"set.vdf"});
}

} // namespace
