/*
 * Checks TraceStore, a ring of recent traces with an average, derivatives, ranges and flux, by
 * comparing its buffers value for value with data computed here. acquisition() makes predictable
 * input, add() feeds it in, slotContents() reads a slot or the average back, and meanOf() gives
 * the expected average. Each test calls setAvgEnv() before its first add(): a positive argument
 * selects a moving average, 0 a cumulative one. Where notifications matter, an attached Recorder
 * collects flux values, releases and failures.
 */
#include "tracestore.h"
#include "store_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <vector>

namespace {

// Acquisition number `id` of x frames by y points: whole numbers only, so
// every sum is exact and every mean is one rounded division. Voltages rise
// along the sweep, so the derivative is defined.
std::vector<double> acquisition(int id, unsigned x, unsigned y)
{
    // Each frame takes 2 * y values: y voltages, then y currents. With y = 7, frame 1 has its
    // voltages at 14 to 20 and its currents at 21 to 27.
    std::vector<double> data(2ull * x * y);
    for (unsigned f = 0; f < x; ++f)
        for (unsigned i = 0; i < y; ++i) {
            data[2ull * y * f + i] = 10.0 * i + f + id;
            data[2ull * y * f + y + i] = 1000.0 * id - 7.0 * i * i + f;
        }
    return data;
}

// Dividing each term or updating a running mean would round differently, and the tests compare for
// exact equality. ids must not be empty, since its size is the divisor.
std::vector<double> meanOf(const std::vector<int>& ids, unsigned x, unsigned y)
{
    std::vector<double> sum(2ull * x * y, 0.0);
    for (int id : ids) {
        const auto a = acquisition(id, x, y);
        for (std::size_t i = 0; i < sum.size(); ++i)
            sum[i] += a[i];
    }
    for (double& v : sum)
        v /= static_cast<double>(ids.size());
    return sum;
}

// x and y must be the dimensions the store holds and the slot must have a buffer, because the
// pointer is used unchecked.
std::vector<double> slotContents(const TraceStore& s, int slot, unsigned x, unsigned y)
{
    const double* p = slot == TraceStore::averageIndex ? s.avgTrace() : s.traces(slot);
    return std::vector<double>(p, p + 2ull * x * y);
}

// A failed ASSERT_EQ leaves only this helper, so the calling test carries on after a refused
// acquisition.
void add(TraceStore& s, int id, unsigned x, unsigned y)
{
    const auto a = acquisition(id, x, y);
    ASSERT_EQ(s.addData(a.data(), x, y), 1);
}

TEST(TraceStore, RingAndAverageScenarios)
{
    struct Scenario
    {
        const char* name;
        int avgEnv;
        int acquisitions;
        unsigned capacity;
        std::vector<int> slots;   // acquisition ids expected in slots 0, 1, ...
        std::vector<int> average; // ids whose mean is the average
    };
    std::vector<int> last32(32), all40(40), from2(32);
    // Filling through reverse iterators puts the newest id first, as in the ring: last32 becomes
    // 40, 39, ..., 9 and from2 becomes 33, 32, ..., 2.
    std::iota(last32.rbegin(), last32.rend(), 9);
    std::iota(all40.begin(), all40.end(), 1);
    std::iota(from2.rbegin(), from2.rend(), 2);
    const Scenario scenarios[] = {
        {"cumulative, three", 0, 3, 32, {3, 2, 1}, {1, 2, 3}},
        {"moving of 4, six", 4, 6, 4, {6, 5, 4, 3}, {3, 4, 5, 6}},
        {"cumulative, forty", 0, 40, 32, last32, all40},
        {"moving of 1", 1, 3, 1, {3}, {3}},
        {"moving capped at 32", 100, 33, 32, from2, from2},
    };
    const unsigned x = 3, y = 7;
    for (const Scenario& sc : scenarios) {
        SCOPED_TRACE(sc.name);
        TraceStore s;
        s.setAvgEnv(sc.avgEnv);
        for (int id = 1; id <= sc.acquisitions; ++id)
            add(s, id, x, y);
        EXPECT_EQ(s.capacity(), sc.capacity);
        EXPECT_EQ(s.cumulative(), sc.avgEnv <= 0);
        EXPECT_EQ(s.stored(), sc.slots.size());
        // Acquisitions that a moving average has dropped still count: the moving average of 4
        // reports six after six.
        EXPECT_EQ(s.avgCount(), static_cast<unsigned>(sc.acquisitions));
        for (std::size_t k = 0; k < sc.slots.size(); ++k)
            EXPECT_EQ(slotContents(s, static_cast<int>(k), x, y), acquisition(sc.slots[k], x, y)) << "slot " << k;
        EXPECT_EQ(slotContents(s, TraceStore::averageIndex, x, y), meanOf(sc.average, x, y));
        // Each slot's derivative belongs to the trace now in that slot.
        for (std::size_t k = 0; k < sc.slots.size(); ++k) {
            // A derivative has one value per point, so 21 for 3 frames of 7, half the size of the
            // trace.
            std::vector<double> d(x * y);
            const auto t = acquisition(sc.slots[k], x, y);
            derivMethod5(t.data(), d.data(), y, x);
            EXPECT_TRUE(std::equal(d.begin(), d.end(), s.dIdV(static_cast<uint>(k)))) << "dIdV " << k;
        }
    }
}

TEST(TraceStore, FullRingTurnsWithoutAllocating)
{
    TraceStore s;
    s.setAvgEnv(0);
    const unsigned x = 2, y = 9;
    for (int id = 1; id <= 32; ++id)
        add(s, id, x, y);
    // A set ignores order: each new acquisition shifts the buffers to other slot numbers, but the
    // same addresses must remain.
    const auto pointers = [&] {
        std::set<const double*> p;
        for (uint k = 0; k < TraceStore::maxSlots; ++k) {
            p.insert(s.traces(k));
            p.insert(s.dIdV(k));
        }
        return p;
    };
    const auto before = pointers();
    const double* average = s.avgTrace();
    for (int id = 33; id <= 80; ++id) {
        // Has to be read before add(), since afterwards slot 31 names another trace.
        const double* oldest = s.traces(31);
        add(s, id, x, y);
        // The dropped trace's buffer carries the new acquisition.
        EXPECT_EQ(s.traces(0), oldest);
        EXPECT_EQ(pointers(), before);
    }
    EXPECT_EQ(s.avgTrace(), average);
    // 32 traces and 32 derivatives; a smaller set would mean that two of them share an address.
    EXPECT_EQ(before.size(), 64u);
}

TEST(TraceStore, DimensionChangeRestartsAndBuffersOnlyGrow)
{
    TraceStore s;
    s.setAvgEnv(0);
    add(s, 1, 2, 8);
    add(s, 2, 2, 8);
    add(s, 5, 1, 10);
    // Acquisitions 1 and 2 have another shape and cannot be averaged with this one, so ring and
    // count start again at one.
    EXPECT_EQ(s.stored(), 1u);
    EXPECT_EQ(s.avgCount(), 1u);
    EXPECT_EQ(slotContents(s, TraceStore::averageIndex, 1, 10), acquisition(5, 1, 10));
    // The first shape needs 2 * 2 * 8 = 32 doubles per slot. This one has longer frames but needs
    // only 20, so the buffers still fit.
    EXPECT_EQ(s.allocSize(), 32u);
    const double* slot0 = s.traces(0);
    add(s, 6, 1, 4);
    EXPECT_EQ(s.allocSize(), 32u);
    EXPECT_EQ(s.stored(), 1u);
    EXPECT_EQ(s.traces(0), slot0);
    EXPECT_EQ(slotContents(s, TraceStore::averageIndex, 1, 4), acquisition(6, 1, 4));
}

TEST(TraceStore, GrowingTheRingAddsSlotsOfTheSizeHeld)
{
    TraceStore s;
    s.setAvgEnv(4);
    add(s, 1, 2, 6);
    EXPECT_EQ(s.allocSlots(), 4u);
    // A moving average of 4 gives buffers to slots 0 to 3; an index beyond them yields null.
    EXPECT_EQ(s.traces(4), nullptr);
    const double* slot0 = s.traces(0);
    s.setAvgEnv(0);
    EXPECT_EQ(s.allocSlots(), 32u);
    // The added slots get their 2 * 2 * 6 = 24 doubles at once, without waiting for another
    // acquisition.
    EXPECT_EQ(s.allocSize(), 24u);
    EXPECT_EQ(s.traces(0), slot0);
    for (int id = 1; id <= 32; ++id)
        add(s, id, 2, 6);
    EXPECT_EQ(s.stored(), 32u);
    EXPECT_EQ(slotContents(s, 31, 2, 6), acquisition(1, 2, 6));
}

TEST(TraceStore, EmptyAcquisitionIsRefused)
{
    TraceStore s;
    s.setAvgEnv(0);
    add(s, 1, 2, 5);
    const std::vector<double> data(10, 1.0);
    EXPECT_EQ(s.addData(data.data(), 0, 5), 0);
    EXPECT_EQ(s.addData(data.data(), 2, 0), 0);
    // Uses the dimensions already held, so the null pointer alone is the reason for refusal.
    EXPECT_EQ(s.addData(nullptr, 2, 5), 0);
    EXPECT_EQ(s.xLength(), 2u);
    EXPECT_EQ(s.yLength(), 5u);
    EXPECT_EQ(s.stored(), 1u);
    EXPECT_EQ(s.avgCount(), 1u);
    EXPECT_EQ(slotContents(s, 0, 2, 5), acquisition(1, 2, 5));
}

TEST(TraceStore, EmptiedRingReadsAsNoData)
{
    TraceStore s;
    Recorder rec;
    rec.attach(s);
    s.setAvgEnv(0);
    add(s, 1, 3, 6);
    add(s, 2, 3, 6);
    rec.flux.clear();
    const int releasesBefore = rec.releases;
    // Setting the same mode again still empties the ring: one release and one zero flux value go
    // out, while the dimensions stay.
    s.setAvgEnv(0);
    EXPECT_EQ(rec.releases, releasesBefore + 1);
    EXPECT_EQ(rec.flux, std::vector<double>{0.0});
    EXPECT_EQ(s.stored(), 0u);
    EXPECT_EQ(s.avgCount(), 0u);
    EXPECT_EQ(s.xLength(), 3u);
    EXPECT_EQ(s.yLength(), 6u);
    for (int i = 0; i <= TraceStore::averageIndex; ++i)
        EXPECT_FALSE(s.holdsTrace(i));
    // The average buffer stays readable and is zeroed: 2 * 3 * 6 = 36 values.
    EXPECT_EQ(slotContents(s, TraceStore::averageIndex, 3, 6), std::vector<double>(36, 0.0));

    // Nothing recomputes anything from the stale buffers.
    rec.flux.clear();
    s.removePoints(1, 1);
    s.setDerivativeMethod(0);
    s.setFluxIonConstant(3.0);
    EXPECT_TRUE(rec.flux.empty());
    // A result of 0 means there was no trace to work on; the ranges then read as zeros, not as the
    // limits of former traces.
    EXPECT_EQ(s.calcRanges(0), 0);
    EXPECT_EQ(s.calcRanges(TraceStore::averageIndex), 0);
    const TraceRanges& r = s.ranges(TraceStore::averageIndex);
    EXPECT_EQ(r.min_U, 0.0);
    EXPECT_EQ(r.max_I, 0.0);
    EXPECT_EQ(s.ranges(0).max_dI, 0.0);
    EXPECT_EQ(std::count(s.flux(), s.flux() + s.fluxSize(), 0.0), 3);

    add(s, 7, 3, 6);
    // A count of 1 and an average equal to acquisition 7 show that neither the old sum nor the old
    // count survived.
    EXPECT_EQ(s.avgCount(), 1u);
    EXPECT_EQ(slotContents(s, TraceStore::averageIndex, 3, 6), acquisition(7, 3, 6));
}

TEST(TraceStore, ClearDataForgetsDimensionsKeepsBuffers)
{
    TraceStore s;
    Recorder rec;
    rec.attach(s);
    s.setAvgEnv(0);
    s.removePoints(1, 2);
    add(s, 1, 4, 6);
    ASSERT_TRUE(s.setCurrentFrame(2));
    const uint allocSize = s.allocSize();
    rec.flux.clear();
    s.clearData();
    EXPECT_EQ(rec.flux, std::vector<double>{0.0});
    EXPECT_EQ(s.yLength(), 0u);
    EXPECT_EQ(s.xLength(), 0u);
    // With no points held and three marked as removed, an unsigned 0 - 1 - 2 would wrap to a huge
    // number; the result must be 0.
    EXPECT_EQ(s.usedPoints(), 0u);
    EXPECT_EQ(s.stored(), 0u);
    EXPECT_EQ(s.allocSize(), allocSize);
    EXPECT_EQ(s.remStart(), 1u);
    EXPECT_EQ(s.remEnd(), 2u);
    // The selected frame and the four flux entries outlive the dimensions; only the flux values
    // are zeroed.
    EXPECT_EQ(s.currentFrame(), 2u);
    EXPECT_EQ(s.fluxSize(), 4u);
    EXPECT_EQ(std::count(s.flux(), s.flux() + 4, 0.0), 4);
    rec.flux.clear();
    s.setFluxIonConstant(2.0);
    EXPECT_TRUE(rec.flux.empty());
    EXPECT_EQ(s.fluxIonConstant(), 2.0);
}

TEST(TraceStore, AverageFromFile)
{
    const unsigned x = 2, y = 6;
    // Every element is a multiple of 3, so the division by a count of 3 is exact: element 7 is 3 *
    // 1 + 30 * 1 = 33, with mean 11.
    const auto sum = [&] {
        std::vector<double> v(2 * x * y);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = 3.0 * (i % y) + 30.0 * (i / y);
        return v;
    }();
    {
        TraceStore moving;
        moving.setAvgEnv(4);
        add(moving, 1, x, y);
        // A store with a moving average refuses a stored sum and keeps its own average and count.
        EXPECT_EQ(moving.setAverageFromFile(sum.data(), 2 * x * y, 3), 0);
        EXPECT_EQ(moving.avgCount(), 1u);
        EXPECT_EQ(slotContents(moving, TraceStore::averageIndex, x, y), acquisition(1, x, y));
    }
    TraceStore s;
    Recorder rec;
    rec.attach(s);
    s.setAvgEnv(0);
    add(s, 1, x, y);
    EXPECT_EQ(s.setAverageFromFile(sum.data(), 2 * x * y, 0), 0) << "count 0";
    // The length must equal 2 * x * y = 24; both 23 and 26 are refused and the average stays
    // untouched.
    EXPECT_EQ(s.setAverageFromFile(sum.data(), 2 * x * y - 1, 3), 0) << "short sum";
    EXPECT_EQ(s.setAverageFromFile(sum.data(), 2 * x * y + 2, 3), 0) << "long sum";
    EXPECT_EQ(slotContents(s, TraceStore::averageIndex, x, y), acquisition(1, x, y));
    rec.flux.clear();
    ASSERT_EQ(s.setAverageFromFile(sum.data(), 2 * x * y, 3), 1);
    // The loaded count replaces the earlier count of 1 instead of adding to it.
    EXPECT_EQ(s.avgCount(), 3u);
    auto expected = sum;
    for (double& v : expected)
        v /= 3.0;
    EXPECT_EQ(slotContents(s, TraceStore::averageIndex, x, y), expected);
    std::vector<double> d(x * y);
    derivMethod5(expected.data(), d.data(), y, x);
    EXPECT_TRUE(std::equal(d.begin(), d.end(), s.avgdIdV()));
    EXPECT_EQ(rec.flux.size(), 1u);

    TraceStore empty;
    empty.setAvgEnv(0);
    // A length of 0 would match 2 * 0 * 0, so a store without dimensions has to refuse even then.
    EXPECT_EQ(empty.setAverageFromFile(sum.data(), 0, 3), 0) << "no dimensions";
}

TEST(TraceStore, RemovedPointsAndFrameSelection)
{
    TraceStore s;
    Recorder rec;
    rec.attach(s);
    s.setAvgEnv(0);
    // A negative number of points at the start is taken as 0, which leaves 8 - 0 - 2 = 6 points in
    // use.
    s.removePoints(-3, 2);
    EXPECT_EQ(s.remStart(), 0u);
    EXPECT_EQ(s.remEnd(), 2u);
    add(s, 1, 10, 8);
    EXPECT_EQ(s.usedPoints(), 6u);
    s.removePoints(5, 5);
    // Removing 5 + 5 of 8 points leaves none: the count stops at 0 and does not wrap.
    EXPECT_EQ(s.usedPoints(), 0u);
    for (uint f = 0; f < 10; ++f)
        EXPECT_EQ(s.flux()[f], 0.0);
    EXPECT_EQ(rec.flux.back(), 0.0);

    rec.flux.clear();
    // The index is cut to the last frame, 9. The result tells whether the frame changed, so 9 and
    // 50, also cut to 9, return false and send no flux.
    EXPECT_TRUE(s.setCurrentFrame(1000));
    EXPECT_EQ(s.currentFrame(), 9u);
    EXPECT_FALSE(s.setCurrentFrame(9));
    EXPECT_FALSE(s.setCurrentFrame(50));
    EXPECT_EQ(rec.flux.size(), 1u);

    // Fewer frames: the frame shown follows into the new range.
    add(s, 2, 4, 8);
    EXPECT_EQ(s.currentFrame(), 3u);
    add(s, 3, 1, 8);
    EXPECT_EQ(s.currentFrame(), 0u);
}

TEST(TraceStore, RangesSpanAllFramesOfSlotAndAverage)
{
    TraceStore s;
    s.setAvgEnv(0);
    s.removePoints(1, 1);
    add(s, 1, 3, 5);
    add(s, 3, 3, 5);
    // Voltages of acquisition id, frame f, point i: 10i + f + id.
    const TraceRanges& r0 = s.ranges(0);
    // Points 1 to 3 remain and slot 0 holds id 3: the lowest voltage is 10 + 0 + 3 = 13, the
    // highest 30 + 2 + 3 = 35.
    EXPECT_EQ(r0.min_U, 13.0);
    EXPECT_EQ(r0.max_U, 35.0);
    // Currents fall along the sweep, so the maximum lies at point 1 of frame 2 and the minimum at
    // point 3 of frame 0, where 7 * 3 * 3 = 63.
    EXPECT_EQ(r0.max_I, 3000.0 - 7.0 + 2.0);
    EXPECT_EQ(r0.min_I, 3000.0 - 63.0);
    const TraceRanges& r1 = s.ranges(1);
    EXPECT_EQ(r1.min_U, 11.0);
    EXPECT_EQ(r1.max_I, 1000.0 - 7.0 + 2.0);
    const TraceRanges& avg = s.ranges(TraceStore::averageIndex);
    // The mean of ids 1 and 3 is 2, hence 10 + 0 + 2 = 12 and 30 + 2 + 2 = 34.
    EXPECT_EQ(avg.min_U, 12.0);
    EXPECT_EQ(avg.max_U, 34.0);
}

TEST(TraceStore, AllocationFailureClearsTheStore)
{
    TraceStore s;
    Recorder rec;
    rec.attach(s);
    s.setAvgEnv(0);
    add(s, 1, 2, 4);
    // A ring beyond what we allocate: refused before any allocation.
    const std::vector<double> tiny(8, 0.0);
    const uint x = 70000, y = 70000;
    EXPECT_EQ(s.addData(tiny.data(), x, y), 0);
    ASSERT_EQ(rec.failures.size(), 1u);
    // Bytes for 32 slots and the average, with voltage, current and derivative for each point.
    // Starting with 33ull keeps the product in 64 bits; x * y alone is 4.9e9.
    EXPECT_EQ(rec.failures[0], 33ull * 3 * x * y * 8);
    EXPECT_EQ(s.xLength(), 0u);
    EXPECT_EQ(s.yLength(), 0u);
    // Unlike clearData(), a failed allocation also gives up the buffers held before.
    EXPECT_EQ(s.allocSize(), 0u);
    EXPECT_EQ(s.allocSlots(), 0u);
    EXPECT_EQ(s.stored(), 0u);
    EXPECT_EQ(s.traces(0), nullptr);
    EXPECT_EQ(s.avgTrace(), nullptr);
    EXPECT_EQ(rec.flux.back(), 0.0);

    // A flux array beyond what we allocate.
    const uint frames = 1u << 31;
    EXPECT_EQ(s.addData(tiny.data(), frames, 1), 0);
    ASSERT_EQ(rec.failures.size(), 2u);
    // One double per frame. Without the cast, 2^31 * 8 would wrap to 0 in 32 bits.
    EXPECT_EQ(rec.failures[1], quint64(frames) * 8);
    EXPECT_EQ(s.fluxSize(), 0u);
    EXPECT_EQ(s.xLength(), 0u);

    // The next acquisition starts afresh.
    add(s, 4, 2, 4);
    EXPECT_EQ(s.stored(), 1u);
    EXPECT_EQ(slotContents(s, TraceStore::averageIndex, 2, 4), acquisition(4, 2, 4));
    EXPECT_EQ(s.fluxSize(), 2u);
}

} // namespace
