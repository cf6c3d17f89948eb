/*
 * Turns requested voltages into 16-bit codes, code increments and step counts, and then back into
 * the voltages those codes really give. The sweep planners work alike: they refuse non-finite
 * arguments, clamp to the channel's range, round start and step to codes, count the steps, and
 * back off by one when the last point lies too far outside the range. No state is kept between
 * calls. A refusal is returned in the result's error field with the other fields filled only up to
 * that point, so callers must test error first.
 */
#include "setup/SweepMath.h"

#include <algorithm>
#include <cmath>

namespace rafton {
namespace {

constexpr double ONE_VOLT = 1.0;

// Rounding to whole steps may overshoot, so one volt beyond either end is tolerated: a range of 0
// to 5 accepts -1 to 6.
bool outside(double v, const double range[2]) { return v < range[0] - ONE_VOLT || v > range[1] + ONE_VOLT; }

// An increment of |size| codes pointing from the code `from` towards `to`.
int64_t directed(int64_t size, double from, double to) { return to < from ? -size : size; }

bool storable(int64_t steps) { return steps >= 1 && steps <= MAX_STORED_STEPS; }

constexpr int64_t MAGNITUDE_CAP = int64_t(1) << 62;

// A step of size codes as the 16-bit increment of the block's host copy
// holds it.
bool fitsIncrement(int64_t size) { return size <= INT16_MAX; }

} // namespace

// The cap is tested before the sign is dropped because INT64_MIN has no positive counterpart.
// Capping at 2^62 also leaves callers room to add 1 without overflow. -3.6 gives 4, NaN gives 0.
int64_t nearestMagnitude(double x)
{
    const int64_t n = nearest(x);
    if (n >= MAGNITUDE_CAP || n <= -MAGNITUDE_CAP)
        return MAGNITUDE_CAP;
    return n < 0 ? -n : n;
}

// Reports the first offender in the order listed, or null when the values are all finite.
const char* firstNonFinite(std::initializer_list<NamedArgument> arguments)
{
    for (const NamedArgument& a : arguments)
        if (!std::isfinite(a.value))
            return a.name;
    return nullptr;
}

// The limits sit just inside the int64_t range, so the final cast cannot overflow. Halves round
// away from zero: 2.5 gives 3 and -2.5 gives -3.
int64_t nearest(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= 9.2e18)
        return INT64_MAX;
    if (x <= -9.2e18)
        return INT64_MIN;
    return static_cast<int64_t>(std::round(x));
}

// Wraps modulo 65536 instead of saturating: 65537 becomes 1 and -1 becomes 65535. heldCode is the
// saturating counterpart.
uint16_t code16(double x) { return static_cast<uint16_t>(static_cast<uint64_t>(nearest(x))); }

double clampToRange(double v, const double range[2])
{
    if (v < range[0])
        v = range[0];
    if (v > range[1])
        v = range[1];
    return v;
}

// pair holds the offset in codes and then the codes per volt, which must not be 0. With {32768,
// 3000}, code 35768 is 1 V.
double codeToVolts(double code, const double pair[2]) { return (code - pair[0]) / pair[1]; }

uint16_t heldCode(double volts, const double pair[2])
{
    const double code = pair[1] * volts + pair[0];
    if (code < 0)
        return 0;
    if (code > 65535)
        return 65535;
    return code16(code);
}

// Channel c has two calibration pairs: index 3 for a positive voltage, index 2 for zero and below.
int channelCPair(double volts, const double rangeC[2]) { return (rangeC[1] > 0 && volts > 0) ? 3 : 2; }

