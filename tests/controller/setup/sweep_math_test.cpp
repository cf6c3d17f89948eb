// Sweep arithmetic: the worked cases of the sweep set-ups on both hardware
// variants, with a unit calibration (code = volts) unless a case says else.
#include "setup/SweepMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

using namespace rafton;

namespace {

// Checks the sweep arithmetic by itself: volts, ranges and calibration go in; codes, increments,
// counts and the voltages really reached come out, and no unit is involved. A code is offset plus
// slope times volts, rounded to nearest, and the voltages of swept channels are worked back from
// rounded codes, so they may differ from those asked for. The main sweep runs through a table of
// cases, while two-segment, pair and idle calculations have tests of their own. A refusal comes
// back as an error value in the result.
struct Cal {
    double range[3][2];
    double dac[4][2];
};

// Each calibration pair is an offset followed by codes per volt, so 0 and 1 make a voltage equal
// to its code. There are four pairs for three ranges because channel c has a separate one for
// positive voltages.
Cal unitCal(double lo = -100, double hi = 100)
{
    Cal c{};
    for (auto& r : c.range) {
        r[0] = lo;
        r[1] = hi;
    }
    for (auto& p : c.dac) {
        p[0] = 0;
        p[1] = 1;
    }
    return c;
}

TEST(SweepMathTest, RoundingIsNearestWithHalvesAwayFromZeroThroughSixtyFourBits)
{
    EXPECT_EQ(nearest(2.5), 3);
    EXPECT_EQ(nearest(-2.5), -3);
    EXPECT_EQ(nearest(2.4999), 2);
    EXPECT_EQ(nearest(std::nan("")), 0);
    // Values too large stop at the 64-bit limit and NaN gives 0, since a plain conversion of
    // either is undefined in C++.
    EXPECT_EQ(nearest(1e300), INT64_MAX);
    // -2.5 rounds to -3, whose low 16 bits are 65533. code16 wraps and does not clamp, so a caller
    // that needs a limit must apply it first.
    EXPECT_EQ(code16(-2.5), 65533);
    EXPECT_EQ(code16(65536.0 + 7.2), 7);
    EXPECT_EQ(code16(-1e30), 0);  // saturated, then cut: no undefined conversion
}

// One row of the sweep table. In a row that expects an error, the counts, voltages and increments
// are not compared, because the test stops after the error check.
struct SweepCase {
    const char* name;
    Cal cal;
    bool secondVariant;
    double start[3], end[3];
    // 0 to 2 picks the leading channel. With -1 or 3 no channel leads: the voltages are fixed and
    // step is a number of points.
    int lead;
    double step;
    SweepError error;
    int64_t ivSteps;
    double endOut[3];
    double stepOut;
    int32_t inc[3];
};

// CTest names each case by this text instead of a dump of the case's bytes.
std::ostream& operator<<(std::ostream& os, const SweepCase& k) { return os << k.name; }

class SweepCases : public ::testing::TestWithParam<SweepCase> {};

TEST_P(SweepCases, GiveTheCountsIncrementsAndWrittenBackVoltages)
{
    const SweepCase& k = GetParam();
    SweepSetup in{};
    for (int i = 0; i < 3; ++i) {
        in.start[i] = k.start[i];
        in.end[i] = k.end[i];
    }
    in.leadCh = k.lead;
    in.step = k.step;
    in.vRange = k.cal.range;
    in.calDac = k.cal.dac;
    in.secondVariant = k.secondVariant;
    const Sweep s = computeSweep(in);
    ASSERT_EQ(s.error, k.error) << k.name;
    if (k.error != SweepError::None)
        return;
    EXPECT_EQ(s.ivSteps, k.ivSteps) << k.name;
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(s.end[i], k.endOut[i]) << k.name << " channel " << i;
        EXPECT_EQ(s.inc[i], k.inc[i]) << k.name << " channel " << i;
    }
    EXPECT_DOUBLE_EQ(s.step, k.stepOut) << k.name;
}

