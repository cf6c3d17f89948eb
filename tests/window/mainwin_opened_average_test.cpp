// Scans after a data set was opened from a file: they add to its average
// only when the file names the sweep of its traces and they are on it. A
// file without the window's settings (an autosave file, the all-binary
// versions) names no sweep; a file saved after a sweep edit names one its
// traces were not taken on; a file opened before connecting names its sweep
// whatever the unit's hardware variant.
#include "mainwin_fixture.h"
#include "mainwin_files_fixture.h"

#include "../files/open_pipeline.h"

#include <QDir>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

namespace {

class MainWinOpenedAverageTest : public MainWinTest {
protected:
    void setPreference(const char* box, bool on)
    {
        window->findChild<QCheckBox*>(QString::fromLatin1(box))->setChecked(on);
    }
    // Every acquisition written by autosave into "auto".
    void autoSaveIntoFolder()
    {
        setPreference("autoSaveBox", true);
        window->findChild<QLineEdit*>(QStringLiteral("dirEdit"))->setText(QStringLiteral("auto"));
        window->findChild<QLineEdit*>(QStringLiteral("fileEdit"))->setText(QStringLiteral("run"));
    }
    static void emptyAutoSaveFolder()
    {
        QDir dir(QStringLiteral("auto"));
        for (const QString& name : dir.entryList(QDir::Files))
            dir.remove(name);
    }
    // The number of traces of every autosave file in "auto", ascending.
    static std::vector<size_t> autoSavedTraceCounts()
    {
        std::vector<size_t> counts;
        QDir dir(QStringLiteral("auto"));
        for (const QString& name : dir.entryList(QDir::Files)) {
            const vdftest::Opened o = vdftest::openBytes(readAll(dir.filePath(name)));
            EXPECT_EQ(o.error, DataBlockError::None) << name.toStdString();
            counts.push_back(o.block.traces.size());
        }
        std::sort(counts.begin(), counts.end());
        return counts;
    }

    void runScans(int count)
    {
        ui().runScanSpin->setValue(count);
        ui().runScanButton->click();
        ASSERT_TRUE(spinUntil([&] { return !scanning(); }));
    }
    // The autosave file of two acquisitions over `dcBias`, moved to `name`.
    void autoSaveOfTwo(double dcBias, const QString& name)
    {
        emptyAutoSaveFolder();
        takeTwo(dcBias);
        const QDir dir(QStringLiteral("auto"));
        for (const QString& file : dir.entryList(QDir::Files))
            if (vdftest::openBytes(readAll(dir.filePath(file))).block.traces.size() == 2)
                QFile::rename(dir.filePath(file), name);
        EXPECT_TRUE(QFile::exists(name));
    }
    // A file as written before saves told whether the controls are the
    // sweep of the traces.
    static void dropControlsMark(const QString& name)
    {
        QByteArray bytes = readAll(name);
        const QByteArray mark("controlsDescribeTraces=false\n");
        EXPECT_TRUE(bytes.contains(mark));
        bytes.replace(mark, QByteArray());
        EXPECT_TRUE(vdftest::writeFile(name, bytes));
    }

    // Two acquisitions on the sweep the boxes hold over `dcBias`, alone on
    // the plot.
    void takeTwo(double dcBias)
    {
        ui().dcBiasSpin->setValue(dcBias);
        plotter().clearData();
        runScans(2);
        ASSERT_EQ(acquisitions(), 2u);
    }

    // The plot's average holds exactly the `count` traces it keeps.
    void expectAverageOfKeptTraces(unsigned count)
    {
        EXPECT_EQ(acquisitions(), count);
        EXPECT_EQ(store().stored(), count);
        ASSERT_GT(store().stored(), 0u);
        // A file's average comes back from its stored mean: equal to the
        // last bits only.
        const std::vector<double> average = averageTrace(store());
        const std::vector<double> mean = meanOfStoredTraces(store());
        ASSERT_EQ(average.size(), mean.size());
        for (size_t i = 0; i < mean.size(); ++i)
            ASSERT_NEAR(average[i], mean[i], 1e-12 * std::fabs(mean[i])) << "value " << i;
    }
};

} // namespace

