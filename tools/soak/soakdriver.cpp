#include "soakdriver.h"

#include "autosavecheck.h"
#include "settingsdialog.h"
#include "traceplot.h"
#include "traceplotter.h"
#include "tracestore.h"
#include "usbmodule_ttl_control.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmapCache>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr quint64 verifyEvery = 100;

qint64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

qint64 heapInUseKiB()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64((m.uordblks + m.hblkhd) / 1024);
}

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).simplified().split(' ').value(0).toLongLong();
    return -1;
}

SoakDriver::SoakDriver(SoakWin& window, SoakOptions options) : win(window), opt(std::move(options)), random(opt.seed)
{
    ticker.setInterval(1);
    connect(&ticker, &QTimer::timeout, this, &SoakDriver::tick);
    // A message box would hold the loop: note it and close it.
    dismisser.setInterval(20);
    connect(&dismisser, &QTimer::timeout, this, &SoakDriver::dismissMessages);
}

SoakDriver::~SoakDriver()
{
    stopWatch = true;
    if (watchdog.joinable())
        watchdog.join();
}

int SoakDriver::pick(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

void SoakDriver::start(std::function<void(int)> finished)
{
    done = std::move(finished);
    // Qt's pixmap cache stays empty for the session. The sweep boxes take
    // their colours from the window's style sheet, which gives the style a
    // palette of its own at every paint; the style caches each paint under
    // that palette's key, so nearly every repaint adds a 10 kB pixmap that
    // is never found again, and the cache fills to its 10 MB limit over
    // the first few thousand acquisitions. Emptied only before a reading,
    // it would leave the heap spread over the pages it had held.
    QPixmapCache::setCacheLimit(0);
    clock.start();
    dismisser.start();
    progressAt = monotonicMs();
    watchdog = std::thread([this] { watch(); });
    if (!setUp())
        return;
    lastProgressMs = clock.elapsed();
    progressAt = monotonicMs();
    nextAction = std::uint64_t(pick(2, 6));
    nextVerify = verifyEvery;
    nextSample = sampleEvery;
    ticker.start();
}

bool SoakDriver::setUp()
{
    Ui_MainWinClass& ui = win.ui;
    // Autosave on, into a directory of the run's own, through the
    // preferences dialog.
    ui.actionPreferences->trigger();
    QApplication::processEvents();
    SettingsDialog& prefs = *win.settingsDialog;
    auto* autoSaveBox = prefs.findChild<QCheckBox*>(QStringLiteral("autoSaveBox"));
    auto* dirEdit = prefs.findChild<QLineEdit*>(QStringLiteral("dirEdit"));
    auto* closeButton = prefs.findChild<QAbstractButton*>(QStringLiteral("buttonClose"));
    if (!autoSaveBox || !dirEdit || !closeButton || !prefs.isVisible()) {
        fail(QStringLiteral("the preferences dialog did not open"));
        return false;
    }
    dirEdit->selectAll();
    QTest::keyClicks(dirEdit, opt.autoSaveDir);
    if (!autoSaveBox->isChecked())
        QTest::mouseClick(autoSaveBox, Qt::LeftButton, {}, QPoint(8, autoSaveBox->height() / 2));
    QTest::mouseClick(closeButton, Qt::LeftButton);
    QApplication::processEvents();
    if (!prefs.autoSave() || prefs.autoSaveDir() != opt.autoSaveDir || prefs.isVisible()) {
        fail(QStringLiteral("autosave could not be switched on in the preferences (on %1, directory '%2')")
                 .arg(prefs.autoSave())
                 .arg(prefs.autoSaveDir()));
        return false;
    }

    // The manual layout, so a scan start keeps the sweep the boxes hold.
    ui.actionAdvanced->setChecked(true);
    click(ui.connectButton);
    if (!win.cntrl.connected) {
        fail(QStringLiteral("the simulated unit did not connect: %1").arg(messages.join(QStringLiteral(" | "))));
        return false;
    }
    // The frame step a synchronised scan will use, set while no scan runs.
    click(ui.syncScanEnButton);
    typeValue(ui.syncResSpin, 50.0);
    click(ui.syncScanEnButton);
    if (!ui.vaSweepEnButton->isChecked())
        click(ui.vaSweepEnButton);
    typeValue(ui.vaStepSpin, 1.0);
    typeValue(ui.vaEndSpin, 60.0);
    typeValue(ui.vaStartSpin, 0.0);
    typeValue(ui.runScanSpin, 0);
    clickRun();
    if (!win.scanning) {
        fail(QStringLiteral("the scan did not start: %1").arg(messages.join(QStringLiteral(" | "))));
        return false;
    }
    return true;
}

void SoakDriver::clickRun()
{
    foldAcquisitions();
    const bool wasScanning = win.scanning;
    click(win.ui.runScanButton);
    if (!wasScanning && win.scanning) {
        ++scanStarts;
        seenScanCount = win.scanCount;
    }
}

void SoakDriver::foldAcquisitions()
{
    const int now = win.scanCount;
    if (now > seenScanCount) {
        total += quint64(now - seenScanCount);
        lastProgressMs = clock.elapsed();
        progressAt = monotonicMs();
    }
    seenScanCount = now;
}

void SoakDriver::dismissMessages()
{
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        messages << box->text().simplified();
        messageReports << QStringLiteral("%1 (after acquisition %2; last actions: %3)")
                              .arg(box->text().simplified())
                              .arg(total)
                              .arg(recent.join(QStringLiteral(", ")));
        box->done(QMessageBox::Ok);
    }
}

