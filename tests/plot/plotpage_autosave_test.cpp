// Autosave after every acquisition: one new file each time that reopens
// with the whole store, never one replacing another, and the refusals.
#include "plotpage_fixture.h"

#include "datafilesearch.h"
#include "file_size_limit.h"
#include "nativeblock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <cmath>
#include <csignal>
#include <map>
#include <set>
#include <sys/wait.h>

namespace {

// Fixture for pages that save by themselves. add() gives 1 when the acquisition was taken and no
// save failed, and 0 when the save was refused; the trace stays in the store either way. Tests
// that need several pages in one body call TearDown() at the end of each loop round. GoogleTest
// calls it once more after the body, so it has to bear a second run with no new page built in
// between.
class PlotPageAutoSave : public PlotPageTest
{
protected:
    // Types the texts as a user would, unchecked. The folder is not made here, so a test that
    // needs it beforehand has to create it itself.
    void buildSaving(const QString& dir, const QString& prefix)
    {
        build(true);
        autoSaveDirEdit()->setText(dir);
        autoSavePrefixEdit()->setText(prefix);
    }
};

// The seed rampScan gave the newest trace of a block: I[0] = -(1 + seed)·1e-7·y.
int newestSeed(const DataBlock& block)
{
    // The currents follow the first curve, so I[0] sits at index yLength. at() throws on a block
    // without traces instead of reading past its end.
    const double current = block.traces.at(0).at(block.yLength);
    // With 10 points and seed 3 the current is -4e-6; divided by -1e-6 that is 4, less one gives
    // 3. lround absorbs the rounding error of the division, which a bare cast could turn into 2.
    return int(std::lround(-current / (1e-7 * block.yLength) - 1.0));
}

TEST_F(PlotPageAutoSave, EveryAcquisitionGetsItsOwnFile)
{
    buildSaving("auto", "run");
    // Far more than the 32 traces the store keeps, so files from the filling ring and from the
    // full one are both seen.
    const int acquisitions = 1000;
    for (int k = 0; k < acquisitions; ++k)
        ASSERT_EQ(add(1, 10, k), 1) << k << page->messages.join("|").toStdString();
    EXPECT_TRUE(page->messages.isEmpty());
    EXPECT_FALSE(page->isModified());
    EXPECT_TRUE(page->sessionName().startsWith("auto/run"));

    const QStringList files = QDir("auto").entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), acquisitions);
    // Fifteen digits are the date, the time and the milliseconds: two each for year, month, day,
    // hour, minute and second, then three. The optional _n tells apart saves made within one
    // millisecond.
    const QRegularExpression pattern("^run\\d{15}(_\\d+)?\\.vdf$");
    std::set<int> seeds;
    std::map<std::size_t, int> traceCounts;
    for (const QString& name : files) {
        ASSERT_TRUE(pattern.match(name).hasMatch()) << name.toStdString();
        const QByteArray bytes = fileBytes("auto/" + name);
        const DataFileLocation location = findDataBlock(bytes);
        ASSERT_TRUE(location.found()) << name.toStdString();
        // Decoding starts right behind the version number, so the same offset comes off the size;
        // otherwise the decoder would be told of bytes beyond the end.
        const DecodedBlock decoded = decodeNativeBlock(bytes.constData() + location.afterVersion,
                                                       bytes.size() - location.afterVersion, location.version, true);
        ASSERT_TRUE(decoded.ok()) << name.toStdString();
        seeds.insert(newestSeed(decoded.block));
        ++traceCounts[decoded.block.traces.size()];
    }
    // Each file holds its own acquisition as the newest and the whole ring.
    EXPECT_EQ(seeds.size(), std::size_t(acquisitions));
    // A thousand different seeds between 0 and 999 leave no room for a gap or a repeat.
    EXPECT_EQ(*seeds.begin(), 0);
    EXPECT_EQ(*seeds.rbegin(), acquisitions - 1);
    // File n holds n traces until the ring is full, so the sizes 1 to 31 turn up once each. The
    // other 1000 - 31 = 969 files hold 32.
    for (std::size_t n = 1; n < 32; ++n)
        EXPECT_EQ(traceCounts[n], 1) << n;
    EXPECT_EQ(traceCounts[32], acquisitions - 31);

    // And each opens on the page; a sample through the whole reader.
    for (int i = 0; i < files.size(); i += 97) {
        // Steps of 97 pick the indices 0 to 970, eleven files. The list is sorted by name, where
        // _10 comes before _2, so an index does not reliably tell the acquisition and the check
        // below asks for at least one trace.
        QString name = "auto/" + files[i];
        const DataFileLocation location = findDataBlock(fileBytes(name));
        ASSERT_TRUE(page->openV13(name, int(location.afterVersion), int(location.version))) << name.toStdString();
        EXPECT_EQ(page->sessionName(), name);
        EXPECT_GE(plot()->traceStore().stored(), 1u);
    }
}