// With leadCh 0 to 2, step is a voltage and the lead channel fixes the number of steps; with
// another leadCh, step is itself the number of points. In both cases count is the number of
// increments made, and the second variant stores one more than that.
Sweep computeSweep(const SweepSetup& in)
{
    Sweep s;
    s.argument = firstNonFinite({{"start[0]", in.start[0]},
                                 {"start[1]", in.start[1]},
                                 {"start[2]", in.start[2]},
                                 {"end[0]", in.end[0]},
                                 {"end[1]", in.end[1]},
                                 {"end[2]", in.end[2]},
                                 {"step", in.step}});
    if (s.argument) {
        s.error = SweepError::NotFinite;
        return s;
    }
    for (int i = 0; i < 3; ++i) {
        s.start[i] = clampToRange(in.start[i], in.vRange[i]);
        s.end[i] = clampToRange(in.end[i], in.vRange[i]);
        s.startCode[i] = code16(in.calDac[i][1] * s.start[i] + in.calDac[i][0]);
    }
    s.step = in.step;

    int64_t count = 0;
    if (in.leadCh >= 0 && in.leadCh <= 2) {
        const int L = in.leadCh;
        const double* pair = in.calDac[L];
        const double span = in.vRange[L][1] - in.vRange[L][0];
        // Limits the step to the width of the lead's range, in either direction.
        s.step = std::max(-span, std::min(span, s.step));
        if (s.step == 0) {
            s.error = SweepError::ZeroStep;
            return s;
        }
        // The direction comes from start and end; the step gives the size.
        const double endExact = pair[1] * s.end[L] + pair[0];
        // The step's sign is dropped here; a step too small to move the code by one would never
        // reach the end.
        const int64_t size = nearestMagnitude(s.step * pair[1]);
        if (size == 0) {
            s.error = SweepError::BelowOneCode;
            return s;
        }
        const int64_t dL = directed(size, s.startCode[L], endExact);
        // Rounding to the nearest count can stop short of the end or pass it. From code 1000 to
        // 2000, a size of 300 gives 3 steps ending at 1900, and 400 gives 3 steps ending at 2200.
        count = nearest((endExact - s.startCode[L]) / static_cast<double>(dL));
        // More steps than the block holds even after the range check's one
        // step back, or an increment no code field holds: refused before the
        // last code is reckoned, which could not be.
        if (count > MAX_STORED_STEPS + 1 || count < 0 || size > INT32_MAX) {
            // The refused count is handed back so that the caller can tell how many steps were
            // asked for.
            s.ivSteps = size > INT32_MAX ? 0 : count + (in.secondVariant ? 1 : 0);
            s.error = SweepError::StepCount;
            return s;
        }
        const double last = codeToVolts(static_cast<double>(s.startCode[L] + count * dL), pair);
        if (outside(last, in.vRange[L])) {
            // With a single step there is nothing to drop, so the sweep is refused.
            if (count <= 1) {
                s.error = SweepError::OutOfRange;
                return s;
            }
            --count;
        }
        // A lead that starts where it ends makes no step: one point, which
        // the second variant stores and the first cannot.
        const int64_t stored = count + (in.secondVariant ? 1 : 0);
        if (!storable(stored)) {
            s.ivSteps = stored;
            s.error = SweepError::StepCount;
            return s;
        }
        s.inc[L] = static_cast<int32_t>(dL);
        for (int k = 1; k <= 2; ++k) {
            const int j = (L + k) % 3;
            const double endJ = in.calDac[j][1] * s.end[j] + in.calDac[j][0];
            // Dividing by count + 1 keeps this defined when the lead makes no step and count is 0.
            s.inc[j] = static_cast<int32_t>(nearest((endJ - s.startCode[j]) / static_cast<double>(count + 1)));
        }
        // The caller gets back the step the codes really make, now signed by direction.
        s.step = dL / pair[1];
    } else {
        if (!(nearest(s.step) >= 1)) {
            s.error = SweepError::MinimalSteps;
            return s;
        }
        // The block's 12 bits hold at most 4095 stored steps, and the second
        // variant stores one more than it counts.
        const double cap = in.secondVariant ? 4095.0 : 4096.0;
        if (s.step > cap)
            s.step = cap;
        // The first variant's cap of 4096 points gives 4095 increments, stored as 4095; the
        // second's cap of 4095 gives 4094, stored as 4095.
        count = nearest(s.step - 1);
        // One point leaves the first variant no step to make.
        const int64_t stored = count + (in.secondVariant ? 1 : 0);
        if (!storable(stored)) {
            s.ivSteps = stored;
            s.error = SweepError::StepCount;
            return s;
        }
    }

    if (!in.secondVariant) {
        // The first variant does not sweep channel c. It is held at its start voltage, with the
        // calibration pair chosen by sign, which replaces the code reckoned above with pair 2.
        const int k = channelCPair(s.start[2], in.vRange[2]);
        s.startCode[2] = heldCode(s.start[2], in.calDac[k]);
        s.start[2] = s.end[2] = codeToVolts(s.startCode[2], in.calDac[k]);
        s.inc[2] = 0;
    }

    const int swept = in.secondVariant ? 3 : 2;
    for (int j = 0; j < swept; ++j) {
        const double* pair = in.calDac[j];
        // Volts are recomputed from the codes, so the result shows what the unit will output
        // instead of what was requested.
        s.start[j] = codeToVolts(s.startCode[j], pair);
        s.end[j] = codeToVolts(static_cast<double>(s.startCode[j] + count * s.inc[j]), pair);
        if (outside(s.end[j], in.vRange[j]) && s.inc[j] != 0) {
            // Here the count is already fixed by the lead, so the increment shrinks by one code
            // instead. Over 100 steps that pulls the end back by 100 codes.
            s.inc[j] += s.inc[j] > 0 ? -1 : 1;
            s.end[j] = codeToVolts(static_cast<double>(s.startCode[j] + count * s.inc[j]), pair);
            if (j == in.leadCh)
                s.step = s.inc[j] / pair[1];
        }
    }
    s.ivSteps = count + (in.secondVariant ? 1 : 0);
    return s;
}