void SoakDriver::tick()
{
    // Nothing a user does reaches the window while a message box is open or
    // while it waits for a paused read.
    if (QApplication::activeModalWidget() || win.busyPausing)
        return;
    // A message about the data (a read, a file) ends the run; others are
    // reported at the end with the actions that led to them.
    for (const QString& m : messages)
        if (m.contains(QStringLiteral("data"))) {
            fail(QStringLiteral("message box: ") + m);
            return;
        }
    const quint64 before = total;
    foldAcquisitions();
    publishState("scanning");
    if (clock.elapsed() - lastProgressMs > qint64(opt.stallSeconds) * 1000) {
        fail(QStringLiteral("no acquisition for %1 s").arg(opt.stallSeconds));
        return;
    }

    if (total >= nextReport) {
        std::printf("soak: %llu acquisitions, %.0f s, resident memory %lld kB, heap in use %lld kB\n",
                    static_cast<unsigned long long>(total), clock.elapsed() / 1000.0,
                    static_cast<long long>(residentKiB()), static_cast<long long>(heapInUseKiB()));
        std::fflush(stdout);
        nextReport += 1000;
    }
    if (total != before && total >= nextSample) {
        sampleNewestFile();
        nextSample = total + sampleEvery;
    }
    if (total >= nextVerify) {
        verifyAutoSaveFiles();
        nextVerify = total + verifyEvery;
    }

    switch (phase) {
    case Phase::Random: {
        const quint64 referenceAt = warmUpTaken ? opt.acquisitions - quint64(opt.referenceRun) : opt.warmUp;
        if (total >= referenceAt) {
            if (warmUpTaken)
                beginReference();
            else
                beginPrime();
            return;
        }
        if (!win.scanning) {
            // A run of a set number of acquisitions has ended: start the next.
            clickRun();
            return;
        }
        if (total >= nextAction) {
            randomAction();
            foldAcquisitions();
            nextAction = total + std::uint64_t(pick(2, 6));
        }
        break;
    }
    case Phase::Prime:
        if (!win.scanning)
            beginReference();
        break;
    case Phase::Reference:
        if (!win.scanning) {
            settleUntil = clock.elapsed() + 300;
            phase = Phase::Settle;
        }
        break;
    case Phase::Settle:
        if (clock.elapsed() >= settleUntil)
            measureAfterReference();
        // The reading waits for the end of the reference run, not for
        // acquisitions.
        lastProgressMs = clock.elapsed();
        progressAt = monotonicMs();
        break;
    case Phase::Done:
        break;
    }
}