TEST_F(PlotPageAutoSave, AcquisitionsInTheSameMillisecondKeepEveryFile)
{
    buildSaving("same", "run");
    // With the clock standing still, the names can differ by their suffix alone.
    page->fixedTime = QDateTime(QDate(2026, 12, 14), QTime(21, 15, 56, 42));
    ASSERT_TRUE(QDir().mkdir("same"));
    // A file of that name from elsewhere stays as it is.
    ASSERT_TRUE(writeBytes("same/run261214211556042.vdf", "not ours"));
    for (int k = 0; k < 4; ++k)
        ASSERT_EQ(add(1, 10, k), 1) << k;
    EXPECT_EQ(fileBytes("same/run261214211556042.vdf"), "not ours");
    const QStringList expected = {"run261214211556042.vdf", "run261214211556042_1.vdf", "run261214211556042_2.vdf",
                                  "run261214211556042_3.vdf", "run261214211556042_4.vdf"};
    // The foreign file holds the plain name, so the four saves move on to _1 up to _4. A dot sorts
    // before an underscore, which puts the plain name first in the listing.
    EXPECT_EQ(QDir("same").entryList(QDir::Files | QDir::Hidden), expected);
    EXPECT_EQ(page->sessionName(), "same/run261214211556042_4.vdf");
    for (int k = 1; k <= 4; ++k) {
        const QByteArray bytes = fileBytes(QStringLiteral("same/run261214211556042_%1.vdf").arg(k));
        const DataFileLocation location = findDataBlock(bytes);
        const DecodedBlock decoded = decodeNativeBlock(bytes.constData() + location.afterVersion,
                                                       bytes.size() - location.afterVersion, location.version, true);
        ASSERT_TRUE(decoded.ok()) << k;
        // Save k sees the k traces taken so far. Seeds count from 0, so its newest is k - 1.
        EXPECT_EQ(decoded.block.traces.size(), std::size_t(k)) << "the store after acquisition " << k;
        EXPECT_EQ(newestSeed(decoded.block), k - 1);
    }
}

TEST_F(PlotPageAutoSave, PlaceholdersInTheFolderAndPrefixReachTheFileName)
{
    // QString::arg() would take these marks in the user's text for its own if the name were put
    // together by chained calls. Three saves within one millisecond bring the suffix into play as
    // well.
    buildSaving("auto%1%2", "run%2%1_");
    page->fixedTime = QDateTime(QDate(2026, 12, 14), QTime(21, 15, 56, 42));
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(add(1, 10, k), 1) << k << page->messages.join("|").toStdString();
    EXPECT_TRUE(page->messages.isEmpty());
    const QStringList expected = {"run%2%1_261214211556042.vdf", "run%2%1_261214211556042_1.vdf",
                                  "run%2%1_261214211556042_2.vdf"};
    EXPECT_EQ(QDir("auto%1%2").entryList(QDir::Files | QDir::Hidden), expected);
    EXPECT_EQ(page->sessionName(), "auto%1%2/run%2%1_261214211556042_2.vdf");
    EXPECT_FALSE(page->isModified());
}

