/*
 * Computes the size of a synchronised sweep, sorts its words into time bins and turns the sums
 * into result rows. BinCursor tracks the bin of the next word; TimeResolvedDecoder adds words up,
 * replaces invalid ones and writes a bin when it closes. For each sweep the caller runs
 * startTimeResolvedSweep, feeds the words and, if the sweep is complete, calls
 * timeResolvedSweepComplete; finishTimeResolvedRead comes once at the end. The first sweep builds
 * the sums that repair and the last sweep rely on later.
 */
#include "stream/TimeResolvedDecoder.h"

#include "setup/SyncTiming.h"

#include <algorithm>
#include <cmath>

namespace rafton {

TimeResolvedGeometry timeResolvedGeometry(uint32_t period, const TimeResolvedSettings& s, uint64_t cap)
{
    TimeResolvedGeometry geo;
    geo.period = period;
    geo.y = uint64_t(s.ivSteps) * (s.upDown ? 2 : 1);
    geo.R = static_cast<uint64_t>(usableSlots(period, s.syncSmplNum));
    geo.Rp = static_cast<uint64_t>(windowSlots(static_cast<int64_t>(geo.R), s.smplDiv, s.firstSampleDelay));
    // A multiplier of 0 (or above 24) gives no pass; such a sweep is refused.
    geo.k = (s.smplMult >= 1 && s.smplMult <= 24) ? 24 / s.smplMult : 0;
    geo.g = s.trmAvg ? s.trmAvgGroup : 0;
    // With y = 100 and Rp = 1000, a group of 300 gives x = 4 bins, rem = 100, N = 200000 and M =
    // 800. Ungrouped with a multiplier of 6, k is 4, x is 4000 and N = M = 800000.
    if (geo.g != 0) {
        geo.x = (geo.Rp + geo.g - 1) / geo.g;
        // An exact multiple leaves a full last bin, not an empty one: Rp = 900 with groups of 300
        // gives x = 3 and rem = 300.
        geo.rem = geo.Rp % geo.g == 0 ? geo.g : geo.Rp % geo.g;
        geo.N = 2 * geo.y * geo.Rp;
    } else {
        geo.x = geo.Rp * geo.k;
        geo.rem = 1;
        geo.N = 2 * geo.y * geo.x;
    }
    geo.M = 2 * geo.y * geo.x;
    geo.valid = period != 0 && geo.k != 0 && geo.y != 0 && geo.x != 0 && geo.M <= cap;
    return geo;
}

// Needs a valid geometry: settle could not leave its loop with x at 0.
void BinCursor::start(const TimeResolvedGeometry& geo)
{
    y = geo.y;
    k = geo.k;
    x = geo.x;
    g = geo.g;
    rem = geo.rem;
    unit = g != 0 ? g : 1;
    j = h = pass = t = 0;
    idx = 0;
    binLeft = binWordsOf(0);
    halfChanged = false;
}

// Past the last row of a pass: the next pass starts one row below the
// previous pass's start; after the last pass the other half, then the next
// point.
void BinCursor::settle()
{
    // With k = 4 and x = 8 the rows come as 0, 4, then 1, 5, then 2, 6, then 3, 7. It is a loop
    // because grouping can leave fewer rows than passes: with x = 2, passes 2 and 3 start past the
    // end and are skipped.
    while (t >= x) {
        ++pass;
        if (pass >= k) {
            pass = 0;
            if (h == 0) {
                h = 1;
            } else {
                h = 0;
                ++j;
            }
            halfChanged = true;
        }
        t = pass;
        idx = column() * x + pass;
    }
}

// With sweepsDone at 0, avgSum is not read, so the first sweep may pass the same buffer for both
// pointers.
void TimeResolvedDecoder::start(const TimeResolvedGeometry& geo, double* scratch, const double* avgSum,
                                uint32_t sweepsDone)
{
    cur_.start(geo);
    M_ = geo.M;
    out_ = scratch;
    avg_ = avgSum;
    sweeps_ = sweepsDone;
    binSum_ = 0;
    unresolved_ = false;
    // Cleared before halfStarted, which would otherwise take words left over from an aborted sweep
    // for an unresolved half.
    pending_ = 0;
    rows_ = nullptr;
    halfStarted();
}

void TimeResolvedDecoder::startLast(const TimeResolvedGeometry& geo, double* rows, const double* avgSum,
                                    uint32_t sweepsDone)
{
    start(geo, nullptr, avgSum, sweepsDone);
    // Set after start, which clears rows_. The null scratch is never written: with earlier sweeps
    // at hand, repair leaves no word pending.
    rows_ = rows;
    cols_ = 2 * geo.y;
    const double total = static_cast<double>(sweepsDone) + 1.0;
    // For groups of 300 with rem = 100 and three sweeps done, a full bin is scaled by 1/1200 and
    // the last one by 1/400.
    unitScale_ = 1.0 / (static_cast<double>(geo.g != 0 ? geo.g : 1) * total);
    lastScale_ = 1.0 / (static_cast<double>(geo.g != 0 ? geo.rem : 1) * total);
}

// Assigns rather than adds, and leaves avg_ untouched, so a failed sweep can be decoded again from
// its start.
void TimeResolvedDecoder::closeBin(uint64_t idx, uint64_t t, uint64_t column)
{
    if (rows_ != nullptr)
        rows_[t * cols_ + column] =
            (avg_[idx] + static_cast<double>(binSum_)) * (t + 1 == cur_.x ? lastScale_ : unitScale_);
    else
        out_[idx] = static_cast<double>(binSum_);
    binSum_ = 0;
}

void TimeResolvedDecoder::halfStarted()
{
    // Words still pending at a change of half found no valid sample to stand in for them; they
    // stay in the sums as 0.
    if (pending_ > 0)
        unresolved_ = true;
    pending_ = 0;
    haveLastValid_ = false;
}

int32_t TimeResolvedDecoder::repair()
{
    if (sweeps_ > 0) {
        const double sum = avg_[cur_.idx];
        // A sum of 4500 from 300 words in each of 3 sweeps gives 5; fractions are cut toward zero.
        return static_cast<int32_t>(sum / static_cast<double>(cur_.binWordsOf(cur_.t) * sweeps_));
    }
    if (!haveLastValid_) {
        // Nothing valid in this half yet: the next valid sample will stand in.
        ++pending_;
        return 0;
    }
    // k rows back lies the bin this pass closed just before, so its sum is final. The first row of
    // a pass has none and falls back on the last valid sample.
    if (cur_.t >= cur_.k)
        return static_cast<int32_t>(out_[cur_.idx - cur_.k] / static_cast<double>(cur_.binWordsOf(cur_.t - cur_.k)));
    return lastValid_;
}

// The first valid sample of a half stands in for the invalid ones before it.
void TimeResolvedDecoder::resolvePending(int32_t value)
{
    // Pending words are the first ones of the half without a gap, so a copy of the cursor set back
    // to row 0 retraces their bins. With groups of 300 and 350 pending words, 300 values go into
    // the closed bin and 50 into binSum_, whose bin is still open.
    BinCursor replay = cur_;
    replay.pass = 0;
    replay.t = 0;
    replay.idx = replay.column() * replay.x;
    replay.binLeft = replay.binWordsOf(0);
    for (uint64_t q = 0; q < pending_; ++q) {
        if (replay.idx == cur_.idx)
            binSum_ += value;
        else
            out_[replay.idx] += value;
        replay.step();
    }
    pending_ = 0;
}

namespace {

// Hands the words of p[0, n) to store up to the first invalid sample and
// returns how many it took. Blocks of eight are checked as a whole, so a
// clean stream costs no branch per word.
template <class Store>
std::size_t validRun(const uint16_t* p, std::size_t n, Store store)
{
    constexpr std::size_t BLOCK = 8;
    std::size_t q = 0;
    for (; q + BLOCK <= n; q += BLOCK) {
        unsigned bad = 0;
        for (std::size_t i = 0; i < BLOCK; ++i)
            bad |= unsigned(p[q + i] == INVALID_SAMPLE_CODE_A) | unsigned(p[q + i] == INVALID_SAMPLE_CODE_B);
        // The block is not stored as a whole; the loop below goes through it again and stores the
        // words ahead of the invalid one.
        if (bad != 0)
            break;
        for (std::size_t i = 0; i < BLOCK; ++i)
            store(q + i, static_cast<int16_t>(p[q + i]));
    }
    for (; q < n && !isInvalidSample(p[q]); ++q)
        store(q, static_cast<int16_t>(p[q]));
    return q;
}

} // namespace

// Ungrouped words of one pass up to the first invalid one: one store each.
std::size_t TimeResolvedDecoder::fastRun(const uint16_t* p, std::size_t n)
{
    const uint64_t k = cur_.k;
    // Rows left in this pass, rounded up: x = 8, t = 1 and k = 4 leave two, rows 1 and 5. The run
    // must not go past them, since the next pass does not continue at the same stride.
    const uint64_t rowsLeft = k == 1 ? cur_.x - cur_.t : (cur_.x - cur_.t + k - 1) / k;
    const std::size_t limit = static_cast<std::size_t>(std::min<uint64_t>(n, rowsLeft));
    std::size_t run = 0;
    if (rows_ != nullptr) {
        // Ungrouped bins share one scale.
        double* dst = rows_ + cur_.t * cols_ + cur_.column();
        // Neighbouring words of a pass are k rows apart: k doubles in the column-ordered sums, but
        // k whole rows in the result.
        const uint64_t stride = k * cols_;
        const double* sum = avg_ + cur_.idx;
        const double scale = unitScale_;
        run = validRun(p, limit, [=](std::size_t q, int16_t v) { dst[q * stride] = (sum[q * k] + v) * scale; });
    } else if (k == 1) {
        double* dst = out_ + cur_.idx;
        run = validRun(p, limit, [=](std::size_t q, int16_t v) { dst[q] = v; });
    } else {
        double* dst = out_ + cur_.idx;
        run = validRun(p, limit, [=](std::size_t q, int16_t v) { dst[q * k] = v; });
    }
    // The first word is invalid; nothing has changed, and consume takes that word on its slow
    // path.
    if (run == 0)
        return 0;
    lastValid_ = static_cast<int16_t>(p[run - 1]);
    haveLastValid_ = true;
    // Leave the cursor on the run's last bin and let step() move past it.
    cur_.t += (run - 1) * k;
    cur_.idx += (run - 1) * k;
    cur_.binLeft = 1;
    cur_.step();
    if (cur_.halfChanged) {
        cur_.halfChanged = false;
        halfStarted();
    }
    return run;
}

void TimeResolvedDecoder::consume(const uint16_t* p, std::size_t n)
{
    std::size_t q = 0;
    while (q < n) {
        // Grouped words have to gather in binSum_, and a half without a valid sample yet may need
        // resolvePending, so both go word by word.
        if (cur_.g == 0 && pending_ == 0 && haveLastValid_) {
            const std::size_t done = fastRun(p + q, n - q);
            q += done;
            if (done > 0)
                continue;
        }
        const uint16_t word = p[q++];
        int32_t value;
        if (isInvalidSample(word)) {
            value = repair();
        } else {
            value = static_cast<int16_t>(word);
            // Runs before this word is added and the cursor moves, while cur_ still names the open
            // bin.
            if (pending_ > 0)
                resolvePending(value);
            lastValid_ = value;
            haveLastValid_ = true;
        }
        binSum_ += value;
        // step moves the cursor to the next bin, so the place of the bin being closed is kept
        // first.
        const uint64_t idx = cur_.idx, t = cur_.t, column = cur_.column();
        if (cur_.step()) {
            closeBin(idx, t, column);
            if (cur_.halfChanged) {
                cur_.halfChanged = false;
                halfStarted();
            }
        }
    }
}

void finishBins(const TimeResolvedGeometry& geo, const double* sums, uint32_t sweeps, double* rows)
{
    // Blocked transpose: tiles of rows by columns stay in cache both ways.
    const uint64_t x = geo.x, cols = 2 * geo.y;
    constexpr uint64_t TILE = 32;
    const double unit = 1.0 / (static_cast<double>(geo.g != 0 ? geo.g : 1) * sweeps);
    const double last = 1.0 / (static_cast<double>(geo.g != 0 ? geo.rem : 1) * sweeps);
    for (uint64_t t0 = 0; t0 < x; t0 += TILE) {
        const uint64_t t1 = std::min(x, t0 + TILE);
        for (uint64_t c0 = 0; c0 < cols; c0 += TILE) {
            const uint64_t c1 = std::min(cols, c0 + TILE);
            for (uint64_t t = t0; t < t1; ++t) {
                const double scale = t + 1 == x ? last : unit;
                double* row = rows + t * cols;
                // Column c starts at sums + c * x, so a row is gathered with a stride of x.
                const double* from = sums + t;
                for (uint64_t c = c0; c < c1; ++c)
                    row[c] = from[c * x] * scale;
            }
        }
    }
}

void startTimeResolvedSweep(TimeResolvedDecoder& decoder, const TimeResolvedGeometry& geo, uint32_t sweep,
                            uint32_t sweeps, double* sums, double* rows)
{
    // Of three sweeps, sweep 0 fills sums, sweep 1 uses rows as scratch and sweep 2 writes the
    // final rows. A failed middle sweep thus leaves the sums as they were. A single sweep takes
    // the first branch and is transposed at the end.
    if (sweep == 0)
        decoder.start(geo, sums, sums, 0);
    else if (sweep + 1 < sweeps)
        decoder.start(geo, rows, sums, sweep);
    else
        decoder.startLast(geo, rows, sums, sweep);
}

void timeResolvedSweepComplete(const TimeResolvedGeometry& geo, uint32_t sweep, uint32_t sweeps, double* sums,
                               const double* rows)
{
    // The last of several sweeps already went into the rows.
    if (sweep > 0 && sweep + 1 < sweeps)
        for (uint64_t k = 0; k < geo.M; ++k)
            sums[k] += rows[k];
}

void finishTimeResolvedRead(const TimeResolvedGeometry& geo, const double* sums, uint32_t sweeps, double* rows)
{
    // With several sweeps, startLast has already produced the scaled rows.
    if (sweeps <= 1)
        finishBins(geo, sums, 1, rows);
}

} // namespace rafton
