// Decoder of a time-resolved (TTL-synchronised) sweep: every data word is
// sorted into its time bin of the result, rows of 2 * y doubles (the y
// voltages, then the y currents of one time bin). Bins are reached by
// stepping counters, never by dividing per word.
#ifndef RAFTON_TIMERESOLVEDDECODER_H
#define RAFTON_TIMERESOLVEDDECODER_H

#include "stream/SweepFramer.h"
#include "stream/TimeAveragedDecoder.h"

#include <cstddef>
#include <cstdint>

namespace rafton {

// The block fields that shape a synchronised sweep.
struct TimeResolvedSettings {
    unsigned ivSteps = 0;
    bool upDown = false;
    uint32_t syncSmplNum = 0; // end of the acquisition window
    unsigned smplDiv = 0;     // sample-clock divider
    uint32_t firstSampleDelay = 0;
    unsigned smplMult = 24; // sample interval in 1/24 us
    bool trmAvg = false;
    uint32_t trmAvgGroup = 0;
};

// Sizes of one sweep for a period count P, all in 64 bits.
struct TimeResolvedGeometry {
    uint32_t period = 0;
    uint64_t y = 0;     // sweep points
    uint64_t R = 0;     // usable 1 us slots per period
    uint64_t Rp = 0;    // slots inside the window
    uint64_t k = 0;     // passes per half step
    uint64_t g = 0;     // software group, 0 none
    uint64_t x = 0;     // time bins (rows)
    uint64_t rem = 0;   // words of the last bin when grouping
    uint64_t N = 0;     // data words per sweep
    uint64_t M = 0;     // doubles of the result
    bool valid = false; // non-zero period, multiplier, points and bins, M within the cap
};
TimeResolvedGeometry timeResolvedGeometry(uint32_t period, const TimeResolvedSettings& s,
                                          uint64_t cap = MAX_RESULT_DOUBLES);

// Where the next word of a sweep goes: point j, half h, pass, row t, and the
// words left in the current bin. Bins of a sweep are kept column by column
// (all rows of one half of one point together), so a pass writes with a
// stride of k doubles instead of a whole row.
struct BinCursor {
    void start(const TimeResolvedGeometry& geo);
    // Moves on by one word; true when that word closed its bin.
    bool step()
    {
        if (--binLeft > 0)
            return false;
        nextBin();
        return true;
    }
    uint64_t binWordsOf(uint64_t row) const { return (g != 0 && row == x - 1) ? rem : unit; }
    uint64_t column() const { return h * y + j; }
    void nextBin()
    {
        t += k;
        idx += k;
        if (t >= x)
            settle();
        binLeft = binWordsOf(t);
    }

    uint64_t y = 0, k = 1, x = 0, g = 0, rem = 0, unit = 1;
    uint64_t j = 0, h = 0, pass = 0, t = 0;
    uint64_t idx = 0; // column * x + t
    uint64_t binLeft = 0;
    bool halfChanged = false;

private:
    void settle();
};

// One sweep into M doubles kept column by column (each bin written once per
// complete sweep). Invalid samples are repaired: in a later sweep by the
// bin's mean over the earlier ones (avgSum holds their sums, in the same
// column order); in the first sweep by the bin k rows back, else the last
// valid sample of the same half, else the next valid one.
class TimeResolvedDecoder {
public:
    void start(const TimeResolvedGeometry& geo, double* scratch, const double* avgSum, uint32_t sweepsDone);
    // The last of several sweeps (sweepsDone >= 1) straight into the result
    // rows: each bin becomes (its sum in avgSum + this sweep's words) over
    // its words times sweepsDone + 1, so neither an addition nor a
    // transposition pass follows. The rows are written as the bins close.
    void startLast(const TimeResolvedGeometry& geo, double* rows, const double* avgSum, uint32_t sweepsDone);
    void consume(const uint16_t* p, std::size_t n);
    // A half of the first sweep held no valid sample at all.
    bool unresolved() const { return unresolved_; }

private:
    int32_t repair();
    void resolvePending(int32_t value);
    void halfStarted();
    std::size_t fastRun(const uint16_t* p, std::size_t n);
    void closeBin(uint64_t idx, uint64_t t, uint64_t column);

    BinCursor cur_;
    uint64_t M_ = 0;
    double* out_ = nullptr;
    const double* avg_ = nullptr;
    uint32_t sweeps_ = 0;
    int64_t binSum_ = 0;
    int32_t lastValid_ = 0;
    bool haveLastValid_ = false;
    uint64_t pending_ = 0;
    bool unresolved_ = false;
    // Last-sweep mode: result rows of cols_ doubles, scales of the bins.
    double* rows_ = nullptr;
    uint64_t cols_ = 0;
    double unitScale_ = 1.0, lastScale_ = 1.0;
};

// The result rows from the column-ordered sums of `sweeps` sweeps: x rows of
// the y voltages and y currents, each bin's sum divided by its words (g, the
// last row rem, ungrouped 1) times the sweeps.
void finishBins(const TimeResolvedGeometry& geo, const double* sums, uint32_t sweeps, double* rows);

// The steps of a read of `sweeps` sweeps over the two result buffers: sums
// (avgBuf) and rows (dataBuf, also the scratch of the middle sweeps).
// startTimeResolvedSweep aims the decoder at the right buffer for sweep `sweep`;
// timeResolvedSweepComplete folds a complete sweep in; finishTimeResolvedRead leaves the
// result rows.
void startTimeResolvedSweep(TimeResolvedDecoder& decoder, const TimeResolvedGeometry& geo, uint32_t sweep,
                            uint32_t sweeps, double* sums, double* rows);
void timeResolvedSweepComplete(const TimeResolvedGeometry& geo, uint32_t sweep, uint32_t sweeps, double* sums,
                               const double* rows);
void finishTimeResolvedRead(const TimeResolvedGeometry& geo, const double* sums, uint32_t sweeps, double* rows);

} // namespace rafton

#endif