// Only channel a is narrowed, to 0..10 V, so that a last step past 10 V leaves the range.
Cal narrowA()
{
    Cal c = unitCal();
    c.range[0][0] = 0;
    c.range[0][1] = 10;
    return c;
}

// The offset of 2000.5 puts 0 V of channel b half-way between two codes. It rounds to 2001, so the
// table expects 0.5 / 20 = 0.025 V back.
Cal realistic()
{
    Cal c{};
    const double range[3][2] = {{-150, 150}, {-80, 80}, {-300, 300}};
    const double dac[4][2] = {{2048, 10}, {2000.5, 20}, {32768, 100}, {32000, 90}};
    std::copy(&range[0][0], &range[0][0] + 6, &c.range[0][0]);
    std::copy(&dac[0][0], &dac[0][0] + 8, &c.dac[0][0]);
    return c;
}

using E = SweepError;
// The step count is the span over the step, rounded. Over 10 V, steps of 4 give 2.5, rounded to 3,
// and end at 12 V; that stands in a wide range but is shortened to 2 steps and 8 V in 0..10. A
// lone step that overshoots, from 2 V by 10, cannot be shortened and is refused. The second
// variant counts points, 11 where the first counts 10 steps. Other channels divide by steps + 1 on
// the first variant, so 22 V gives 22 / 11 = 2 and ends at 20.
INSTANTIATE_TEST_SUITE_P(
    Worked, SweepCases,
    ::testing::Values(
        SweepCase{"1 V steps", unitCal(), false, {0, 0, 0}, {10, 0, 0}, 0, 1, E::None, 10, {10, 0, 0}, 1, {1, 0, 0}},
        SweepCase{"1 V steps, second variant", unitCal(), true, {0, 0, 0}, {10, 0, 0}, 0, 1, E::None, 11, {10, 0, 0}, 1,
                  {1, 0, 0}},
        SweepCase{"3 V steps end short", unitCal(), false, {0, 0, 0}, {10, 0, 0}, 0, 3, E::None, 3, {9, 0, 0}, 3,
                  {3, 0, 0}},
        SweepCase{"4 V steps overshoot the range", narrowA(), false, {0, 0, 0}, {10, 0, 0}, 0, 4, E::None, 2,
                  {8, 0, 0}, 4, {4, 0, 0}},
        SweepCase{"4 V steps in a wide range", unitCal(), false, {0, 0, 0}, {10, 0, 0}, 0, 4, E::None, 3, {12, 0, 0},
                  4, {4, 0, 0}},
        SweepCase{"downward", unitCal(), false, {10, 0, 0}, {0, 0, 0}, 0, 1, E::None, 10, {0, 0, 0}, -1, {-1, 0, 0}},
        SweepCase{"direction from start and end, not the step's sign", unitCal(), false, {0, 0, 0}, {10, 0, 0}, 0, -1,
                  E::None, 10, {10, 0, 0}, 1, {1, 0, 0}},
        SweepCase{"step larger than the span", narrowA(), false, {0, 0, 0}, {10, 0, 0}, 0, 50, E::None, 1,
                  {10, 0, 0}, 10, {10, 0, 0}},
        SweepCase{"other channels follow over steps + 1", unitCal(), false, {0, 0, 0}, {10, 22, 0}, 0, 1, E::None, 10,
                  {10, 20, 0}, 1, {1, 2, 0}},
        SweepCase{"channel c held on the first variant", unitCal(), false, {0, 0, 5}, {10, 0, 50}, 0, 1, E::None, 10,
                  {10, 0, 5}, 1, {1, 0, 0}},
        SweepCase{"channel c swept on the second variant", unitCal(), true, {0, 0, 0}, {0, 0, 10}, 2, 1, E::None, 11,
                  {0, 0, 10}, 1, {0, 0, 1}},
        SweepCase{"fixed voltage, capped at 4096 points", unitCal(), false, {1, 2, 3}, {9, 9, 9}, -1, 5000, E::None,
                  4095, {1, 2, 3}, 4096, {0, 0, 0}},
        SweepCase{"fixed voltage, second variant keeps 12 bits", unitCal(), true, {1, 2, 3}, {9, 9, 9}, 3, 5000,
                  E::None, 4095, {1, 2, 3}, 4095, {0, 0, 0}},
        SweepCase{"realistic calibration", realistic(), false, {-10, 0, 0}, {10, 0, 0}, 0, 1, E::None, 20,
                  {10, 0.025, 0}, 1, {10, 0, 0}},
        SweepCase{"zero step", unitCal(), false, {0, 0, 0}, {10, 0, 0}, 1, 0, E::ZeroStep, 0, {}, 0, {}},
        SweepCase{"step below one code", unitCal(), false, {0, 0, 0}, {10, 0, 0}, 0, 0.3, E::BelowOneCode, 0, {}, 0,
                  {}},
        SweepCase{"fixed voltage, one point is no step on the first variant", unitCal(), false, {1, 2, 3}, {9, 9, 9},
                  -1, 1, E::StepCount, 0, {}, 0, {}},
        SweepCase{"fixed voltage, one point on the second variant", unitCal(), true, {1, 2, 3}, {9, 9, 9}, -1, 1,
                  E::None, 1, {1, 2, 3}, 1, {0, 0, 0}},
        SweepCase{"fewer than one point", unitCal(), false, {0, 0, 0}, {0, 0, 0}, -1, 0.4, E::MinimalSteps, 0, {}, 0,
                  {}},
        SweepCase{"more steps than the block holds", unitCal(-65536, 65536), false, {0, 0, 0}, {5000, 0, 0}, 0, 1,
                  E::StepCount, 0, {}, 0, {}},
        SweepCase{"start equals end on the lead", unitCal(), false, {3, 0, 0}, {3, 0, 0}, 0, 1, E::StepCount, 0, {},
                  0, {}},
        SweepCase{"start equals end on the lead, second variant: one point", unitCal(), true, {0, 0, 3}, {0, 4, 3}, 2,
                  1, E::None, 1, {0, 0, 3}, 1, {0, 4, 1}},
        SweepCase{"one step overshooting is refused", narrowA(), false, {2, 0, 0}, {10, 0, 0}, 0, 10, E::OutOfRange, 0,
                  {}, 0, {}}));

