// Decoders of a time-averaged sweep's data words. Plain state machines fed
// by SweepFramer with runs of words; they step through sweep points with
// counters and write straight into the caller's result halves.
#ifndef RAFTON_TIMEAVERAGEDDECODER_H
#define RAFTON_TIMEAVERAGEDDECODER_H

#include "stream/SweepFramer.h"

#include <cstddef>
#include <cstdint>

namespace rafton {

// Largest result (doubles) a reader allocates; a setting that asks for more
// is refused before any allocation.
constexpr uint64_t MAX_RESULT_DOUBLES = uint64_t(1) << 25;

// Sizes of a time-averaged sweep, all in 64 bits.
struct TimeAveragedGeometry {
    uint64_t points = 0;     // P: iv_steps, doubled for a double-ended sweep
    uint64_t samples = 0;    // iv_samples
    uint64_t dataWords = 0;  // D = 2 * P * samples
    uint64_t resultSize = 0; // M: 2 * P averaged, D raw
};
TimeAveragedGeometry timeAveragedGeometry(unsigned ivSteps, unsigned ivSamples, bool upDown, bool avg);

// Block layout: per point `samples` voltage words, then `samples` current
// words. Averaged, each point's valid samples are meaned (a point without one
// is marked NaN for fillMissingPoints); raw, every word is kept.
class TimeAveragedDecoder {
public:
    void start(double* v, double* i, uint32_t samples, bool avg)
    {
        v_ = v;
        i_ = i;
        samples_ = samples;
        left_ = samples;
        avg_ = avg;
        side_ = 0;
        point_ = 0;
        vPos_ = iPos_ = 0;
        sum_ = 0;
        count_ = 0;
        emptyPoint_ = false;
    }
    void consume(const uint16_t* p, std::size_t n);
    bool emptyPoint() const { return emptyPoint_; }

private:
    double* v_ = nullptr;
    double* i_ = nullptr;
    uint32_t samples_ = 1;
    uint32_t left_ = 1;
    bool avg_ = true;
    int side_ = 0;                    // 0 voltage, 1 current
    std::size_t point_ = 0;           // averaged point being summed
    std::size_t vPos_ = 0, iPos_ = 0; // raw words stored per side
    int64_t sum_ = 0;
    uint32_t count_ = 0;
    bool emptyPoint_ = false;
};

// Replaces NaN marks of points without a valid sample by the previous
// point's value (the leading ones by the next valid one; 0 when none is).
// Returns whether any point was filled.
bool fillMissingPoints(double* values, std::size_t n);

} // namespace rafton

#endif
