// Opening data files in the window: the search for the block and its
// version with the messages of each refusal, files refused whole before the
// controls, the plot or the unit change, the all-binary versions through the
// same guards, the question about modified data before an open, a
// reopened sweep sent to the unit once, and scans that add to an opened
// data set only on its sweep.
#include "mainwin_files_fixture.h"

#include "../files/vdf_builder.h"
#include "temp_folder_guard.h"
#include "usbmodule_fpga_control.h"

#include <QCheckBox>
#include <QSettings>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using vdftest::Contents;

// In a native file these four bytes follow the separator directly. In an all-binary file they are
// the first bytes. The version word comes next in both.
const QByteArray kMagic("\xAC\xDC\xB0\x70", 4);
const QByteArray kSeparator("\r\n[DATA]\r\n", 10);

// Writes the number with its highest byte first, whatever the machine's own order: 13 becomes 00
// 00 00 0D. The length is passed along because the zero bytes would otherwise end the array early.
QByteArray word(quint32 v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

// A native file whose INI part moves grid 1's start to -33 V, with one trace
// of 5 points.
Contents nativeContents(quint32 version)
{
    Contents c;
    c.version = version;
    // The start value differs from the -12 V that SetUp puts into the window, so a test can tell
    // whether the settings part was applied.
    c.ini = "[MainWin]\nvcStartSpin=-33\n\n[TracePlotter]\naverageBox=0\n";
    c.y = 5;
    c.x = 1;
    // One flat list per trace: the 5 abscissas first, then the 5 ordinates, so 10 numbers for 5
    // points.
    c.traces = {{1, 2, 3, 4, 5, -1e-6, -2e-6, -3e-6, -4e-6, -5e-6}};
    c.count = 1;
    // Only version 13 gets an average by default. A test that wants one in version 12 has to add
    // it itself.
    c.withAverage = version == 13;
    if (c.withAverage)
        c.average = c.traces[0];
    return c;
}

Contents legacyContents(quint32 version)
{
    // No INI text is set, so opening such a file has no settings to apply. The second trace has
    // twice the ordinates of the first, which makes a swapped order visible.
    Contents c;
    c.version = version;
    c.y = 4;
    c.x = 1;
    c.traces = {{1, 2, 3, 4, -4e-6, -3e-6, -2e-6, -1e-6}, {1, 2, 3, 4, -8e-6, -6e-6, -4e-6, -2e-6}};
    c.withCount = false;
    c.text = QStringLiteral("64");
    return c;
}

class MainWinOpenTest : public MainWinFilesTest {
protected:
    // A window with two acquisitions of 40 points on screen and a grid 1
    // start of -12 V.
    void SetUp() override
    {
        MainWinFilesTest::SetUp();
        win = makeWindow();
        win->ui.vcStartSpin->setValue(-12);
        addAcquisition(win->plotter(), 40, 1);
        addAcquisition(win->plotter(), 40, 2);
        ASSERT_TRUE(win->saveData(QStringLiteral("before.vdf")));
    }

    // A copy of what opening a file may change. Comparing two copies shows that a refused file
    // changed nothing, without listing the controls one by one.
    struct Screen {
        std::map<std::string, QString> controls;
        std::vector<std::vector<double>> traces;
        QString session;
        QStringList header;
        bool operator==(const Screen& o) const
        {
            // The doubles are compared exactly. That is right here, because a refused open must
            // leave the same numbers, not recomputed ones.
            return controls == o.controls && traces == o.traces && session == o.session && header == o.header;
        }
    };
    Screen screen()
    {
        return {controlStates(win->ui), plotTraces(win->plotter()), win->plotter().sessionName(), win->header()};
    }

    std::unique_ptr<MainWinTestAccess> win;
};

TEST_F(MainWinOpenTest, TheSearchForTheBlockRefusesWithThePartsMessagesAndChangesNothing)
{
    const QByteArray native13 = vdftest::build(nativeContents(13));
    // The separator's 10 bytes and the 4 of the magic make 14, so this is the offset of the
    // version word. Replacing 4 bytes from here changes the version and nothing else.
    const int sequenceEnd = native13.indexOf(kSeparator) + 14;
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* message; // %1 is the file's name
    };
    // Versions 10 to 13 are taken, so 9 is too old and 14 too new. A file that ends before its
    // version word is reported like version 0, as too old. A file where no block is found, or
    // whose block or settings part does not parse, is a bad format, and so are bytes left over
    // after the last trace.
    const Case cases[] = {
        {"empty file", QByteArray(), "Failed to load data\nError code: Bad file format of %1\n"},
        {"three bytes", QByteArray("\xAC\xDC\xB0", 3), "Failed to load data\nError code: Bad file format of %1\n"},
        {"the magic alone", kMagic, "Failed to load data\nError code: File format version of %1 too old\n"},
        {"version 0", kMagic + word(0), "Failed to load data\nError code: File format version of %1 too old\n"},
        {"version 9", kMagic + word(9) + QByteArray(64, '\0'),
         "Failed to load data\nError code: File format version of %1 too old\n"},
        {"version 14", kMagic + word(14) + QByteArray(64, '\0'),
         "Failed to load data\nError code: File format version of %1 too new\n"},
        {"native version 14", native13.left(sequenceEnd) + word(14) + native13.mid(sequenceEnd + 4),
         "Failed to load data\nError code: File format version of %1 too new\n"},
        {"block sequence at the end", native13.left(sequenceEnd),
         "Failed to load data\nError code: File format version of %1 too old\n"},
        {"no separator", QByteArray("[MainWin]\nvcStartSpin=-33\n") + QByteArray(200, 'x'),
         "Failed to load data\nError code: Bad file format of %1\n"},
        {"magic only later in the file", QByteArray("xx") + kMagic + word(13) + QByteArray(60, '\0'),
         "Failed to load data\nError code: Bad file format of %1\n"},
        {"separator without the magic", QByteArray("[MainWin]\n") + kSeparator + word(13),
         "Failed to load data\nError code: Bad file format of %1\n"},
        {"version 12 block cut short", native13.left(sequenceEnd) + word(12) + QByteArray(10, '\0'),
         "Failed to load data\nError code: Bad file format of %1\n"},
        {"settings part no INI text", QByteArray("[MainWin\nvcStartSpin=-33\n") + native13.mid(native13.indexOf(kSeparator)),
         "Failed to load data\nError code: Bad file format of %1\n"},
        {"version 10 with bytes after its traces", vdftest::build(legacyContents(10)) + QByteArray(3, '\0'),
         "Failed to load data\nError code: Bad file format of %1\n"},
    };
    // Taken once, before the loop: a change that one case leaves behind also fails each case after
    // it.
    const Screen before = screen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("refused.vdf");
        ASSERT_TRUE(writeAll(name, c.bytes));
        // Made anew for each case, so the list of dialogs seen starts empty and holds the messages
        // of this open alone.
        DialogScript script;
        EXPECT_FALSE(win->openDataFile(name));
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_EQ(script.seen[0], QString::fromLatin1(c.message).arg(name));
        EXPECT_TRUE(screen() == before);
        // The path is remembered even when the file is refused.
        EXPECT_EQ(win->plotter().openDirName, QFileInfo(name).absoluteFilePath());
    }
}

