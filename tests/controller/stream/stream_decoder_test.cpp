// The stream decoders as plain units over word arrays: packet framing, the
// time-averaged block and interleaved layouts, and the time-resolved bins.
#include "stream/SweepFramer.h"
#include "stream/TimeAveragedDecoder.h"
#include "stream/InterleavedDecoder.h"
#include "stream/TimeResolvedDecoder.h"
#include "TimeResolvedLayout.h"
#include "StreamWords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace rafton;
using namespace streamwords;

namespace {

// Hand-built word streams go through the decoders, and the results are compared with values worked
// out by hand. The time-averaged tests share decodeTa, which sizes a buffer from the geometry,
// starts a SweepFramer on it, feeds the stream in batches and gathers results, fault and word
// counts in a TaOutcome. The interleaved test drives its framer itself to catch the parity
// reports. The time-resolved tests check geometry numbers first, then run TimeResolvedDecoder
// through decodeTrm on bare data words. The geometry has to come first in both paths, since it
// gives the buffer sizes.
struct TaOutcome {
    FeedResult result = FeedResult::NeedWords;
    SweepFault fault = SweepFault::None;
    std::vector<double> v, i;
    uint32_t time = 0;
    uint64_t received = 0;
    std::size_t used = 0; // words taken from the stream in all
};

// Feeds words in batches of `batch` words, as buffer refills would cut them.
TaOutcome decodeTa(const std::vector<uint16_t>& words, unsigned points, unsigned samples, bool avg,
                   std::size_t batch, std::size_t offset = 0)
{
    TaOutcome out;
    const TimeAveragedGeometry g = timeAveragedGeometry(points, samples, false, avg);
    // The marker -999.0 makes a result the decoder never wrote show up in the comparisons.
    // Voltages take the first half, currents the second.
    std::vector<double> buf(g.resultSize, -999.0);
    SweepFramer<TimeAveragedDecoder> framer;
    framer.begin(g.dataWords, 0);
    framer.decoder.start(buf.data(), buf.data() + g.resultSize / 2, samples, avg);
    std::size_t at = offset;
    // The position moves by what the framer took, not by the batch size, so words behind the end
    // of a sweep stay uncounted. If the stream runs out first, the result stays NeedWords.
    while (at < words.size()) {
        const std::size_t n = std::min(batch, words.size() - at);
        std::size_t used = 0;
        out.result = framer.feed(words.data() + at, n, used);
        at += used;
        if (out.result != FeedResult::NeedWords)
            break;
    }
    out.used = at - offset;
    out.fault = framer.fault();
    out.time = framer.timeOfScan();
    out.received = framer.received();
    out.v.assign(buf.begin(), buf.begin() + g.resultSize / 2);
    out.i.assign(buf.begin() + g.resultSize / 2, buf.end());
    return out;
}

// Three points of four samples each, with a known mean per point.
std::vector<uint16_t> threePointPayload(uint32_t time)
{
    return taPayload({{10, 12, 14, 16}, {-4, -2, 0, 2}, {1000, 1001, 1002, 1003}},
                     {{100, 100, 101, 101}, {5, 6, 7, 8}, {-300, -301, -302, -303}}, time);
}

} // namespace

TEST(TimeAveragedDecoderTest, OnePacketSweepGivesPointMeansAndTime)
{
    const auto words = onePacket(threePointPayload(0x12345678));
    const TaOutcome out = decodeTa(words, 3, 4, true, words.size());
    ASSERT_EQ(out.result, FeedResult::Complete);
    EXPECT_EQ(out.time, 0x12345678u);
    EXPECT_EQ(out.v, (std::vector<double>{13.0, -1.0, 1001.5}));
    EXPECT_EQ(out.i, (std::vector<double>{100.5, 6.5, -301.5}));
    EXPECT_EQ(out.used, words.size());
}

// Any packetisation and any refill boundary (header or time word last in a
// buffer included) gives the same sweep.
TEST(TimeAveragedDecoderTest, SameSweepWhateverThePacketsAndRefills)
{
    const auto payload = threePointPayload(777);
    const TaOutcome reference = decodeTa(onePacket(payload), 3, 4, true, 10000);
    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::size_t> sizes;
        for (int k = 0; k < 30; ++k)
            sizes.push_back(std::uniform_int_distribution<std::size_t>(1, 9)(rng));
        std::vector<uint16_t> words = packetise(payload, sizes);
        // Empty packets anywhere between packets change nothing.
        if (round % 3 == 0)
            words.insert(words.begin() + 0, 0x4000);
        // A batch of 1 makes each word in turn the last of its buffer, so the framer's state has
        // to survive between feeds at each possible place.
        for (std::size_t batch : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(7), words.size()}) {
            const TaOutcome out = decodeTa(words, 3, 4, true, batch);
            ASSERT_EQ(out.result, FeedResult::Complete) << "round " << round << " batch " << batch;
            EXPECT_EQ(out.v, reference.v);
            EXPECT_EQ(out.i, reference.i);
            EXPECT_EQ(out.time, 777u);
            EXPECT_EQ(out.used, words.size());
        }
    }
}