void SoakDriver::beginPrime()
{
    // The plot's ring and the controller's buffers keep the largest size
    // they have held. The largest data set the random changes can make is
    // acquired before the first reading, so both readings see buffers of
    // the same size and a difference is memory the session lost.
    lastAction = QStringLiteral("largest data set");
    Ui_MainWinClass& ui = win.ui;
    if (win.scanning)
        clickRun();
    if (!ui.syncScanEnButton->isChecked())
        click(ui.syncScanEnButton);
    typeValue(ui.syncResSpin, 25.0);
    typeValue(ui.smplPerStepSpin, 32);
    // The most sweeps per acquisition the random changes choose.
    const int mostSweeps = ui.traceAvgBox->findText(QStringLiteral("8"));
    if (mostSweeps >= 0)
        ui.traceAvgBox->setCurrentIndex(mostSweeps);
    typeValue(ui.vaStepSpin, 0.5);
    typeValue(ui.vaStartSpin, 0.0);
    typeValue(ui.vaEndSpin, 0.5 * 125);
    typeValue(ui.runScanSpin, 3);
    clickRun();
    if (!win.scanning) {
        fail(QStringLiteral("the run of the largest data set did not start"));
        return;
    }
    phase = Phase::Prime;
}

void SoakDriver::beginReference()
{
    // The same settings and the same number of acquisitions before both
    // readings, so the plot's buffers have the same size at each.
    lastAction = QStringLiteral("reference run");
    Ui_MainWinClass& ui = win.ui;
    if (win.scanning)
        clickRun();
    if (ui.syncScanEnButton->isChecked())
        click(ui.syncScanEnButton);
    if (ui.delaysAutoButton->isChecked())
        click(ui.delaysAutoButton);
    click(ui.mRangeButton_0);
    typeValue(ui.smplPerStepSpin, 32);
    ui.traceAvgBox->setCurrentIndex(0);
    typeValue(ui.vaStepSpin, 1.0);
    typeValue(ui.vaEndSpin, 60.0);
    typeValue(ui.vaStartSpin, 0.0);
    typeValue(ui.runScanSpin, opt.referenceRun);
    clickRun();
    if (!win.scanning) {
        fail(QStringLiteral("the reference run did not start"));
        return;
    }
    phase = Phase::Reference;
}

void SoakDriver::measureAfterReference()
{
    foldAcquisitions();
    verifyAutoSaveFiles();
    // The allocator keeps the pages of freed blocks (a synchronised data
    // set frees tens of megabytes at a time); handed back first, both
    // readings count what the program holds.
    malloc_trim(0);
    const qint64 rss = residentKiB();
    const qint64 heap = heapInUseKiB();
    if (!warmUpTaken) {
        warmUpTaken = true;
        rssWarm = rss;
        heapWarm = heap;
        totalAtWarm = total;
        std::printf("soak: %llu acquisitions, resident memory %lld kB, heap in use %lld kB\n",
                    static_cast<unsigned long long>(total), static_cast<long long>(rss), static_cast<long long>(heap));
        std::fflush(stdout);
        if (total + quint64(opt.referenceRun) >= opt.acquisitions) {
            // A run too short for a second reading: the first one stands
            // for both.
            rssEnd = rss;
            heapEnd = heap;
            finish();
            return;
        }
        typeValue(win.ui.runScanSpin, 0);
        clickRun();
        phase = Phase::Random;
        return;
    }
    rssEnd = rss;
    heapEnd = heap;
    finish();
}

void SoakDriver::sampleNewestFile()
{
    const QString name = win.plotter().sessionName();
    if (!name.endsWith(QStringLiteral(".vdf"))) {
        faults << QStringLiteral("after acquisition %1 the plot names no autosave file ('%2')").arg(total).arg(name);
        return;
    }
    const QString difference = compareWithStore(name, win.plotter().tracePlot()->traceStore());
    ++samples;
    if (!difference.isEmpty())
        faults << QStringLiteral("%1 after acquisition %2: %3").arg(name).arg(total).arg(difference);
}

