#include "StreamReaderTRM.h"

#include <algorithm>
#include <cmath>

namespace rafton {

TrmGeometry trmGeometry(uint32_t period, const TrmSettings& s, uint64_t cap)
{
    TrmGeometry geo;
    geo.period = period;
    geo.y = uint64_t(s.ivSteps) * (s.upDown ? 2 : 1);
    // The unit loses one slot per 2048 counts of a period to re-arming.
    const int64_t slots =
        (int64_t(period / 8) - 1 - std::min<int64_t>(period / 2048, 11999)) / 24;
    geo.R = slots > 0 ? std::min<uint64_t>(uint64_t(slots), s.syncSmplNum) : 0;
    if (s.smplDiv >= 2) {
        const double d = s.smplDiv;
        const double window = std::ceil(double(geo.R) / d) - std::ceil(double(s.firstSampleDelay) / d);
        geo.Rp = window > 0 ? uint64_t(window) : 0;
    } else {
        geo.Rp = geo.R > s.firstSampleDelay ? geo.R - s.firstSampleDelay : 0;
    }
    // A multiplier of 0 (or above 24) gives no pass; such a sweep is refused.
    geo.k = (s.smplMult >= 1 && s.smplMult <= 24) ? 24 / s.smplMult : 0;
    geo.g = s.trmAvg ? s.trmAvgGroup : 0;
    if (geo.g != 0) {
        geo.x = (geo.Rp + geo.g - 1) / geo.g;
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

void BinCursor::start(const TrmGeometry& geo)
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

void TrmSink::start(const TrmGeometry& geo, double* scratch, const double* avgSum, uint32_t sweepsDone)
{
    cur_.start(geo);
    M_ = geo.M;
    out_ = scratch;
    avg_ = avgSum;
    sweeps_ = sweepsDone;
    binSum_ = 0;
    unresolved_ = false;
    pending_ = 0;
    halfStarted();
}

void TrmSink::halfStarted()
{
    if (pending_ > 0)
        unresolved_ = true;
    pending_ = 0;
    haveLastValid_ = false;
}

int32_t TrmSink::repair()
{
    if (sweeps_ > 0) {
        const double sum = avg_[cur_.idx];
        return static_cast<int32_t>(sum / static_cast<double>(cur_.binWordsOf(cur_.t) * sweeps_));
    }
    if (!haveLastValid_) {
        // Nothing valid in this half yet: the next valid sample will stand in.
        ++pending_;
        return 0;
    }
    if (cur_.t >= cur_.k)
        return static_cast<int32_t>(out_[cur_.idx - cur_.k] / static_cast<double>(cur_.binWordsOf(cur_.t - cur_.k)));
    return lastValid_;
}

// The first valid sample of a half stands in for the invalid ones before it.
void TrmSink::resolvePending(int32_t value)
{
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

// Ungrouped words of one pass up to the first invalid one: one store each.
std::size_t TrmSink::fastRun(const uint16_t* p, std::size_t n)
{
    const uint64_t rowsLeft = (cur_.x - cur_.t + cur_.k - 1) / cur_.k;
    std::size_t run = static_cast<std::size_t>(std::min<uint64_t>(n, rowsLeft));
    for (std::size_t q = 0; q < run; ++q)
        if (isInvalidSample(p[q])) {
            run = q;
            break;
        }
    if (run == 0)
        return 0;
    double* dst = out_ + cur_.idx;
    const uint64_t k = cur_.k;
    if (k == 1) {
        for (std::size_t q = 0; q < run; ++q)
            dst[q] = static_cast<int16_t>(p[q]);
    } else {
        for (std::size_t q = 0; q < run; ++q)
            dst[q * k] = static_cast<int16_t>(p[q]);
    }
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

void TrmSink::consume(const uint16_t* p, std::size_t n)
{
    std::size_t q = 0;
    while (q < n) {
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
            if (pending_ > 0)
                resolvePending(value);
            lastValid_ = value;
            haveLastValid_ = true;
        }
        binSum_ += value;
        const uint64_t idx = cur_.idx;
        if (cur_.step()) {
            out_[idx] = static_cast<double>(binSum_);
            binSum_ = 0;
            if (cur_.halfChanged) {
                cur_.halfChanged = false;
                halfStarted();
            }
        }
    }
}

void finishBins(const TrmGeometry& geo, const double* sums, uint32_t sweeps, double* rows)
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
                const double* from = sums + t;
                for (uint64_t c = c0; c < c1; ++c)
                    row[c] = from[c * x] * scale;
            }
        }
    }
}

} // namespace rafton
