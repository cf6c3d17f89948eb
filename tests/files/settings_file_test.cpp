// Settings files written completely or not at all: the groups of several
// writers committed at once, the keys no writer sets kept, a failed write
// that leaves the old file and names what failed, and "Load Default
// Settings" replacing the settings file by the defaults file.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QSaveFile>
#include <QSettings>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "defaultsfile.h"
#include "file_size_limit.h"
#include "hand_edited_settings.h"
#include "ini_groups.h"
#include "settingsfile.h"
#include "small_disk.h"
#include "stray_files.h"
#include "temp_folder_guard.h"
#include "unprivileged_user.h"
#include "unwritable_dir.h"
#include "wholefile.h"

namespace {

// Opening with WriteOnly truncates, so nothing of a longer old text stays. A failed ASSERT ends
// this helper alone; the calling test records the failure and runs on.
void writeBytes(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The writer holds its own copy of the values but just the pointer to the group name, so the name
// must outlive the writer. The callers pass string literals.
IniGroupsWriter groupWriter(const char* group, const KeyValues& values)
{
    return [group, values](QSettings& settings) { writeGroup(settings, group, values); };
}

// The old content that refused writes must leave byte for byte. Its autoSave key also shows, in
// the staging test, that a key no writer sets survives a successful write.
const QByteArray kOldSettings = "[MainWin]\nvaStartSpin=7\n\n[Preferences]\nautoSave=false\n";

// A folder everybody may write into, where only a file's owner may replace
// it (the sticky bit, as on /tmp), entered as another user: that user makes
// and writes a new file, but its rename over the owner's settings file is
// refused, as a removal would be. Only root can take another user's part.
class StickyFolderAsAnotherUser {
public:
    StickyFolderAsAnotherUser(const QString& dir, const QString& ownersFile) : path(QFile::encodeName(dir))
    {
        // Without root nothing is set up and holds() stays false; the tests check for root before
        // they rely on this class.
        if (geteuid() != 0)
            return;
        // The other user may write into the file, so only the folder stands
        // in the way.
        chmod(QFile::encodeName(ownersFile).constData(), 0666);
        // Both modes are set before the change of user, because chmod is refused to anyone but the
        // file's owner or root.
        chmod(path.constData(), 01777);
        user = std::make_unique<UnprivilegedUser>(dir);
    }

    ~StickyFolderAsAnotherUser()
    {
        // The other user's part ends before the chmod, which needs the owner's or root's rights
        // again. The folder ends at 0755 whatever its mode was before.
        user.reset();
        chmod(path.constData(), 0755);
    }

    StickyFolderAsAnotherUser(const StickyFolderAsAnotherUser&) = delete;
    StickyFolderAsAnotherUser& operator=(const StickyFolderAsAnotherUser&) = delete;

    bool holds() const { return user && user->holds(); }

private:
    // Used again in the destructor. The tests pass relative names, so the working directory must
    // be the same at both ends of the object's life.
    QByteArray path;
    std::unique_ptr<UnprivilegedUser> user;
};

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(dir);
        // The folder is emptied before each test, not after it, so files left by a run that broke
        // off cannot count as strays in the next one.
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
    }
    const QString dir = QStringLiteral("settings");
    const QString target = QStringLiteral("settings/veltor.ini");
};

TEST_F(SettingsFileTest, EveryWritersGroupLandsInOneFileAndUnwrittenKeysStay)
{
    // Two kinds of survivor: retiredKey sits in a group that a writer touches, kept in a group
    // that none of them names. vaStartSpin is the key that must change, from 7 to 12.5.
    writeBytes(target, "[MainWin]\nvaStartSpin=7\nretiredKey=1\n\n[Foreign]\nkept=yes\n");
    const QString error = writeSettingsFile(
        target, {groupWriter("MainWin", {{"vaStartSpin", 12.5}}), groupWriter("Preferences", {{"autoSave", true}}),
                 groupWriter("TracePlotter", {{"dispMode", 2}}), groupWriter("GraphDialog", {{"derMethod", 3}}),
                 groupWriter("ExportOptions", {{"delimiter", QStringLiteral(";")}})});
    // An empty text is how writeSettingsFile reports success.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();

    QSettings written(target, QSettings::IniFormat);
    EXPECT_EQ(written.value("MainWin/vaStartSpin").toDouble(), 12.5);
    EXPECT_EQ(written.value("MainWin/retiredKey").toInt(), 1);
    EXPECT_EQ(written.value("Foreign/kept").toString(), QStringLiteral("yes"));
    EXPECT_TRUE(written.value("Preferences/autoSave").toBool());
    EXPECT_EQ(written.value("TracePlotter/dispMode").toInt(), 2);
    EXPECT_EQ(written.value("GraphDialog/derMethod").toInt(), 3);
    EXPECT_EQ(written.value("ExportOptions/delimiter").toString(), QStringLiteral(";"));
    EXPECT_EQ(strayFiles(dir, {QStringLiteral("veltor.ini")}), QStringList());
}