void SoakDriver::verifyAutoSaveFiles()
{
    // Every file is checked once and then removed, so a long run needs no
    // more disk than a few hundred files.
    for (const QString& entry : autoSaveFiles(opt.autoSaveDir)) {
        const QString name = opt.autoSaveDir + QLatin1Char('/') + entry;
        const AutoSaveFileReport report = readAutoSaveFile(name);
        ++filesChecked;
        if (!report.readable) {
            ++filesBad;
            if (filesBad <= 20)
                faults << QStringLiteral("%1: %2").arg(name, report.reason);
            continue;
        }
        QFile::remove(name);
    }
}

void SoakDriver::finish()
{
    phase = Phase::Done;
    ticker.stop();
    if (win.scanning)
        clickRun();
    foldAcquisitions();
    verifyAutoSaveFiles();
    const double seconds = clock.elapsed() / 1000.0;
    std::printf("soak: acquisitions %llu (asked %llu) in %.1f s, %lld scan starts\n",
                static_cast<unsigned long long>(total), static_cast<unsigned long long>(opt.acquisitions), seconds,
                static_cast<long long>(scanStarts));
    const double growth = rssWarm > 0 ? 100.0 * double(rssEnd - rssWarm) / double(rssWarm) : 0.0;
    std::printf("soak: resident memory after %llu acquisitions %lld kB, at the end %lld kB (%+.2f %%, limit %.1f %%)\n",
                static_cast<unsigned long long>(totalAtWarm), static_cast<long long>(rssWarm),
                static_cast<long long>(rssEnd), growth, opt.rssLimitPercent);
    const double heapGrowth = heapWarm > 0 ? 100.0 * double(heapEnd - heapWarm) / double(heapWarm) : 0.0;
    std::printf("soak: heap in use after %llu acquisitions %lld kB, at the end %lld kB (%+.2f %%, limit %.1f %%)\n",
                static_cast<unsigned long long>(totalAtWarm), static_cast<long long>(heapWarm),
                static_cast<long long>(heapEnd), heapGrowth, opt.heapLimitPercent);
    std::printf("soak: autosave files written %llu, read back %llu, refused %llu, compared with the plot %llu\n",
                static_cast<unsigned long long>(filesChecked), static_cast<unsigned long long>(filesChecked),
                static_cast<unsigned long long>(filesBad), static_cast<unsigned long long>(samples));
    std::string counts;
    for (const auto& [name, count] : actions)
        counts += " " + name + " " + std::to_string(count);
    std::printf("soak: setting changes:%s\n", counts.c_str());
    if (typedMismatch > 0)
        std::printf("soak: %d typed values did not take: %s\n", typedMismatch,
                    qPrintable(mismatches.join(QStringLiteral("; "))));

    if (rssWarm <= 0 || rssEnd <= 0)
        faults << QStringLiteral("resident memory could not be read");
    else if (std::fabs(growth) > opt.rssLimitPercent)
        faults << QStringLiteral("resident memory changed by %1 %").arg(growth, 0, 'f', 2);
    // Blocks handed out and never given back: a leak of a few dozen bytes
    // an acquisition shows here long before it shows in resident memory.
    if (heapWarm <= 0 || heapEnd <= 0)
        faults << QStringLiteral("the heap in use could not be read");
    else if (heapGrowth > opt.heapLimitPercent)
        faults << QStringLiteral("heap in use grew by %1 %").arg(heapGrowth, 0, 'f', 2);
    if (filesChecked != total)
        faults << QStringLiteral("%1 autosave files for %2 acquisitions").arg(filesChecked).arg(total);
    if (total < opt.acquisitions)
        faults << QStringLiteral("only %1 acquisitions").arg(total);
    std::printf("soak: message boxes %d\n", int(messageReports.size()));
    for (int i = 0; i < std::min(int(messageReports.size()), 8); ++i)
        std::printf("soak:   %s\n", qPrintable(messageReports[i]));
    for (const QString& f : faults)
        std::printf("soak: FAULT %s\n", qPrintable(f));
    std::printf("soak: %s\n", faults.isEmpty() ? "passed" : "FAILED");
    std::fflush(stdout);
    stopWatch = true;
    if (done)
        done(faults.isEmpty() ? 0 : 1);
}