TEST(TimeAveragedDecoderTest, TwoSweepsInOneBufferAreTakenOneAfterTheOther)
{
    auto words = packetise(threePointPayload(1), {5});
    const auto second = packetise(threePointPayload(2), {11});
    const std::size_t firstLength = words.size();
    words.insert(words.end(), second.begin(), second.end());
    const TaOutcome a = decodeTa(words, 3, 4, true, words.size());
    ASSERT_EQ(a.result, FeedResult::Complete);
    EXPECT_EQ(a.used, firstLength) << "the second sweep's words stay for the next read";
    EXPECT_EQ(a.time, 1u);
    // A new framer starts at the first word the first one left. Had the first taken one word too
    // many, this one would miss the second sweep's header.
    const TaOutcome b = decodeTa(words, 3, 4, true, words.size(), a.used);
    ASSERT_EQ(b.result, FeedResult::Complete);
    EXPECT_EQ(b.time, 2u);
    EXPECT_EQ(b.v, a.v);
}

TEST(TimeAveragedDecoderTest, InvalidCodesAreLeftOutAndWordsAreSigned)
{
    const auto words = onePacket(taPayload({{100, 0x7FFE, 102, 0x4000}}, {{-1, -1, -1, -1}}, 0));
    const TaOutcome out = decodeTa(words, 1, 4, true, words.size());
    ASSERT_EQ(out.result, FeedResult::Complete);
    // Only 100 and 102 count, and the divisor is the number of valid samples: 202 / 2 = 101, where
    // dividing by all four would give 50.5.
    EXPECT_EQ(out.v[0], 101.0);
    EXPECT_EQ(out.i[0], -1.0); // 0xFFFF
}

TEST(TimeAveragedDecoderTest, PointWithoutValidSampleIsMarkedAndFilledFromItsNeighbour)
{
    const int16_t bad = 0x7FFE;
    const auto words = onePacket(taPayload({{bad, bad}, {8, 8}, {bad, 0x4000}}, {{1, 1}, {2, 2}, {3, 3}}, 0));
    TaOutcome out = decodeTa(words, 3, 2, true, words.size());
    ASSERT_EQ(out.result, FeedResult::Complete);
    // A point without a valid sample leaves the decoder as NaN. The vectors can be compared only
    // after fillMissingPoints has repaired them in place, as NaN is not equal even to itself.
    EXPECT_TRUE(std::isnan(out.v[0]));
    EXPECT_TRUE(fillMissingPoints(out.v.data(), out.v.size()));
    EXPECT_EQ(out.v, (std::vector<double>{8.0, 8.0, 8.0})); // first from the next, last from the previous
    EXPECT_FALSE(fillMissingPoints(out.i.data(), out.i.size()));
    std::vector<double> none{NAN, NAN};
    fillMissingPoints(none.data(), none.size());
    EXPECT_EQ(none, (std::vector<double>{0.0, 0.0}));
}