TEST_F(SettingsFileTest, AWriteIntoAReadOnlyDirectoryLeavesTheOldFileAndSaysWhy)
{
    writeBytes(target, kOldSettings);
    // Declared outside the guard's scope, so that the checks run after the guard has gone and the
    // folder is usable again.
    QString error;
    {
        UnwritableDir guard(dir);
        ASSERT_TRUE(guard.holds());
        error = writeSettingsFile(target, {groupWriter("MainWin", {{"vaStartSpin", 12.5}})});
    }
    EXPECT_FALSE(error.isEmpty());
    // The target was given as a relative name, yet the message must show the absolute folder,
    // which a user can find without knowing the working directory.
    EXPECT_TRUE(error.contains(QDir(dir).absolutePath())) << error.toStdString();
    EXPECT_EQ(fileBytes(target), kOldSettings);
    EXPECT_EQ(strayFiles(dir, {QStringLiteral("veltor.ini")}), QStringList());
}

TEST_F(SettingsFileTest, TheTextIsStagedOutsideTheTargetsFolder)
{
    // A program killed while the text is staged leaves nothing beside the
    // settings file; without a usable temporary folder (/proc takes no new
    // file, not even from root) the target's folder stands in.
    struct Case {
        const char* what;
        const char* tempFolder;
        // Whether the staged text is expected in the target's own folder while the writers run.
        bool besideTarget;
    };
    const Case cases[] = {{"the system's temporary folder", "", false},
                          {"a temporary folder that takes no file", "/proc", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(target, kOldSettings);
        const QString tempFolder = *c.tempFolder ? QString::fromLatin1(c.tempFolder) : QDir::tempPath();
        const TempFolderGuard guard(tempFolder);
        QStringList besideTarget;
        // The folder is listed from inside the writer, while the staged text exists. After the
        // call it is gone, as the last check of the loop shows, so a listing made then could not
        // tell the two cases apart.
        const QString error = writeSettingsFile(target, {[&](QSettings& settings) {
                                                    writeGroup(settings, "MainWin", {{"vaStartSpin", 12.5}});
                                                    besideTarget = strayFiles(dir, {QStringLiteral("veltor.ini")});
                                                }});
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(besideTarget.size(), c.besideTarget ? 1 : 0) << besideTarget.join(' ').toStdString();
        QSettings written(target, QSettings::IniFormat);
        EXPECT_EQ(written.value("MainWin/vaStartSpin").toDouble(), 12.5);
        // A key missing from the file reads as an empty string.
        EXPECT_EQ(written.value("Preferences/autoSave").toString().toStdString(), "false");
        EXPECT_EQ(strayFiles(dir, {QStringLiteral("veltor.ini")}), QStringList());
    }
}

// Each entry of the shared table pairs a text with one key that must still be found after a write
// that sets nothing but vaStartSpin.
TEST_F(SettingsFileTest, AHandEditedFileIsWrittenWithEveryKeyItHolds)
{
    for (const HandEditedSettings& c : handEditedSettingsFiles()) {
        SCOPED_TRACE(c.what);
        writeBytes(target, c.text);
        QString reason;
        // The reason is asked for as well: a successful write must leave it empty, just like the
        // returned error.
        const QString error = writeSettingsFile(target, {groupWriter("MainWin", {{"vaStartSpin", 12.5}})}, &reason);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
        const QSettings written(target, QSettings::IniFormat);
        EXPECT_EQ(written.value("MainWin/vaStartSpin").toDouble(), 12.5);
        EXPECT_TRUE(written.contains(QString::fromLatin1(c.keptKey))) << written.allKeys().join(' ').toStdString();
        EXPECT_EQ(strayFiles(dir, {QStringLiteral("veltor.ini")}), QStringList());
    }
}

TEST_F(SettingsFileTest, AGroupThatCouldNotBeWrittenOutFailsTheStagedFile)
{
    StagedSettingsFile staged(dir);
    ASSERT_TRUE(staged.isOpen());
    // Owned by the test and not by the writer that creates it, so the folder is still read-only
    // when write() puts the groups on disk after the last writer has returned.
    std::unique_ptr<UnwritableDir> guard;
    // The directory turns read-only while the writers run: the groups
    // cannot be written out, and nothing says so but the staged file's check.
    const bool written = staged.write({groupWriter("MainWin", {{"vaStartSpin", 1.0}}), [&](QSettings& settings) {
                                           guard = std::make_unique<UnwritableDir>(dir);
                                           writeGroup(settings, "Preferences", {{"autoSave", true}});
                                       }});
    // Shows that the second writer ran and that the folder really refused files. Without this, a
    // false from write() could have some other cause.
    ASSERT_TRUE(guard && guard->holds());
    guard.reset();
    EXPECT_FALSE(written);
    EXPECT_TRUE(staged.errorString().contains(staged.path())) << staged.errorString().toStdString();
}

TEST_F(SettingsFileTest, AStagedFileThatCannotBeWrittenOutGivesTheSystemsReason)
{
    // What stops the settings class once the groups are staged: the folder
    // refusing its lock and temporary files, or a disk too full for them.
    struct Case {
        const char* what;
        bool fullDisk;
        // The errno whose text reason() must equal. The full disk is played by a limit on file
        // size, and the system reports that as EFBIG, not as ENOSPC.
        int error;
    };
    const Case cases[] = {{"read-only folder", false, EACCES}, {"full disk", true, EFBIG}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StagedSettingsFile staged(dir);
        ASSERT_TRUE(staged.isOpen());
        std::unique_ptr<UnwritableDir> readOnly;
        std::unique_ptr<FileSizeLimit> fullDisk;
        // The obstacle is raised in the last writer. Raised earlier, it could stop the staged file
        // from being created, which is a different failure from the one tested here.
        const bool written = staged.write({groupWriter("MainWin", {{"vaStartSpin", 1.0}}), [&](QSettings& settings) {
                                               writeGroup(settings, "Preferences", {{"autoSave", true}});
                                               if (c.fullDisk)
                                                   fullDisk = std::make_unique<FileSizeLimit>(16);
                                               else
                                                   readOnly = std::make_unique<UnwritableDir>(dir);
                                           }});
        // The state is saved before the obstacles go, and asserted after. The size limit applies
        // to the whole process, so it must be lifted before the test framework reports anything to
        // a file of its own.
        const bool held = c.fullDisk ? fullDisk && fullDisk->holds() : readOnly && readOnly->holds();
        fullDisk.reset();
        readOnly.reset();
        ASSERT_TRUE(held);
        EXPECT_FALSE(written);
        EXPECT_EQ(staged.reason().toStdString(), std::strerror(c.error));
        EXPECT_TRUE(staged.errorString().contains(staged.path())) << staged.errorString().toStdString();
        EXPECT_TRUE(staged.errorString().contains(staged.reason())) << staged.errorString().toStdString();
    }
}

// Groups large enough to cross pages: three groups of `keys` keys (forty
// give a text of about 3.5 KB).
IniGroupsWriter manyKeys(int keys = 40)
{
    // The count is captured by value, because the writer runs after this function has returned.
    return [keys](QSettings& settings) {
        for (const char* group : {"ExportOptions", "MainWin", "TracePlotter"}) {
            settings.beginGroup(QString::fromLatin1(group));
            // The texts are predictable on purpose: key7 of MainWin holds "value 7 of MainWin",
            // which the cut test searches for to place its first cut.
            for (int k = 0; k < keys; ++k)
                settings.setValue(QStringLiteral("key%1").arg(k), QStringLiteral("value %1 of %2").arg(k).arg(group));
            settings.endGroup();
        }
    };
}

TEST_F(SettingsFileTest, AStagedFileCutShortOrLeftEmptyIsAFailedWrite)
{
    // The settings class's own sync says "written" in each case.
    QByteArray whole;
    {
        // An uncut run gives the text from which the cuts are measured. The later runs use the
        // same manyKeys() writer, so the same offsets fall in the same places.
        StagedSettingsFile staged(dir);
        ASSERT_TRUE(staged.write({manyKeys()}));
        ASSERT_TRUE(staged.readBytes(whole));
    }
    // The first line break at or after the middle, plus one so that the break itself is kept. In a
    // text of 3500 bytes with a break at index 1760, the limit becomes 1761.
    const int lineEnd = whole.indexOf('\n', whole.size() / 2) + 1;
    struct Cut {
        const char* what;
        qint64 limit;
    };
    // Each limit is the number of bytes that reach the disk. The first keeps nine characters of
    // the value, up to "value 7 o"; the second leaves lines that are all complete, so the syntax
    // alone shows no damage; the third loses one byte.
    const Cut cuts[] = {
        {"inside a value", whole.indexOf("value 7 of MainWin") + 9},
        {"at the end of a line", lineEnd},
        {"before the last line break", whole.size() - 1},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.limit, 512) << "the lock file must fit";
        StagedSettingsFile staged(dir);
        std::unique_ptr<FileSizeLimit> fullDisk;
        // manyKeys() comes first and the limit second, so all the values are set before the disk
        // fills; what the limit hits is the writing out that follows.
        const bool written = staged.write({manyKeys(), [&](QSettings&) {
                                               fullDisk = std::make_unique<FileSizeLimit>(rlim_t(c.limit));
                                           }});
        const bool held = fullDisk && fullDisk->holds();
        fullDisk.reset();
        ASSERT_TRUE(held);
        // The size must equal the limit exactly. That proves the cut text landed in the staged
        // file, so the check of its content is tested and not an earlier refusal.
        EXPECT_EQ(QFileInfo(staged.path()).size(), c.limit) << "the text was cut";
        EXPECT_FALSE(written);
        EXPECT_EQ(staged.reason(), fullDiskReason());
        EXPECT_TRUE(staged.errorString().contains(staged.reason())) << staged.errorString().toStdString();
    }

    // One page left: the settings class's lock file takes it, and its
    // temporary file comes out empty.
    const int code = SmallDisk::inChild(QStringLiteral("disk"), [](SmallDisk& disk) {
        StagedSettingsFile staged(QStringLiteral("."));
        // 64 stands for a failed setup. It shares no bit with the results 1, 2 and 4 below, so the
        // two cannot be confused in the exit code.
        if (!staged.isOpen() || !disk.leaveRoom(4096))
            return 64;
        // The findings are added up as bits: 5, for example, means that the write was reported as
        // done and that the reason was wrong.
        int failed = staged.write({manyKeys()}) ? 1 : 0;
        if (QFileInfo(staged.path()).size() != 0)
            failed |= 2;
        if (staged.reason() != noSpaceReason() || !staged.errorString().contains(noSpaceReason()))
            failed |= 4;
        return failed;
    });
    // Checked before the result is compared, so a system that allows no mount skips the rest
    // instead of failing. The cuts above have been tested by then.
    if (code == SmallDisk::kNotMounted)
        GTEST_SKIP() << "no small disk can be mounted here";
    EXPECT_EQ(code, 0) << "1: reported written, 2: the text was not left empty, 4: wrong reason, 64: no disk";
}

