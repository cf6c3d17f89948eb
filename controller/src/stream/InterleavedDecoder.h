// Decoder of the word-interleaved time-averaged layout used by the bench
// routines: per point n voltage and n current words alternating, the first
// and last iv_steps2 points of a sweep with iv_samples each, the middle ones
// with iv_samples2. Bit 0 of every data word is a parity bit that must be 0.
#ifndef RAFTON_INTERLEAVEDDECODER_H
#define RAFTON_INTERLEAVEDDECODER_H

#include "stream/SweepFramer.h"

#include <cstddef>
#include <cstdint>

namespace rafton {

struct InterleavedGeometry {
    uint64_t points = 0;     // iv_steps, doubled for a double-ended sweep
    uint64_t dataWords = 0;  // D: the sum of 2 n over the points
    uint64_t resultSize = 0; // M: 2 * points averaged, D raw
    unsigned ivSteps = 0, ivSteps2 = 0, ivSamples = 0, ivSamples2 = 0;
    // Samples per point q (1-based).
    unsigned samplesOf(uint64_t q) const
    {
        return (q <= ivSteps2 || q + ivSteps2 > 2 * uint64_t(ivSteps)) ? ivSamples : ivSamples2;
    }
};
InterleavedGeometry interleavedGeometry(unsigned ivSteps, unsigned ivSteps2, unsigned ivSamples, unsigned ivSamples2,
                                        bool upDown, bool avg);

class InterleavedDecoder {
public:
    using ParityReport = void (*)(void* context, uint16_t word, uint64_t wordIndex);

    void start(const InterleavedGeometry& g, double* v, double* i, bool avg, ParityReport report, void* context);
    void consume(const uint16_t* p, std::size_t n);

private:
    void nextPoint();

    const InterleavedGeometry* g_ = nullptr;
    double* v_ = nullptr;
    double* i_ = nullptr;
    bool avg_ = true;
    ParityReport report_ = nullptr;
    void* context_ = nullptr;
    uint64_t point_ = 1;   // 1-based
    uint64_t n_ = 0;       // samples per side of the current point
    uint64_t left_ = 0;    // words left in the current point
    bool current_ = false; // the next word is a current word
    int64_t sumV_ = 0, sumI_ = 0;
    uint64_t vPos_ = 0, iPos_ = 0;
    uint64_t word_ = 0;
};

} // namespace rafton

#endif
