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
    rowStride = 2 * y;
    passStride = k * rowStride;
    j = h = pass = t = 0;
    idx = 0;
    binLeft = binWordsOf(0);
    halfChanged = false;
}

void BinCursor::nextBin()
{
    t += k;
    idx += passStride;
    settle();
    binLeft = binWordsOf(t);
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
        idx = pass * rowStride + h * y + j;
    }
}

void TrmSink::start(const TrmGeometry& geo, double* out, const double* avgSum, uint32_t sweepsDone)
{
    cur_.start(geo);
    out_ = out;
    avg_ = avgSum;
    sweeps_ = sweepsDone;
    binSum_ = 0;
    unresolved_ = false;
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
    if (sweeps_ > 0)
        return static_cast<int32_t>(avg_[cur_.idx] / static_cast<double>(cur_.binWordsOf(cur_.t) * sweeps_));
    if (!haveLastValid_) {
        // Nothing valid in this half yet: the next valid sample will stand in.
        ++pending_;
        return 0;
    }
    if (cur_.t >= cur_.k) {
        const uint64_t row = cur_.t - cur_.k;
        return static_cast<int32_t>(out_[cur_.idx - cur_.passStride] / static_cast<double>(cur_.binWordsOf(row)));
    }
    return lastValid_;
}

// The first valid sample of a half stands in for the invalid ones before it.
void TrmSink::resolvePending(int32_t value)
{
    // Walk this half again from its start.
    BinCursor replay = cur_;
    replay.pass = 0;
    replay.t = 0;
    replay.idx = replay.h * replay.y + replay.j;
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

void TrmSink::consume(const uint16_t* p, std::size_t n)
{
    for (std::size_t q = 0; q < n; ++q) {
        const uint16_t word = p[q];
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

} // namespace rafton