TEST_F(MainWinOpenedAverageTest, ScansAfterAnOpenedFileAddToItOnlyOnTheSweepItNames)
{
    // `make` writes "opened.vdf" and leaves the boxes on the sweep the scans
    // after it run on: grid 2 from 0 V to 30 V in 1 V steps at 0 V DC bias
    // unless it says otherwise. True when those scans belong to the file's
    // traces.
    struct Case {
        const char* what;
        std::function<bool()> make;
    };
    const Case cases[] = {
        // Autosave holds no controls; the bias moves the axis by 5 V.
        {"an autosave file taken at another DC bias",
         [this] {
             autoSaveOfTwo(5.0, QStringLiteral("opened.vdf"));
             ui().dcBiasSpin->setValue(0.0);
             return false;
         }},
        // The automatic layout moves the sweep with the bias: after the bias
        // is taken off, both axes are the same. Saving gives the file the
        // controls, which are not the sweep of its traces.
        {"an autosave file of another DC bias saved again before a scan",
         [this] {
             ui().actionStandard->setChecked(true);
             autoSaveOfTwo(5.0, QStringLiteral("autosave.vdf"));
             ui().dcBiasSpin->setValue(0.0);
             ui().updateScanButton->click();
             EXPECT_TRUE(window->openDataFile(QStringLiteral("autosave.vdf")));
             EXPECT_TRUE(window->saveData(QStringLiteral("opened.vdf")));
             return false;
         }},
        {"a file saved after a DC-bias change and an update of the scan parameters",
         [this] {
             ui().actionStandard->setChecked(true);
             takeTwo(0.0);
             ui().dcBiasSpin->setValue(5.0);
             ui().updateScanButton->click();
             EXPECT_TRUE(window->saveData(QStringLiteral("opened.vdf")));
             return false;
         }},
        // A file with no count of its own: the plot holds its traces all the
        // same.
        {"a file holding traces under an acquisition count of 0",
         [this] {
             takeTwo(5.0);
             vdftest::Contents c;
             c.y = store().yLength();
             c.x = store().xLength();
             c.ini = "[TracePlotter]\naverageBox=0\n";
             c.traces = plotTraces(plotter());
             c.count = 0;
             c.withAverage = true;
             c.average = averageTrace(store());
             EXPECT_TRUE(vdftest::writeFile(QStringLiteral("opened.vdf"), vdftest::build(c)));
             ui().dcBiasSpin->setValue(0.0);
             return false;
         }},
        // Not even traces of the very sweep scanned: the file cannot say so.
        {"a version-10 file",
         [this] {
             takeTwo(0.0);
             vdftest::Contents c;
             c.version = 10;
             c.y = store().yLength();
             c.x = store().xLength();
             c.traces = plotTraces(plotter());
             c.withCount = false;
             EXPECT_TRUE(vdftest::writeFile(QStringLiteral("opened.vdf"), vdftest::build(c)));
             return false;
         }},
        {"a file saved on the sweep scanned",
         [this] {
             takeTwo(0.0);
             EXPECT_TRUE(window->saveData(QStringLiteral("opened.vdf")));
             return true;
         }},
        // Each voltage read once by the unit, scattered by its noise, at the
        // finest step the controls give.
        {"a file saved on the sweep scanned, of measured voltages at the finest step",
         [this] {
             window->setProficient(true);
             ui().mVoltageSwitchButton->setChecked(false);
             ui().smplPerStepSpin->setValue(1);
             setSweep(0.0, 30.0, 0.1);
             takeTwo(0.0);
             EXPECT_TRUE(window->saveData(QStringLiteral("opened.vdf")));
             return true;
         }},
        // Only the voltages can tell in a file of the kind written before
        // saves marked such files.
        {"a file of traces half a step off the sweep it names, without the mark",
         [this] {
             setSweep(0.5, 30.5, 1.0);
             takeTwo(0.0);
             setSweep(0.0, 30.0, 1.0);
             EXPECT_TRUE(window->saveData(QStringLiteral("opened.vdf")));
             dropControlsMark(QStringLiteral("opened.vdf"));
             return false;
         }},
        // The new sweep's controls beside the old sweep's traces, with as
        // many points; the scans run on the controls' sweep.
        {"a file saved after a sweep edit",
         [this] {
             takeTwo(0.0);
             setSweep(5.0, 35.0, 1.0);
             EXPECT_TRUE(window->saveData(QStringLiteral("opened.vdf")));
             return false;
         }},
    };

    for (const Case& c : cases) {
        for (const bool duringRun : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (duringRun ? ", during a run" : ", between runs"));
            window.reset();
            usbsim::reset();
            usbsim::setInstantPacing(true);
            QFile::remove(QStringLiteral("opened.vdf"));
            buildConnected();
            autoSaveIntoFolder();
            const bool adds = c.make();
            plotter().clearData();

            int atOpen = 0;
            if (duringRun) {
                // The preferences as shipped: the run's start clears the plot.
                setPreference("autoClearData", true);
                ui().runScanSpin->setValue(0);
                ui().runScanButton->click();
                ASSERT_TRUE(spinUntil([&] { return acquisitions() >= 2; }));
                ASSERT_TRUE(window->openDataFile(QStringLiteral("opened.vdf")))
                    << catcher->texts().join(QStringLiteral(" | ")).toStdString();
                ASSERT_TRUE(scanning());
                atOpen = scanCount();
                ASSERT_EQ(store().stored(), 2u);
                // The read under way hands its data over only through the
                // event loop.
                emptyAutoSaveFolder();
                ASSERT_TRUE(spinUntil([&] { return scanCount() >= atOpen + 3; }));
                ui().runScanButton->click();
                ASSERT_FALSE(scanning());
            } else {
                ASSERT_TRUE(window->openDataFile(QStringLiteral("opened.vdf")))
                    << catcher->texts().join(QStringLiteral(" | ")).toStdString();
                ASSERT_EQ(store().stored(), 2u);
                emptyAutoSaveFolder();
                runScans(3);
            }
            QApplication::processEvents();
            EXPECT_TRUE(catcher->seen.empty()) << catcher->texts().join(QStringLiteral(" | ")).toStdString();

            const unsigned scans = unsigned(scanCount() - atOpen);
            const unsigned kept = adds ? 2 + scans : scans;
            expectAverageOfKeptTraces(kept);
            // Each autosave after the open holds the traces kept by then.
            std::vector<size_t> expected(scans);
            std::iota(expected.begin(), expected.end(), size_t(kept - scans + 1));
            EXPECT_EQ(autoSavedTraceCounts(), expected);
            EXPECT_EQ(window->scanNoLabel->text(), QStringLiteral("Scan No. %1").arg(kept));
        }
    }
}