// Plans a sweep from start to turn and on to end, each part with its own step. n1 and n2 count
// points, so the last code of a part lies n - 1 increments from its first. The second part is
// planned from the code the first one really reaches.
TwoSegmentSweep computeTwoSegmentSweep(double start, double step1, double turn, double step2, double end,
                                       const double range[2], const double pair[2])
{
    TwoSegmentSweep s;
    s.argument = firstNonFinite({{"start", start}, {"step1", step1}, {"turn", turn}, {"step2", step2}, {"end", end}});
    if (s.argument) {
        s.error = SegmentError::NotFinite;
        return s;
    }
    const double g = pair[1], o = pair[0];
    s.start = clampToRange(start, range);
    const double turnC = clampToRange(turn, range);
    s.end = clampToRange(end, range);
    const uint16_t Y = code16(g * s.start + o);
    s.startCode = Y;

    int64_t X = 0, n1 = 0;
    // With no distance to cover, step1 is read as a number of points and the increment stays 0.
    if (start == turn) {
        n1 = nearestMagnitude(step1);
    } else {
        const int64_t size = nearestMagnitude(g * step1);
        if (size == 0) {
            s.error = SegmentError::BelowOneCode;
            return s;
        }
        if (!fitsIncrement(size)) {
            s.error = SegmentError::AboveCodeRange;
            s.argument = "step1";
            return s;
        }
        X = directed(size, Y, g * turnC + o);
        // From code 1000 to 2000 in steps of 100 this gives 10 + 1 = 11 points, the last at 1000 +
        // 10 * 100 = 2000.
        n1 = nearestMagnitude((g * turnC - Y + o) / static_cast<double>(X)) + 1;
    }
    // Beyond the block's count even after one step back: no code of the
    // segment's end is reckoned.
    if (n1 > MAX_STORED_STEPS) {
        s.ivSteps = n1 + 1;
        s.error = SegmentError::StepCount;
        return s;
    }
    s.last1 = codeToVolts(static_cast<double>(Y + X * (n1 - 1)), pair);
    if (outside(s.last1, range)) {
        // A part of three points or fewer is refused instead of being shortened.
        if (n1 <= 3) {
            s.error = SegmentError::OutOfRange;
            s.refusedEnd = s.end;
            return s;
        }
        --n1;
        s.last1 = codeToVolts(static_cast<double>(Y + X * (n1 - 1)), pair);
    }

    // The code reached after a possible step back, not the requested turn; starting from the
    // latter would leave a jump between the parts.
    const uint16_t P = static_cast<uint16_t>(Y + X * (n1 - 1));
    int64_t X2 = 0, n2 = 0;
    if (turn == end) {
        n2 = nearestMagnitude(step2) + 1;
    } else {
        const int64_t size = nearestMagnitude(g * step2);
        if (size == 0) {
            s.error = SegmentError::BelowOneCode;
            return s;
        }
        if (!fitsIncrement(size)) {
            s.error = SegmentError::AboveCodeRange;
            s.argument = "step2";
            return s;
        }
        X2 = directed(size, P, g * s.end + o);
        n2 = nearestMagnitude((g * s.end - P + o) / static_cast<double>(X2)) + 1;
    }
    if (n2 > MAX_STORED_STEPS) {
        s.ivSteps = (n1 + 1) + n2;
        s.error = SegmentError::StepCount;
        return s;
    }
    s.last2 = codeToVolts(static_cast<double>(P + X2 * (n2 - 1)), pair);
    if (outside(s.last2, range)) {
        if (n2 <= 3) {
            s.error = SegmentError::OutOfRange;
            s.refusedEnd = s.last2;
            return s;
        }
        --n2;
        s.last2 = codeToVolts(static_cast<double>(P + X2 * (n2 - 1)), pair);
    }

    s.inc1 = static_cast<int16_t>(X);
    s.inc2 = static_cast<int16_t>(X2);
    s.ivSteps = (n1 + 1) + n2;
    // The first part takes one stored step more than its points: n1 = 11 and n2 = 6 give 12 here
    // and 18 in total.
    s.ivSteps2 = n1 + 1;
    if (n1 < 0 || n2 < 0 || !storable(s.ivSteps))
        s.error = SegmentError::StepCount;
    return s;
}