TEST_F(MainWinOpenTest, FilesThatCannotBeReadAreReportedWithTheSystemsReason)
{
    const Screen before = screen();
    // A folder with the name of a data file: it exists, but opening it as a file fails.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("folder.vdf")));
    ASSERT_TRUE(writeAll(QStringLiteral("locked.vdf"), vdftest::build(nativeContents(13))));
    ASSERT_EQ(chmod("locked.vdf", 0), 0);
    struct Case {
        const char* name;
        bool asNobody;
    };
    for (const Case& c : {Case{"missing.vdf", false}, Case{"folder.vdf", false}, Case{"locked.vdf", true}}) {
        SCOPED_TRACE(c.name);
        DialogScript script;
        bool dropped = false;
        // Root reads any file; the locked one is read as another user.
        if (c.asNobody && geteuid() == 0)
            dropped = seteuid(65534) == 0;
        // The probe opens the same file as the same user, and its error text becomes the expected
        // reason. The test thus does not depend on the wording or the language of the system.
        QFile probe(QString::fromLatin1(c.name));
        const bool readable = probe.open(QIODevice::ReadOnly);
        const QString reason = probe.errorString();
        const bool opened = win->openDataFile(QString::fromLatin1(c.name));
        if (dropped) {
            // Root's rights come back before any check that could leave the test early. Otherwise
            // the cleanup and the later tests would run as the other user.
            ASSERT_EQ(seteuid(0), 0);
        }
        // Confirms that the case is real: had the probe been able to read the file, there would be
        // no reason to compare with.
        ASSERT_FALSE(readable);
        EXPECT_FALSE(opened);
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_EQ(script.seen[0], QStringLiteral("Failed to load data\nError code: Cannot open file '%1' (%2)\n")
                                      .arg(QString::fromLatin1(c.name), reason));
        EXPECT_TRUE(screen() == before);
    }
}

