// Data files through the plot page: saving (whole or not at all), reopening
// native files of both scan kinds, refused files that change nothing, and
// the all-binary files of versions 10 and 11.
#include "plotpage_fixture.h"

#include "../files/vdf_builder.h"
#include "bigendianarrays.h"
#include "datafilesearch.h"
#include "file_size_limit.h"
#include "graphdialog.h"
#include "modal_dialogs.h"
#include "temp_folder_guard.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <qwt_scale_div.h>

#include <cstring>

namespace {

using vdftest::Contents;

// Fixture for saving and opening. A test that expects a refusal puts data on screen with
// showOtherData(), keeps a Screen of it, and compares with expectUnchanged() after the failed
// open. The other tests put something different on screen before reopening, so that what they
// check afterwards has to come from the file.
class PlotPageFiles : public PlotPageTest
{
protected:
    // Opens a file the way the main window does: find the block, then hand
    // a native file to openV13 and an all-binary one to open.
    bool openFile(QString name)
    {
        const DataFileLocation location = findDataBlock(fileBytes(name));
        // Without a block the page is not called at all and reports nothing. Tests of the message
        // for such files call open() directly.
        if (!location.found())
            return false;
        // Versions 12 and 13 have a settings part and share openV13, which is told where the block
        // goes on and which version it has. Older files go by name to open(), where 1 means
        // success.
        if (location.version >= 12)
            return page->openV13(name, int(location.afterVersion), int(location.version));
        return page->open(name) == 1;
    }

    // Something on screen that a refused file must leave alone.
    void showOtherData()
    {
        // The state differs from what the refused files ask for: normal display against
        // dispMode=2, item 4 against averageBox=6. A setting applied before the refusal would
        // show.
        add(1, 16, 7);
        add(1, 16, 8);
        ui.actionNormal->trigger();
        ui.traceAvgBox->setCurrentIndex(4);
        page->messages.clear();
    }