TEST_F(SettingsFileTest, EveryKindOfValueReadsBackAsItWasSet)
{
    // The read-back check takes a whole file as whole, whatever the values.
    const KeyValues values = {
        {"integer", -42},
        {"large", qint64(1) << 40},
        {"fraction", -0.1},
        {"tiny", 1e-300},
        {"notANumber", std::nan("")},
        {"truth", true},
        {"empty", QString()},
        {"spaced", QStringLiteral("  padded, with \"quotes\"; and = signs  ")},
        {"marked", QStringLiteral("@starts with a mark")},
        {"lines", QStringLiteral("two\nlines\ttabbed")},
        {"unicode", QStringLiteral("Ωμ µA °C")},
        {"bytes", QByteArray("\x00\x01\xff binary", 10)},
        {"noItems", QStringList()},
        {"oneItem", QStringList{QStringLiteral("only")}},
        {"items", QStringList{QStringLiteral("a"), QString(), QStringLiteral("c, d")}},
        {"mixedList", QVariantList{1, 2.5, QStringLiteral("x")}},
        {"rect", QRect(1, 2, 30, 40)},
        {"size", QSize(800, 600)},
        {"point", QPoint(-3, 4)},
        {"time", QDateTime(QDate(2026, 12, 18), QTime(9, 30), Qt::UTC)},
        {"nothing", QVariant()},
    };
    // Two groups are staged, and the second has a name with spaces and a slash, so the read-back
    // must cope with escaped group names as well as with escaped values.
    StagedSettingsFile staged(dir);
    EXPECT_TRUE(staged.write({groupWriter("Values", values), groupWriter("Key with spaces/and slash", {{"k", 1}})}))
        << staged.errorString().toStdString();
    EXPECT_TRUE(staged.commitTo(target)) << staged.errorString().toStdString();
    const QVariantMap back = readGroup(target, "Values");
    // All 21 keys must come back, including those that hold an empty text, an empty list or no
    // value at all; a key dropped on the way would lower the count.
    EXPECT_EQ(back.size(), int(values.size()));
    // The outer blanks, the quotes and the separators are what a careless reading of the line
    // would lose, so this text is compared in full.
    EXPECT_EQ(back.value("spaced").toString(), QStringLiteral("  padded, with \"quotes\"; and = signs  "));
    // The length is given because the first byte is zero and would end a C string: three single
    // bytes and the seven of " binary" make 10.
    EXPECT_EQ(back.value("bytes").toByteArray(), QByteArray("\x00\x01\xff binary", 10));
}