// Sweeps channels a and b together while c is held. a and b each hold start, step and end, and a
// channel counts as swept when its clamped start and end differ. If both are swept, a sets the
// number of steps and b's increment is fitted to it, so b's own step is not used.
PairSweep computePairSweep(const double a[3], const double b[3], double c, const double (*vRange)[2],
                           const double (*calDac)[2])
{
    PairSweep s;
    s.argument = firstNonFinite({{"vaStart", a[0]},
                                 {"vaStep", a[1]},
                                 {"vaEnd", a[2]},
                                 {"vbStart", b[0]},
                                 {"vbStep", b[1]},
                                 {"vbEnd", b[2]},
                                 {"vc", c}});
    if (s.argument) {
        s.error = PairError::NotFinite;
        return s;
    }
    const double g0 = calDac[0][1], o0 = calDac[0][0], g1 = calDac[1][1], o1 = calDac[1][0];
    const double aStart = clampToRange(a[0], vRange[0]), aEnd = clampToRange(a[2], vRange[0]);
    const double bStart = clampToRange(b[0], vRange[1]), bEnd = clampToRange(b[2], vRange[1]);
    s.c = clampToRange(c, vRange[2]);
    s.a[0] = aStart;
    s.a[1] = a[1];
    s.a[2] = aEnd;
    s.b[0] = bStart;
    s.b[1] = b[1];
    s.b[2] = bEnd;
    s.aStart = code16(g0 * aStart + o0);
    s.bStart = code16(g1 * bStart + o1);

    const bool aSwept = aStart != aEnd, bSwept = bStart != bEnd;
    int64_t aInc = 0, bInc = 0, steps = 0;
    if (aSwept) {
        const int64_t size = nearestMagnitude(g0 * a[1]);
        if (size == 0) {
            s.error = PairError::BelowOneCode;
            return s;
        }
        if (!fitsIncrement(size)) {
            s.error = PairError::AboveCodeRange;
            s.argument = "vaStep";
            return s;
        }
        aInc = directed(size, s.aStart, g0 * aEnd + o0);
        if (bSwept) {
            const int64_t endCode = static_cast<int16_t>(nearest(g0 * aEnd + o0));
            steps = (endCode - s.aStart) / aInc + 1;
            bInc = nearest((g1 * bEnd + o1 - s.bStart) / static_cast<double>(steps));
        } else {
            steps = nearestMagnitude((g0 * aEnd - s.aStart + o0) / static_cast<double>(aInc)) + 1;
        }
    } else if (bSwept) {
        const int64_t size = nearestMagnitude(g1 * b[1]);
        if (size == 0) {
            s.error = PairError::BelowOneCode;
            return s;
        }
        if (!fitsIncrement(size)) {
            s.error = PairError::AboveCodeRange;
            s.argument = "vbStep";
            return s;
        }
        bInc = directed(size, s.bStart, g1 * bEnd + o1);
        steps = nearestMagnitude((g1 * bEnd - s.bStart + o1) / static_cast<double>(bInc)) + 1;
    } else {
        // Neither channel moves, so the smaller step argument is read as a count: 10 and 20 give
        // 11.
        steps = nearestMagnitude(std::min(std::fabs(b[1]), std::fabs(a[1]))) + 1;
    }
    // Beyond the block's count even after one step back: no end code is
    // reckoned.
    if (steps > MAX_STORED_STEPS) {
        s.ivSteps = steps + 1;
        s.error = PairError::StepCount;
        return s;
    }
    s.aInc = static_cast<int16_t>(aInc);
    s.bInc = static_cast<int16_t>(bInc);

    // Replaces the requested voltages with those the codes give for n points. It must run again
    // whenever the number of steps changes, or the ends would no longer match.
    auto writeBack = [&](int64_t n) {
        s.a[0] = codeToVolts(s.aStart, calDac[0]);
        s.a[1] = s.aInc / g0;
        s.a[2] = codeToVolts(static_cast<double>(s.aStart + (n - 1) * s.aInc), calDac[0]);
        s.b[0] = codeToVolts(s.bStart, calDac[1]);
        s.b[1] = s.bInc / g1;
        s.b[2] = codeToVolts(static_cast<double>(s.bStart + (n - 1) * s.bInc), calDac[1]);
    };
    writeBack(steps);
    const bool aOut = outside(s.a[2], vRange[0]);
    if (aOut || outside(s.b[2], vRange[1])) {
        // Both channels share one count, so either of them leaving its range shortens both. If
        // both are outside, a is the one reported.
        if (steps <= 3) {
            s.error = aOut ? PairError::OutOfRangeA : PairError::OutOfRangeB;
            return s;
        }
        --steps;
        writeBack(steps);
    }
    s.ivSteps = steps + 1;
    if (steps < 1 || !storable(s.ivSteps))
        s.error = PairError::StepCount;
    return s;
}