void SoakDriver::fail(const QString& why)
{
    faults << why;
    std::printf("soak: FAULT %s\n%s", qPrintable(why), qPrintable(stateDump()));
    std::fflush(stdout);
    phase = Phase::Done;
    ticker.stop();
    stopWatch = true;
    if (done)
        done(1);
}

QString SoakDriver::stateDump()
{
    Ui_MainWinClass& ui = win.ui;
    const TraceStore& store = win.plotter().tracePlot()->traceStore();
    QString s;
    s += QStringLiteral("  last action: %1\n").arg(lastAction);
    s += QStringLiteral("  acquisitions %1, scanCount %2, scanning %3, busy %4, read running %5, unit sweeping %6\n")
             .arg(total)
             .arg(win.scanCount)
             .arg(win.scanning)
             .arg(win.busyPausing)
             .arg(win.thread->isRunning())
             .arg(usbsim::sweeping());
    s += QStringLiteral("  run button %1 '%2', runScanSpin %3\n")
             .arg(ui.runScanButton->isChecked())
             .arg(ui.runScanButton->text())
             .arg(ui.runScanSpin->value());
    s += QStringLiteral("  sweep %1..%2 step %3, synchronised %4 step %5 us, range %6%7%8%9, samples %10, "
                        "sweep average '%11', delays auto %12 (%13 %14 %15 %16)\n")
             .arg(ui.vaStartSpin->value())
             .arg(ui.vaEndSpin->value())
             .arg(ui.vaStepSpin->value())
             .arg(ui.syncScanEnButton->isChecked())
             .arg(ui.syncResSpin->value())
             .arg(ui.mRangeButton_0->isChecked())
             .arg(ui.mRangeButton_1->isChecked())
             .arg(ui.mRangeButton_2->isChecked())
             .arg(ui.mRangeButton_3->isChecked())
             .arg(ui.smplPerStepSpin->value())
             .arg(ui.traceAvgBox->currentText())
             .arg(ui.delaysAutoButton->isChecked())
             .arg(ui.zsdSpin->value())
             .arg(ui.fsdSpin->value())
             .arg(ui.nsdSpin->value())
             .arg(ui.ivdSpin->value());
    s += QStringLiteral("  plot: %1 traces of %2x%3, count %4, session '%5'\n")
             .arg(store.stored())
             .arg(store.yLength())
             .arg(store.xLength())
             .arg(store.avgCount())
             .arg(win.plotter().sessionName());
    s += QStringLiteral("  typed values that did not take: %1 %2\n").arg(typedMismatch).arg(mismatches.join(QStringLiteral("; ")));
    s += QStringLiteral("  modal: %1, messages: %2\n")
             .arg(QApplication::activeModalWidget() ? QApplication::activeModalWidget()->metaObject()->className()
                                                    : "none")
             .arg(messages.join(QStringLiteral(" | ")));
    return s;
}

void SoakDriver::publishState(const char* doing)
{
    // Only now and then: the watchdog needs a recent picture, not every one.
    static int calls = 0;
    if (++calls % 200 != 0)
        return;
    const std::string text = std::string("  (as of the last tick, ") + doing + ")\n" + stateDump().toStdString();
    std::lock_guard<std::mutex> lock(snapshotLock);
    snapshot = text;
}

void SoakDriver::watch()
{
    // The GUI thread itself may be what hangs (a wait on a read that never
    // ends): this thread notices, dumps what it last saw and every thread's
    // stack, and ends the process.
    while (!stopWatch) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (monotonicMs() - progressAt.load() <= qint64(opt.stallSeconds + 5) * 1000)
            continue;
        std::string text;
        {
            std::lock_guard<std::mutex> lock(snapshotLock);
            text = snapshot;
        }
        std::printf("soak: FAULT stall: no acquisition and no tick for %d s\n%s", opt.stallSeconds + 5, text.c_str());
        std::fflush(stdout);
        const std::string gdb = "gdb -p " + std::to_string(getpid()) +
                                " -batch -ex 'thread apply all bt' 2>/dev/null | grep -v '^\\[' >&2";
        if (std::system("command -v gdb >/dev/null 2>&1") == 0)
            std::system(gdb.c_str());
        std::_Exit(3);
    }
}