    // The state a refused file has to leave alone, held by value so that later changes to the page
    // do not reach it.
    struct Screen {
        std::vector<std::vector<double>> traces;
        // One character for each display action, a dash where it is off: N-- is normal, --E the
        // envelope.
        QString checks;
        QString session;
        bool modified;
        int box;
        bool iv;
    };
    Screen screen() const
    {
        // Filled by position, so the order has to follow the members of Screen. Swapping modified,
        // box or iv could still compile.
        return {storedTraces(*plot()), dispChecks(), page->sessionName(), page->isModified(),
                ui.traceAvgBox->currentIndex(), ui.actionIV_Trace->isChecked()};
    }
    void expectUnchanged(const Screen& before, const std::string& what) const
    {
        // Compared field by field, so that a failure names the part that changed; `what` tells the
        // case.
        const Screen now = screen();
        EXPECT_EQ(now.traces, before.traces) << what;
        EXPECT_EQ(now.checks, before.checks) << what;
        EXPECT_EQ(now.session, before.session) << what;
        EXPECT_EQ(now.modified, before.modified) << what;
        EXPECT_EQ(now.box, before.box) << what;
        EXPECT_EQ(now.iv, before.iv) << what;
    }
};

// `size` counts the doubles of both curves over all frames, 2 * y * x: 10 points in one frame need
// 20, 6 points in 3 frames need 36.
std::vector<double> constantTrace(std::size_t size, double value)
{
    return std::vector<double>(size, value);
}

TEST_F(PlotPageFiles, TimeAveragedSetSurvivesSaveAndOpen)
{
    build();
    for (int k = 0; k < 3; ++k)
        add(1, 100, k);
    ui.actionEnvelope->trigger();
    ASSERT_EQ(dispLabel(), "Disp:ENV");
    const auto traces = storedTraces(*plot());
    // Copied out, since the store's own average changes with clearData() and the scans that
    // follow. 200 values are two curves of 100 points.
    const std::vector<double> average(plot()->traceStore().avgTrace(), plot()->traceStore().avgTrace() + 200);
    ASSERT_TRUE(page->isModified());

    QString name = "set.vdf";
    ASSERT_TRUE(page->writeNative(name));
    EXPECT_FALSE(page->isModified());
    EXPECT_EQ(page->sessionName(), "set.vdf");
    const QByteArray file = fileBytes(name);
    const DataFileLocation location = findDataBlock(file);
    ASSERT_TRUE(location.found());
    // A trace of 100 points takes 2 * 100 * 8 = 1600 bytes. Behind the settings come 50 fixed
    // bytes, three traces and the average, 6450 in total.
    EXPECT_EQ(file.size() - location.iniEnd, 50 + 3 * 1600 + 1600);
    // An independent reader finds the traces bit for bit, newest first.
    const vdftest::PyResult py = vdftest::readWithPython(name);
    ASSERT_EQ(py.status, "ok");
    ASSERT_EQ(py.traces.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t i = 0; i < 200; ++i)
            ASSERT_EQ(py.traces[k][i], vdftest::bitsOf(traces[k][i])) << k << " " << i;

    // Something else on screen, then the file again.
    page->clearData();
    ui.actionNormal->trigger();
    add(1, 30, 9);
    // Set up after clearData(), so that the single signal expected below is the one from opening
    // the file.
    QSignalSpy cleared(page, &TracePlotter::dataCleared);
    ASSERT_TRUE(openFile(name));
    EXPECT_EQ(storedTraces(*plot()), traces) << "same traces in the same order";
    EXPECT_EQ(page->avgCount(), 3u);
    for (std::size_t i = 0; i < 200; ++i)
        EXPECT_DOUBLE_EQ(plot()->traceStore().avgTrace()[i], average[i]) << i;
    EXPECT_EQ(dispChecks(), "--E");
    EXPECT_EQ(dispLabel(), "Disp:ENV");
    EXPECT_EQ(page->sessionName(), "set.vdf");
    EXPECT_FALSE(page->isModified());
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_TRUE(page->messages.isEmpty());
}

TEST_F(PlotPageFiles, TimeResolvedSetKeepsItsFrameAndTimeBase)
{
    build();
    // Four frames of 20 points, 2.5 us apart, the first at 10 us.
    add(4, 20, 0, 2.5, 10);
    add(4, 20, 1, 2.5, 10);
    // The scroll bar counts from 1 and the store from 0: position 3 is frame 2, at 10 + 2 * 2.5 =
    // 15 us.
    plot()->frameScrollBar->setValue(3);
    ASSERT_EQ(timeLabel(), "T=15.00[us]");
    const auto traces = storedTraces(*plot());
    QString name = "frames.vdf";
    ASSERT_TRUE(page->writeNative(name));

    page->clearData();
    // Another frame count, step and start. If these stayed in force, position 3 would read 7 + 2 *
    // 100 = 207 us.
    add(2, 20, 5, 100.0, 7);
    plot()->frameScrollBar->setValue(1);
    ASSERT_TRUE(openFile(name));
    EXPECT_EQ(storedTraces(*plot()), traces);
    EXPECT_EQ(plot()->frameScrollBar->maximum(), 4);
    EXPECT_EQ(plot()->frameScrollBar->value(), 3);
    EXPECT_EQ(plot()->traceStore().currentFrame(), 2u);
    EXPECT_EQ(timeLabel(), "T=15.00[us]");
    // The time base is the file's: the next frame is 2.5 us on.
    plot()->frameScrollBar->setValue(4);
    // Position 4 is frame 3, at 10 + 3 * 2.5 = 17.5 us. The label for position 3 could have been
    // stored as text; this one has to be worked out from the time base.
    EXPECT_EQ(timeLabel(), "T=17.50[us]");
}

TEST_F(PlotPageFiles, EmptyStoreGivesTheShortestBlock)
{
    build();
    add(1, 10);
    // Emptied after a scan rather than left unused, so the block shows that neither traces nor an
    // average remain behind.
    page->clearData();
    QString name = "empty.vdf";
    ASSERT_TRUE(page->writeNative(name));
    const QByteArray file = fileBytes(name);
    // Just the fixed part: an empty store writes no average.
    EXPECT_EQ(file.size() - findDataBlock(file).iniEnd, 50);
    // Gives the empty file something to remove; otherwise a count of 0 would prove nothing.
    add(1, 10);
    ASSERT_TRUE(openFile(name));
    EXPECT_EQ(plot()->traceStore().stored(), 0u);
    EXPECT_EQ(page->sessionName(), "empty.vdf");
    EXPECT_FALSE(page->isModified());
}

TEST_F(PlotPageFiles, MainWindowGroupsShareTheOneIniPart)
{
    build();
    add(1, 10);
    QString name = "full.vdf";
    // Longer than the file written over it and full of zeros, so a remainder of the old content
    // would be easy to spot.
    ASSERT_TRUE(writeBytes(name, QByteArray(5000, '\0')));
    // The callback gets the same settings object the page writes into, so the caller's groups end
    // up in one INI part with the page's own.
    ASSERT_TRUE(page->writeNative(name, [](QSettings& s) {
        s.setValue("Header/deviceName", "VCU-7");
        s.setValue("MainWin/scanCount", 12);
        s.setValue("ExportOptions/delimiter", ";");
    }));
    const QByteArray file = fileBytes(name);
    const DataFileLocation location = findDataBlock(file);
    ASSERT_TRUE(location.found());
    // QSettings reads from a file, so the text part is cut out and stored separately before it can
    // be checked.
    ASSERT_TRUE(writeBytes("part.ini", iniPart(file, location)));
    QSettings ini("part.ini", QSettings::IniFormat);
    EXPECT_EQ(ini.status(), QSettings::NoError);
    // GraphDialog and TracePlotter come from the page, the other three from the callback.
    EXPECT_EQ(ini.childGroups(), (QStringList{"ExportOptions", "GraphDialog", "Header", "MainWin", "TracePlotter"}));
    EXPECT_EQ(ini.value("MainWin/scanCount").toInt(), 12);
    // The search stops at iniEnd because the binary block behind it may well contain zeros.
    EXPECT_FALSE(file.left(int(location.iniEnd)).contains('\0')) << "the old bytes are gone";
    EXPECT_EQ(page->sessionName(), name);
}

TEST_F(PlotPageFiles, SaveIntoAMissingDirectoryKeepsTheFlag)
{
    build();
    add(1, 10);
    QString name = "missing/set.vdf";
    EXPECT_FALSE(page->writeNative(name));
    EXPECT_EQ(page->messages, QStringList{"Failed to writeNative data\nError code: Cannot open file 'missing/set.vdf' "
                                          "for writing (No such file or directory)\n"});
    EXPECT_TRUE(page->isModified());
    EXPECT_EQ(page->sessionName(), "New Session");
    // Saving by name does not create folders, whereas autosave does.
    EXPECT_FALSE(QFileInfo::exists("missing"));
}

TEST_F(PlotPageFiles, ALongNameSavesAsANewFileAndOverItself)
{
    // 236 bytes: the settings part's scratch files must not lengthen it
    // past the folder's limit of 255.
    build();
    add(1, 10);
    QString name = QString(232, QLatin1Char('n')) + QStringLiteral(".vdf");
    // The folder's limit counts encoded bytes, not characters, so the length is checked in that
    // form. Up to 255 there is room for 19 more.
    ASSERT_EQ(QFile::encodeName(name).size(), 236);
    // The second round finds the file of the first in its place, so replacing is tried as well as
    // creating.
    for (const char* round : {"a new file", "over itself"}) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(page->writeNative(name));
        EXPECT_EQ(page->messages, QStringList());
        EXPECT_EQ(findDataBlock(fileBytes(name)).version, 13u);
        EXPECT_EQ(QDir().entryList({".*"}, QDir::Files | QDir::Hidden), QStringList()) << "no temporary file left";
    }
}

