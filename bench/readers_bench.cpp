// The stream decoders over large in-memory streams from the instant
// simulated unit, each next to a baseline that only sums the same words in
// the same buffer-sized batches: the figure to read is the ratio.
//   time-averaged: 1000 points x 64 samples
//   time-resolved: 100 points x 2000 frames
#include "block/ConfigBlock.h"
#include "RaftonCntrl.h"
#include "stream/SweepFramer.h"
#include "stream/TimeAveragedDecoder.h"
#include "stream/TimeResolvedDecoder.h"
#include "usbmodule_stream_control.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Batch length in 16-bit words, 128 KiB. The sums and the decoders both split at multiples of it,
// so their ratio does not include a difference in batching.
constexpr std::size_t BUFFER_WORDS = 65536;

// Sends the controller's settings through the real 64-byte packing and the simulator's own
// decoding, so a captured stream follows the block as packed, not the fields directly.
usbsim::UnitBlock blockFor(RaftonCntrl& c)
{
    uint8_t packet[64];
    rafton::packConfigBlock(c, false, false, packet);
    usbsim::Packet p{};
    std::copy(packet, packet + 64, p.begin());
    return usbsim::decodeBlock(p);
}

struct TaStream {
    std::vector<uint16_t> words;
    unsigned sweeps = 4;
    TaStream()
    {
        RaftonCntrl c;
        c.setDefaultConfigParameters();
        // These two values are repeated as literals in BM_TimeAveragedReader, for the geometry and
        // for the decoder. Change them together, or the framer will expect the wrong number of
        // words per sweep.
        c.iv_steps = 1000;
        c.iv_samples = 64;
        c.v_a_start = 0;
        c.v_a_inc = 4;
        c.run_en = true;
        words = usbsim::captureSweeps(blockFor(c), sweeps);
    }
};

struct TrmStream {
    std::vector<uint16_t> words;
    unsigned sweeps = 2;
    rafton::TimeResolvedSettings settings;
    TrmStream()
    {
        RaftonCntrl c;
        c.setDefaultConfigParameters();
        c.iv_steps = 100;
        c.v_a_start = 0;
        c.v_a_inc = 40;
        c.sync_mode = true;
        c.sync_smpl_num = 2000; // 2000 slots of 1 us
        c.sync_smpl_mult = 24;
        c.run_en = true;
        // Must precede the capture. 960000 counts at 192 MHz make 5 ms, longer than the 2000 slots
        // of 1 us (2 ms), and the reader benchmark passes the same count to its geometry.
        usbsim::forceTtlStatus(usbsim::TtlStatus{true, false, false, 960000}); // 5 ms at the 192 MHz count
        words = usbsim::captureSweeps(blockFor(c), sweeps);
        // A second copy of the capture settings above, used to compute the decoding geometry; the
        // two must agree.
        settings.ivSteps = 100;
        settings.syncSmplNum = 2000;
        settings.smplMult = 24;
    }
};

// The local static captures the stream on the first call and shares it afterwards. Callers fetch
// it before their timed loop, so the capture is never measured.
const TaStream& taStream()
{
    static const TaStream s;
    return s;
}

const TrmStream& trmStream()
{
    static const TrmStream s;
    return s;
}

// The words in buffer-sized batches, as the USB reads deliver them.
uint64_t sumWords(const std::vector<uint16_t>& words)
{
    uint64_t sum = 0;
    for (std::size_t at = 0; at < words.size(); at += BUFFER_WORDS) {
        const std::size_t end = std::min(words.size(), at + BUFFER_WORDS);
        for (std::size_t k = at; k < end; ++k)
            sum += words[k];
    }
    return sum;
}

// Decodes a whole stream and returns the number of completed sweeps. The begin callback arms the
// framer once at the start and again after each completed sweep, because every sweep needs fresh
// framing and output state.
template <class Framer, class Begin>
int decodeAll(const std::vector<uint16_t>& words, Framer& framer, Begin begin)
{
    int complete = 0;
    std::size_t at = 0;
    begin(framer);
    while (at < words.size()) {
        // The next batch boundary strictly above the position: at 70000 it is 131072, leaving up
        // to 61072 words, and at exactly 65536 it is also 131072, so a feed is never empty.
        const std::size_t bufferEnd = (at / BUFFER_WORDS + 1) * BUFFER_WORDS;
        const std::size_t n = std::min(words.size(), bufferEnd) - at;
        std::size_t used = 0;
        const rafton::FeedResult r = framer.feed(words.data() + at, n, used);
        // Advances by what was consumed, not by what was offered: a sweep can end inside a batch,
        // and the remaining words belong to the next one.
        at += used;
        if (r == rafton::FeedResult::Complete) {
            ++complete;
            begin(framer);
        } else if (r != rafton::FeedResult::NeedWords && r != rafton::FeedResult::PreambleReady) {
            // Any other result ends the decoding early, which the caller notices as a sweep count
            // that is too low.
            break;
        }
    }
    return complete;
}

