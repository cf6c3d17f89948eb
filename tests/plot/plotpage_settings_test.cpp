// The settings group "TracePlotter": every key and default in the settings
// file, what a data file may and may not change, and the sweep-average
// values of version 12 files.
#include "plotpage_fixture.h"

#include <QDir>
#include <QSpinBox>

#include <qwt_plot_panner.h>

namespace {

// Follows the page's settings between ini files, the widgets and the page's directory fields. A
// test first writes keys to a file, then either builds a page, which picks up this settings file,
// or calls readSettings on a page that is already there. An empty file name in readSettings and
// writeSettings means this file, while another name means a file of its own, from which fewer keys
// are taken over. Keys meant for a new page must therefore be on disk before build().
const QString kConf = QStringLiteral("veltor.ini");

// Reads the group back through a QSettings of its own, not through the page. The map sorts by key,
// so two groups can be compared without regard to the order in the file. Ini values come back as
// text, so callers compare them as strings or convert them.
QVariantMap groupOf(const QString& file)
{
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup("TracePlotter");
    QVariantMap map;
    for (const QString& key : settings.childKeys())
        map[key] = settings.value(key);
    return map;
}

TEST_F(PlotPageTest, DefaultsWithoutASettingsFile)
{
    build();
    const QString dataDir = QDir::currentPath() + "/data";
    EXPECT_EQ(page->printDirName, dataDir);
    EXPECT_EQ(page->saveDirName, dataDir);
    EXPECT_EQ(page->exportDirName, dataDir);
    EXPECT_EQ(page->openDirName, dataDir);
    EXPECT_FALSE(ui.actionZoom->isChecked());
    EXPECT_TRUE(ui.actionIV_Trace->isChecked());
    EXPECT_TRUE(ui.actionIEDF_Trace->isChecked());
    // One place each for normal, average and envelope, with a dash for a mode that is not checked.
    EXPECT_EQ(dispChecks(), "-A-");
    EXPECT_EQ(dispLabel(), "Disp:AVG");
    EXPECT_EQ(ui.traceAvgBox->currentIndex(), 0);
    EXPECT_TRUE(plot()->traceStore().cumulative());
    // Filling the widgets while the page is built must not count as a change by the user.
    EXPECT_FALSE(page->isModified());
}

TEST_F(PlotPageTest, RestoredFromTheSettingsFile)
{
    // Apart from curvedIdVButton, each value differs from its default, so a key that is not read
    // shows up. That one stays true because the page does not keep both curve families off.
    writeKeys(kConf, "TracePlotter",
              {{"btnZoom", true}, {"curveIButton", false}, {"curvedIdVButton", true}, {"dispMode", 2},
               {"averageBox", 7}, {"printDirName", "/p"}, {"saveDirName", "/s/a.vdf"},
               {"exportDirName", "/e/x.csv"}, {"openDirName", "/o"}});
    // The graph dialog keeps its own group in the same file. It is restored by the same build and
    // seen through getRemPoints below.
    writeKeys(kConf, "GraphDialog", {{"remStart", 3}, {"remEnd", 4}});
    build();
    EXPECT_TRUE(ui.actionZoom->isChecked());
    EXPECT_TRUE(plot()->canvas()->findChild<QwtPlotPanner*>()->isEnabled()) << "zoom mode in force";
    EXPECT_FALSE(ui.actionIV_Trace->isChecked());
    EXPECT_TRUE(ui.actionIEDF_Trace->isChecked());
    EXPECT_FALSE(plot()->axisEnabled(QwtPlot::yRight)) << "currents hidden";
    EXPECT_EQ(dispChecks(), "--E");
    EXPECT_EQ(dispLabel(), "Disp:ENV");
    EXPECT_EQ(ui.traceAvgBox->currentIndex(), 7);
    EXPECT_EQ(page->printDirName, "/p");
    EXPECT_EQ(page->saveDirName, "/s/a.vdf");
    EXPECT_EQ(page->exportDirName, "/e/x.csv");
    EXPECT_EQ(page->openDirName, "/o");
    uint start = 0, end = 0;
    plot()->getRemPoints(start, end);
    EXPECT_EQ(start, 3u);
    EXPECT_EQ(end, 4u);
    EXPECT_FALSE(page->isModified());
}

TEST_F(PlotPageTest, StoredValuesOutsideTheirChoices)
{
    struct Case {
        QVariant dispMode;
        bool iv;
        bool iedf;
        QVariant box;
        const char* checks;
        bool ivAfter;
        int index;
    };
    // Modes 3 and -1 fall back to average, and so does the text "envelope", which must not pass
    // for a stored 0, the normal mode. For the box, 11 is the last valid index, while 12, -2 and
    // "x" give 0. In the third row both families are off, so IEDF is expected on (false ||
    // !false); in the second it stays off (false || !true).
    const Case cases[] = {
        {3, true, true, 11, "-A-", true, 11},
        {-1, true, false, 12, "-A-", true, 0},
        {0, false, false, -2, "N--", false, 0},
        {"envelope", false, true, "x", "-A-", false, 0},
    };
    for (const Case& c : cases) {
        QFile::remove(kConf);
        writeKeys(kConf, "TracePlotter",
                  {{"dispMode", c.dispMode}, {"curveIButton", c.iv}, {"curvedIdVButton", c.iedf}, {"averageBox", c.box}});
        build();
        EXPECT_EQ(dispChecks(), c.checks) << c.dispMode.toString().toStdString();
        EXPECT_EQ(ui.actionIV_Trace->isChecked(), c.ivAfter);
        // Both families off in the file: the IEDF comes back.
        EXPECT_EQ(ui.actionIEDF_Trace->isChecked(), c.iedf || !c.iv);
        EXPECT_EQ(ui.traceAvgBox->currentIndex(), c.index) << c.box.toString().toStdString();
        // Each row needs a page of its own, since the values are read while the page is built.
        TearDown();
    }
}

TEST_F(PlotPageTest, WritesAllNineKeysAndReadsThemBack)
{
    build();
    ui.actionZoom->setChecked(true);
    ui.actionIV_Trace->setChecked(false);
    ui.actionNormal->setChecked(true);
    ui.actionAverage->setChecked(false);
    ui.traceAvgBox->setCurrentIndex(5);
    page->printDirName = "/print";
    page->saveDirName = "/save/set.vdf";
    page->exportDirName = "/export/set.mat";
    page->openDirName = "/open";
    // The empty name goes to the settings file and the second call to a named one. Both must
    // receive the same nine keys, directories included.
    ASSERT_TRUE(page->writeSettings(QString()));
    ASSERT_TRUE(page->writeSettings(QStringLiteral("other.ini")));

    const QVariantMap expected = {
        {"btnZoom", true},
        {"curveIButton", false},
        {"curvedIdVButton", true},
        {"dispMode", 0},
        {"averageBox", 5},
        {"printDirName", "/print"},
        {"saveDirName", "/save/set.vdf"},
        {"exportDirName", "/export/set.mat"},
        {"openDirName", "/open"},
    };
    for (const QString& file : {kConf, QStringLiteral("other.ini")}) {
        const QVariantMap written = groupOf(file);
        // Compares the key lists first, so a missing key and an extra one both stop the test
        // before any value is looked at.
        ASSERT_EQ(written.keys(), expected.keys()) << file.toStdString();
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(written[it.key()].toString(), it.value().toString()) << it.key().toStdString();
    }
    // Envelope is stored as 2 even with average checked beside it.
    ui.actionNormal->setChecked(false);
    ui.actionAverage->setChecked(true);
    ui.actionEnvelope->setChecked(true);
    ASSERT_TRUE(page->writeSettings(QString()));
    EXPECT_EQ(groupOf(kConf)["dispMode"].toInt(), 2);

    // The new page has only the file to go by. Average was checked beside envelope, but the single
    // stored 2 cannot hold that, so "--E" comes back.
    TearDown();
    build();
    EXPECT_TRUE(ui.actionZoom->isChecked());
    EXPECT_FALSE(ui.actionIV_Trace->isChecked());
    EXPECT_EQ(dispChecks(), "--E");
    EXPECT_EQ(ui.traceAvgBox->currentIndex(), 5);
    EXPECT_EQ(page->saveDirName, "/save/set.vdf");
}

TEST_F(PlotPageTest, UnwritableSettingsFileIsReported)
{
    build();
    // A directory that cannot be made: its parent is a plain file.
    QFile blocker("blocker");
    // Opening for writing creates the empty file that stands where the directory would have to be.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(page->writeSettings(QStringLiteral("blocker/veltor.ini")));
    // The same page can still write elsewhere, so the refusal comes from the path and leaves the
    // page usable.
    EXPECT_TRUE(page->writeSettings(QStringLiteral("written.ini")));
}

TEST_F(PlotPageTest, DataFileLeavesZoomAndDirectoriesAlone)
{
    writeKeys(kConf, "TracePlotter", {{"btnZoom", true}, {"printDirName", "/p"}, {"openDirName", "/o"}});
    build();
    // Contradicts the page on zoom and on all four directories, so anything wrongly taken from
    // this file is visible.
    writeKeys("set.ini", "TracePlotter",
              {{"btnZoom", false}, {"curveIButton", false}, {"curvedIdVButton", true}, {"dispMode", 0},
               {"averageBox", 3}, {"printDirName", "/elsewhere"}, {"saveDirName", "/elsewhere"},
               {"exportDirName", "/elsewhere"}, {"openDirName", "/elsewhere"}});
    writeKeys("set.ini", "GraphDialog", {{"remStart", 6}});
    // Set after the build and stored in neither file, so it survives only if reading leaves the
    // field alone.
    page->saveDirName = "/kept";

    EXPECT_TRUE(page->readSettings(13, "set.ini"));
    EXPECT_TRUE(ui.actionZoom->isChecked());
    EXPECT_EQ(page->printDirName, "/p");
    EXPECT_EQ(page->openDirName, "/o");
    EXPECT_EQ(page->saveDirName, "/kept");
    // The settings file has no exportDirName, so the default from the build must still stand.
    EXPECT_EQ(page->exportDirName, QDir::currentPath() + "/data");
    EXPECT_FALSE(ui.actionIV_Trace->isChecked());
    EXPECT_EQ(dispChecks(), "N--");
    EXPECT_EQ(dispLabel(), "Disp:AVG") << "the caller applies the mode";
    EXPECT_EQ(ui.traceAvgBox->currentIndex(), 3);
    uint start = 0, end = 0;
    plot()->getRemPoints(start, end);
    EXPECT_EQ(start, 0u) << "the graph dialog reads a data file's group only when asked";

    // The settings file again restores both and the graph dialog's group.
    writeKeys(kConf, "GraphDialog", {{"remStart", 2}});
    // With no file name the settings file is read, and this time the graph dialog's group comes
    // along: 2 replaces the 0 seen above.
    EXPECT_TRUE(page->readSettings(13, QString()));
    plot()->getRemPoints(start, end);
    EXPECT_EQ(start, 2u);
}

TEST_F(PlotPageTest, AverageBoxOfEachVersionAndWhetherAnAverageFollows)
{
    build();
    struct Case {
        int version;
        QVariant stored; // invalid: key absent
        int index;
        bool average;
    };
    // In version 12 files, 6 to 16 stand for the indexes 1 to 11, so 11 gives 11 - 5 = 6. The
    // value 17 gives index 0 and is the only one there that asks for an average; other values and
    // a missing key give 0 without one. Versions 10 and 13 store the index itself, anything
    // outside 0 to 11 becomes 0, and the result is true in every row.
    const Case cases[] = {
        {12, 17, 0, true},   {12, 11, 6, false},  {12, 3, 0, false},   {12, 5, 0, false},
        {12, 6, 1, false},   {12, 16, 11, false}, {12, 18, 0, false},  {12, {}, 0, false},
        {13, 11, 11, true},  {13, 17, 0, true},   {13, 12, 0, true},   {13, -1, 0, true},
        {13, {}, 0, true},   {10, 4, 4, true},
    };
    for (const Case& c : cases) {
        // Without this, the averageBox of the row before would still be in the file for the rows
        // that have no key.
        QFile::remove("set.ini");
        // For an absent key the file is still written, with another group, so the case tested is a
        // missing key and not a missing file.
        if (c.stored.isValid())
            writeKeys("set.ini", "TracePlotter", {{"averageBox", c.stored}});
        else
            writeKeys("set.ini", "Header", {{"deviceName", "x"}});
        // No row expects 9, so a call that leaves the box untouched fails the check, even where 0
        // is expected.
        ui.traceAvgBox->setCurrentIndex(9);
        EXPECT_EQ(page->readSettings(c.version, "set.ini"), c.average)
            << c.version << " " << c.stored.toString().toStdString();
        EXPECT_EQ(ui.traceAvgBox->currentIndex(), c.index) << c.version << " " << c.stored.toString().toStdString();
    }
    // The settings file reads the index itself.
    writeKeys(kConf, "TracePlotter", {{"averageBox", 11}});
    // 11 stays 11 here, where a version 12 data file would have turned it into 6.
    EXPECT_TRUE(page->readSettings(13, QString()));
    EXPECT_EQ(ui.traceAvgBox->currentIndex(), 11);
    EXPECT_EQ(ui.traceAvgBox->currentText(), "2048");
}

} // namespace