TEST_F(PlotPageFiles, SaveOnAFullDiskKeepsTheOldFileAndTheFlag)
{
    build();
    // Six traces of 16000 bytes, an average of the same size and the fixed 50 bytes make a block
    // of 112050 bytes, far above the larger limit of 16384.
    for (int k = 0; k < 6; ++k)
        add(1, 1000, k);
    const QByteArray old = "an earlier data set, kept byte for byte";
    // One text serves both limits: wherever the space runs out, the failure is reported as one of
    // closing the target file.
    const QString message = QStringLiteral("Failed to writeNative data\nError code: Cannot close file 'set.vdf' (%1)\n")
                                .arg(fullDiskReason());
    struct Case {
        const char* what;
        unsigned long limit;
    };
    const Case cases[] = {{"the INI part fits, the block does not", 16384}, {"not even the INI part fits", 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeBytes("set.vdf", old));
        const int code = inChildWithFileLimit(c.limit, [this, &message] {
            QString name = "set.vdf";
            int result = page->writeNative(name) ? 1 : 0;
            if (!page->isModified() || page->sessionName() != "New Session")
                result |= 2;
            // One message in either round: what the child adds to its copy of the page does not
            // come back, so nothing has to be cleared between the cases.
            if (page->messages != QStringList{message})
                result |= 4;
            return result;
        });
        EXPECT_EQ(code, 0) << "1: reported success, 2: flag or label changed, 4: wrong message";
        EXPECT_EQ(fileBytes("set.vdf"), old);
        EXPECT_EQ(QDir().entryList({".*"}, QDir::Files | QDir::Hidden), QStringList()) << "no temporary file left";
    }
}