// Converts three resting voltages to codes. A non-finite value is named in nonFinite and returns
// before a code is computed, so callers must check that field first.
IdleCodes computeIdleCodes(const double v[3], const double (*vRange)[2], const double (*calDac)[2], bool secondVariant)
{
    IdleCodes r;
    r.nonFinite = firstNonFinite({{"v[0]", v[0]}, {"v[1]", v[1]}, {"v[2]", v[2]}});
    if (r.nonFinite)
        return r;
    for (int i = 0; i < 3; ++i) {
        const double volts = clampToRange(v[i], vRange[i]);
        if (i == 2 && !secondVariant) {
            // After clamping, a positive voltage implies a range that reaches above zero, so this
            // agrees with channelCPair without testing the range.
            r.positiveC = volts > 0;
            const double* pair = calDac[r.positiveC ? 3 : 2];
            r.code[i] = heldCode(volts, pair);
            r.volts[i] = codeToVolts(r.code[i], pair);
        } else {
            r.code[i] = code16(calDac[i][1] * volts + calDac[i][0]);
            r.volts[i] = codeToVolts(r.code[i], calDac[i]);
        }
    }
    // Taken from the voltage after rounding to a code, so a tiny positive request may end up as
    // not positive.
    if (secondVariant)
        r.positiveC = r.volts[2] > 0;
    return r;
}

void fillVoltageTable(double* table, unsigned steps, uint16_t start, int32_t inc, const double pair[2])
{
    uint16_t code = start;
    for (unsigned j = 0; j < steps; ++j) {
        table[j] = codeToVolts(code, pair);
        // Unsigned arithmetic makes negative increments work and wraps at 16 bits: 1000 with -100
        // gives 900, and 0 with -1 gives 65535.
        code = static_cast<uint16_t>(code + static_cast<uint32_t>(inc));
    }
}

} // namespace rafton