TEST(SweepMathTest, ChannelCUsesThePositivePairOnlyForPositiveVoltages)
{
    Cal cal = unitCal();
    cal.dac[2][0] = 1000;
    cal.dac[3][0] = 100;
    cal.dac[3][1] = 2;
    // The braces follow the member order of SweepSetup: start, end, lead, step, range,
    // calibration, variant. Range and calibration are held by pointer, so later edits of cal act
    // on this same setup.
    SweepSetup in{{0, 0, 5}, {10, 0, 5}, 0, 1, cal.range, cal.dac, false};
    Sweep s = computeSweep(in);
    // 5 V uses the positive pair, 100 + 2 * 5 = 110, while -5 V below uses the other, 1000 - 5 =
    // 995.
    EXPECT_EQ(s.startCode[2], 110);
    EXPECT_DOUBLE_EQ(s.start[2], 5);
    in.start[2] = -5;
    s = computeSweep(in);
    EXPECT_EQ(s.startCode[2], 995);
    EXPECT_DOUBLE_EQ(s.end[2], -5);
    // A held code beyond the DAC clamps to 0..65535.
    cal.dac[3][0] = 60000;
    cal.dac[3][1] = 100;
    // 60000 + 100 * 100 = 70000 does not fit, so the code stops at 65535 and the voltage reported
    // is the one it gives: 5535 / 100 = 55.35.
    in.start[2] = 100;
    s = computeSweep(in);
    EXPECT_EQ(s.startCode[2], 65535);
    EXPECT_DOUBLE_EQ(s.end[2], 55.35);
}

