// Saving and reopening a full time-resolved data set (32 traces of 100
// frames by 1000 points, the cumulative average) against writing and
// reading the same bytes raw. Read the ratios:
//   SaveAndReopen / RawBaseline  the whole path: block bytes written, read
//                                back and installed into a trace store;
//   Codec / RawBaseline          the byte-order conversion alone;
//   InstallOnly                  what the store itself costs per reopen
//                                (copy, derivative, average, ranges and
//                                flux of every trace), for reference.
// The raw baseline appends the same arrays to a byte array and copies them
// back into fresh arrays, the allocation pattern the codec has too.
// Memory freed by one round is kept for the next: on virtual machines the
// first touch of fresh pages can cost more than all the copying, and would
// swamp both figures alike.
#include "datablockinstall.h"
#include "nativeblock.h"
#include "tracestore.h"

#include <benchmark/benchmark.h>

#include <cmath>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cstring>
#include <vector>

namespace {

constexpr unsigned frames = 100;
constexpr unsigned points = 1000;
constexpr unsigned traces = 32;

std::vector<double> acquisition(unsigned id)
{
    std::vector<double> data(2ull * frames * points);
    for (unsigned f = 0; f < frames; ++f) {
        double* U = data.data() + 2ull * points * f;
        double* I = U + points;
        for (unsigned i = 0; i < points; ++i) {
            U[i] = -10.0 + 60.0 * i / points;
            I[i] = 2e-6 * 0.5 * (1.0 - std::tanh((U[i] - 20.0 - 0.01 * f) / 3.0)) + 1e-9 * std::sin(i * 1.7 + id);
        }
    }
    return data;
}

struct DataSet
{
    TraceStore store;
    DataSet()
    {
        store.setAvgEnv(0);
        for (unsigned id = 0; id < traces + 8; ++id) {
            const auto a = acquisition(id);
            store.addData(a.data(), frames, points);
        }
    }
};

DataSet& dataSet()
{
    static DataSet set;
    return set;
}

quint64 arrayBytes()
{
    return 2ull * frames * points * sizeof(double);
}

void setBytes(benchmark::State& state)
{
    // Written and read once each.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 *
                            static_cast<int64_t>(nativeBlockSize(dataSet().store)));
}

void BM_RawBaseline(benchmark::State& state)
{
    const TraceStore& s = dataSet().store;
    const quint64 bytes = arrayBytes();
    for (auto _ : state) {
        QByteArray out;
        for (uint k = 0; k < s.stored(); ++k)
            out.append(reinterpret_cast<const char*>(s.traces(k)), int(bytes));
        out.append(reinterpret_cast<const char*>(s.avgTrace()), int(bytes));
        std::vector<std::vector<double>> back(s.stored() + 1);
        const char* p = out.constData();
        for (auto& a : back) {
            a.resize(bytes / sizeof(double));
            std::memcpy(a.data(), p, bytes);
            p += bytes;
        }
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    setBytes(state);
}
BENCHMARK(BM_RawBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Codec(benchmark::State& state)
{
    const TraceStore& s = dataSet().store;
    for (auto _ : state) {
        const QByteArray block = encodeNativeBlock(s, 50, 2.5, 100);
        const DecodedBlock d = decodeNativeBlock(block.constData() + NATIVE_HEADER_SIZE,
                                                 block.size() - NATIVE_HEADER_SIZE, NATIVE_VERSION, true);
        benchmark::DoNotOptimize(d.block.traces.data());
        if (!d.ok())
            state.SkipWithError("block refused");
    }
    setBytes(state);
}
BENCHMARK(BM_Codec)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveAndReopen(benchmark::State& state)
{
    const TraceStore& s = dataSet().store;
    TraceStore reopened;
    reopened.setAvgEnv(0);
    for (auto _ : state) {
        const QByteArray block = encodeNativeBlock(s, 50, 2.5, 100);
        const DecodedBlock d = decodeNativeBlock(block.constData() + NATIVE_HEADER_SIZE,
                                                 block.size() - NATIVE_HEADER_SIZE, NATIVE_VERSION, true);
        if (!d.ok() || installDataBlock(reopened, d.block) != 1)
            state.SkipWithError("reopen failed");
        benchmark::DoNotOptimize(reopened.avgTrace());
    }
    setBytes(state);
}
BENCHMARK(BM_SaveAndReopen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InstallOnly(benchmark::State& state)
{
    const TraceStore& s = dataSet().store;
    const QByteArray block = encodeNativeBlock(s, 50, 2.5, 100);
    const DecodedBlock d = decodeNativeBlock(block.constData() + NATIVE_HEADER_SIZE,
                                             block.size() - NATIVE_HEADER_SIZE, NATIVE_VERSION, true);
    TraceStore reopened;
    reopened.setAvgEnv(0);
    for (auto _ : state) {
        if (installDataBlock(reopened, d.block) != 1)
            state.SkipWithError("install failed");
        benchmark::DoNotOptimize(reopened.avgTrace());
    }
}
BENCHMARK(BM_InstallOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // Touch the heap the rounds will reuse once, before any is timed.
    { const std::vector<char> warm(std::size_t(384) << 20, 1); benchmark::DoNotOptimize(warm.data()); }
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