TEST_F(PlotPageAutoSave, OffMakesNoDirectory)
{
    buildSaving("off", "run");
    autoSaveBox()->setChecked(false);
    // A 1 here does not mean that a file was written, merely that nothing failed; the flag stays
    // set because the data are on no disk.
    EXPECT_EQ(add(1, 10), 1);
    EXPECT_TRUE(page->isModified());
    EXPECT_EQ(page->sessionName(), "New Session");
    EXPECT_FALSE(QFileInfo::exists("off"));
    EXPECT_TRUE(page->messages.isEmpty());
}

TEST_F(PlotPageAutoSave, DirectoriesMadeAsNeededAndEmptyMeansTheDefault)
{
    struct Case {
        const char* dir;
        const char* prefix;
        QString expectedDir;
    };
    // An empty folder text falls back to data/autosave below the current directory, while an empty
    // prefix is used as it is and leaves a name of digits.
    const Case cases[] = {
        {"deep/er/dir", "p", "deep/er/dir"},
        {"", "q", QDir::currentPath() + "/data/autosave"},
        {"plain", "", "plain"},
    };
    for (const Case& c : cases) {
        buildSaving(c.dir, c.prefix);
        ASSERT_EQ(add(1, 10), 1) << c.dir;
        const QString name = page->sessionName();
        EXPECT_EQ(QFileInfo(name).absolutePath(), QFileInfo(c.expectedDir).absoluteFilePath()) << c.dir;
        // No suffix is allowed for, since each case writes a single file into a folder of its own.
        const QRegularExpression pattern(QStringLiteral("^%1\\d{15}\\.vdf$").arg(c.prefix));
        EXPECT_TRUE(pattern.match(QFileInfo(name).fileName()).hasMatch()) << name.toStdString();
        EXPECT_TRUE(QFileInfo(name).isFile());
        EXPECT_FALSE(page->isModified());
        TearDown();
    }
}

TEST_F(PlotPageAutoSave, RefusedPrefixOrDirectoryIsReportedForEveryAcquisition)
{
    // A plain file in the place of a parent folder makes mkpath fail whatever the user's rights.
    QFile blocker("blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Case {
        const char* dir;
        const char* prefix;
        QString message;
    };
    const Case cases[] = {
        {"refused", "a/b", "Failed to autosave data\nError code: Cannot use 'a/b' as autosave file prefix\n"},
        {"refused", "..", "Failed to autosave data\nError code: Cannot use '..' as autosave file prefix\n"},
        {"blocker/sub", "p",
         "Failed to autosave data\nError code: Cannot make path to 'blocker/sub' autosave directory\n"},
    };
    for (const Case& c : cases) {
        buildSaving(c.dir, c.prefix);
        EXPECT_EQ(add(1, 10, 0), 0) << c.prefix;
        EXPECT_EQ(add(1, 10, 1), 0) << c.prefix;
        // Two acquisitions give two equal messages: a refusal is not remembered, and the next
        // acquisition tries and reports again.
        EXPECT_EQ(page->messages, (QStringList{c.message, c.message})) << c.prefix;
        EXPECT_TRUE(page->isModified());
        EXPECT_EQ(page->sessionName(), "New Session");
        EXPECT_EQ(plot()->traceStore().stored(), 2u) << "the acquisitions stay";
        EXPECT_FALSE(QFileInfo::exists("refused"));
        // The slash in 'a/b' must not be taken for a subfolder to create.
        EXPECT_FALSE(QFileInfo::exists("a"));
        TearDown();
    }
}