TEST(SweepMathTest, TwoSegmentSweeps)
{
    const Cal cal = unitCal();
    // The arguments are start, first step, turn, second step and end; direction comes from the
    // voltages, not from the steps. Going from 0 to 10 takes 11 points, and ivSteps2 is one more,
    // 12. The 11 points back bring ivSteps to 23.
    TwoSegmentSweep s = computeTwoSegmentSweep(0, 1, 10, 1, 0, cal.range[0], cal.dac[0]);
    ASSERT_EQ(s.error, SegmentError::None);
    EXPECT_EQ(s.inc1, 1);
    EXPECT_EQ(s.inc2, -1);
    EXPECT_EQ(s.ivSteps, 23);
    EXPECT_EQ(s.ivSteps2, 12);
    EXPECT_DOUBLE_EQ(s.last1, 10);
    EXPECT_DOUBLE_EQ(s.last2, 0);

    // Start equal to turn: the first step value is a number of points.
    s = computeTwoSegmentSweep(5, 4, 5, 1, 8, cal.range[0], cal.dac[0]);
    ASSERT_EQ(s.error, SegmentError::None);
    EXPECT_EQ(s.inc1, 0);
    // The 4 points at rest plus one give 5; the points 5, 6, 7 and 8 of the second segment bring
    // the total to 9.
    EXPECT_EQ(s.ivSteps2, 5);
    EXPECT_EQ(s.ivSteps, 9);
    EXPECT_DOUBLE_EQ(s.last2, 8);

    const Cal narrow = narrowA();
    s = computeTwoSegmentSweep(0, 4, 10, 4, 0, narrow.range[0], narrow.dac[0]);
    ASSERT_EQ(s.error, SegmentError::None);
    EXPECT_DOUBLE_EQ(s.last1, 8);  // one point fewer than 12 V
    // The points 0, 4 and 8 plus one give 4, and the second segment adds 3.
    EXPECT_EQ(s.ivSteps2, 4);
    EXPECT_EQ(s.ivSteps, 7);

    s = computeTwoSegmentSweep(0, 6, 10, 1, 0, narrow.range[0], narrow.dac[0]);
    // Steps of 6 V would reach 12 V, but this sweep is refused where the one with 4 V steps was
    // shortened.
    EXPECT_EQ(s.error, SegmentError::OutOfRange);
    EXPECT_DOUBLE_EQ(s.refusedEnd, 0);
    // 0.2 V rounds to an increment of 0 codes, which would never reach the turn. The next check
    // does the same for the second segment.
    EXPECT_EQ(computeTwoSegmentSweep(0, 0.2, 10, 1, 0, cal.range[0], cal.dac[0]).error, SegmentError::BelowOneCode);
    EXPECT_EQ(computeTwoSegmentSweep(0, 1, 10, 0.1, 0, cal.range[0], cal.dac[0]).error, SegmentError::BelowOneCode);
}