TEST_F(SettingsFileTest, OnADiskWithOnePageLeftAWholeFileOrNoneAndTheOldOneKept)
{
    // The settings file's text is staged elsewhere; on the disk it needs
    // only its own room. A hand-edited file with room to spare is written,
    // and the search for a reason leaves the room as it was.
    enum class Kind { Settings, HandEdited, Defaults };
    struct Case {
        const char* what;
        Kind kind;
        int size; // keys per group, or bytes of the defaults
        qint64 room;
        // The expected outcome, not the measured one; the child compares the two.
        bool written;
    };
    const Case cases[] = {
        {"settings file within a page", Kind::Settings, 20, 4096, true},
        {"settings file over a page", Kind::Settings, 80, 4096, false},
        {"hand-edited settings file with room", Kind::HandEdited, 40, 256 * 1024, true},
        {"defaults within a page", Kind::Defaults, 3000, 4096, true},
        {"defaults over a page", Kind::Defaults, 6000, 4096, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int code = SmallDisk::inChild(QStringLiteral("disk"), [&c](SmallDisk& disk) {
            // The section line takes 10 bytes and "=1" with its break 3, so 3000 gives 3013 bytes,
            // within one page of 4096, and 6000 gives 6013, which needs two.
            const QByteArray shipped = "[MainWin]\n" + QByteArray(c.size, 'd') + "=1\n";
            // The hand-edited text holds one key and the ordinary one two. That is the 1 or 2
            // added to the expected number of keys further down.
            const QByteArray old = c.kind == Kind::HandEdited ? QByteArray("[%general]\nk=1\n") : kOldSettings;
            QFile oldFile(QStringLiteral("veltor.ini"));
            if (!oldFile.open(QIODevice::WriteOnly) || oldFile.write(old) != old.size())
                return 64;
            // Closed here so that its bytes are written out before the free room is set; bytes
            // still in the buffer would take from that room later.
            oldFile.close();
            if (c.kind == Kind::Defaults) {
                QFile defaults(QStringLiteral("veltor.defconf"));
                if (!defaults.open(QIODevice::WriteOnly) || defaults.write(shipped) != shipped.size())
                    return 64;
            }
            // The room is set once the old file and the defaults are in place, so it is all that
            // the new copy has to live on.
            if (!disk.leaveRoom(c.room))
                return 64;
            bool written = false;
            QString reason;
            // The two paths give their cause differently: the defaults in the detail of the
            // result, the settings through the pointer passed in.
            if (c.kind == Kind::Defaults) {
                const DefaultsLoad load =
                    replaceSettingsByDefaults(QStringLiteral("veltor.ini"), QStringLiteral("veltor.defconf"));
                written = load.loaded;
                reason = load.detail;
            } else {
                const QString error = writeSettingsFile(QStringLiteral("veltor.ini"), {manyKeys(c.size)}, &reason);
                written = error.isEmpty();
            }
            int failed = written != c.written ? 1 : 0;
            // Only the end is compared, so a detail that names the file before the system's reason
            // passes too.
            if (!written && !reason.endsWith(noSpaceReason()))
                failed |= 2;
            const QByteArray now = fileBytes(QStringLiteral("veltor.ini"));
            // Defaults must match the shipped bytes. Settings are counted: the new keys share no
            // name with the old ones, so 20 keys per group give 3 * 20 + 2 = 62, and the
            // hand-edited case 3 * 40 + 1 = 121.
            const bool whole = c.kind == Kind::Defaults
                                   ? now == shipped
                                   : QSettings(QStringLiteral("veltor.ini"), QSettings::IniFormat).allKeys().size() ==
                                         3 * c.size + (c.kind == Kind::HandEdited ? 1 : 2);
            // A reported success requires the whole new file, a reported failure the old bytes
            // unchanged; nothing between the two passes.
            if (written ? !whole : now != old)
                failed |= 4;
            const QStringList kept{QStringLiteral("veltor.ini"), QStringLiteral("veltor.defconf"),
                                   QString::fromLatin1(SmallDisk::kFiller)};
            if (!strayFiles(QStringLiteral("."), kept).isEmpty())
                failed |= 8;
            // After a refusal the free room must be what it was before. A temporary file left
            // behind, or one still held open, would show here as missing space.
            if (!written && disk.room() != c.room)
                failed |= 16;
            return failed;
        });
        if (code == SmallDisk::kNotMounted)
            GTEST_SKIP() << "no small disk can be mounted here";
        EXPECT_EQ(code, 0) << "1: wrong outcome, 2: no cause, 4: the file is neither whole nor the old one, "
                              "8: a stray file, 16: the room changed, 64: no disk";
    }
}

TEST_F(SettingsFileTest, AStagedFileGivesTheIniPartOfADataFile)
{
    // A data file is emptied before each save: nothing of an old one stays.
    writeBytes(QStringLiteral("settings/scan.vdf"), "[Stale]\nkey=1\n");
    // Staged in the target's folder this time, since the caller of StagedSettingsFile chooses the
    // place.
    StagedSettingsFile staged(dir);
    ASSERT_TRUE(staged.isOpen()) << staged.errorString().toStdString();
    // The folder was given as a relative name, but the path must be absolute, so that it still
    // fits after a change of working directory.
    EXPECT_TRUE(QFileInfo(staged.path()).isAbsolute());
    EXPECT_EQ(QFileInfo(staged.path()).absolutePath(), QDir(dir).absolutePath());
    ASSERT_TRUE(staged.write({groupWriter("Header", {{"deviceName", QStringLiteral("VCU-7")}}),
                              groupWriter("MainWin", {{"runScanSpin", 3}})}));
    QByteArray bytes;
    ASSERT_TRUE(staged.readBytes(bytes)) << staged.errorString().toStdString();

    // The bytes are parsed from a separate copy, which shows that they form a complete INI text on
    // their own, without the staged file.
    writeBytes(QStringLiteral("copy.ini"), bytes);
    QSettings parsed(QStringLiteral("copy.ini"), QSettings::IniFormat);
    EXPECT_EQ(parsed.status(), QSettings::NoError);
    // The list is compared as a whole, so a group too many fails as surely as a missing one.
    EXPECT_EQ(parsed.childGroups(), QStringList({QStringLiteral("Header"), QStringLiteral("MainWin")}));
    EXPECT_EQ(parsed.value("Header/deviceName").toString(), QStringLiteral("VCU-7"));
    EXPECT_EQ(parsed.value("MainWin/runScanSpin").toInt(), 3);

    const QString stagedPath = staged.path();
    ASSERT_TRUE(staged.commitTo(QStringLiteral("settings/scan.vdf")));
    EXPECT_EQ(fileBytes(QStringLiteral("settings/scan.vdf")), bytes);
    // commitTo copies and does not move: the staged file is still there afterwards and goes with
    // its object.
    EXPECT_TRUE(QFile::exists(stagedPath));
}

TEST_F(SettingsFileTest, TheStagedFileGoesWithItsObject)
{
    // Kept outside the block because the object that knows the path is gone when the path is
    // checked.
    QString stagedPath;
    {
        StagedSettingsFile staged(dir);
        ASSERT_TRUE(staged.write({groupWriter("MainWin", {{"runScanSpin", 3}})}));
        stagedPath = staged.path();
        EXPECT_TRUE(QFile::exists(stagedPath));
    }
    EXPECT_FALSE(QFile::exists(stagedPath));
    // No settings file was written in this test, so the list of permitted names is empty and the
    // folder must be too.
    EXPECT_EQ(strayFiles(dir, {}), QStringList());
}

TEST_F(SettingsFileTest, NoStagedFileInAReadOnlyDirectory)
{
    UnwritableDir guard(dir);
    ASSERT_TRUE(guard.holds());
    StagedSettingsFile staged(dir);
    EXPECT_FALSE(staged.isOpen());
    // Writing to an object that never opened must return false like any other failed write, and
    // the message must still name the folder.
    EXPECT_FALSE(staged.write({groupWriter("MainWin", {{"runScanSpin", 3}})}));
    EXPECT_TRUE(staged.errorString().contains(QDir(dir).absolutePath())) << staged.errorString().toStdString();
}

TEST_F(SettingsFileTest, AWholeFileWriteNamesWhatFailedAndLeavesTheOldFile)
{
    const QByteArray small(100, 'n');   // held in the write buffer until the end
    const QByteArray large(100000, 'n'); // written out as it goes
    struct Case {
        const char* what;
        // A reference to one of the two arrays above, which therefore have to outlive the table.
        const QByteArray& bytes;
        WholeFileFailure failure;
    };
    const Case cases[] = {
        {"read-only folder", small, WholeFileFailure::Create},
        {"rename refused", small, WholeFileFailure::Replace},
        {"full disk at the end", small, WholeFileFailure::Write},
        {"full disk on the way", large, WholeFileFailure::Write},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(target, kOldSettings);
        // The three results start with values that the checks below reject, so a call that leaves
        // one of them untouched cannot pass.
        bool written = true;
        QString reason;
        WholeFileFailure failure = WholeFileFailure::None;
        {
            // All three guards live in this inner block, so the limits are lifted before the old
            // file is read and the next case writes it anew.
            std::unique_ptr<UnwritableDir> readOnly;
            std::unique_ptr<StickyFolderAsAnotherUser> sticky;
            std::unique_ptr<FileSizeLimit> fullDisk;
            if (c.failure == WholeFileFailure::Create) {
                readOnly = std::make_unique<UnwritableDir>(dir);
                ASSERT_TRUE(readOnly->holds());
            } else if (c.failure == WholeFileFailure::Replace) {
                if (geteuid() != 0)
                    continue; // another user's part needs root
                sticky = std::make_unique<StickyFolderAsAnotherUser>(dir, target);
                ASSERT_TRUE(sticky->holds());
            } else {
                // 64 bytes is less than either array. The 100 bytes are refused when the buffer is
                // written out at the end, the 100000 while they are being written.
                fullDisk = std::make_unique<FileSizeLimit>(64);
                ASSERT_TRUE(fullDisk->holds());
            }
            written = writeWholeFile(target, c.bytes, &reason, &failure);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(failure, c.failure);
        EXPECT_FALSE(reason.isEmpty());
        // The exact text is compared for the full disk alone; for the other two failures it is
        // enough that some reason is given.
        if (c.failure == WholeFileFailure::Write) {
            EXPECT_EQ(reason.toStdString(), fullDiskReason().toStdString());
        }
        EXPECT_EQ(fileBytes(target), kOldSettings);
        EXPECT_EQ(strayFiles(dir, {QStringLiteral("veltor.ini")}), QStringList());
    }
    // Starts from a failure, so the check below proves that success resets it to None. The null
    // reason shows that a caller may leave that out.
    WholeFileFailure failure = WholeFileFailure::Create;
    EXPECT_TRUE(writeWholeFile(target, small, nullptr, &failure));
    EXPECT_EQ(failure, WholeFileFailure::None);
    EXPECT_EQ(fileBytes(target), small);
}

TEST_F(SettingsFileTest, ACommitAfterARefusedWriteGivesThatWritesReason)
{
    writeBytes(target, kOldSettings);
    bool committed = true;
    QString reason;
    WholeFileFailure failure = WholeFileFailure::None;
    {
        QSaveFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        FileSizeLimit fullDisk(64);
        ASSERT_TRUE(fullDisk.holds());
        // A writer that does not check its writes, as a drawing's renderer:
        // the disk takes the first bytes whole, then refuses a large write
        // outright, and nothing is left to write out.
        file.write(QByteArray(64, 'n'));
        // Puts exactly 64 bytes on the disk and empties the buffer. Without it these bytes would
        // still be pending at the large write, and the commit would have something left to write
        // out.
        file.flush();
        file.write(QByteArray(100000, 'n'));
        // The commit has nothing of its own to fail on here, so it must find the error that the
        // earlier write left in the file object.
        committed = commitWhole(file, &reason, &failure);
    }
    EXPECT_FALSE(committed);
    EXPECT_EQ(failure, WholeFileFailure::Write);
    EXPECT_EQ(reason.toStdString(), fullDiskReason().toStdString());
    EXPECT_EQ(fileBytes(target), kOldSettings);
    EXPECT_EQ(strayFiles(dir, {QStringLiteral("veltor.ini")}), QStringList());
}

// "Load Default Settings" in the working directory, where the program keeps
// both files.
class LoadDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken as a full path before the change of directory, so that TearDown can return from
        // anywhere.
        home = QDir::currentPath();
        QDir(QStringLiteral("work")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QStringLiteral("work")));
        ASSERT_TRUE(QDir::setCurrent(QStringLiteral("work")));
    }
    // Without the way back, the next SetUp would resolve "work" inside the old one and make
    // work/work.
    void TearDown() override { QDir::setCurrent(home); }

    DefaultsLoad load()
    {
        return replaceSettingsByDefaults(QStringLiteral("veltor.ini"), QStringLiteral("veltor.defconf"));
    }

    QString home;
    // Differs from the old settings in the value of vaStartSpin, 0 against 7, so a comparison of
    // bytes tells which of the two files is in place.
    const QByteArray defaults = "[MainWin]\nvaStartSpin=0\n";
};

