/*
 * Estimates duration, data volume and sweep rate of an acquisition from a snapshot of the
 * settings, with no access to the unit. One sweep is reckoned first, in microseconds, by either
 * the free-running or the TTL-synchronised model; up-down scanning then doubles it, and averaging
 * multiplies the time and the transferred words.
 */
#include "setup/ScanResourcesModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rafton {
namespace {

uint32_t capWords(double v)
{
    // Written as a negation so that NaN also gives 0; the cap below avoids an out-of-range cast.
    if (!(v > 0))
        return 0;
    return v >= 4294967295.0 ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(v);
}

int32_t capDoubles(double v)
{
    if (!(v > 0))
        return 0;
    return v >= 2147483647.0 ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(v);
}

// Whole TTL periods lost while the unit waits `delay` us beyond the slack D.
double settlingPeriods(double delay, double slack, double periodUs)
{
    // With delay 25, slack 10 and period 10, the missing 15 us cost two whole periods, 20 us.
    return delay > slack ? std::ceil((delay - slack) / periodUs) * periodUs : 0.0;
}

} // namespace

ScanEstimate estimateScan(const ScanModel& m)
{
    ScanEstimate e;
    const double n = m.ivSteps;
    double T = 0, words = 0, doubles = 0;

    if (!m.syncMode) {
        const double s = m.ivSamples, iv = m.ivDelay;
        const double mx = std::max(m.ivDelay, m.nsDelay);
        // A longer first delay is paid once and the larger of the other two before each later
        // step: n = 3, s = 10, iv = 0, ns = 20, fs = 100 gives 100 + 60 + 40 = 200 us.
        if (m.fsDelay > mx)
            T = m.fsDelay + n * (iv + 2 * s) + std::max(0.0, n - 1) * mx;
        else
            T = n * (iv + 2 * s + mx);
        doubles = 2 * n;
        words = 2 * n * s;
    } else {
        const uint32_t P = m.periodCounts;
        e.syncFreq = m.tooLow ? -2 : m.tooHigh ? -3 : (!m.locked || P == 0) ? -4 : countClockHz(m.firmwareId) / P;
        // Without a period there is no time model: times and sizes stay unknown.
        if (e.syncFreq <= 0 || m.smplMult == 0)
            return e;
        const int64_t R = usableSlots(P, m.smplNum);
        const double Tp = P / static_cast<double>(PERIOD_COUNTS_PER_US);
        const double D = Tp - static_cast<double>(R) + m.smplMult / 24.0;
        T = 48.0 * Tp / m.smplMult * n + 1;
        T += settlingPeriods(std::max({m.fsDelay, m.nsDelay, m.ivDelay}), D, Tp);
        T += settlingPeriods(std::max(m.ivDelay, m.nsDelay), D, Tp) * std::max(0.0, n - 1);
        T += settlingPeriods(m.ivDelay, D, Tp) * n;

        const int64_t Rw = windowSlots(R, m.smplDiv, m.firstSampleDelay);
        words = std::floor(48.0 * static_cast<double>(Rw) / m.smplMult) * n;
        doubles = words;
        // Group averaging shrinks the result, not the words transferred; a partly filled group
        // counts as a whole one.
        if (m.trmAvg && m.trmAvgGroup > 0)
            doubles = std::floor(48.0 * std::ceil(static_cast<double>(Rw) / m.trmAvgGroup) / m.smplMult) * n;
    }

    if (m.upDown) {
        T *= 2;
        words *= 2;
        doubles *= 2;
    }
    const double sweeps = m.avgSweeps;
    e.timeDuration = T * sweeps / 1e6;
    e.samplesTotal = capWords(words * sweeps);
    e.memorySize = capDoubles(doubles);
    e.sweepFreq = T > 0 ? 1e6 / T : -1;
    return e;
}

} // namespace rafton
