// The window's scan loop against an instant simulated unit: acquisitions per
// second through the acquisition thread, the hand-over, the DC bias and the
// plot page with its redraw, against the controller's getDataFromOneScan
// alone on the same sweep. Read the ratio of the two rates: what the loop
// costs on top of the reads. The loop runs with the plot page showing the
// average (one trace) and the envelope (every trace of the ring of 32).
// BM_ThreadHandOver is the floor under the loop's cost: starting a thread
// that reads nothing and taking its finished() on the GUI thread, which the
// loop pays once per acquisition. BM_StandingThreadHandOver is the same
// round trip to a thread that stays (a queued call there, a queued answer
// back), for comparison.
#include "mainwin_test_access.h"
#include "standin_bitstreams.h"
#include "traceplotter.h"
#include "usbmodule_control.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {

struct Program {
    QTemporaryDir dir;
    std::unique_ptr<MainWinTestAccess> window;

    Program()
    {
        QDir::setCurrent(dir.path());
        writeStandInBitstreams();
        usbsim::reset();
        usbsim::setInstantPacing(true);
        window = std::make_unique<MainWinTestAccess>();
        window->resize(1280, 900);
        window->show();
        window->findChild<QCheckBox*>(QStringLiteral("autoSaveBox"))->setChecked(false);
        window->findChild<QAction*>(QStringLiteral("actionAdvanced"))->setChecked(true);
        // A sweep the unit takes before it is connected: a refused one would
        // stop everything behind a message box.
        setSweep(30);
        child<QAbstractButton>("connectButton")->click();
    }
    template <class T>
    T* child(const char* name)
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    // Grid 2 from 0 V in 1 V steps, the other channels fixed.
    void setSweep(int points)
    {
        child<QAbstractButton>("vaSweepEnButton")->setChecked(true);
        child<QAbstractButton>("vbSweepEnButton")->setChecked(false);
        child<QAbstractButton>("vcSweepEnButton")->setChecked(false);
        child<QDoubleSpinBox>("vaStepSpin")->setValue(1.0);
        child<QDoubleSpinBox>("vaStartSpin")->setValue(0.0);
        child<QDoubleSpinBox>("vaEndSpin")->setValue(double(points));
    }
    // The display actions form an exclusive group: a trigger checks one and
    // applies it.
    void setEnvelope(bool envelope)
    {
        child<QAction>(envelope ? "actionEnvelope" : "actionAverage")->trigger();
    }
};

Program& program()
{
    static Program p;
    return p;
}

void BM_ControllerReadsAlone(benchmark::State& state)
{
    Program& p = program();
    p.setSweep(int(state.range(0)));
    RaftonCntrl& c = p.window->cntrl;
    if (c.startScan() != 1) {
        state.SkipWithError("the scan did not start");
        return;
    }
    double* data = nullptr;
    unsigned xLength = 0, yLength = 0, acqStart = 0, timeOfScan = 0;
    double timeRes = 0;
    for (auto _ : state) {
        if (c.getDataFromOneScan(data, xLength, yLength, timeRes, acqStart, timeOfScan, true) != 1) {
            state.SkipWithError("a read failed");
            break;
        }
        benchmark::DoNotOptimize(data);
    }
    c.stopScan();
    state.SetItemsProcessed(state.iterations());
}

void BM_WindowScanLoop(benchmark::State& state)
{
    Program& p = program();
    p.setSweep(int(state.range(0)));
    p.setEnvelope(state.range(1) != 0);
    p.child<QSpinBox>("runScanSpin")->setValue(0);
    TracePlotter& plotter = p.window->plotter();
    auto* run = p.child<QAbstractButton>("runScanButton");
    run->click();
    for (auto _ : state) {
        const uint before = plotter.avgCount();
        while (plotter.avgCount() == before)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    run->click();
    state.SetItemsProcessed(state.iterations());
}

class EmptyRead : public QThread {
protected:
    void run() override {}
};

void BM_ThreadHandOver(benchmark::State& state)
{
    EmptyRead thread;
    int finished = 0;
    QObject::connect(&thread, &QThread::finished, qApp, [&finished] { ++finished; });
    for (auto _ : state) {
        const int before = finished;
        thread.start(QThread::InheritPriority);
        while (finished == before)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    thread.wait();
    state.SetItemsProcessed(state.iterations());
}

void BM_StandingThreadHandOver(benchmark::State& state)
{
    QThread thread;
    QObject worker;
    worker.moveToThread(&thread);
    thread.start(QThread::InheritPriority);
    int answered = 0;
    QObject gui;
    for (auto _ : state) {
        const int before = answered;
        QMetaObject::invokeMethod(
            &worker, [&gui, &answered] { QMetaObject::invokeMethod(&gui, [&answered] { ++answered; }); },
            Qt::QueuedConnection);
        while (answered == before)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    thread.quit();
    thread.wait();
    worker.moveToThread(QThread::currentThread());
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ThreadHandOver)->UseRealTime();
BENCHMARK(BM_StandingThreadHandOver)->UseRealTime();
BENCHMARK(BM_ControllerReadsAlone)->Arg(30)->Arg(300)->UseRealTime();
BENCHMARK(BM_WindowScanLoop)
    ->ArgNames({"points", "envelope"})
    ->Args({30, 0})
    ->Args({30, 1})
    ->Args({300, 0})
    ->Args({300, 1})
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(veltor);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    program().window.reset();
    return 0;
}