TEST_F(LoadDefaultsTest, TheDefaultsReplaceTheSettingsFile)
{
    for (const bool settingsExisted : {true, false}) {
        SCOPED_TRACE(settingsExisted ? "over an old settings file" : "without a settings file");
        // The first pass leaves a settings file behind, and the second has to start without one.
        QFile::remove(QStringLiteral("veltor.ini"));
        if (settingsExisted)
            writeBytes(QStringLiteral("veltor.ini"), kOldSettings);
        writeBytes(QStringLiteral("veltor.defconf"), defaults);
        const DefaultsLoad result = load();
        EXPECT_TRUE(result.loaded);
        EXPECT_TRUE(result.message.isEmpty());
        EXPECT_EQ(fileBytes(QStringLiteral("veltor.ini")), defaults);
        // The defaults must still be there unchanged: they are copied, not moved, so they can be
        // loaded again.
        EXPECT_EQ(fileBytes(QStringLiteral("veltor.defconf")), defaults);
        EXPECT_EQ(strayFiles(QStringLiteral("."), {QStringLiteral("veltor.ini"), QStringLiteral("veltor.defconf")}),
                  QStringList());
    }
}

TEST_F(LoadDefaultsTest, WithoutTheDefaultsFileNothingChanges)
{
    // Just the settings file is written; SetUp has made the folder anew, so no defaults from
    // another test can be found.
    writeBytes(QStringLiteral("veltor.ini"), kOldSettings);
    const DefaultsLoad result = load();
    EXPECT_FALSE(result.loaded);
    EXPECT_EQ(result.message, QStringLiteral("Failed to find default configuration file 'veltor.defconf'"));
    // The detail is checked for presence alone, while the message is compared word for word.
    EXPECT_FALSE(result.detail.isEmpty());
    EXPECT_EQ(fileBytes(QStringLiteral("veltor.ini")), kOldSettings);
}