TEST_F(MainWinOpenTest, EveryVersionOpensThroughTheSearch)
{
    Contents withoutIni = nativeContents(12); // the magic at byte 0, the block at 8
    // With neither INI text nor separator the file begins with the magic, and the search has to
    // find the block without a settings part in front of it.
    withoutIni.ini.clear();
    withoutIni.separator = false;
    Contents native12 = nativeContents(12);
    native12.ini = "[MainWin]\nvcStartSpin=-33\n\n[TracePlotter]\naverageBox=17\n";
    // The average is added by hand, because nativeContents() leaves it out for version 12.
    native12.withAverage = true;
    native12.average = native12.traces[0];
    struct Case {
        const char* what;
        QByteArray bytes;
        std::size_t traces;
        double gridOneStart; // the file's INI part moves it; all-binary files do not
    };
    const Case cases[] = {
        {"version 10", vdftest::build(legacyContents(10)), 2, -12},
        {"version 11", vdftest::build(legacyContents(11)), 2, -12},
        {"version 12 without settings part", vdftest::build(withoutIni), 1, -12},
        {"version 12", vdftest::build(native12), 1, -33},
        {"version 13", vdftest::build(nativeContents(13)), 1, -33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Version 12 moves the start to -33. Without this reset, version 13 would pass the last
        // check even if its settings were never applied.
        win->ui.vcStartSpin->setValue(-12);
        const QString name = QStringLiteral("%1.vdf").arg(QString::fromLatin1(c.what).replace(' ', '_'));
        ASSERT_TRUE(writeAll(name, c.bytes));
        DialogScript script;
        EXPECT_TRUE(win->openDataFile(name));
        // The message after << is evaluated only when the check fails, and then the list is not
        // empty, so front() is never called on an empty one.
        EXPECT_TRUE(script.seen.empty()) << script.seen.front().toStdString();
        EXPECT_EQ(plotTraces(win->plotter()).size(), c.traces);
        EXPECT_EQ(win->plotter().sessionName(), name);
        // Freshly opened data count as saved, so opening another file afterwards raises no
        // question.
        EXPECT_FALSE(win->plotter().isModified());
        EXPECT_EQ(win->ui.vcStartSpin->value(), c.gridOneStart);
    }
}

TEST_F(MainWinOpenTest, ATemporaryFolderThatTakesNoFileIsNoBadFormat)
{
    // The full path, because the session name and the message below are compared with the very
    // string passed in.
    const QString name = QDir::current().absoluteFilePath(QStringLiteral("valid.vdf"));
    ASSERT_TRUE(writeAll(name, vdftest::build(nativeContents(13))));
    {
        // /proc takes no new file, not even from root.
        const TempFolderGuard guard(QStringLiteral("/proc"));
        DialogScript script;
        EXPECT_TRUE(win->openDataFile(name));
        EXPECT_TRUE(script.seen.empty()) << script.seen.front().toStdString();
    }
    // The trace and the -33 V together show that the file was read whole: the settings part was
    // applied although the temporary folder took no file.
    EXPECT_EQ(plotTraces(win->plotter()).size(), 1u);
    EXPECT_EQ(win->plotter().sessionName(), name);
    EXPECT_EQ(win->ui.vcStartSpin->value(), -33);

    // Nowhere to put the settings part: the message names the cause.
    addAcquisition(win->plotter(), 40, 3);
    // Moved away from the file's -33, so a settings part applied in spite of the refusal would
    // show in the comparison of the screens.
    win->ui.vcStartSpin->setValue(-12);
    const Screen before = screen();
    {
        const TempFolderGuard guard(QStringLiteral("/proc/no-such-folder"), QStringLiteral("/proc"));
        // The refusal expected below depends on the guard being in force, so the test stops here
        // if it is not.
        ASSERT_TRUE(guard.holds());
        DialogScript script;
        EXPECT_FALSE(win->openDataFile(name));
        ASSERT_EQ(script.seen.size(), 1u);
        // Only the beginning is compared: after the colon comes the reason, whose wording is not
        // fixed here.
        EXPECT_TRUE(script.seen[0].startsWith(
            QStringLiteral("Failed to load data\nError code: Cannot read the settings part of '%1' (Cannot make a "
                           "temporary file in '/proc/no-such-folder': ")
                .arg(name)))
            << script.seen[0].toStdString();
    }
    EXPECT_TRUE(screen() == before);
}

TEST_F(MainWinOpenTest, AnEmptySettingsPartNeedsAFileOnlyInANativeFile)
{
    // An all-binary file holds no settings: nowhere to stage the empty part
    // refuses nothing. A native file's empty part is staged like any other.
    ASSERT_TRUE(writeAll(QStringLiteral("v11.vdf"), vdftest::build(legacyContents(11))));
    Contents withoutIni = nativeContents(12);
    withoutIni.ini.clear();
    withoutIni.allBinary = true;
    ASSERT_TRUE(writeAll(QStringLiteral("v12.vdf"), vdftest::build(withoutIni)));
    const QString legacy = QDir::current().absoluteFilePath(QStringLiteral("v11.vdf"));
    const QString native = QDir::current().absoluteFilePath(QStringLiteral("v12.vdf"));
    // One guard for both opens, so the two files meet the same conditions and only their kind
    // decides the outcome.
    const TempFolderGuard guard(QStringLiteral("/proc/no-such-folder"), QStringLiteral("/proc"));
    ASSERT_TRUE(guard.holds());
    {
        DialogScript script;
        EXPECT_TRUE(win->openDataFile(legacy));
        EXPECT_TRUE(script.seen.empty()) << script.seen.front().toStdString();
        EXPECT_EQ(win->plotter().sessionName(), legacy);
    }
    {
        DialogScript script;
        EXPECT_FALSE(win->openDataFile(native));
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_TRUE(script.seen[0].startsWith(
            QStringLiteral("Failed to load data\nError code: Cannot read the settings part of '%1' (").arg(native)))
            << script.seen[0].toStdString();
        // The refused file leaves the one opened before it in place, including its name.
        EXPECT_EQ(win->plotter().sessionName(), legacy);
    }
}

TEST_F(MainWinOpenTest, AllBinaryFilesPassTheSameSizeOrderAndAverageGuards)
{
    Contents cumulative = legacyContents(11);
    cumulative.text = QStringLiteral("Avg INF");
    cumulative.withCount = true;
    cumulative.count = 5;
    cumulative.withAverage = true;
    // Sums over the 5 counted acquisitions, not means: the abscissas 5, 10, 15, 20 divided by 5
    // give the 1, 2, 3, 4 of the traces.
    cumulative.average = {5, 10, 15, 20, -30e-6, -25e-6, -20e-6, -15e-6};
    Contents emptyWithSum = cumulative;
    // The sum and its count stay in the file, but with no trace beside them they are not taken
    // over: the file opens with 0 stored and a count of 0.
    emptyWithSum.traces.clear();
    Contents countZero = cumulative;
    // A count of zero cannot belong to a sum, so the number of averaged acquisitions comes from
    // the traces instead: 2 stored, 2 counted.
    countZero.count = 0;
    Contents tooMany = legacyContents(10);
    // The header announces more traces than the file has bytes for. This has to be noticed before
    // anything on screen is replaced.
    tooMany.n = 33;
    const QByteArray whole = vdftest::build(cumulative);

    struct Case {
        const char* what;
        QByteArray bytes;
        bool opens;
        uint stored;
        uint avgCount;
    };
    // The cuts are counted from the end where possible. The sum is 8 doubles of 8 bytes, so
    // removing 3 bytes ends inside its last number, and removing 8 * 8 + 4 takes away the sum and
    // the 4-byte count in front of it.
    const Case cases[] = {
        {"running sum with its count", whole, true, 2, 5},
        {"a sum beside no traces", vdftest::build(emptyWithSum), true, 0, 0},
        {"a sum of zero acquisitions", vdftest::build(countZero), true, 2, 2},
        {"cut inside the traces", whole.left(40 + 20), false, 0, 0},
        {"cut inside the sum", whole.left(whole.size() - 3), false, 0, 0},
        {"cut before the count", whole.left(whole.size() - 8 * 8 - 4), false, 0, 0},
        {"announced traces beyond the bytes", vdftest::build(tooMany), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A further acquisition in each pass makes the screen differ from the file, even when the
        // case before has just loaded the same traces.
        addAcquisition(win->plotter(), 40, 3);
        const std::vector<std::vector<double>> onScreen = plotTraces(win->plotter());
        ASSERT_TRUE(writeAll(QStringLiteral("legacy.vdf"), c.bytes));
        DialogScript script;
        // openDataFile() does not ask about the modified data on screen. That question belongs to
        // openData(), which the next test covers.
        EXPECT_EQ(win->openDataFile(QStringLiteral("legacy.vdf")), c.opens);
        const TraceStore& store = win->plotter().tracePlot()->traceStore();
        if (c.opens) {
            EXPECT_TRUE(script.seen.empty()) << script.seen.front().toStdString();
            EXPECT_EQ(store.stored(), c.stored);
            EXPECT_EQ(store.avgCount(), c.avgCount);
            if (c.stored > 0) {
                // The file lists its traces newest first, and they keep that order.
                EXPECT_EQ(plotTraces(win->plotter()), cumulative.traces);
            }
        } else {
            ASSERT_EQ(script.seen.size(), 1u);
            EXPECT_EQ(script.seen[0],
                      QStringLiteral("Failed to load data\nError code: Bad file format of legacy.vdf\n"));
            // The refused file left the traces as they were, together with the acquisition added
            // in this pass.
            EXPECT_EQ(plotTraces(win->plotter()), onScreen);
        }
    }
}

TEST_F(MainWinOpenTest, OpeningOverModifiedDataAsksFirst)
{
    ASSERT_TRUE(writeAll(QStringLiteral("other.vdf"), vdftest::build(nativeContents(13))));
    const QString other = QFileInfo(QStringLiteral("other.vdf")).absoluteFilePath();
    // Sets where the file dialogs begin, since SetUp and earlier opens may have left another path
    // here.
    win->plotter().openDirName = QDir::currentPath();

    // Cancel: no file dialog, nothing changes.
    addAcquisition(win->plotter(), 40, 4);
    {
        const Screen before = screen();
        DialogScript script;
        // Answers are queued before the call, because openData() returns only after its dialogs
        // are done. They are used up in the order in which the dialogs appear.
        script.answer(QMessageBox::Cancel);
        win->openData();
        // A single dialog, the question itself: after Cancel the file dialog must not follow.
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_EQ(script.seen[0], QStringLiteral("Data in 'New Session' has been modified.\nDo You want to save Changes?"));
        EXPECT_TRUE(screen() == before);
        EXPECT_TRUE(win->plotter().isModified());
    }
    // Discard: the file dialog follows and the file opens.
    {
        DialogScript script;
        script.answer(QMessageBox::Discard).chooseFile(other);
        win->openData();
        // The question and the file dialog. Discard saves nothing, so no third dialog asks for a
        // name.
        EXPECT_EQ(script.seen.size(), 2u);
        EXPECT_EQ(win->plotter().sessionName(), other);
        EXPECT_EQ(plotTraces(win->plotter()).size(), 1u);
    }
    // Save: the data set is saved under the name asked for, then opened over.
    addAcquisition(win->plotter(), 40, 5);
    // Kept now, because openData() replaces the traces on screen and the saved file is compared
    // with them afterwards.
    const std::vector<std::vector<double>> modified = plotTraces(win->plotter());
    {
        DialogScript script;
        // Three dialogs in a row: the question, the name to save under and the file to open. The
        // name is given without a suffix, and the check below reads kept.vdf, so saving has to add
        // it.
        script.answer(QMessageBox::Save).chooseFile(QStringLiteral("kept")).chooseFile(other);
        win->openData();
        EXPECT_EQ(script.seen.size(), 3u);
        EXPECT_EQ(win->plotter().sessionName(), other);
    }
    // A second window reads the saved file, so the first keeps the state that the last part of the
    // test starts from.
    auto reader = makeWindow();
    ASSERT_TRUE(reader->openDataFile(QStringLiteral("kept.vdf")));
    EXPECT_EQ(plotTraces(reader->plotter()), modified);
    // Nothing modified: straight to the file dialog.
    {
        DialogScript script;
        // The one queued answer is for the file dialog. The check of its text shows that no
        // question about changes came first.
        script.cancel();
        win->openData();
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_TRUE(script.seen[0].startsWith(QStringLiteral("QFileDialog:")));
    }
}

// A suite of its own, without the window and data that MainWinOpenTest prepares: these tests make
// their own window and connect a unit to it.
class MainWinReopenSweepTest : public MainWinFilesTest {};

TEST_F(MainWinReopenSweepTest, AReopenedSweepComesBackAsSavedAndReachesTheUnitOnce)
{
    // Created before the window, so it also records any dialog that comes up while the window is
    // built or the unit is connected.
    DialogScript script;
    auto win = makeWindow();
    connectUnit(*win);
    Ui_MainWinClass& ui = win->ui;
    // Grid 2 off and the collector sweeping.
    ui.vbStartSpin->setValue(-20);
    ui.vbEndSpin->setValue(10);
    ui.vbStepSpin->setValue(0.5);
    ui.vbSweepEnButton->setChecked(true);
    ui.vaSweepEnButton->setChecked(false);
    // The two sweep buttons are confirmed before saving, because the rest of the test expects
    // exactly this pair to come back from the file.
    ASSERT_FALSE(ui.vaSweepEnButton->isChecked());
    ASSERT_TRUE(ui.vbSweepEnButton->isChecked());
    addAcquisition(win->plotter(), 40, 1);
    ASSERT_TRUE(win->saveData(QStringLiteral("collector.vdf")));

    // A refused file touches neither the controls nor the unit.
    const QByteArray saved = readAll(QStringLiteral("collector.vdf"));
    // Only the last 5 bytes are missing, so the settings part at the front is still whole. The
    // controls may stay unchanged only if the data are checked before the settings are applied.
    ASSERT_TRUE(writeAll(QStringLiteral("cut.vdf"), saved.left(saved.size() - 5)));
    const std::map<std::string, QString> controls = controlStates(ui);
    // The simulated unit keeps every packet, so an equal count after the refusal means that
    // nothing at all was sent to it.
    const std::size_t blocksBeforeRefusal = usbsim::packetsWritten().size();
    EXPECT_FALSE(win->openDataFile(QStringLiteral("cut.vdf")));
    EXPECT_EQ(usbsim::packetsWritten().size(), blocksBeforeRefusal);
    EXPECT_EQ(controlStates(ui), controls);
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_EQ(script.seen[0], QStringLiteral("Failed to load data\nError code: Bad file format of cut.vdf\n"));
    // Drops the expected message, so that the last check of the test covers everything from here
    // on.
    script.seen.clear();

    // Back to the usual sweep of grid 2 alone, then a running scan.
    ui.vaSweepEnButton->setChecked(true);
    // Both sweep buttons now stand opposite to the saved file, so the open has something to change
    // on the controls and on the unit.
    ui.vbSweepEnButton->setChecked(false);
    // With 0 the scan does not end by itself. It goes on until the second click near the end of
    // the test.
    ui.runScanSpin->setValue(0);
    ui.runScanButton->click();
    ASSERT_TRUE(win->scanning);
    // Two finished scans show that the unit is really delivering data when the file is opened, not
    // just that the button was pressed.
    ASSERT_TRUE(waitUntil([&] { return win->scanCount >= 2; }));

    // The log and the packets only grow, so both are counted before the open and just what is
    // added afterwards is judged.
    const int sweepsSent = logLines("Scan Voltages set to: s[");
    const std::size_t blocksBefore = usbsim::packetsWritten().size();
    ASSERT_TRUE(win->openDataFile(QStringLiteral("collector.vdf")));
    // One pause: the unit's run flag falls once while the file is opened.
    const std::vector<usbsim::Packet> blocks = usbsim::packetsWritten();
    int runStops = 0;
    // The scan is running when the file is opened, so the flag starts as true and a stop in the
    // very first new packet is counted too.
    bool running = true;
    for (std::size_t k = blocksBefore; k < blocks.size(); ++k) {
        const bool run = usbsim::decodeBlock(blocks[k]).run;
        // Counts the change from running to stopped, not the stopped packets: the flags 1, 0, 0, 1
        // add one stop. A second pause would make it two.
        runStops += running && !run;
        running = run;
    }
    EXPECT_EQ(runStops, 1);
    // The last packet has the run flag set again, so the unit was restarted after the pause.
    EXPECT_TRUE(running);
    EXPECT_FALSE(ui.vaSweepEnButton->isChecked());
    EXPECT_TRUE(ui.vbSweepEnButton->isChecked());
    EXPECT_EQ(ui.vbStartSpin->value(), -20.0);
    EXPECT_EQ(ui.vbEndSpin->value(), 10.0);
    EXPECT_EQ(ui.vbStepSpin->value(), 0.5);
    // Sent once, with the collector leading.
    EXPECT_EQ(logLines("Scan Voltages set to: s["), sweepsSent + 1);
    // The blank after the 1 belongs to the searched text, so a channel number that merely begins
    // with 1 does not match.
    EXPECT_NE(lastLogLine("Scan Voltages set to: s[").find("leadCh[1 "), std::string::npos)
        << lastLogLine("Scan Voltages set to: s[");
    EXPECT_TRUE(win->scanning);
    // The flag alone could stay true with the unit silent. A growing count shows that scans really
    // arrive after the open.
    const int scans = win->scanCount;
    EXPECT_TRUE(waitUntil([&] { return win->scanCount > scans; }));
    ui.runScanButton->click();
    EXPECT_FALSE(win->scanning);
    EXPECT_TRUE(script.seen.empty()) << script.seen.front().toStdString();
}

TEST_F(MainWinReopenSweepTest, ScansAddToAnOpenedDataSetOnlyOnItsSweep)
{
    struct Case {
        const char* what;
        double gridTwoStart; // V, over the same number of points
        unsigned averaged;
    };
    // 4 is the 2 acquisitions of the file plus the 2 new ones. 2 means that the new run started
    // its own average, because its sweep is not that of the opened data.
    const Case cases[] = {
        {"the file's sweep", 0.0, 4},
        {"the sweep scanned before the file was opened", 5.0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogScript script;
        auto win = makeWindow();
        // The data must not be cleared automatically at the start of a run, or the first case
        // could never reach 4.
        win->findChild<QCheckBox*>(QStringLiteral("autoClearData"))->setChecked(false);
        win->ui.actionAdvanced->setChecked(true);
        connectUnit(*win);
        Ui_MainWinClass& ui = win->ui;
        // The span is always 30 V: 0 to 30 or 5 to 35. The number of points is therefore the same
        // in both cases, and only the voltages themselves can tell the sweeps apart.
        const auto sweepFrom = [&ui](double start) {
            ui.vaEndSpin->setValue(start + 30.0);
            ui.vaStartSpin->setValue(start);
        };
        // Returns when the two scans are done. A failed ASSERT leaves only the lambda, so the test
        // body goes on to its next check.
        const auto runTwo = [&win] {
            win->ui.runScanSpin->setValue(2);
            win->ui.runScanButton->click();
            ASSERT_TRUE(waitUntil([&win] { return !win->scanning; }));
        };
        sweepFrom(0.0);
        runTwo();
        ASSERT_TRUE(win->saveData(QStringLiteral("file.vdf")));
        // A second sweep is scanned after saving, so the last one the unit ran is not the one in
        // the file when the file is opened.
        sweepFrom(5.0);
        runTwo();

        ASSERT_TRUE(win->openDataFile(QStringLiteral("file.vdf")));
        // The count comes from the file. It is the starting value for the sums in the table, so
        // the case ends here if it is wrong.
        ASSERT_EQ(win->plotter().avgCount(), 2u);
        // In the second case this returns to the sweep scanned last before the open. Comparing
        // with that earlier run instead of with the opened data would wrongly let the new scans
        // add to the file.
        sweepFrom(c.gridTwoStart);
        runTwo();
        EXPECT_EQ(win->plotter().avgCount(), c.averaged);
        EXPECT_TRUE(script.seen.empty()) << script.seen.front().toStdString();
    }
}

} // namespace