TEST(TimeAveragedDecoderTest, RawWordsKeepEverySampleInOrder)
{
    const auto words = onePacket(taPayload({{1, 2}, {3, 4}}, {{-1, -2}, {-3, -4}}, 9));
    // Without averaging each half holds points times samples, here 2 x 2 = 4 values, and batches
    // of 3 words cut through the points.
    const TaOutcome out = decodeTa(words, 2, 2, false, 3);
    ASSERT_EQ(out.result, FeedResult::Complete);
    EXPECT_EQ(out.v, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(out.i, (std::vector<double>{-1, -2, -3, -4}));
}

TEST(TimeAveragedDecoderTest, StreamFaults)
{
    // 4 points of 4 samples: D = 32.
    std::vector<std::vector<int16_t>> v(4, std::vector<int16_t>(4, 7)), a = v;
    const auto payload = taPayload(v, a, 0x00020001);
    const std::vector<uint16_t> data(payload.begin(), payload.end() - 2);
    // Builds a sweep of a chosen length that is otherwise well formed: 8 keeps the first 8 of the
    // 32 data words, 34 takes all 32 and pads with two 5s. The low half of the time count goes
    // first.
    const auto cut = [&](std::size_t dataWords, bool running) {
        std::vector<uint16_t> p(data.begin(), data.begin() + std::min(dataWords, data.size()));
        while (p.size() < dataWords)
            p.push_back(5);
        p.push_back(0x0001); // time words close the cut sweep
        p.push_back(0x0002);
        return packetise(p, {6}, running);
    };
    // The received count leaves out headers and time words and may exceed the 32 expected. The
    // sweep with the running bit clear is also short, at 20 words, yet NotRunning is reported, so
    // that check wins over the length.
    struct Case {
        const char* name;
        std::vector<uint16_t> words;
        SweepFault fault;
        uint64_t received;
    } cases[] = {
        {"unit stopped", {0x4000, 0x0000}, SweepFault::UnitStopped, 0},
        {"a quarter", cut(8, true), SweepFault::Truncated, 8},
        {"three quarters", cut(24, true), SweepFault::Truncated, 24},
        {"two extra words", cut(34, true), SweepFault::Truncated, 34},
        {"running bit clear", cut(20, false), SweepFault::NotRunning, 20},
    };
    for (const Case& c : cases) {
        const TaOutcome out = decodeTa(c.words, 4, 4, true, 5);
        EXPECT_EQ(out.result, FeedResult::Failed) << c.name;
        EXPECT_EQ(out.fault, c.fault) << c.name;
        if (c.fault != SweepFault::UnitStopped) {
            EXPECT_EQ(out.received, c.received) << c.name;
            EXPECT_EQ(out.time, 0x00020001u) << c.name;
        }
    }
}

TEST(TimeAveragedDecoderTest, WordsAfterTheTimeWordsAreNeverStored)
{
    // The sweep's last bit comes late: the words after the time count are
    // only counted, and the sweep ends as one that ran long.
    std::vector<uint16_t> payload = taPayload({{1, 1}}, {{2, 2}}, 3);
    // One point of two samples needs 4 data words, and its two means fill the whole buffer. A
    // further point stored from these words would overwrite the current or land past the end.
    for (int k = 0; k < 50; ++k)
        payload.push_back(0x1111);
    const TaOutcome out = decodeTa(packetise(payload, {7}), 1, 2, true, 4);
    EXPECT_EQ(out.result, FeedResult::Failed);
    EXPECT_EQ(out.fault, SweepFault::Truncated);
    EXPECT_EQ(out.v[0], 1.0);
    EXPECT_EQ(out.i[0], 2.0);
}

TEST(InterleavedDecoderTest, InterleavedPointsWithTheirOwnSampleCountsAndParity)
{
    // iv_steps 4, iv_steps2 1: point 1 takes iv_samples (2), points 2 to 4
    // iv_samples2 (1); double-ended, the last point takes iv_samples again.
    EXPECT_EQ(interleavedGeometry(4, 1, 2, 1, true, true).dataWords, 2u * ((4 - 1) * 1 + 1 * 2) * 2);
    EXPECT_EQ(interleavedGeometry(4, 1, 2, 1, true, true).samplesOf(8), 2u);
    EXPECT_EQ(interleavedGeometry(4, 1, 2, 1, true, true).samplesOf(7), 1u);
    const InterleavedGeometry g = interleavedGeometry(4, 1, 2, 1, false, true);
    EXPECT_EQ(g.dataWords, 10u);
    // Voltage and current alternate sample by sample: point 1 has voltages 10 and 12 (mean 11) and
    // currents 20 and 22 (mean 21).
    const std::vector<uint16_t> data = {10, 20, 12, 22, /*p2*/ 30, 41, /*p3*/ 50, 60, /*p4*/ 70, 80};
    std::vector<uint16_t> payload = data;
    payload.push_back(5);
    payload.push_back(0);
    std::vector<double> buf(g.resultSize);
    SweepFramer<InterleavedDecoder> framer;
    struct Reports {
        std::vector<std::pair<uint16_t, uint64_t>> seen;
    } reports;
    framer.begin(g.dataWords, 0);
    framer.decoder.start(g, buf.data(), buf.data() + 4, true,
                      [](void* ctx, uint16_t word, uint64_t index) {
                          static_cast<Reports*>(ctx)->seen.emplace_back(word, index);
                      },
                      &reports);
    const auto words = packetise(payload, {5});
    std::size_t used = 0;
    ASSERT_EQ(framer.feed(words.data(), words.size(), used), FeedResult::Complete);
    EXPECT_EQ(buf, (std::vector<double>{11, 30, 50, 70, 21, 40, 60, 80}));
    // The index counts data words from 0, without headers. The word is reported as received, 41,
    // but stored with its lowest bit cleared, as 40. The time word 5 is odd too and gives no
    // report.
    ASSERT_EQ(reports.seen.size(), 1u);
    EXPECT_EQ(reports.seen[0], (std::pair<uint16_t, uint64_t>{41, 5}));
}

TEST(TimeResolvedGeometryTest, WorkedExamples)
{
    TimeResolvedSettings s;
    s.ivSteps = 8;
    s.syncSmplNum = 0xFFFFF;
    s.smplMult = 24;
    TimeResolvedGeometry g = timeResolvedGeometry(192000, s);
    EXPECT_EQ(g.R, 996u);
    EXPECT_EQ(g.k, 1u);
    EXPECT_EQ(g.x, 996u);
    EXPECT_EQ(g.N, 2u * 8 * 996);
    EXPECT_TRUE(g.valid);

    s.firstSampleDelay = 896; // R' = 100
    s.smplMult = 6;
    g = timeResolvedGeometry(192000, s);
    // The delay drops 896 of the 996 slots. With smplMult 6 there are four passes, each filling
    // rows of its own, so x is 4 x 100 = 400.
    EXPECT_EQ(g.Rp, 100u);
    EXPECT_EQ(g.k, 4u);
    EXPECT_EQ(g.x, 400u);

    s.firstSampleDelay = 986; // R' = 10
    s.smplMult = 24;
    s.trmAvg = true;
    s.trmAvgGroup = 4;
    g = timeResolvedGeometry(192000, s);
    // Ten slots in groups of 4 make bins of 4, 4 and 2, so x is 3 and rem is 2. N counts the words
    // sent, 2 x 8 x 10 = 160, and M the results kept, 2 x 8 x 3 = 48.
    EXPECT_EQ(g.x, 3u);
    EXPECT_EQ(g.rem, 2u);
    EXPECT_EQ(g.N, 2u * 8 * 10);
    EXPECT_EQ(g.M, 2u * 8 * 3);

    s.trmAvg = false;
    s.smplDiv = 3;
    s.firstSampleDelay = 10; // ceil(996/3) - ceil(10/3) = 332 - 4
    g = timeResolvedGeometry(192000, s);
    // The divider is applied to period and delay separately, each rounded up. Rounding the delay
    // down would give 329.
    EXPECT_EQ(g.Rp, 328u);
}

TEST(TimeResolvedGeometryTest, RefusesPeriodsAndSettingsThatGiveNoBinOrTooMany)
{
    TimeResolvedSettings s;
    s.ivSteps = 8;
    s.syncSmplNum = 0xFFFFF;
    s.smplMult = 24;
    EXPECT_FALSE(timeResolvedGeometry(0, s).valid);
    EXPECT_FALSE(timeResolvedGeometry(100, s).valid) << "a period shorter than one slot";
    s.smplMult = 0;
    EXPECT_FALSE(timeResolvedGeometry(192000, s).valid) << "a multiplier of 0 never divides";
    s.smplMult = 24;
    s.firstSampleDelay = 996;
    EXPECT_FALSE(timeResolvedGeometry(192000, s).valid) << "an empty window";
    s.firstSampleDelay = 0;
    s.ivSteps = 4095;
    s.upDown = true;
    s.smplMult = 1;
    const TimeResolvedGeometry huge = timeResolvedGeometry(0xFFFFFFFFu, s);
    // M is checked on its own as well: a product that wrapped round could fall below the limit and
    // look valid.
    EXPECT_GT(huge.M, MAX_RESULT_DOUBLES);
    EXPECT_FALSE(huge.valid);
}

namespace {

// Decodes one synchronised sweep's data words (no framing) into bins.
std::vector<double> decodeTrm(const TimeResolvedGeometry& g, const std::vector<uint16_t>& data,
                              const std::vector<double>& avgSum = {}, uint32_t sweepsDone = 0)
{
    // The decoder fills scratch column by column, and the loop below turns it into rows. With two
    // points and x = 3, row 1 of the first current column moves from scratch[2 * 3 + 1] to out[1 *
    // 4 + 2].
    std::vector<double> scratch(g.M, -1.0), out(g.M, -1.0);
    TimeResolvedDecoder decoder;
    decoder.start(g, scratch.data(), avgSum.empty() ? nullptr : avgSum.data(), sweepsDone);
    decoder.consume(data.data(), data.size());
    // Sums back in rows, undivided: finishBins with the bins' own word counts removed.
    for (uint64_t t = 0; t < g.x; ++t)
        for (uint64_t col = 0; col < 2 * g.y; ++col)
            out[t * 2 * g.y + col] = scratch[col * g.x + t];
    return out;
}

} // namespace

TEST(TimeResolvedDecoderTest, OnePassFillsRowsInOrder)
{
    const TimeResolvedGeometry g = handLayout(2, 3, 1, 0);
    // point 0: V rows 0..2, I rows 0..2; point 1 likewise.
    const auto out = decodeTrm(g, {1, 2, 3, 11, 12, 13, 4, 5, 6, 14, 15, 16});
    // row t: V0 V1 I0 I1
    EXPECT_EQ(out, (std::vector<double>{1, 4, 11, 14, 2, 5, 12, 15, 3, 6, 13, 16}));
}

TEST(TimeResolvedDecoderTest, FourPassesInterleaveTheRows)
{
    const TimeResolvedGeometry g = handLayout(1, 3, 4, 0); // x = 12
    std::vector<uint16_t> data;
    // Pass p fills each fourth row from row p on, so pass 1, slot 2 carries 109 for row 1 + 4 * 2
    // = 9.
    for (uint16_t p = 0; p < 4; ++p)
        for (uint16_t s = 0; s < 3; ++s)
            data.push_back(static_cast<uint16_t>(100 + p + 4 * s)); // the row it belongs to, plus 100
    for (uint16_t q = 0; q < 12; ++q)
        data.push_back(static_cast<uint16_t>(500 + q));
    const auto out = decodeTrm(g, data);
    for (uint64_t t = 0; t < 12; ++t)
        EXPECT_EQ(out[2 * t], 100.0 + t) << "row " << t;
    // Current words arrive in pass order too: rows 0, 4, 8, 1, 5, 9, ...
    EXPECT_EQ(out[2 * 0 + 1], 500.0);
    // Arrival number 1 is slot 1 of pass 0, hence row 4. Number 3 is slot 0 of pass 1, hence row
    // 1.
    EXPECT_EQ(out[2 * 4 + 1], 501.0);
    EXPECT_EQ(out[2 * 1 + 1], 503.0);
}

TEST(TimeResolvedDecoderTest, GroupsWithARemainderRow)
{
    const TimeResolvedGeometry g = handLayout(1, 10, 1, 4); // bins of 4, 4, 2
    std::vector<uint16_t> data = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3};
    // The last current bin holds only 6 and 7. Divided by its own count of 2 it gives 6.5, while a
    // fixed divisor of 4 would give 3.25.
    data.insert(data.end(), {4, 4, 4, 4, 5, 5, 5, 5, 6, 7});
    const auto out = decodeTrm(g, data);
    EXPECT_EQ(out, (std::vector<double>{4, 16, 8, 20, 6, 13})); // sums; the reader divides by 4, 4, 2
}