TEST(SweepMathTest, PairSweeps)
{
    const Cal cal = unitCal();
    // a and b each hold start, step and end. When a moves, its step fixes the count, 11 points
    // plus one, and b follows by 22 / 11 = 2 to end at 20, its own step unused. When a stands
    // still, b leads. With both still, the steps are numbers of points, and 3 and 5 give 5.
    struct Case {
        double a[3], b[3];
        PairError error;
        int64_t ivSteps;
        double aEnd, bEnd;
        int aInc, bInc;
    } cases[] = {
        {{0, 1, 10}, {0, 1, 22}, PairError::None, 12, 10, 20, 1, 2},
        {{0, 2, 10}, {3, 1, 3}, PairError::None, 7, 10, 3, 2, 0},
        {{0, 1, 0}, {10, 1, 0}, PairError::None, 12, 0, 0, 0, -1},
        {{1, 3, 1}, {2, 5, 2}, PairError::None, 5, 1, 2, 0, 0},
        {{0, 0.2, 10}, {0, 1, 5}, PairError::BelowOneCode, 0, 0, 0, 0, 0},
        {{1, 1e6, 1}, {2, 1e6, 2}, PairError::StepCount, 0, 0, 0, 0, 0},
    };
    for (const auto& k : cases) {
        const PairSweep s = computePairSweep(k.a, k.b, 0, cal.range, cal.dac);
        ASSERT_EQ(s.error, k.error) << k.a[0] << " " << k.b[0];
        if (k.error != PairError::None)
            continue;
        EXPECT_EQ(s.ivSteps, k.ivSteps);
        EXPECT_DOUBLE_EQ(s.a[2], k.aEnd);
        EXPECT_DOUBLE_EQ(s.b[2], k.bEnd);
        EXPECT_EQ(s.aInc, k.aInc);
        EXPECT_EQ(s.bInc, k.bInc);
    }
    const Cal narrow = narrowA();
    const double a[3] = {0, 4, 10}, b[3] = {0, 1, 0};
    PairSweep s = computePairSweep(a, b, 500, narrow.range, narrow.dac);
    ASSERT_EQ(s.error, PairError::None);
    // The lead ends at 8 V here too, and its 3 points plus one give 4.
    EXPECT_EQ(s.ivSteps, 4);
    EXPECT_DOUBLE_EQ(s.a[2], 8);
    EXPECT_DOUBLE_EQ(s.c, 100);  // clamped only
    const double a6[3] = {0, 6, 10};
    EXPECT_EQ(computePairSweep(a6, b, 0, narrow.range, narrow.dac).error, PairError::OutOfRangeA);
}

TEST(SweepMathTest, IdleCodesAndPolarityOfChannelC)
{
    Cal cal = unitCal();
    cal.dac[0][0] = 0.5;
    cal.dac[2][0] = 1000;
    cal.dac[3][0] = 100;
    cal.dac[3][1] = 2;
    const double v[3] = {2, 500, -10};
    // 2 V gives 2 + 0.5 = 2.5 and so code 3, whose own voltage is 2.5. Channel c at -10 V takes
    // pair 2, 1000 - 10 = 990; at 10 V it takes pair 3, 100 + 2 * 10 = 120.
    IdleCodes r = computeIdleCodes(v, cal.range, cal.dac, false);
    EXPECT_EQ(r.code[0], 3);            // 2.5 rounds away from zero
    EXPECT_DOUBLE_EQ(r.volts[0], 2.5);
    EXPECT_EQ(r.code[1], 100);          // clamped to the range first
    EXPECT_EQ(r.code[2], 990);
    EXPECT_FALSE(r.positiveC);
    const double w[3] = {0, 0, 10};
    r = computeIdleCodes(w, cal.range, cal.dac, false);
    EXPECT_EQ(r.code[2], 120);
    EXPECT_TRUE(r.positiveC);
    r = computeIdleCodes(w, cal.range, cal.dac, true);
    EXPECT_EQ(r.code[2], 1010);  // second variant: pair 2 throughout
}