TEST_F(PlotPageAutoSave, FailedWriteLeavesNoFile)
{
    buildSaving("full", "run");
    // Made beforehand, so that the write is what fails and not the making of the folder.
    ASSERT_TRUE(QDir().mkdir("full"));
    // The limit holds in a child process, where a failed EXPECT would not reach this one. The
    // findings therefore come back as bits of the exit code, which can add up: 6 means a changed
    // flag and a wrong message.
    const int code = inChildWithFileLimit(16, [this] {
        std::vector<double> data = rampScan(1, 10);
        int result = page->addData(data.data(), 1, 10, 1.0, 0) ? 1 : 0;
        if (!page->isModified() || page->sessionName() != "New Session")
            result |= 2;
        // The name the file was to take, then the disk's refusal.
        if (page->messages.size() != 1 ||
            !page->messages[0].startsWith("Failed to writeNative data\nError code: Cannot close file 'full/run") ||
            !page->messages[0].endsWith(QStringLiteral(" (%1)\n").arg(fullDiskReason())))
            result |= 4;
        return result;
    });
    EXPECT_EQ(code, 0) << "1: reported success, 2: flag or label changed, 4: wrong message";
    // Hidden and system entries are listed too, so a temporary file left under a dot name would
    // show.
    EXPECT_EQ(QDir("full").entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

// Whether `bytes` are a whole native file: its block found and decoded to
// its last byte.
bool wholeNativeFile(const QByteArray& bytes)
{
    const DataFileLocation location = findDataBlock(bytes);
    // The && keeps the decoder from running on a location that was not found.
    return location.found() && decodeNativeBlock(bytes.constData() + location.afterVersion,
                                                 bytes.size() - location.afterVersion, location.version, true)
                                   .ok();
}

TEST_F(PlotPageAutoSave, AKillAtAnyMomentLeavesWholeFilesAndNoScratchFiles)
{
    // A run autosaves large data sets; the program is killed the moment a
    // new name shows in the folder, or a little after it started. Each name
    // holds a whole file, and the settings' scratch files stay in the
    // system's temporary folder.
    buildSaving("auto", "run");
    ASSERT_TRUE(QDir().mkpath("auto"));
    ASSERT_TRUE(QDir().mkpath("tmp"));
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // Counted before the fork, as the child may add its first name at once.
        const int namesBefore = QDir("auto").entryList(QDir::Files).size();
        const pid_t pid = fork();
        if (pid == 0) {
            // Qt takes its temporary folder from TMPDIR, so what a killed child leaves there stays
            // inside the test's own directory.
            qputenv("TMPDIR", QDir("tmp").absolutePath().toLocal8Bit());
            // The loop has no end, so the child never returns into GoogleTest. It starts from the
            // parent's empty store in each round. A trace of 20000 points takes 2 * 20000 * 8 =
            // 320000 bytes, which gives the write some length to be interrupted in.
            for (int k = 0;; ++k)
                add(1, 20000, k);
        }
        ASSERT_GT(pid, 0);
        // The first rounds stop at the first new name, the last one while
        // the first file is being made.
        QElapsedTimer waited;
        waited.start();
        if (round == 3)
            QThread::msleep(30);
        // Polls without sleeping, to strike as soon as possible after the name appears. The
        // minute's limit ends the wait if no file ever comes.
        while (round < 3 && !waited.hasExpired(60000) && QDir("auto").entryList(QDir::Files).size() == namesBefore) { }
        // SIGKILL cannot be caught, so no destructor or exit handler of the child tidies up.
        kill(pid, SIGKILL);
        int status = 0;
        // Waits until the child is gone; before that it could still change the folder listed next.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        for (const QString& name : QDir("auto").entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            EXPECT_TRUE(name.endsWith(".vdf") && !name.startsWith('.')) << name.toStdString();
            EXPECT_TRUE(wholeNativeFile(fileBytes("auto/" + name))) << name.toStdString();
        }
        const QStringList scratch = QDir().entryList(QDir::Files | QDir::Hidden).filter("settings");
        EXPECT_EQ(scratch, QStringList());
    }
    // Rounds 0 to 2 each waited for a new name; the last may be killed before it has one.
    EXPECT_GE(QDir("auto").entryList(QDir::Files).size(), 3);
}

} // namespace