TEST_F(PlotPageFiles, RefusedNativeFilesChangeNothing)
{
    build();
    showOtherData();
    const Screen before = screen();
    // Both curves of 10 points in a single frame.
    const std::size_t size = 2 * 10;
    struct Case {
        const char* what;
        Contents contents;
        QString message;
    };
    auto traces = [&](int n) {
        std::vector<std::vector<double>> t;
        for (int k = 0; k < n; ++k)
            t.push_back(constantTrace(size, k));
        return t;
    };
    // A valid file from which each case departs in one point, so a refusal can be traced to that
    // point. The whole file is opened at the end to show that the base is accepted.
    Contents base;
    base.ini = "[TracePlotter]\r\ndispMode=2\r\naverageBox=6\r\ncurveIButton=false\r\n";
    base.y = 10;
    base.x = 1;
    base.traces = traces(2);
    base.count = 2;
    base.withAverage = true;
    base.average = constantTrace(size, 0.5);
    const QString bad = "Failed to load data\nError code: Bad file format of %1\n";

    std::vector<Case> cases;
    {
        Case c{"one trace short", base, bad};
        // Three traces are announced while two are there.
        c.contents.n = 3;
        cases.push_back(c);
    }
    {
        Case c{"bytes after the average", base, bad};
        // The block has to end exactly where its counts say; two more bytes are enough for a
        // refusal.
        c.contents.tail = "xx";
        cases.push_back(c);
    }
    {
        Case c{"33 traces", base, bad};
        // One more than the 32 traces the store can hold.
        c.contents.traces = traces(33);
        cases.push_back(c);
    }
    {
        Case c{"average missing", base, bad};
        c.contents.withAverage = false;
        cases.push_back(c);
    }
    {
        Case c{"sizes beyond memory", base, "Failed to allocate dynamic memory of 295147905041913872400 Bytes"};
        // One trace would need 2 * (2^32 - 1)^2 * 8 bytes, the number in the message. It lies near
        // 2^68, so a product taken in 64 bits would wrap round to a size that looks harmless.
        c.contents.y = 0xFFFFFFFF;
        c.contents.x = 0xFFFFFFFF;
        cases.push_back(c);
    }
    int i = 0;
    for (const Case& c : cases) {
        QString name = QStringLiteral("refused%1.vdf").arg(i++);
        ASSERT_TRUE(writeBytes(name, vdftest::build(c.contents)));
        page->messages.clear();
        EXPECT_FALSE(openFile(name)) << c.what;
        // The memory message names no file, so the name is put in just where there is a mark for
        // it.
        EXPECT_EQ(page->messages, QStringList{c.message.contains("%1") ? c.message.arg(name) : c.message}) << c.what;
        expectUnchanged(before, c.what);
    }

    // An offset that is not where the file's block starts.
    QString name = "good.vdf";
    ASSERT_TRUE(writeBytes(name, vdftest::build(base)));
    const DataFileLocation location = findDataBlock(fileBytes(name));
    page->messages.clear();
    // The page does not rely on its caller: the offset and the version have to agree with the file
    // itself. First the offset is 4 bytes too far, then the right one comes with version 12 for a
    // file of version 13.
    EXPECT_FALSE(page->openV13(name, int(location.afterVersion) + 4, 13));
    EXPECT_FALSE(page->openV13(name, int(location.afterVersion), 12));
    EXPECT_EQ(page->messages.size(), 2);
    expectUnchanged(before, "wrong offset or version");
    QString missing = "missing.vdf";
    page->messages.clear();
    // The offset and version do not matter here, as the file fails to open before they could be
    // compared.
    EXPECT_FALSE(page->openV13(missing, 18, 13));
    ASSERT_EQ(page->messages.size(), 1);
    EXPECT_TRUE(page->messages[0].startsWith("Failed to load data\nError code: Cannot open file 'missing.vdf' ("));
    expectUnchanged(before, "missing file");

    // The same file whole is read.
    EXPECT_TRUE(openFile(name));
    EXPECT_EQ(storedTraces(*plot()).size(), 2u);
    EXPECT_EQ(dispChecks(), "--E");
    EXPECT_FALSE(ui.actionIV_Trace->isChecked());
    EXPECT_EQ(ui.traceAvgBox->currentIndex(), 6);
}

