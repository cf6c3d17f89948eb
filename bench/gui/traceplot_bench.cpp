// One acquisition into the trace store (copy into the ring, derivative of
// the new trace, average, derivative of the average, ranges, flux) against
// a plain copy of the same buffer. Read the ratio: with the cumulative
// average it stays flat however full the ring is and grows only with
// frames × points. The moving average sums every stored trace afresh, so
// its figures grow with the ring's capacity (4 and 32 shown).
//
// The envelope redraw: the plot showing every trace of a full ring of 32
// (currents and derivatives, 64 curves of 4096 points) redrawn by
// updatePlot, against a bare QwtPlot of the same size replotting the same
// arrays with the same pens and axes after handing them over again. Read the
// ratio: what the plot's own work (curve hand-over, scaling, grid, overlays)
// costs on top of Qwt drawing the curves.
#include "traceplot.h"
#include "tracestore.h"

#include <benchmark/benchmark.h>

#include <qwt_plot_curve.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

std::vector<double> acquisition(unsigned frames, unsigned points, double shift = 0.0)
{
    std::vector<double> data(2ull * frames * points);
    for (unsigned f = 0; f < frames; ++f) {
        double* U = data.data() + 2ull * points * f;
        double* I = U + points;
        for (unsigned i = 0; i < points; ++i) {
            U[i] = -10.0 + 60.0 * i / points;
            I[i] = 2e-6 * 0.5 * (1.0 - std::tanh((U[i] - 20.0 - 0.01 * f - shift) / 3.0)) + 1e-9 * std::sin(i * 1.7);
        }
    }
    return data;
}

// A page-aligned source and target: the string copy of some processors
// slows down by an order of magnitude when the target sits just above the
// source's page offset, which would make the baseline a matter of luck.
struct PageAligned
{
    void operator()(double* p) const { ::operator delete[](p, std::align_val_t(4096)); }
};
using PageBuffer = std::unique_ptr<double[], PageAligned>;

PageBuffer pageBuffer(std::size_t n)
{
    return PageBuffer(static_cast<double*>(::operator new[](n * sizeof(double), std::align_val_t(4096))));
}

void BM_CopyBaseline(benchmark::State& state)
{
    const auto frames = static_cast<unsigned>(state.range(0));
    const auto points = static_cast<unsigned>(state.range(1));
    const auto data = acquisition(frames, points);
    const PageBuffer source = pageBuffer(data.size());
    const PageBuffer target = pageBuffer(data.size());
    std::copy(data.begin(), data.end(), source.get());
    for (auto _ : state) {
        std::copy(source.get(), source.get() + data.size(), target.get());
        benchmark::DoNotOptimize(target.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * data.size() * sizeof(double));
}

// avgEnv as setAvgEnv takes it: 0 cumulative (ring of 32), n moving over n.
void addDataWithFullRing(benchmark::State& state, int avgEnv)
{
    const auto frames = static_cast<unsigned>(state.range(0));
    const auto points = static_cast<unsigned>(state.range(1));
    const auto data = acquisition(frames, points);
    TraceStore store;
    store.setAvgEnv(avgEnv);
    for (unsigned k = 0; k < TraceStore::maxSlots; ++k)
        store.addData(data.data(), frames, points);
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.addData(data.data(), frames, points));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * data.size() * sizeof(double));
}

void BM_AddDataCumulative(benchmark::State& state)
{
    addDataWithFullRing(state, 0);
}

void BM_AddDataMoving4(benchmark::State& state)
{
    addDataWithFullRing(state, 4);
}

void BM_AddDataMoving32(benchmark::State& state)
{
    addDataWithFullRing(state, 32);
}

void shapes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"frames", "points"})->Args({1, 4096})->Args({500, 200});
}

constexpr unsigned kEnvelopePoints = 4096;
const QSize kPlotSize(1000, 700);

// A plot in the envelope mode holding a full ring of slightly different
// traces, shown at kPlotSize.
struct EnvelopePlot {
    TracePlot plot;

    EnvelopePlot()
    {
        plot.setAvgEnv(0);
        plot.setDispMode(2);
        for (unsigned k = 0; k < TraceStore::maxSlots; ++k) {
            const auto data = acquisition(1, kEnvelopePoints, 0.2 * k);
            plot.addData(const_cast<double*>(data.data()), 1, kEnvelopePoints, false);
        }
        plot.resize(kPlotSize);
        plot.show();
        plot.updatePlot();
        QApplication::processEvents();
    }
};

void BM_EnvelopeRedrawTracePlot(benchmark::State& state)
{
    EnvelopePlot scene;
    for (auto _ : state)
        scene.plot.updatePlot();
    scene.plot.hide();
    state.SetItemsProcessed(state.iterations());
}

// The same 64 curves, pens, axes and data on a plain QwtPlot.
void BM_EnvelopeRedrawBareQwtPlot(benchmark::State& state)
{
    EnvelopePlot scene;
    scene.plot.hide();
    const TraceStore& store = scene.plot.traceStore();

    QwtPlot bare;
    bare.setAutoReplot(false);
    bare.enableAxis(QwtPlot::yRight, true);
    bare.setCanvasBackground(scene.plot.canvasBackground());
    struct Shown {
        QwtPlotCurve* curve;
        const double* x;
        const double* y;
    };
    std::vector<Shown> shown;
    for (QwtPlotItem* item : scene.plot.itemList(QwtPlotItem::Rtti_PlotCurve)) {
        auto* model = static_cast<QwtPlotCurve*>(item);
        const bool derivative = model->yAxis() == QwtPlot::yLeft;
        const int slot = model->title().text().section(QLatin1Char('['), 1).section(QLatin1Char(']'), 0, 0).toInt();
        const double* trace = store.traces(uint(slot));
        auto* curve = new QwtPlotCurve(model->title());
        curve->setPen(model->pen());
        curve->setZ(model->z());
        curve->setAxes(QwtPlot::xBottom, model->yAxis());
        curve->setRenderHint(QwtPlotItem::RenderAntialiased, model->testRenderHint(QwtPlotItem::RenderAntialiased));
        curve->attach(&bare);
        shown.push_back({curve, trace, derivative ? store.dIdV(uint(slot)) : trace + kEnvelopePoints});
    }
    if (shown.size() != 2 * TraceStore::maxSlots) {
        state.SkipWithError("the envelope does not show 64 curves");
        return;
    }
    bare.resize(kPlotSize);
    bare.show();
    bare.replot();
    QApplication::processEvents();
    for (auto _ : state) {
        for (const Shown& s : shown)
            s.curve->setRawSamples(s.x, s.y, int(kEnvelopePoints));
        bare.replot();
    }
    bare.hide();
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_CopyBaseline)->Apply(shapes);
BENCHMARK(BM_AddDataCumulative)->Apply(shapes);
BENCHMARK(BM_AddDataMoving4)->Apply(shapes);
BENCHMARK(BM_AddDataMoving32)->Apply(shapes);
BENCHMARK(BM_EnvelopeRedrawTracePlot)->UseRealTime();
BENCHMARK(BM_EnvelopeRedrawBareQwtPlot)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The plot's graph dialog reads and writes its settings in the working
    // directory.
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