void BM_TimeAveragedBaselineSum(benchmark::State& state)
{
    const auto& s = taStream();
    for (auto _ : state)
        benchmark::DoNotOptimize(sumWords(s.words));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.words.size()));
}

void BM_TimeAveragedReader(benchmark::State& state)
{
    const auto& s = taStream();
    const rafton::TimeAveragedGeometry g = rafton::timeAveragedGeometry(1000, 64, false, true);
    std::vector<double> out(g.resultSize);
    rafton::SweepFramer<rafton::TimeAveragedDecoder> framer;
    for (auto _ : state) {
        const int done = decodeAll(s.words, framer, [&](auto& f) {
            f.begin(g.dataWords, 0);
            // The second output row starts 1000 doubles in, one per sweep point.
            f.decoder.start(out.data(), out.data() + 1000, 64, true);
        });
        if (done != int(s.sweeps))
            state.SkipWithError("sweeps lost");
        benchmark::DoNotOptimize(out.data());
    }
    // Items are stream words, as in the baseline, so the two rates divide directly into the ratio.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.words.size()));
}

void BM_TimeResolvedBaselineSum(benchmark::State& state)
{
    const auto& s = trmStream();
    for (auto _ : state)
        benchmark::DoNotOptimize(sumWords(s.words));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.words.size()));
}

void BM_TimeResolvedReader(benchmark::State& state)
{
    const auto& s = trmStream();
    const rafton::TimeResolvedGeometry g = rafton::timeResolvedGeometry(960000, s.settings);
    // As the reader: sums in avgBuf, scratch and result rows in dataBuf.
    std::vector<double> sums(g.M), rows(g.M);
    rafton::SweepFramer<rafton::TimeResolvedDecoder> framer;
    for (auto _ : state) {
        // Each sweep: its period words, then its bins.
        int done = 0;
        std::size_t at = 0;
        while (at < s.words.size()) {
            // The data length starts at 0 with two period words expected first; the real length is
            // set once those have arrived.
            framer.begin(0, 2);
            // Stays false if the words run out or framing fails before the period words are
            // complete; the outer loop then stops instead of starting another sweep.
            bool ready = false;
            while (at < s.words.size()) {
                const std::size_t bufferEnd = (at / BUFFER_WORDS + 1) * BUFFER_WORDS;
                std::size_t used = 0;
                const rafton::FeedResult r =
                    framer.feed(s.words.data() + at, std::min(s.words.size(), bufferEnd) - at, used);
                at += used;
                if (r == rafton::FeedResult::PreambleReady) {
                    // Has to happen before the next feed, since the framer was begun without a
                    // data length. The length comes from the geometry computed for the fixed
                    // 960000 count.
                    framer.setDataWords(g.N);
                    rafton::startTimeResolvedSweep(framer.decoder, g, done, s.sweeps, sums.data(), rows.data());
                    ready = true;
                } else if (r == rafton::FeedResult::Complete) {
                    // Takes the same zero-based sweep index as the start call, so the counter may
                    // only be raised afterwards.
                    rafton::timeResolvedSweepComplete(g, done, s.sweeps, sums.data(), rows.data());
                    ++done;
                    break;
                } else if (r == rafton::FeedResult::Failed) {
                    break;
                }
            }
            if (!ready)
                break;
        }
        if (done != int(s.sweeps))
            state.SkipWithError("sweeps lost");
        // Runs once per iteration after all sweeps and inside the timing, turning the accumulated
        // sums into the result rows using the number of sweeps completed.
        rafton::finishTimeResolvedRead(g, sums.data(), done, rows.data());
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.words.size()));
}

} // namespace

BENCHMARK(BM_TimeAveragedBaselineSum);
BENCHMARK(BM_TimeAveragedReader);
BENCHMARK(BM_TimeResolvedBaselineSum);
BENCHMARK(BM_TimeResolvedReader);
BENCHMARK_MAIN();