TEST(SweepMathTest, NonFiniteArgumentsAreNamedAndNothingIsComputed)
{
    const Cal cal = unitCal();
    const double nan = std::nan(""), inf = HUGE_VAL;
    struct MainCase {
        int index; // 0..2 start, 3..5 end, 6 step
        double value;
        const char* name;
    } mainCases[] = {{0, nan, "start[0]"}, {4, -inf, "end[1]"}, {5, inf, "end[2]"}, {6, nan, "step"}, {6, inf, "step"}};
    for (const MainCase& k : mainCases) {
        // Lead -1 does not use the end voltages and lead 0 holds channel c, yet a bad value there
        // is refused all the same. With -1 the step is a number of points, hence 5.
        for (int lead : {0, -1}) {
            SweepSetup in{{1, 2, 3}, {9, 9, 3}, lead, lead < 0 ? 5.0 : 1.0, cal.range, cal.dac, false};
            (k.index < 3 ? in.start[k.index] : k.index < 6 ? in.end[k.index - 3] : in.step) = k.value;
            const Sweep s = computeSweep(in);
            EXPECT_EQ(s.error, SweepError::NotFinite) << k.name;
            EXPECT_STREQ(s.argument, k.name);
        }
    }

    const double args[5] = {0, 1, 10, 1, 0};
    const char* names[5] = {"start", "step1", "turn", "step2", "end"};
    for (int i = 0; i < 5; ++i) {
        double a[5];
        std::copy(args, args + 5, a);
        // NaN and infinity take turns, and just one argument is bad at a time, so the name
        // returned can only be that one.
        a[i] = i % 2 ? -inf : nan;
        const TwoSegmentSweep s = computeTwoSegmentSweep(a[0], a[1], a[2], a[3], a[4], cal.range[0], cal.dac[0]);
        EXPECT_EQ(s.error, SegmentError::NotFinite) << names[i];
        EXPECT_STREQ(s.argument, names[i]);
    }

    const char* pairNames[7] = {"vaStart", "vaStep", "vaEnd", "vbStart", "vbStep", "vbEnd", "vc"};
    for (int i = 0; i < 7; ++i) {
        double v[7] = {0, 1, 10, 0, 1, 5, 0};
        v[i] = i % 2 ? nan : inf;
        // The array is passed in parts without copying: v[0] to v[2] for a, v[3] to v[5] for b,
        // and v[6] for c.
        const PairSweep s = computePairSweep(v, v + 3, v[6], cal.range, cal.dac);
        EXPECT_EQ(s.error, PairError::NotFinite) << pairNames[i];
        EXPECT_STREQ(s.argument, pairNames[i]);
    }

    const double idle[3] = {1, nan, -inf};
    // Two values are bad, and the first of them is named.
    EXPECT_STREQ(computeIdleCodes(idle, cal.range, cal.dac, false).nonFinite, "v[1]");
    const double fine[3] = {1, 2, 3};
    EXPECT_EQ(computeIdleCodes(fine, cal.range, cal.dac, false).nonFinite, nullptr);
}