TEST(TimeResolvedDecoderTest, InvalidSamplesAreRepaired)
{
    const uint16_t bad = 0x7FFE;
    const TimeResolvedGeometry g1 = handLayout(1, 8, 1, 0);
    // First sweep, k = 1: row 5 takes row 4's value; a leading invalid word
    // takes the first valid one of its half.
    auto out = decodeTrm(g1, {bad, 0x4000, 7, 8, 9, bad, 11, 12, /*I*/ 1, 2, 3, 4, 5, 6, 7, 8});
    // One point has two columns, voltage and current, so the voltage of row t is at out[2 * t].
    EXPECT_EQ(out[2 * 5], 9.0);
    EXPECT_EQ(out[0], 7.0);
    EXPECT_EQ(out[2 * 1], 7.0);

    // k = 2: the first bin of the second pass takes the last valid sample of the half.
    const TimeResolvedGeometry g2 = handLayout(1, 2, 2, 0); // rows 0,2 then 1,3
    out = decodeTrm(g2, {10, 30, bad, 40, 1, 2, 3, 4});
    // Row 0 with its 10 is the neighbour in the result, but 30 is the valid sample that arrived
    // last before this one.
    EXPECT_EQ(out[2 * 1], 30.0);
    EXPECT_EQ(out[2 * 3], 40.0);

    // A later sweep: the bin's mean over the earlier sweeps (two sweeps summed to 21 -> 10).
    std::vector<double> sums(g1.M, 0.0);
    sums[3] = 21.0; // column order: voltage of point 0, row 3
    // With sums from two earlier sweeps the repair no longer uses the row before, which holds 3:
    // 21 / 2 = 10.5 is cut to 10.
    out = decodeTrm(g1, {1, 2, 3, bad, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}, sums, 2);
    EXPECT_EQ(out[2 * 3], 10.0);
}
