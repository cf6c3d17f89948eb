// Sweep arithmetic of the three output channels: volts to DAC codes through
// the calibration pairs [offset, gain] (code = gain * volts + offset), the
// step counts and increments of a sweep, and the voltages the codes really
// give back. Plain functions, no I/O; the members log and store.
#ifndef RAFTON_SWEEPMATH_H
#define RAFTON_SWEEPMATH_H

#include <cstdint>
#include <initializer_list>

namespace rafton {

// Steps the block's 12-bit field can carry.
constexpr int64_t MAX_STORED_STEPS = 4095;

// Nearest integer, halves away from zero; NaN gives 0, values beyond the
// 64-bit range saturate.
int64_t nearest(double x);
// |nearest(x)|, at most 2^62: a count or a code increment made from it can
// grow by one and be compared without overflow.
int64_t nearestMagnitude(double x);

// The first of the named arguments that is no finite number (NaN or
// infinite), else nullptr. No sweep or window is computed from such a value:
// the members refuse it before they touch the block.
struct NamedArgument {
    const char* name;
    double value;
};
const char* firstNonFinite(std::initializer_list<NamedArgument> arguments);
// A code: nearest integer through 64 bits, then its low 16 bits.
uint16_t code16(double x);
// Into [range[0], range[1]]: the minimum first, then the maximum.
double clampToRange(double v, const double range[2]);
double codeToVolts(double code, const double pair[2]);
// Channel c on the first hardware variant: the code clamped to 0..65535.
uint16_t heldCode(double volts, const double pair[2]);
// Pair of channel c on the first variant: 3 drives positive voltages when
// the channel's range reaches above 0.
int channelCPair(double volts, const double rangeC[2]);

struct SweepSetup {
    double start[3];
    double end[3];
    int leadCh;  // 0..2, any other value: no voltage change
    double step; // volts per step of the lead, else the number of points
    const double (*vRange)[2];
    const double (*calDac)[2];
    bool secondVariant;
};

enum class SweepError { None, NotFinite, ZeroStep, BelowOneCode, MinimalSteps, OutOfRange, StepCount };

struct Sweep {
    SweepError error = SweepError::None;
    double start[3] = {0, 0, 0}; // clamped, then as the codes give them
    double end[3] = {0, 0, 0};
    double step = 0;
    uint16_t startCode[3] = {0, 0, 0};
    int32_t inc[3] = {0, 0, 0};
    int64_t ivSteps = 0; // as stored in the block
    // NotFinite: "start[0]" .. "end[2]", "step"
    const char* argument = nullptr;
};

// The main sweep set-up. On an error the start, end and step hold the values
// reached so far (the clamps come first) and nothing is to be stored; on
// NotFinite nothing is computed at all.
Sweep computeSweep(const SweepSetup& in);

// One channel (a or b) in two segments: start to turn, then turn to end.
// AboveCodeRange: a step of more codes than the 16-bit increment holds.
enum class SegmentError { None, NotFinite, OutOfRange, BelowOneCode, AboveCodeRange, StepCount };
struct TwoSegmentSweep {
    SegmentError error = SegmentError::None;
    uint16_t startCode = 0;
    int16_t inc1 = 0, inc2 = 0;
    int64_t ivSteps = 0, ivSteps2 = 0;
    double start = 0, end = 0, last1 = 0, last2 = 0;
    // End shown by an out-of-range refusal: the clamped end when the first
    // segment does not fit, the second segment's last point when it does not.
    double refusedEnd = 0;
    // NotFinite, AboveCodeRange: "start", "step1", "turn", "step2", "end"
    const char* argument = nullptr;
};
TwoSegmentSweep computeTwoSegmentSweep(double start, double step1, double turn, double step2, double end,
                                       const double range[2], const double pair[2]);

// Channels a and b swept together, channel c clamped only.
enum class PairError { None, NotFinite, BelowOneCode, AboveCodeRange, OutOfRangeA, OutOfRangeB, StepCount };
struct PairSweep {
    PairError error = PairError::None;
    double a[3] = {0, 0, 0}; // start, step, end as the codes give them
    double b[3] = {0, 0, 0};
    double c = 0;
    uint16_t aStart = 0, bStart = 0;
    int16_t aInc = 0, bInc = 0;
    int64_t ivSteps = 0; // as stored (iv_steps and iv_steps2)
    // NotFinite, AboveCodeRange: "vaStart" .. "vbEnd", "vc"
    const char* argument = nullptr;
};
PairSweep computePairSweep(const double a[3], const double b[3], double c, const double (*vRange)[2],
                           const double (*calDac)[2]);

struct IdleCodes {
    uint16_t code[3] = {0, 0, 0};
    double volts[3] = {0, 0, 0};
    bool positiveC = false;
    // "v[0]" .. "v[2]" when one is no finite number; nothing computed then
    const char* nonFinite = nullptr;
};
IdleCodes computeIdleCodes(const double v[3], const double (*vRange)[2], const double (*calDac)[2], bool secondVariant);

// Set voltage of each sweep step: the code accumulates as a 16-bit value.
void fillVoltageTable(double* table, unsigned steps, uint16_t start, int32_t inc, const double pair[2]);

} // namespace rafton

#endif
