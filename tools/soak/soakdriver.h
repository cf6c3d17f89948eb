#pragma once
// Drives the real main window through a long session against the simulated
// unit, as a user at the controls would: autosave on in the preferences,
// connect, scan, and change a setting every few acquisitions while the scan
// runs. It counts acquisitions, reads every autosave file back, compares a
// sample with the plot, measures resident memory and the heap in use after a
// warm-up and at the end, and watches for a stall from a thread of its own.

#include "mainwin_test_access.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>

class QDoubleSpinBox;
class QSpinBox;
class TraceStore;

// The driver reads the window's members as the window tests do.
using SoakWin = MainWinTestAccess;

struct SoakOptions
{
    quint64 acquisitions = 10000;
    int stallSeconds = 60;
    quint32 seed = 1;
    // Acquisitions of the fixed reference run before each memory reading.
    int referenceRun = 40;
    quint64 warmUp = 500;
    double rssLimitPercent = 5.0;
    double heapLimitPercent = 5.0;
    QString autoSaveDir;
    // Every action on stdout.
    bool trace = false;
};

class SoakDriver : public QObject {
public:
    SoakDriver(SoakWin& window, SoakOptions options);
    ~SoakDriver() override;

    // Sets up and starts; the result arrives through the finished callback
    // (0 passed, 1 failed).
    void start(std::function<void(int)> finished);

private:
    enum class Phase { Random, Prime, Reference, Settle, Done };

    void tick();
    void dismissMessages();
    bool setUp();
    void foldAcquisitions();
    void randomAction();
    void beginPrime();
    void beginReference();
    void measureAfterReference();
    void verifyAutoSaveFiles();
    void sampleNewestFile();
    void clickRun();
    void finish();
    void fail(const QString& why);
    QString stateDump();
    void publishState(const char* doing);
    void watch();

    // User actions on the controls.
    bool click(QAbstractButton* button);
    bool typeValue(QDoubleSpinBox* spin, double value);
    bool typeValue(QSpinBox* spin, int value);
    void changeSweep();
    void nudgeSweep();
    void changeRange();
    void changeAveraging();
    void changeScanType();
    void changeSyncParameters();
    void changeDelays();
    void changeRunCount();
    int pick(int low, int high);
    void noteMismatch(QWidget* widget, const QString& typed, const QString& shown);
    void trace(QWidget* widget, const QString& value);

    SoakWin& win;
    SoakOptions opt;
    std::mt19937 random;
    std::function<void(int)> done;
    QTimer ticker;
    QTimer dismisser;
    QElapsedTimer clock;
    Phase phase = Phase::Random;

    quint64 total = 0;
    int seenScanCount = 0;
    quint64 nextAction = 0;
    quint64 nextVerify = 0;
    quint64 sampleEvery = 50;
    quint64 nextSample = 0;
    bool warmUpTaken = false;
    qint64 settleUntil = 0;
    qint64 rssWarm = 0;
    qint64 rssEnd = 0;
    qint64 heapWarm = 0;
    qint64 heapEnd = 0;
    quint64 nextReport = 1000;
    quint64 totalAtWarm = 0;
    qint64 lastProgressMs = 0;
    qint64 scanStarts = 0;

    quint64 filesChecked = 0;
    quint64 filesBad = 0;
    quint64 samples = 0;
    QStringList faults;
    QStringList messages;
    std::map<std::string, int> actions;
    int typedMismatch = 0;
    QStringList mismatches;
    // The last actions, shown with a message box that follows them.
    QStringList recent;
    QStringList messageReports;
    QString lastAction = QStringLiteral("setting up");

    // The watchdog reads these from its own thread.
    std::atomic<qint64> progressAt{0};
    std::atomic<bool> stopWatch{false};
    std::mutex snapshotLock;
    std::string snapshot;
    std::thread watchdog;
};

// VmRSS of this process [kB]; -1 when unknown.
qint64 residentKiB();
// Bytes the allocator has handed out and not had back [kB]: grows with a
// leak, not with memory the allocator keeps after a free.
qint64 heapInUseKiB();