TEST_F(LoadDefaultsTest, ASettingsFileThatCannotBeReplacedStaysAsItWas)
{
    writeBytes(QStringLiteral("veltor.defconf"), defaults);
    writeBytes(QStringLiteral("veltor.ini"), kOldSettings);
    DefaultsLoad result;
    {
        // Both files are written before this guard, because afterwards the folder takes no new
        // file.
        UnwritableDir guard(QStringLiteral("."));
        ASSERT_TRUE(guard.holds());
        result = load();
    }
    EXPECT_FALSE(result.loaded);
    // With an old file in place, a folder that refuses changes is reported as a failed removal.
    // The last test has the same guard but no old file, and there the message speaks of the copy.
    EXPECT_EQ(result.message, QStringLiteral("Failed to remove existing configuration file 'veltor.ini'"));
    EXPECT_TRUE(result.detail.contains(QStringLiteral("veltor.ini"))) << result.detail.toStdString();
    EXPECT_EQ(fileBytes(QStringLiteral("veltor.ini")), kOldSettings);
}

TEST_F(LoadDefaultsTest, ARenameRefusedOverTheOldFileIsNamedAsARemovalThatFailed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a folder that refuses only the rename needs another user's part, which only root takes";
    writeBytes(QStringLiteral("veltor.defconf"), defaults);
    writeBytes(QStringLiteral("veltor.ini"), kOldSettings);
    DefaultsLoad result;
    {
        // Unlike a read-only folder, this one lets the new file be made and written, so the
        // failure comes at the last step, the rename over the old file.
        StickyFolderAsAnotherUser guard(QStringLiteral("."), QStringLiteral("veltor.ini"));
        ASSERT_TRUE(guard.holds());
        result = load();
    }
    EXPECT_FALSE(result.loaded);
    EXPECT_EQ(result.message, QStringLiteral("Failed to remove existing configuration file 'veltor.ini'"));
    EXPECT_FALSE(result.detail.isEmpty());
    EXPECT_EQ(fileBytes(QStringLiteral("veltor.ini")), kOldSettings);
    // The new file was complete when its rename was refused, so this checks that it is cleared
    // away as well.
    EXPECT_EQ(strayFiles(QStringLiteral("."), {QStringLiteral("veltor.ini"), QStringLiteral("veltor.defconf")}),
              QStringList());
}