// The 8-byte groups of `text` as the doubles whose big-endian bytes they
// are, padded with zeros to `size` doubles.
std::vector<double> doublesCarrying(const QByteArray& text, std::size_t size)
{
    QByteArray bytes = text;
    bytes.append(QByteArray(int(size * 8) - bytes.size(), '\0'));
    std::vector<double> values(size);
    for (std::size_t i = 0; i < size; ++i)
        values[i] = bigendianarrays::loadDouble(bytes.constData() + 8 * i);
    return values;
}

TEST_F(PlotPageFiles, BlockBytesCannotChangeTheSettings)
{
    build();
    Contents c;
    c.version = 12;
    c.ini = "[TracePlotter]\r\ndispMode=2\r\naverageBox=9\r\n";
    c.y = 8;
    c.x = 1;
    // A trace whose bytes read as settings lines.
    c.traces = {doublesCarrying("\r\n[TracePlotter]\r\ndispMode=0\r\naverageBox=17\r\ncurveIButton=false\r\n"
                                "\r\n[GraphDialog]\r\nremStart=5\r\n",
                                16)};
    c.count = 1;
    ASSERT_TRUE(writeBytes("injected.vdf", vdftest::build(c)));
    ASSERT_TRUE(openFile("injected.vdf")) << page->messages.join("|").toStdString();
    EXPECT_EQ(dispChecks(), "--E");
    EXPECT_TRUE(ui.actionIV_Trace->isChecked());
    // averageBox 9 of version 12 is item 4 and announces no average.
    EXPECT_EQ(ui.traceAvgBox->currentIndex(), 4);
    uint start = 0, end = 0;
    plot()->getRemPoints(start, end);
    // The trace carries remStart=5; 0 shows that the line was not read as a setting.
    EXPECT_EQ(start, 0u);
    // Comparing with == works because the text cannot form a NaN: that would need a first byte of
    // 0x7F or 0xFF in a group of eight, and the text has neither.
    EXPECT_EQ(storedTraces(*plot()), c.traces);
}

TEST_F(PlotPageFiles, ATemporaryFolderThatTakesNoFileNeitherRefusesNorHidesTheCause)
{
    build();
    add(1, 20, 1);
    add(1, 20, 2);
    ui.actionEnvelope->trigger();
    const auto traces = storedTraces(*plot());
    // Absolute, so that the name means the same file whatever the current directory is.
    QString name = QDir::current().absoluteFilePath("saved.vdf");
    ASSERT_TRUE(page->writeNative(name));
    page->clearData();
    ui.actionNormal->trigger();
    {
        // /proc takes no new file, not even from root.
        const TempFolderGuard guard("/proc");
        // A temporary folder that accepts nothing is no reason to refuse a good file.
        ASSERT_TRUE(openFile(name)) << page->messages.join("|").toStdString();
    }
    EXPECT_TRUE(page->messages.isEmpty());
    EXPECT_EQ(storedTraces(*plot()), traces);
    EXPECT_EQ(dispChecks(), "--E");

    // Nowhere to put the settings part: the cause, and nothing changes.
    showOtherData();
    const Screen before = screen();
    {
        const TempFolderGuard guard("/proc/no-such-folder", "/proc");
        // Makes sure the altered folder is in force, since without it the open would succeed and
        // the next check would mislead.
        ASSERT_TRUE(guard.holds());
        EXPECT_FALSE(openFile(name));
    }
    ASSERT_EQ(page->messages.size(), 1);
    // Compared up to the system's own reason, which follows the last colon. The message has to
    // name both the data file and the folder that failed.
    EXPECT_TRUE(page->messages[0].startsWith(
        QStringLiteral("Failed to load data\nError code: Cannot read the settings part of '%1' (Cannot make a "
                       "temporary file in '/proc/no-such-folder': ")
            .arg(name)))
        << page->messages[0].toStdString();
    expectUnchanged(before, "no place for the settings part");
}

