/*
 * Splits a sweep's alternating voltage and current words into two arrays, raw or as one mean per
 * point. interleavedGeometry sizes the layout, start rewinds to its first point, and consume then
 * takes batches cut anywhere, since the position is kept in members. start stores only pointers,
 * so the geometry and the arrays must outlive the sweep.
 */
#include "stream/InterleavedDecoder.h"

namespace rafton {

InterleavedGeometry interleavedGeometry(unsigned ivSteps, unsigned ivSteps2, unsigned ivSamples, unsigned ivSamples2,
                                        bool upDown, bool avg)
{
    InterleavedGeometry g;
    g.ivSteps = ivSteps;
    g.ivSteps2 = ivSteps2;
    g.ivSamples = ivSamples;
    g.ivSamples2 = ivSamples2;
    g.points = uint64_t(ivSteps) * (upDown ? 2 : 1);
    // Summed point by point so D always matches the layout the decoder
    // walks, also when iv_steps2 exceeds iv_steps.
    for (uint64_t q = 1; q <= g.points; ++q)
        g.dataWords += 2 * uint64_t(g.samplesOf(q));
    // Ten steps up and down with ivSteps2 2, ivSamples 8 and ivSamples2 4 give 4 * 16 + 16 * 8 =
    // 192 data words: 40 results averaged, 192 raw.
    g.resultSize = avg ? 2 * g.points : g.dataWords;
    return g;
}

void InterleavedDecoder::start(const InterleavedGeometry& g, double* v, double* i, bool avg, ParityReport report,
                               void* context)
{
    g_ = &g;
    v_ = v;
    i_ = i;
    avg_ = avg;
    report_ = report;
    context_ = context;
    point_ = 0;
    vPos_ = iPos_ = 0;
    word_ = 0;
    nextPoint();
}

void InterleavedDecoder::nextPoint()
{
    for (;;) {
        ++point_;
        sumV_ = sumI_ = 0;
        current_ = false;
        if (point_ > g_->points) {
            n_ = left_ = 0;
            return;
        }
        n_ = g_->samplesOf(point_);
        left_ = 2 * n_;
        if (n_ > 0)
            return;
        // A point without samples has no mean; it reads as 0.
        if (avg_) {
            v_[point_ - 1] = 0.0;
            i_[point_ - 1] = 0.0;
        }
    }
}

void InterleavedDecoder::consume(const uint16_t* p, std::size_t n)
{
    for (std::size_t q = 0; q < n; ++q) {
        uint16_t word = p[q];
        if (word & 1u) {
            if (report_)
                report_(context_, word, word_);
            // Left set, the parity bit would add 1 to the code.
            word = static_cast<uint16_t>(word & ~1u);
        }
        ++word_;
        if (left_ == 0)
            continue; // beyond the layout; the framer never hands such words
        const int16_t value = static_cast<int16_t>(word);
        if (avg_) {
            (current_ ? sumI_ : sumV_) += value;
        } else if (current_) {
            i_[iPos_++] = value;
        } else {
            v_[vPos_++] = value;
        }
        current_ = !current_;
        // left_ starts even, so it reaches 0 on a current word, with both sums complete; n_ is
        // above 0 whenever left_ was.
        if (--left_ == 0) {
            if (avg_) {
                v_[point_ - 1] = static_cast<double>(sumV_) / static_cast<double>(n_);
                i_[point_ - 1] = static_cast<double>(sumI_) / static_cast<double>(n_);
            }
            nextPoint();
        }
    }
}

} // namespace rafton