TEST_F(MainWinOpenedAverageTest, AFileOpenedBeforeConnectingKeepsItsAverageOnEitherVariant)
{
    for (const bool secondVariant : {false, true}) {
        SCOPED_TRACE(secondVariant ? "second variant" : "first variant");
        window.reset();
        usbsim::reset();
        usbsim::setInstantPacing(true);
        installRecord({secondVariant ? 2u : 0u, {}});
        // Grid 2 within the limits of either variant: the connect changes
        // nothing of the sweep.
        buildConnected();
        ASSERT_EQ(cntrl().secondVariant, secondVariant);
        setSweep(-40.0, -10.0, 1.0);
        runScans(2);
        ASSERT_TRUE(window->saveData(QStringLiteral("variant.vdf")));

        // A window that has not met the unit yet.
        window.reset();
        build();
        ASSERT_TRUE(window->openDataFile(QStringLiteral("variant.vdf")));
        ui().connectButton->click();
        ASSERT_TRUE(cntrl().connected);
        ASSERT_EQ(ui().vaStartSpin->value(), -40.0);
        ASSERT_EQ(ui().vaEndSpin->value(), -10.0);
        runScans(2);
        EXPECT_TRUE(catcher->seen.empty()) << catcher->texts().join(QStringLiteral(" | ")).toStdString();
        expectAverageOfKeptTraces(4);
    }
}

TEST_F(MainWinOpenedAverageTest, ASavedFileSaysWhenItsControlsAreNotTheSweepOfItsTraces)
{
    // `make` leaves a data set on screen; true when the controls are the
    // sweep its traces were taken on.
    struct Case {
        const char* what;
        std::function<bool()> make;
    };
    const Case cases[] = {
        {"traces of the sweep the controls hold", [this] { takeTwo(0.0); return true; }},
        {"a sweep edited after the last scan",
         [this] {
             takeTwo(0.0);
             setSweep(5.0, 35.0, 1.0);
             return false;
         }},
        {"a DC bias changed after the last scan",
         [this] {
             takeTwo(0.0);
             ui().dcBiasSpin->setValue(5.0);
             return false;
         }},
        {"a sweep edited and set back",
         [this] {
             takeTwo(0.0);
             setSweep(5.0, 35.0, 1.0);
             setSweep(0.0, 30.0, 1.0);
             return true;
         }},
        {"an autosave file opened",
         [this] {
             autoSaveOfTwo(0.0, QStringLiteral("autosave.vdf"));
             EXPECT_TRUE(window->openDataFile(QStringLiteral("autosave.vdf")));
             return false;
         }},
        {"a file that says so, opened",
         [this] {
             takeTwo(0.0);
             setSweep(5.0, 35.0, 1.0);
             EXPECT_TRUE(window->saveData(QStringLiteral("marked.vdf")));
             EXPECT_TRUE(window->openDataFile(QStringLiteral("marked.vdf")));
             return false;
         }},
        {"a file that says so, opened and scanned on its controls",
         [this] {
             takeTwo(0.0);
             setSweep(5.0, 35.0, 1.0);
             EXPECT_TRUE(window->saveData(QStringLiteral("marked.vdf")));
             EXPECT_TRUE(window->openDataFile(QStringLiteral("marked.vdf")));
             runScans(1);
             return true;
         }},
        {"a file on its own sweep, opened",
         [this] {
             takeTwo(0.0);
             EXPECT_TRUE(window->saveData(QStringLiteral("own.vdf")));
             setSweep(5.0, 35.0, 1.0);
             EXPECT_TRUE(window->openDataFile(QStringLiteral("own.vdf")));
             return true;
         }},
        {"no trace at all",
         [this] {
             takeTwo(0.0);
             plotter().clearData();
             setSweep(5.0, 35.0, 1.0);
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.reset();
        usbsim::reset();
        usbsim::setInstantPacing(true);
        buildConnected();
        autoSaveIntoFolder();
        const bool described = c.make();
        ASSERT_TRUE(window->saveData(QStringLiteral("saved.vdf")));
        const QByteArray bytes = readAll(QStringLiteral("saved.vdf"));
        EXPECT_EQ(bytes.contains("controlsDescribeTraces=false"), !described);
        // The controls are kept whatever the mark says: they are what the
        // user restores.
        EXPECT_TRUE(bytes.contains("[MainWin]"));
        EXPECT_TRUE(catcher->seen.empty()) << catcher->texts().join(QStringLiteral(" | ")).toStdString();
    }
}