TEST_F(PlotPageFiles, Version12CarriesTheAverageOnlyForTheCumulativeSetting)
{
    build();
    struct Case {
        int box;
        int index;
        bool average;
    };
    // The stored value decides, not the item it leads to: 17 and 3 both select item 0, yet an
    // average follows the traces for 17 alone.
    const Case cases[] = {{17, 0, true}, {11, 6, false}, {3, 0, false}};
    for (const Case& t : cases) {
        Contents c;
        c.version = 12;
        c.ini = QStringLiteral("[TracePlotter]\r\naverageBox=%1\r\n").arg(t.box).toLatin1();
        c.y = 5;
        c.x = 1;
        c.traces = {constantTrace(10, 1.0), constantTrace(10, 3.0)};
        // More scans than the two traces in the file; the count is taken from the file and not
        // from the number of traces.
        c.count = 4;
        c.withAverage = t.average;
        // Stored divided by the count; the store takes it back as the sum.
        c.average = constantTrace(10, 10.0);
        const QString name = QStringLiteral("v12_%1.vdf").arg(t.box);
        ASSERT_TRUE(writeBytes(name, vdftest::build(c)));
        ASSERT_TRUE(openFile(name)) << t.box << page->messages.join("|").toStdString();
        EXPECT_EQ(ui.traceAvgBox->currentIndex(), t.index) << t.box;
        EXPECT_EQ(page->avgCount(), 4u) << t.box;
        // Without the file's average the store keeps the mean of the traces.
        EXPECT_DOUBLE_EQ(plot()->traceStore().avgTrace()[0], t.average ? 10.0 : 2.0) << t.box;
    }
}

TEST_F(PlotPageFiles, FixedLimitsSavedWithTheDataComeBackInForce)
{
    build();
    add(1, 60, 0);
    // The dialog and its fields are reached through Qt's object tree, by type and object name.
    // Renaming a field in the dialog makes the lookup return null.
    auto* dialog = plot()->findChild<GraphDialog*>();
    ASSERT_NE(dialog, nullptr);
    auto* autoScale = dialog->findChild<QCheckBox*>("autoScaleBox");
    auto edit = [dialog](const char* name) { return dialog->findChild<QLineEdit*>(name); };
    // The user fixes the scales and types the limits of the view wanted.
    auto typeLimits = [&](double minU, double maxU, double minI, double maxI, double mindI, double maxdI) {
        autoScale->setChecked(false);
        const std::pair<const char*, double> limits[] = {{"minEdit_U", minU}, {"maxEdit_U", maxU},
                                                         {"minEdit_I", minI}, {"maxEdit_I", maxI},
                                                         {"minEdit_dI", mindI}, {"maxEdit_dI", maxdI}};
        for (const auto& [name, value] : limits) {
            edit(name)->setText(QString::number(value));
            // setText() does not emit editingFinished, which Qt sends when the user leaves the
            // field or presses Enter, so the test has to send it.
            emit edit(name)->editingFinished();
        }
    };
    typeLimits(5, 50, -2e-6, 3e-7, -7e-8, 9e-8);
    QString name = "fixed.vdf";
    ASSERT_TRUE(page->writeNative(name));

    // Opening has to work from both sides: it must switch automatic scaling off, and it must
    // replace limits that are already fixed.
    for (bool automaticBefore : {true, false}) {
        SCOPED_TRACE(automaticBefore ? "opened while scaling automatically" : "opened while fixed elsewhere");
        if (automaticBefore)
            autoScale->setChecked(true);
        else
            typeLimits(-100, 0, -1, 1, -1, 1);
        // A new scan comes in between, so the limits checked below cannot simply be left over from
        // the save.
        add(1, 30, 4);
        ASSERT_TRUE(openFile(name));
        auto expectAxis = [this](int axis, double min, double max) {
            EXPECT_DOUBLE_EQ(plot()->axisScaleDiv(axis).lowerBound(), min) << axis;
            EXPECT_DOUBLE_EQ(plot()->axisScaleDiv(axis).upperBound(), max) << axis;
        };
        // The voltage runs along the bottom, the current on the right axis and its derivative on
        // the left.
        expectAxis(QwtPlot::xBottom, 5, 50);
        expectAxis(QwtPlot::yRight, -2e-6, 3e-7);
        expectAxis(QwtPlot::yLeft, -7e-8, 9e-8);
        EXPECT_FALSE(autoScale->isChecked());
        EXPECT_EQ(edit("minEdit_U")->text(), "5");
        EXPECT_EQ(edit("maxEdit_U")->text(), "50");
        // QString::number() writes at least two digits of exponent, hence -2e-06 for -2e-6.
        EXPECT_EQ(edit("minEdit_I")->text(), "-2e-06");
        EXPECT_EQ(edit("maxEdit_dI")->text(), "9e-08");
    }
}