// Steps given as point counts or as code increments far beyond what the
// block holds are refused before any code is reckoned from them; run under
// UBSan this shows no overflowing conversion or product is left.
TEST(SweepMathTest, HugeStepsAreRefusedWithoutOverflow)
{
    const Cal cal = unitCal();
    // A signed 64-bit integer ends near 9.22e18, so 9.3e18 lies just past it and the others far
    // beyond.
    for (double huge : {1e19, -1e19, 1e300, -1e300, 9.3e18}) {
        // Start equal to turn equal to end: both steps are point counts.
        EXPECT_EQ(computeTwoSegmentSweep(5, huge, 5, 3, 5, cal.range[0], cal.dac[0]).error, SegmentError::StepCount)
            << huge;
        EXPECT_EQ(computeTwoSegmentSweep(5, 3, 5, huge, 5, cal.range[0], cal.dac[0]).error, SegmentError::StepCount)
            << huge;
        // Start and turn differ here, so the same number is a step in volts and is refused for its
        // increment, not for a count.
        TwoSegmentSweep s = computeTwoSegmentSweep(0, huge, 10, 1, 0, cal.range[0], cal.dac[0]);
        EXPECT_EQ(s.error, SegmentError::AboveCodeRange) << huge;
        EXPECT_STREQ(s.argument, "step1");
        s = computeTwoSegmentSweep(0, 1, 10, huge, 0, cal.range[0], cal.dac[0]);
        EXPECT_EQ(s.error, SegmentError::AboveCodeRange) << huge;
        EXPECT_STREQ(s.argument, "step2");

        const double neither[3] = {1, huge, 1};
        EXPECT_EQ(computePairSweep(neither, neither, 0, cal.range, cal.dac).error, PairError::StepCount) << huge;
        const double swept[3] = {0, huge, 10}, held[3] = {2, 1, 2};
        PairSweep p = computePairSweep(swept, held, 0, cal.range, cal.dac);
        EXPECT_EQ(p.error, PairError::AboveCodeRange) << huge;
        EXPECT_STREQ(p.argument, "vaStep");
        p = computePairSweep(held, swept, 0, cal.range, cal.dac);
        EXPECT_EQ(p.error, PairError::AboveCodeRange) << huge;
        EXPECT_STREQ(p.argument, "vbStep");

        // The lead step is clamped to the span; the count is what remains.
        SweepSetup in{{0, 0, 0}, {10, 0, 0}, 0, huge, cal.range, cal.dac, false};
        // The range is 200 V wide, so the step becomes 200, and 10 / 200 rounds to 0 steps.
        EXPECT_EQ(computeSweep(in).error, SweepError::StepCount) << huge;
        in.leadCh = -1;
        // Without a lead, a huge number of points is merely capped, while a negative one falls
        // below the minimum of 1.
        EXPECT_EQ(computeSweep(in).error, huge > 0 ? SweepError::None : SweepError::MinimalSteps) << huge;
    }
    // A step of 32768 codes or more fits no increment; 32767 still does.
    const Cal wide = unitCal(-1e5, 1e5);
    EXPECT_EQ(computeTwoSegmentSweep(-100, 32768, 100, 1, 0, wide.range[0], wide.dac[0]).error,
              SegmentError::AboveCodeRange);
    // This rules out one error only; the call may still be refused for another reason.
    EXPECT_NE(computeTwoSegmentSweep(-100, 32767, 100, 1, 0, wide.range[0], wide.dac[0]).error,
              SegmentError::AboveCodeRange);
}

// Ranges wide enough to make the lead's step and count overflow any integer:
// refused as counts the block cannot take.
TEST(SweepMathTest, AbsurdRangesGiveNoOverflow)
{
    Cal wide = unitCal(-1e300, 1e300);
    SweepSetup in{{-1e300, 0, 0}, {1e300, 0, 0}, 0, 1e300, wide.range, wide.dac, true};
    EXPECT_EQ(computeSweep(in).error, SweepError::StepCount);
    // 2e300 / 1e280 is 2e20 steps, more than 64 bits can count.
    in.step = 1e280;
    EXPECT_EQ(computeSweep(in).error, SweepError::StepCount);
    EXPECT_EQ(computeTwoSegmentSweep(-1e300, 1, 1e300, 1, -1e300, wide.range[0], wide.dac[0]).error,
              SegmentError::StepCount);
    const double a[3] = {-1e300, 1, 1e300}, b[3] = {0, 1, 0};
    EXPECT_EQ(computePairSweep(a, b, 0, wide.range, wide.dac).error, PairError::StepCount);
    const double idle[3] = {1e300, -1e300, 1e300};
    // 1e300 is huge but still finite, so no argument is named.
    EXPECT_EQ(computeIdleCodes(idle, wide.range, wide.dac, false).nonFinite, nullptr);
}

TEST(SweepMathTest, VoltageTableWrapsSixteenBitCodes)
{
    const double pair[2] = {0, 1};
    std::vector<double> t(3);
    // The arguments after the length are the first code, the increment and the calibration pair.
    // 65535 + 1 comes round to 0, so the table goes on with 0 and 1 V.
    fillVoltageTable(t.data(), 3, 65535, 1, pair);
    EXPECT_EQ(t, (std::vector<double>{65535, 0, 1}));
    const double cal[2] = {2048, 10};
    // (2148 - 2048) / 10 gives 10 V, and each increment of -10 codes takes off 1 V.
    fillVoltageTable(t.data(), 3, 2148, -10, cal);
    EXPECT_EQ(t, (std::vector<double>{10, 9, 8}));
}

} // namespace
