// The last of several synchronised sweeps is decoded straight into the
// result rows. It must give, bit for bit, what adding the sweep to the sums
// and dividing afterwards gives, for every pass count, grouping, invalid
// sample and batch split; and a last sweep that fails must leave nothing
// behind once it is read again.
#include "ReaderFixture.h"
#include "stream/TimeResolvedDecoder.h"
#include "TimeResolvedLayout.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace rafton;

namespace {

// Cuts the words into calls of 1 to 40 words, so batch ends fall anywhere in the data. The caller
// owns the generator, so its seed makes the cuts repeatable.
void feedInBatches(TimeResolvedDecoder& decoder, const std::vector<uint16_t>& words, std::mt19937& rng)
{
    std::size_t at = 0;
    while (at < words.size()) {
        // The + 1 keeps a batch from being empty, which would waste a turn; the minimum stops the
        // last batch at the end of the words.
        const std::size_t n = std::min<std::size_t>(words.size() - at, rng() % 40 + 1);
        decoder.consume(words.data() + at, n);
        at += n;
    }
}

} // namespace

TEST(TimeResolvedLastSweepDecoding, RowsMatchAddingThenDividing)
{
    std::mt19937 rng(20261217);
    const uint64_t passes[] = {1, 2, 3, 4, 6, 24};
    for (int round = 0; round < 400; ++round) {
        const uint64_t k = passes[rng() % 6];
        const uint64_t g = rng() % 2 ? 0 : rng() % 5 + 1;
        const TimeResolvedGeometry geo = handLayout(rng() % 4 + 1, rng() % 9 + 1, k, g);
        const uint32_t done = rng() % 3 + 1;
        // Sums of the earlier sweeps: integral, as the decoder leaves them.
        std::vector<double> sums(geo.M);
        for (double& v : sums)
            v = static_cast<double>(static_cast<int32_t>(rng() % 60001) - 30000) * done;
        // Rounds 3, 7, 11 and so on hold nothing but invalid codes, the case in which no good
        // sample is there to stand in.
        const unsigned invalidPercent = round % 4 == 3 ? 100 : 15;
        std::vector<uint16_t> words(geo.N);
        for (uint16_t& w : words) {
            if (rng() % 100 < invalidPercent)
                w = rng() % 2 ? 0x7FFE : 0x4000;
            else
                w = static_cast<uint16_t>(rng());
        }

        // Filled with -7 rather than zero, so a scratch value the decoder failed to write would
        // shift the total.
        std::vector<double> scratch(geo.M, -7.0), expected(geo.M, -7.0);
        TimeResolvedDecoder reference;
        reference.start(geo, scratch.data(), sums.data(), done);
        std::mt19937 split(round);
        feedInBatches(reference, words, split);
        std::vector<double> total = sums;
        for (uint64_t q = 0; q < geo.M; ++q)
            total[q] += scratch[q];
        // The divisor counts the sweep just added: with done = 2 the total holds three sweeps.
        finishBins(geo, total.data(), done + 1, expected.data());

        std::vector<double> rows(geo.M, -7.0);
        TimeResolvedDecoder last;
        // Takes the sums still without this sweep, which is why the reference added its scratch to
        // a copy.
        last.startLast(geo, rows.data(), sums.data(), done);
        // Another seed than the reference's, so both decoders get the same words cut at different
        // places.
        split.seed(round + 1000);
        feedInBatches(last, words, split);
        ASSERT_EQ(rows, expected) << "round " << round << " k " << k << " g " << g << " y " << geo.y << " R' "
                                  << geo.Rp << " sweeps before " << done;
    }
}

