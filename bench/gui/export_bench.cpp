// The exports of a 32-trace time-resolved data set (100 frames of 1000
// points) against writing the same number of bytes raw to the same file in
// 1 MiB blocks. Read the ratios: the MAT file transposes every matrix to
// column-major order on the way out and should stay close to the raw write;
// the spreadsheet text is bounded by number formatting, so read its bytes
// per second. Each iteration opens, writes and closes the file, as an
// export does.
#include "matfilewriter.h"
#include "spreadsheetwriter.h"
#include "tracestore.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr unsigned frames = 100;
constexpr unsigned points = 1000;
constexpr int traces = 32;

std::vector<double> acquisition(int id)
{
    std::vector<double> data(2ull * frames * points);
    for (unsigned f = 0; f < frames; ++f) {
        double* U = data.data() + 2ull * points * f;
        double* I = U + points;
        for (unsigned j = 0; j < points; ++j) {
            U[j] = -10.0 + 60.0 * j / points;
            I[j] = -2e-6 * 0.5 * (1.0 - std::tanh((U[j] - 20.0 - 0.01 * f) / 3.0)) + 1e-9 * std::sin(j * 1.7 + id);
        }
    }
    return data;
}

const TraceStore& dataSet()
{
    static const std::unique_ptr<TraceStore> store = [] {
        auto s = std::make_unique<TraceStore>();
        s->setAvgEnv(0);
        for (int id = 0; id < traces; ++id) {
            const auto a = acquisition(id);
            s->addData(a.data(), frames, points);
        }
        return s;
    }();
    return *store;
}

QString target()
{
    return QDir::temp().filePath(QStringLiteral("veltor_export_bench.out"));
}

const QDateTime created(QDate(2026, 12, 14), QTime(21, 15, 56));

SpreadsheetOptions spreadsheetOptions(bool average)
{
    SpreadsheetOptions o;
    o.header = QStringLiteral("HEADER\ndeviceName;VCU\ndate;today\nsoftwareVersion;2.5.1\napiVersion;1\n\n");
    o.iedf = true;
    o.iv = true;
    o.results = true;
    o.average = average;
    o.sep = QStringLiteral(";");
    return o;
}

// The bytes an export produces, measured once in memory.
qint64 exportBytes(int kind)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    switch (kind) {
    case 0: writeMatFile(&buffer, dataSet(), 0, 10.0, false, created); break;
    case 1: writeMatFile(&buffer, dataSet(), 0, 10.0, true, created); break;
    case 2: writeSpreadsheet(&buffer, dataSet(), 0, 10.0, spreadsheetOptions(false)); break;
    default: writeSpreadsheet(&buffer, dataSet(), 0, 10.0, spreadsheetOptions(true)); break;
    }
    return buffer.size();
}

const char* kindName(int kind)
{
    static const char* names[] = {"mat traces", "mat average", "text traces", "text average"};
    return names[kind];
}

// The raw write of a MAT export's size takes the store's own arrays (the
// traces and derivatives, or the average and its derivative) as they lie,
// so both read the same memory; the text exports write a block of their
// size.
void BM_RawWrite(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const TraceStore& store = dataSet();
    const qint64 bytes = exportBytes(kind);
    const qint64 traceBytes = 2 * qint64(frames) * points * sizeof(double);
    std::vector<std::pair<const char*, qint64>> pieces;
    if (kind == 0)
        for (uint k = 0; k < store.stored(); ++k) {
            pieces.emplace_back(reinterpret_cast<const char*>(store.traces(k)), traceBytes);
            pieces.emplace_back(reinterpret_cast<const char*>(store.dIdV(k)), traceBytes / 2);
        }
    if (kind == 1) {
        pieces.emplace_back(reinterpret_cast<const char*>(store.avgTrace()), traceBytes);
        pieces.emplace_back(reinterpret_cast<const char*>(store.avgdIdV()), traceBytes / 2);
    }
    const std::vector<char> block(1 << 20, 'x');
    qint64 covered = 0;
    for (const auto& p : pieces)
        covered += p.second;
    for (qint64 left = bytes - covered; left > 0; left -= qint64(block.size()))
        pieces.emplace_back(block.data(), std::min<qint64>(left, qint64(block.size())));
    for (auto _ : state) {
        QFile file(target());
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (const auto& p : pieces)
            file.write(p.first, p.second);
        file.close();
    }
    state.SetLabel(kindName(kind));
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_Export(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const TraceStore& store = dataSet();
    const qint64 bytes = exportBytes(kind);
    for (auto _ : state) {
        QFile file(target());
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        ExportResult r;
        switch (kind) {
        case 0: r = writeMatFile(&file, store, 0, 10.0, false, created); break;
        case 1: r = writeMatFile(&file, store, 0, 10.0, true, created); break;
        case 2: r = writeSpreadsheet(&file, store, 0, 10.0, spreadsheetOptions(false)); break;
        default: r = writeSpreadsheet(&file, store, 0, 10.0, spreadsheetOptions(true)); break;
        }
        file.close();
        if (!r.ok)
            state.SkipWithError("export failed");
    }
    state.SetLabel(kindName(kind));
    state.SetBytesProcessed(state.iterations() * bytes);
}

} // namespace

BENCHMARK(BM_RawWrite)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Export)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