TEST_F(PlotPageFiles, AllBinaryFilesOfVersions10And11)
{
    build();
    QSignalSpy cleared(page, &TracePlotter::dataCleared);
    Contents v10;
    v10.version = 10;
    v10.withCount = false;
    v10.showI = 0;
    v10.showIEDF = 1;
    v10.mode = 7;
    v10.code = 16;
    v10.frame = 2;
    v10.timeRes = 0.25;
    v10.acqStart = 3;
    v10.y = 6;
    v10.x = 3;
    // 2 * 6 points * 3 frames = 36 values. A different constant in each trace makes a changed
    // order visible.
    v10.traces = {constantTrace(36, -1.0), constantTrace(36, -2.0), constantTrace(36, -3.0)};
    ASSERT_TRUE(writeBytes("old10.vdf", vdftest::build(v10)));
    ASSERT_TRUE(openFile("old10.vdf")) << page->messages.join("|").toStdString();
    EXPECT_EQ(storedTraces(*plot()), v10.traces) << "newest first, as in the file";
    EXPECT_FALSE(ui.actionIV_Trace->isChecked());
    EXPECT_EQ(dispChecks(), "--E");
    EXPECT_EQ(ui.traceAvgBox->currentIndex(), 11);
    EXPECT_EQ(plot()->frameScrollBar->value(), 2);
    // Position 2 is the second frame: 3 + 1 * 0.25 = 3.25 us.
    EXPECT_EQ(timeLabel(), "T=3.25[us]");
    EXPECT_EQ(page->sessionName(), "old10.vdf");
    // The page remembers the absolute path of the file, although it was opened by a relative name.
    EXPECT_EQ(page->openDirName, QFileInfo("old10.vdf").absoluteFilePath());
    EXPECT_FALSE(page->isModified());
    EXPECT_EQ(cleared.count(), 0) << "no settings group, no dataCleared";

    Contents v11;
    v11.version = 11;
    v11.mode = 0;
    // Version 11 names the averaging setting by its text: this one selects item 0, and "64"
    // further down item 2.
    v11.text = "Avg INF";
    v11.y = 4;
    v11.x = 1;
    v11.traces = {constantTrace(8, 2.0), constantTrace(8, 4.0)};
    v11.count = 5;
    v11.withAverage = true;
    v11.average = constantTrace(8, 35.0); // the running sum of 5
    ASSERT_TRUE(writeBytes("old11.vdf", vdftest::build(v11)));
    ASSERT_TRUE(openFile("old11.vdf"));
    EXPECT_TRUE(ui.actionIV_Trace->isChecked());
    EXPECT_EQ(dispChecks(), "N--");
    EXPECT_EQ(ui.traceAvgBox->currentIndex(), 0);
    EXPECT_EQ(page->avgCount(), 5u);
    // The sum 35 over 5 scans gives 7.0. Version 11 stores the running sum itself, unlike version
    // 12, where the average is already divided.
    EXPECT_DOUBLE_EQ(plot()->traceStore().avgTrace()[0], 7.0);

    // The same file without count and average, as fits a setting of a fixed number of scans.
    v11.withAverage = false;
    v11.withCount = false;
    v11.text = "64";
    ASSERT_TRUE(writeBytes("old11n.vdf", vdftest::build(v11)));
    ASSERT_TRUE(openFile("old11n.vdf"));
    EXPECT_EQ(ui.traceAvgBox->currentIndex(), 2);
}

