/*
 * Turns a requested time resolution, acquisition window and sync delay into the unit's sampling
 * fields, and a measured period count into a frequency. computeSyncWindow picks multiplier and
 * divider first, since the window length, the delay and the returned resolution all depend on the
 * divider. The functions keep no state; a caller must check nonFinite and refused before using the
 * other fields, which are incomplete after an early return.
 */
#include "setup/SyncTiming.h"

#include "setup/SweepMath.h"

#include <cmath>

namespace rafton {
namespace {

// A period below 1 us is no TTL signal the unit can follow: treated as unknown.
bool knownPeriod(double syncFreq) { return syncFreq > 0 && std::isfinite(syncFreq) && 1e6 / syncFreq >= 1.0; }

uint32_t capWindow(int64_t v)
{
    if (v < 0)
        return 0;
    return v > WINDOW_FIELD_MAX ? WINDOW_FIELD_MAX : static_cast<uint32_t>(v);
}

} // namespace

double countClockHz(uint16_t firmwareId)
{
    return (firmwareId == 0xACF1 || firmwareId <= 0xACDF) ? BASE_COUNT_CLOCK_HZ : 2 * BASE_COUNT_CLOCK_HZ;
}

// Negative results tell the failures apart, and the lock is tested first. The zero test protects
// the division.
double syncFrequencyResult(bool locked, bool tooLow, bool tooHigh, uint32_t periodCounts, uint16_t firmwareId)
{
    if (!locked)
        return -1;
    if (tooLow)
        return -2;
    if (tooHigh)
        return -3;
    if (periodCounts == 0)
        return -4;
    return countClockHz(firmwareId) / periodCounts;
}

uint8_t sampleMultiplier(double timeRes)
{
    // The rows ascend and the first bound above a wins: a = 4 passes 3.5, stops at 5 and gives 4.
    // From 18 on the result is 24.
    const double a = std::fabs(SAMPLE_TICKS_PER_US * timeRes);
    static const struct {
        double below;
        uint8_t mult;
    } table[] = {{1.5, 1}, {2.5, 2}, {3.5, 3}, {5, 4}, {7, 6}, {10, 8}, {18, 12}};
    for (const auto& row : table)
        if (a < row.below)
            return row.mult;
    return 24;
}

SyncWindow computeSyncWindow(const SyncWindowRequest& in)
{
    SyncWindow w;
    w.nonFinite = firstNonFinite({{"timeRes", in.timeRes}});
    if (w.nonFinite)
        return w;
    if (in.timeRes < 1) {
        w.smplDiv = 0;
        w.smplMult = sampleMultiplier(in.timeRes);
    } else {
        w.smplMult = 24;
        const int64_t div = nearest(std::fabs(in.timeRes));
        w.smplDiv = static_cast<uint8_t>(div > 255 ? 255 : div);
    }
    w.firstSampleDelay = in.acqStart > WINDOW_FIELD_MAX ? WINDOW_FIELD_MAX : in.acqStart;

    const bool known = knownPeriod(in.syncFreq);
    const int64_t start = in.acqStart;
    int64_t windowEnd = 0; // the result of the window-end step
    bool toFieldMax = false;
    if (known) {
        // Rounded up so that the window covers a fractional period: 3.33 us gives 4.
        const int64_t period = static_cast<int64_t>(std::ceil(1e6 / in.syncFreq));
        const int64_t n = (in.acqEnd > 0 && in.acqEnd <= period) ? in.acqEnd : period;
        if (in.acqEnd != 0 && n <= start) {
            w.refused = true;
            return w;
        }
        // To the period's end from a start past it, the period still ends
        // the window. The unit's fields are unsigned 32-bit arithmetic: the
        // end is n itself whenever the start fits its 20 bits.
        if (n == start)
            toFieldMax = true;
        else
            windowEnd = static_cast<uint32_t>(static_cast<uint32_t>(n) - in.acqStart + w.firstSampleDelay);
    } else if (in.acqEnd == 0) {
        toFieldMax = true;
    } else {
        if (static_cast<int64_t>(in.acqEnd) <= start) {
            w.refused = true;
            return w;
        }
        windowEnd = in.acqEnd - start + w.firstSampleDelay;
    }
    if (toFieldMax)
        windowEnd = WINDOW_FIELD_MAX;

    // Without an explicit end, a divided window is rounded up to whole groups plus one more: end
    // 10 with div 4 gives 4 * (17 / 4) = 16.
    const int64_t div = w.smplDiv;
    if (div <= 1 || in.acqEnd != 0)
        w.smplNum = capWindow(windowEnd + 1);
    else
        w.smplNum = capWindow(div * ((windowEnd + div + div - 1) / div));

    if (known) {
        // knownPeriod guarantees at least 1 us, so T is never 0 in the modulo. With T = 100, a
        // syncDelay of 30 gives 70; averaging over 4 moves it to 68.
        const int64_t T = nearest(1e6 / in.syncFreq);
        int64_t delay = T - static_cast<int64_t>(in.syncDelay) % T;
        if (in.trmAvg && div > 1)
            delay -= div / 2;
        if (delay < 0)
            delay += T;
        w.delay = capWindow(delay);
    }

    // Must precede the move of the divider into trmAvgGroup, which zeroes smplDiv: a request of
    // 2.6 still reports 3.
    w.timeRes = w.smplDiv == 0 ? w.smplMult / 24.0 : w.smplMult / 24.0 * w.smplDiv;
    w.acqStart = w.firstSampleDelay;
    if (in.trmAvg && w.smplDiv > 1) {
        w.trmAvgGroup = w.smplDiv;
        w.smplDiv = 0;
    }
    return w;
}

} // namespace rafton
