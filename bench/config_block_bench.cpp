// Packing the configuration block and decoding the calibration record, each
// against a plain copy of the same bytes.
#include "link/CalibrationCodec.h"
#include "block/ConfigBlock.h"
#include "RaftonCntrl.h"
#include "usbmodule_unit_control.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Baseline for both 64-byte block benchmarks: packing and unpacking handle one packet of this
// size, so their times are read against this copy.
void BM_CopyPacket(benchmark::State& state)
{
    uint8_t source[64] = {1, 2, 3}, packet[64];
    for (auto _ : state) {
        std::memcpy(packet, source, sizeof packet);
        benchmark::DoNotOptimize(packet);
        // The source never changes, so without this barrier the compiler could treat the repeated
        // copies as redundant and drop them.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyPacket);

void BM_PackConfigBlock(benchmark::State& state)
{
    auto c = std::make_unique<RaftonCntrl>();
    c->setDefaultConfigParameters();
    uint8_t packet[64];
    for (auto _ : state) {
        rafton::packConfigBlock(*c, true, false, packet);
        benchmark::DoNotOptimize(packet);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PackConfigBlock);

void BM_UnpackConfigBlock(benchmark::State& state)
{
    auto c = std::make_unique<RaftonCntrl>();
    c->setDefaultConfigParameters();
    uint8_t packet[64];
    // Packed once before timing starts, so the loop measures unpacking alone, over a block built
    // from the default settings.
    rafton::packConfigBlock(*c, false, false, packet);
    for (auto _ : state) {
        rafton::unpackConfigBlock(packet, *c);
        benchmark::DoNotOptimize(c->iv_steps);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UnpackConfigBlock);

void BM_CopyRecord(benchmark::State& state)
{
    const std::vector<uint8_t> record = usbsim::defaultCalibrationRecord();
    // Sized up front to the record's length, which keeps the allocation out of the timed copy.
    std::vector<uint8_t> copy(record.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), record.data(), record.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyRecord);

void BM_DecodeRecord(benchmark::State& state)
{
    const std::vector<uint8_t> record = usbsim::defaultCalibrationRecord();
    // The image and the error string live across iterations, so constructing them is not timed and
    // each decode writes into the same objects.
    rafton::CalibrationImage image;
    std::string bad;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rafton::decodeRecord(record.data(), record.size(), image, bad));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DecodeRecord);

} // namespace

BENCHMARK_MAIN();
