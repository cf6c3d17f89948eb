// One acquisition into the trace store (copy into the ring, derivative of
// the new trace, average, derivative of the average, ranges, flux) against
// a plain copy of the same buffer. Read the ratio: with the cumulative
// average it stays flat however full the ring is and grows only with
// frames × points. The moving average sums every stored trace afresh, so
// its figures grow with the ring's capacity (4 and 32 shown).
#include "tracestore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

std::vector<double> acquisition(unsigned frames, unsigned points)
{
    std::vector<double> data(2ull * frames * points);
    for (unsigned f = 0; f < frames; ++f) {
        double* U = data.data() + 2ull * points * f;
        double* I = U + points;
        for (unsigned i = 0; i < points; ++i) {
            U[i] = -10.0 + 60.0 * i / points;
            I[i] = 2e-6 * 0.5 * (1.0 - std::tanh((U[i] - 20.0 - 0.01 * f) / 3.0)) + 1e-9 * std::sin(i * 1.7);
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

} // namespace

BENCHMARK(BM_CopyBaseline)->Apply(shapes);
BENCHMARK(BM_AddDataCumulative)->Apply(shapes);
BENCHMARK(BM_AddDataMoving4)->Apply(shapes);
BENCHMARK(BM_AddDataMoving32)->Apply(shapes);

BENCHMARK_MAIN();