TEST_F(LoadDefaultsTest, ACopyThatCannotBeWrittenOutOverAnOldFileIsNamedAsTheCopyThatFailed)
{
    // A full disk takes the first 64 bytes of the copy: defaults that the
    // write buffers until the commit, and defaults larger than the buffer.
    const QByteArray small = defaults + QByteArray("vaEndSpin=30\nvaStepSpin=1\nvbStartSpin=-5\nvbEndSpin=-5\n");
    // One long comment line, 100025 bytes with the defaults before it, so the refusal comes during
    // the copy and not at its end.
    const QByteArray large = defaults + QByteArray(100000, ';') + '\n';
    ASSERT_GT(small.size(), 64);
    for (const QByteArray& shipped : {small, large}) {
        SCOPED_TRACE(shipped.size());
        writeBytes(QStringLiteral("veltor.defconf"), shipped);
        writeBytes(QStringLiteral("veltor.ini"), kOldSettings);
        DefaultsLoad result;
        {
            // Set after both files are written, since the defaults themselves are larger than 64
            // bytes and could not be written under the limit.
            FileSizeLimit fullDisk(64);
            ASSERT_TRUE(fullDisk.holds());
            result = load();
        }
        EXPECT_FALSE(result.loaded);
        // Both sizes must give this same message, so a user is told of the copy whether it failed
        // on the way or at the commit.
        EXPECT_EQ(result.message,
                  QStringLiteral("Failed to copy default configuration file 'veltor.defconf' in 'veltor.ini'"));
        EXPECT_TRUE(result.detail.contains(QStringLiteral("veltor.ini"))) << result.detail.toStdString();
        EXPECT_EQ(fileBytes(QStringLiteral("veltor.ini")), kOldSettings);
        EXPECT_EQ(strayFiles(QStringLiteral("."), {QStringLiteral("veltor.ini"), QStringLiteral("veltor.defconf")}),
                  QStringList());
    }
}

TEST_F(LoadDefaultsTest, ACopyThatCannotBeMadeLeavesNoSettingsFile)
{
    writeBytes(QStringLiteral("veltor.defconf"), defaults);
    DefaultsLoad result;
    {
        // No settings file is written in this test, so there is nothing to replace and the failure
        // can only belong to the copy.
        UnwritableDir guard(QStringLiteral("."));
        ASSERT_TRUE(guard.holds());
        result = load();
    }
    EXPECT_FALSE(result.loaded);
    EXPECT_EQ(result.message,
              QStringLiteral("Failed to copy default configuration file 'veltor.defconf' in 'veltor.ini'"));
    // The failed copy must not leave an empty or partial file, which the next start would read as
    // the user's settings.
    EXPECT_FALSE(QFile::exists(QStringLiteral("veltor.ini")));
}

} // namespace