TEST(TimeResolvedLastSweepDecoding, ReadStepsGiveTheMeanOfEverySweep)
{
    const TimeResolvedGeometry geo = handLayout(2, 5, 2, 0); // x = 10, M = 40
    std::vector<std::vector<uint16_t>> sweeps(3, std::vector<uint16_t>(geo.N));
    // Values run from -11 to 11, raised by 3 a sweep, so the sweeps differ and none reaches the
    // codes 0x4000 or 0x7FFE.
    for (std::size_t s = 0; s < sweeps.size(); ++s)
        for (std::size_t q = 0; q < geo.N; ++q)
            sweeps[s][q] = static_cast<uint16_t>(int16_t(q * 7 % 23) - 11 + int16_t(s * 3));
    for (uint32_t count = 1; count <= 3; ++count) {
        std::vector<double> sums(geo.M, -1.0), rows(geo.M, -1.0), single(geo.M, 0.0);
        for (uint32_t s = 0; s < count; ++s) {
            TimeResolvedDecoder decoder;
            // Each sweep gets a fresh decoder, so only sums and rows carry anything over. With
            // count = 1 the first sweep is also the last.
            startTimeResolvedSweep(decoder, geo, s, count, sums.data(), rows.data());
            decoder.consume(sweeps[s].data(), sweeps[s].size());
            timeResolvedSweepComplete(geo, s, count, sums.data(), rows.data());
        }
        finishTimeResolvedRead(geo, sums.data(), count, rows.data());
        // The expected mean comes from decoding every sweep alone, with no earlier sums, and
        // adding up the finished rows.
        for (uint32_t s = 0; s < count; ++s) {
            TimeResolvedDecoder decoder;
            std::vector<double> one(geo.M, 0.0), asRows(geo.M, 0.0);
            decoder.start(geo, one.data(), nullptr, 0);
            decoder.consume(sweeps[s].data(), sweeps[s].size());
            finishBins(geo, one.data(), 1, asRows.data());
            for (uint64_t q = 0; q < geo.M; ++q)
                single[q] += asRows[q];
        }
        // Dividing each sweep before adding can round differently from one division at the end,
        // hence a tolerance of a few units in the last place instead of exact equality.
        for (uint64_t q = 0; q < geo.M; ++q)
            ASSERT_DOUBLE_EQ(rows[q], single[q] / count) << count << " sweeps, value " << q;
    }
}

namespace {

class TimeResolvedLastSweep : public ReaderTest {
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        c->iv_steps = 4;
        c->v_a_start = 1400;
        c->v_a_inc = 400;
        synchronised();
    }
};

} // namespace

TEST_F(TimeResolvedLastSweep, FailedLastSweepIsReadAgainWholly)
{
    const unsigned N = 2 * 4 * 996;
    usbsim::SweepInjection cut;
    // Converted to long before the minus, as negating an unsigned 5976 would wrap to a huge
    // positive number.
    cut.dataDelta = -long(N * 3 / 4); // only the first point's voltages arrive
    // Sweeps count from 0, so 1 is the second of the two averaged, the last one.
    usbsim::injectSweep(1, cut);
    c->avgSweeps = 2;
    run();
    double* data = nullptr;
    unsigned x = 0, y = 0, timeOfScan = 0;
    ASSERT_EQ(c->readFpgaFifoDataTRM(data, x, y, timeOfScan), 1) << newLog();
    const std::string log = newLog();
    EXPECT_NE(log.find("error #0 happened in iteration #1 with code -5\n"), std::string::npos) << log;
    ASSERT_EQ(x, 996u);
    ASSERT_EQ(y, 4u);
    for (unsigned t = 0; t < x; ++t)
        for (unsigned j = 0; j < y; ++j) {
            const unsigned code = 1400 + 400 * j;
            // A row holds y voltages, then y currents: with y = 4, row 3 and point 1 are at 25 and
            // 29.
            ASSERT_NEAR(data[t * 2 * y + j], expectedVoltageCode(code), 5.0) << "row " << t << " point " << j;
            ASSERT_NEAR(data[t * 2 * y + y + j], expectedCurrentCode(code, t % 1000), 10.0)
                << "row " << t << " point " << j;
        }
}
