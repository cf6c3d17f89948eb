// Arbitrary word streams through the stream decoders, as the readers feed
// them: a few leading bytes choose the sweep's shape and the batch size, the
// rest are the unit's words. Shared by the libFuzzer targets and the test
// that replays the committed corpus.
#ifndef FUZZ_STREAMFUZZTARGETS_H
#define FUZZ_STREAMFUZZTARGETS_H

#include "stream/InterleavedDecoder.h"
#include "stream/SweepFramer.h"
#include "stream/TimeAveragedDecoder.h"
#include "stream/TimeResolvedDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace streamfuzz {

inline std::vector<uint16_t> wordsOf(const uint8_t* data, std::size_t size)
{
    std::vector<uint16_t> words(size / 2);
    if (!words.empty())
        std::memcpy(words.data(), data, words.size() * 2);
    return words;
}

// Feeds words[at, end) in batches until the framer reports more than
// NeedWords; returns that result and moves at on.
template <class Framer>
rafton::FeedResult feedBatches(Framer& framer, const std::vector<uint16_t>& words, std::size_t& at, std::size_t batch)
{
    while (at < words.size()) {
        const std::size_t n = words.size() - at < batch ? words.size() - at : batch;
        std::size_t used = 0;
        const rafton::FeedResult r = framer.feed(words.data() + at, n, used);
        if (used > n)
            std::abort();
        at += used;
        if (r != rafton::FeedResult::NeedWords)
            return r;
    }
    return rafton::FeedResult::NeedWords;
}

// Time-averaged streams, block or interleaved layout.
inline int fuzzTaStream(const uint8_t* data, std::size_t size)
{
    if (size < 6)
        return 0;
    const unsigned points = data[0] % 16 + 1;
    const unsigned samples = data[1] % 8 + 1;
    const bool avg = data[2] & 1;
    const bool interleaved = data[2] & 2;
    const std::size_t batch = (data[2] >> 2) + 1;
    const unsigned steps2 = data[3] % (points + 2);
    const unsigned samples2 = data[4] % 9; // 0 included: points without samples
    const bool upDown = data[5] & 1;
    const std::vector<uint16_t> words = wordsOf(data + 6, size - 6);

    const rafton::TimeAveragedGeometry g = rafton::timeAveragedGeometry(points, samples, upDown, avg);
    const rafton::InterleavedGeometry g2 = rafton::interleavedGeometry(points, steps2, samples, samples2, upDown, avg);
    const uint64_t M = interleaved ? g2.resultSize : g.resultSize;
    const uint64_t D = interleaved ? g2.dataWords : g.dataWords;
    if (D == 0)
        return 0;
    std::vector<double> out(M);
    std::size_t at = 0;
    for (int sweep = 0; sweep < 64 && at < words.size(); ++sweep) {
        rafton::FeedResult r;
        if (interleaved) {
            rafton::SweepFramer<rafton::InterleavedDecoder> framer;
            framer.begin(D, 0);
            framer.decoder.start(g2, out.data(), out.data() + M / 2, avg, nullptr, nullptr);
            r = feedBatches(framer, words, at, batch);
            if (framer.dataTaken() > D)
                std::abort();
        } else {
            rafton::SweepFramer<rafton::TimeAveragedDecoder> framer;
            framer.begin(D, 0);
            framer.decoder.start(out.data(), out.data() + M / 2, samples, avg);
            r = feedBatches(framer, words, at, batch);
            if (r == rafton::FeedResult::Complete && avg && framer.decoder.emptyPoint()) {
                rafton::fillMissingPoints(out.data(), M / 2);
                rafton::fillMissingPoints(out.data() + M / 2, M / 2);
            }
            if (framer.dataTaken() > D)
                std::abort();
        }
        if (r == rafton::FeedResult::NeedWords)
            break;
    }
    return 0;
}

// Time-resolved streams: the period words of each sweep decide its
// geometry, within a small result cap.
inline int fuzzTrmStream(const uint8_t* data, std::size_t size)
{
    if (size < 8)
        return 0;
    static const unsigned multipliers[] = {1, 2, 3, 4, 6, 8, 12, 24, 0, 5};
    rafton::TimeResolvedSettings s;
    s.ivSteps = data[0] % 4 + 1;
    s.upDown = data[0] & 0x80;
    s.syncSmplNum = data[1] * 8u + 1;
    s.smplDiv = data[2] % 5;
    s.firstSampleDelay = data[3] % 32;
    s.smplMult = multipliers[data[4] % 10];
    s.trmAvg = data[5] & 1;
    s.trmAvgGroup = (data[5] >> 1) % 6;
    const std::size_t batch = data[6] % 64 + 1;
    const uint32_t sweepsBefore = data[7] % 3;
    const std::vector<uint16_t> words = wordsOf(data + 8, size - 8);

    std::size_t at = 0;
    std::vector<double> out, sums;
    for (int sweep = 0; sweep < 32 && at < words.size(); ++sweep) {
        rafton::SweepFramer<rafton::TimeResolvedDecoder> framer;
        framer.begin(0, 2);
        rafton::FeedResult r = feedBatches(framer, words, at, batch);
        if (r != rafton::FeedResult::PreambleReady) {
            if (r == rafton::FeedResult::NeedWords)
                break;
            continue;
        }
        const rafton::TimeResolvedGeometry geo = rafton::timeResolvedGeometry(framer.preambleValue(), s, 1u << 15);
        if (!geo.valid)
            continue;
        out.assign(geo.M, 0.0);
        sums.assign(geo.M, 0.0);
        for (std::size_t k = 0; k < sums.size(); ++k)
            sums[k] = static_cast<double>(static_cast<int16_t>(words[k % words.size()])) * (sweepsBefore + 1);
        framer.setDataWords(geo.N);
        // Every other later sweep as the last of a read: straight into rows.
        if (sweepsBefore > 0 && sweep % 2 == 1)
            framer.decoder.startLast(geo, out.data(), sums.data(), sweepsBefore);
        else
            framer.decoder.start(geo, out.data(), sums.data(), sweepsBefore);
        r = feedBatches(framer, words, at, batch);
        if (framer.dataTaken() > geo.N)
            std::abort();
        if (r == rafton::FeedResult::NeedWords)
            break;
    }
    return 0;
}

} // namespace streamfuzz

#endif
