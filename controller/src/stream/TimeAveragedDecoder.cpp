/*
 * Sizes a sweep of the block layout, turns its words into voltages and currents and patches points
 * that had no valid sample. The decoder keeps its place between calls, so consume accepts runs cut
 * anywhere, even inside a point. Each sweep needs a start first; fillMissingPoints follows the
 * sweep's last word, once per result half.
 */
#include "stream/TimeAveragedDecoder.h"

#include <cmath>
#include <limits>

namespace rafton {

TimeAveragedGeometry timeAveragedGeometry(unsigned ivSteps, unsigned ivSamples, bool upDown, bool avg)
{
    TimeAveragedGeometry g;
    g.points = uint64_t(ivSteps) * (upDown ? 2 : 1);
    g.samples = ivSamples;
    // 100 steps, double-ended, with 50 samples give P = 200 and D = 20000; M is then 400 averaged
    // or 20000 raw.
    g.dataWords = 2 * g.points * g.samples;
    g.resultSize = avg ? 2 * g.points : g.dataWords;
    return g;
}

namespace {

// Sum and count of the valid samples of a run; int32 partial sums stay exact
// for runs of up to 32768 words and let the compiler vectorise the loop.
inline void sumValid(const uint16_t* p, std::size_t n, int64_t& sum, uint32_t& count)
{
    while (n > 0) {
        const std::size_t k = n < 32768 ? n : 32768;
        int32_t s = 0;
        uint32_t c = 0;
        for (std::size_t q = 0; q < k; ++q) {
            const uint16_t x = p[q];
            // The non-short-circuit & keeps a branch out of the loop body.
            const bool ok = (x != INVALID_SAMPLE_CODE_A) & (x != INVALID_SAMPLE_CODE_B);
            s += ok ? static_cast<int16_t>(x) : 0;
            c += ok ? 1u : 0u;
        }
        sum += s;
        count += c;
        p += k;
        n -= k;
    }
}

} // namespace

void TimeAveragedDecoder::consume(const uint16_t* p, std::size_t n)
{
    while (n > 0) {
        // Stops at the end of the current side, so voltages and currents never share a sum.
        const std::size_t k = n < left_ ? n : left_;
        if (avg_) {
            sumValid(p, k, sum_, count_);
        } else {
            std::size_t& pos = side_ ? iPos_ : vPos_;
            double* out = (side_ ? i_ : v_) + pos;
            for (std::size_t q = 0; q < k; ++q)
                out[q] = static_cast<int16_t>(p[q]);
            pos += k;
        }
        p += k;
        n -= k;
        left_ -= static_cast<uint32_t>(k);
        if (left_ == 0) {
            left_ = samples_;
            if (avg_) {
                double value = std::numeric_limits<double>::quiet_NaN();
                if (count_ > 0)
                    value = static_cast<double>(sum_) / count_;
                else
                    emptyPoint_ = true;
                (side_ ? i_ : v_)[point_] = value;
                sum_ = 0;
                count_ = 0;
                // The point moves on after its current words, so both means land at the same
                // index.
                if (side_ == 1)
                    ++point_;
            }
            side_ ^= 1;
        }
    }
}

bool fillMissingPoints(double* values, std::size_t n)
{
    bool filled = false;
    // n means that no value is valid: lead is then 0 and fills the whole array. Otherwise NaN,
    // NaN, 3, NaN, 5 becomes 3, 3, 3, 3, 5.
    std::size_t firstValid = n;
    for (std::size_t k = 0; k < n; ++k)
        if (!std::isnan(values[k])) {
            firstValid = k;
            break;
        }
    const double lead = firstValid < n ? values[firstValid] : 0.0;
    for (std::size_t k = 0; k < firstValid; ++k) {
        values[k] = lead;
        filled = true;
    }
    for (std::size_t k = firstValid + 1; k < n; ++k)
        if (std::isnan(values[k])) {
            values[k] = values[k - 1];
            filled = true;
        }
    return filled;
}

} // namespace rafton