TEST_F(PlotPageFiles, RefusedAllBinaryFilesChangeNothing)
{
    build();
    showOtherData();
    const Screen before = screen();
    Contents v11;
    v11.version = 11;
    // The averaging box has no such item, so the file is refused although its layout is sound.
    v11.text = "100";
    v11.y = 4;
    v11.x = 1;
    v11.withCount = false;
    v11.traces = {constantTrace(8, 2.0)};
    // Copies of the version 11 contents in the all-binary layout, so the version number is what
    // gets them refused: 12 is too new for open() and 9 too old.
    Contents v12 = v11;
    v12.version = 12;
    v12.allBinary = true;
    Contents v9 = v11;
    v9.version = 9;
    v9.allBinary = true;
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    const Case cases[] = {
        {"avg.vdf", vdftest::build(v11), "Failed to load data\nError code: Cannot set 100 avg\n"},
        {"new.vdf", vdftest::build(v12), "Failed to load data\nError code: File format version of new.vdf too new\n"},
        {"old.vdf", vdftest::build(v9), "Failed to load data\nError code: File format version of old.vdf too old\n"},
        {"text.vdf", "not a data file", "Failed to load data\nError code: Bad file format of text.vdf\n"},
        {"short.vdf", vdftest::build(v11).left(30), "Failed to load data\nError code: Bad file format of short.vdf\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeBytes(c.name, c.bytes));
        page->messages.clear();
        // Called directly, because openFile() would turn away a file without a block before the
        // page could report it.
        EXPECT_EQ(page->open(c.name), 0) << c.name;
        EXPECT_EQ(page->messages, QStringList{c.message}) << c.name;
        expectUnchanged(before, c.name);
        // The one thing that does move: the remembered path follows the file tried, even if it is
        // refused. expectUnchanged() does not look at it.
        EXPECT_EQ(page->openDirName, QFileInfo(c.name).absoluteFilePath());
    }
    page->messages.clear();
    EXPECT_EQ(page->open("absent.vdf"), 0);
    EXPECT_EQ(page->messages, QStringList{"Failed to load data\nError code: Cannot open file absent.vdf for reading\n"});
    expectUnchanged(before, "absent");
}

TEST_F(PlotPageFiles, OpenWithoutANameAsks)
{
    build();
    Contents v10;
    v10.version = 10;
    v10.withCount = false;
    v10.y = 4;
    v10.x = 1;
    v10.traces = {constantTrace(8, 2.0)};
    ASSERT_TRUE(writeBytes("asked.vdf", vdftest::build(v10)));
    page->openDirName = QDir::currentPath();
    QString caption, filter;
    DialogScript script;
    // Set up before open(), which does not return until its dialog is closed. The empty name
    // stands for a cancelled dialog, and caption and filter are filled in when the step runs.
    script.then(answerFileDialog(QString(), &caption, &filter));
    EXPECT_EQ(page->open(), 0);
    // A step left over would mean that no dialog came up, and the 0 from open() would then have
    // another cause.
    EXPECT_EQ(script.stepsLeft(), 0u) << "no modal dialog";
    EXPECT_EQ(caption, "Open File");
    EXPECT_EQ(filter, "Veltor Data Files (*.vdf)");
    // Cancelling leaves the remembered folder as it was, in contrast to a file that is tried and
    // refused.
    EXPECT_EQ(page->openDirName, QDir::currentPath());

    script.chooseFile(QDir::currentPath() + "/asked.vdf");
    EXPECT_EQ(page->open(), 1);
    EXPECT_EQ(script.stepsLeft(), 0u) << "no modal dialog";
    // The session takes the name as the dialog gives it, here with its full path.
    EXPECT_EQ(page->sessionName(), QDir::currentPath() + "/asked.vdf");
    EXPECT_EQ(plot()->traceStore().stored(), 1u);
}

} // namespace
