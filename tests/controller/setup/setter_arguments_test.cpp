// Every setter that takes volts, steps or times, fed each value a caller can
// pass by mistake (not a number, infinities, values beyond any integer, zero,
// negative), with no unit, with an idle unit and with a running scan.
//
// A value that is no number is refused with the member's failure result, one
// line naming the argument, nothing written to the unit and the host copy of
// the block, the run flag and the caller's variables untouched. Finite values
// keep the members' rules: voltages are clamped into the channel's range and
// written back, steps beyond the block are refused. Run under UBSan the table
// shows no conversion or product overflows on the way.
#include "ScanFixture.h"

#include "block/ConfigBlock.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using namespace scantest;

namespace {

enum class Member { DefVoltages, Sweep, SweepPoints, TwoSegment, TwoSegmentHeld, Pair, SyncParameters };

enum Value : unsigned { NaN, PlusInf, MinusInf, PlusHuge, MinusHuge, PlusE19, MinusE19, Zero, Negative, VALUE_COUNT };
const char* const VALUE_NAMES[VALUE_COUNT] = {"NaN",      "PlusInf",   "MinusInf", "Plus1e300", "Minus1e300",
                                              "Plus1e19", "Minus1e19", "Zero",     "Negative"};
double valueOf(Value v)
{
    switch (v) {
    case NaN:
        return std::numeric_limits<double>::quiet_NaN();
    case PlusInf:
        return HUGE_VAL;
    case MinusInf:
        return -HUGE_VAL;
    case PlusHuge:
        return 1e300;
    case MinusHuge:
        return -1e300;
    case PlusE19:
        return 1e19;
    case MinusE19:
        return -1e19;
    case Zero:
        return 0.0;
    default:
        return -5.0;
    }
}
bool finite(Value v) { return v >= PlusHuge; }
constexpr unsigned bit(Value v) { return 1u << v; }
constexpr unsigned HUGE_STEPS = bit(PlusHuge) | bit(MinusHuge) | bit(PlusE19) | bit(MinusE19);

enum class State { Disconnected, Connected, Running };
const char* stateName(State s)
{
    return s == State::Disconnected ? "Disconnected" : s == State::Connected ? "Connected" : "Running";
}

// One argument of one member: its place in the member's argument list, the
// name its refusal line gives, and which finite values the member refuses
// from the baseline call (the others are taken).
struct Argument {
    Member member;
    const char* label; // for the test's name
    unsigned index;
    const char* name;
    unsigned refusedFinite;
};

// Baselines with the fixture's calibration (a: 10 codes/V, b: 20 codes/V,
// channel ranges a ±150 V, b ±80 V, c ±300 V):
// - setDefVoltages {1, 2, -5};
// - sweep of a from 0 V to 20 V in 1 V steps, b 0 to 5 V, c held at -10 V;
//   with no lead channel, 11 points;
// - two segments on a: 0 V up to 10 V in 1 V steps and back down to 0 V;
//   held: start = turn = end = 0 V with 3 and 3 points;
// - a and b together: a 0..10 V by 1 V, b 0..5 V by 1 V, c -10 V;
// - sync parameters: 1 us, window from 10 us to the period's end.
const Argument ARGUMENTS[] = {
    {Member::DefVoltages, "DefVoltages_v0", 0, "v[0]", 0},
    {Member::DefVoltages, "DefVoltages_v1", 1, "v[1]", 0},
    {Member::DefVoltages, "DefVoltages_v2", 2, "v[2]", 0},
    {Member::Sweep, "Sweep_start0", 0, "start[0]", 0},
    {Member::Sweep, "Sweep_start1", 1, "start[1]", 0},
    {Member::Sweep, "Sweep_start2", 2, "start[2]", 0},
    // Start equal to end on the lead: no step to make.
    {Member::Sweep, "Sweep_end0", 3, "end[0]", bit(Zero)},
    {Member::Sweep, "Sweep_end1", 4, "end[1]", 0},
    {Member::Sweep, "Sweep_end2", 5, "end[2]", 0},
    // Clamped to the lead's span, a step as wide as the range leaves no step
    // inside the sweep; zero is no step; a negative step takes its size only.
    {Member::Sweep, "Sweep_step", 6, "step", HUGE_STEPS | bit(Zero)},
    // Points: capped at 4096, fewer than one refused.
    {Member::SweepPoints, "SweepPoints_step", 6, "step", bit(MinusHuge) | bit(MinusE19) | bit(Zero) | bit(Negative)},
    {Member::TwoSegment, "TwoSegment_start", 0, "start", 0},
    // Beyond a 16-bit increment, or below one code.
    {Member::TwoSegment, "TwoSegment_step1", 1, "step1", HUGE_STEPS | bit(Zero)},
    {Member::TwoSegment, "TwoSegment_turn", 2, "turn", 0},
    {Member::TwoSegment, "TwoSegment_step2", 3, "step2", HUGE_STEPS | bit(Zero)},
    {Member::TwoSegment, "TwoSegment_end", 4, "end", 0},
    // Point counts beyond the block.
    {Member::TwoSegmentHeld, "TwoSegmentHeld_step1", 1, "step1", HUGE_STEPS},
    {Member::TwoSegmentHeld, "TwoSegmentHeld_step2", 3, "step2", HUGE_STEPS},
    {Member::Pair, "Pair_vaStart", 0, "vaStart", 0},
    {Member::Pair, "Pair_vaStep", 1, "vaStep", HUGE_STEPS | bit(Zero)},
    {Member::Pair, "Pair_vaEnd", 2, "vaEnd", 0},
    {Member::Pair, "Pair_vbStart", 3, "vbStart", 0},
    // With a swept as well, b's step comes from the count: its own is unused.
    {Member::Pair, "Pair_vbStep", 4, "vbStep", 0},
    {Member::Pair, "Pair_vbEnd", 5, "vbEnd", 0},
    {Member::Pair, "Pair_vc", 6, "vc", 0},
    // Below 1 us the multiplier table, from 1 us the divider capped at 255.
    {Member::SyncParameters, "SyncParameters_timeRes", 0, "timeRes", 0},
};

// The values a call handed back to its caller, with the range each belongs
// in (NaN bounds: no range to check).
struct Returned {
    std::vector<double> passed;
    std::vector<double> values;
    std::vector<std::array<double, 2>> ranges;
};

// The block's host copy as it would be packed, without the run flag, and
// the software grouping that is not in the block.
struct HostCopy {
    std::array<uint8_t, 64> packet{};
    bool trmAvg = false;
    uint32_t trmAvgGroup = 0;
    bool operator==(const HostCopy& o) const
    {
        return packet == o.packet && trmAvg == o.trmAvg && trmAvgGroup == o.trmAvgGroup;
    }
};

// Failure messages show the case by name, not as bytes.
void PrintTo(const Argument& arg, std::ostream* os) { *os << arg.label; }
void PrintTo(Value v, std::ostream* os) { *os << VALUE_NAMES[v]; }
void PrintTo(State s, std::ostream* os) { *os << stateName(s); }

using Case = std::tuple<Argument, Value, State>;

class SetterArgumentsTest : public ScanFixture, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        SetUpUnit(false);
        const State state = std::get<2>(GetParam());
        if (state == State::Running) {
            ASSERT_EQ(c->startScan(), 1);
        }
        if (state == State::Disconnected)
            c->connected = false;
        mark();
    }

    HostCopy hostCopy()
    {
        std::lock_guard<std::recursive_mutex> lock(c->cfgMutex);
        HostCopy h;
        const bool run = c->run_en;
        c->run_en = false;
        rafton::packConfigBlock(*c, false, false, h.packet.data());
        c->run_en = run;
        h.trmAvg = c->trmAvg;
        h.trmAvgGroup = c->trmAvgGroup;
        return h;
    }

    std::array<double, 2> range(int channel) const { return {c->vRange[channel][0], c->vRange[channel][1]}; }

    // Calls the member with the argument set to value; what it handed back.
    int call(const Argument& arg, double value, Returned& out)
    {
        const double none = std::numeric_limits<double>::quiet_NaN();
        switch (arg.member) {
        case Member::DefVoltages: {
            double v[3] = {1, 2, -5};
            v[arg.index] = value;
            out.passed.assign(v, v + 3);
            const int result = c->setDefVoltages(v);
            out.values.assign(v, v + 3);
            out.ranges = {range(0), range(1), range(2)};
            return result;
        }
        case Member::Sweep:
        case Member::SweepPoints: {
            double a[7] = {0, 0, -10, 20, 5, -10, arg.member == Member::Sweep ? 1.0 : 11.0};
            a[arg.index] = value;
            int lead = arg.member == Member::Sweep ? 0 : -1;
            double* start = a;
            double* end = a + 3;
            out.passed.assign(a, a + 7);
            const int result = c->setScanVoltages(start, end, lead, a[6]);
            out.values.assign(a, a + 7);
            out.ranges = {range(0), range(1), range(2), range(0), range(1), range(2), {none, none}};
            return result;
        }
        case Member::TwoSegment:
        case Member::TwoSegmentHeld: {
            double a[5] = {0, 1, 10, 1, 0};
            if (arg.member == Member::TwoSegmentHeld)
                a[1] = a[3] = 3, a[2] = 0;
            a[arg.index] = value;
            return c->setScanVoltages(0u, a[0], a[1], a[2], a[3], a[4]);
        }
        case Member::Pair: {
            double a[7] = {0, 1, 10, 0, 1, 5, -10};
            a[arg.index] = value;
            out.passed.assign(a, a + 7);
            const int result = c->setScanVoltages(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
            out.values.assign(a, a + 7);
            out.ranges = {range(0), {none, none}, range(0), range(1), {none, none}, range(1), range(2)};
            return result;
        }
        case Member::SyncParameters: {
            double timeRes = value;
            unsigned acqStart = 10, acqEnd = 0, delay = 100;
            out.passed = {timeRes};
            const int result = c->setSyncScanParameters(timeRes, acqStart, acqEnd, delay, false);
            out.values = {timeRes};
            out.ranges = {{none, none}};
            return result;
        }
        }
        return -1;
    }

    // Whether the member stops a running scan by its own rule also when it
    // refuses a finite value: the main sweep stops before it computes, the
    // 7-value sweep clears the run flag in every state.
    static bool stopsOnRefusal(Member m) { return m == Member::Sweep || m == Member::SweepPoints || m == Member::Pair; }
    static bool stopsOnSuccess(Member m) { return m == Member::Pair; }
    static bool setsSteps(Member m) { return m != Member::DefVoltages && m != Member::SyncParameters; }
};

TEST_P(SetterArgumentsTest, RefusedOrTakenByTheMembersRules)
{
    const auto& [arg, value, state] = GetParam();
    const HostCopy before = hostCopy();
    const bool wasRunning = c->run_en;
    const unsigned writesBefore = usbsim::callCount(usbsim::Op::WriteData);

    Returned out;
    const int result = call(arg, valueOf(value), out);
    const std::vector<std::string> errors = memberErrors();

    if (!finite(value)) {
        EXPECT_EQ(result, 0);
        ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
        EXPECT_NE(errors[0].find(std::string("-> ") + arg.name + " is not a finite number\n"), std::string::npos)
            << errors[0];
        EXPECT_TRUE(hostCopy() == before);
        EXPECT_EQ(c->run_en.load(), wasRunning);
        EXPECT_EQ(usbsim::callCount(usbsim::Op::WriteData), writesBefore);
        // Nothing was written back: the refused value and the others stand
        // (compared bit for bit, so NaN matches itself).
        ASSERT_EQ(out.values.size(), out.passed.size());
        for (std::size_t i = 0; i < out.values.size(); ++i)
            EXPECT_EQ(std::memcmp(&out.values[i], &out.passed[i], sizeof(double)), 0) << "argument " << i;
        return;
    }

    const bool refused = (arg.refusedFinite & bit(value)) != 0;
    if (refused) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
        EXPECT_TRUE(hostCopy() == before);
        const bool stopped = stopsOnRefusal(arg.member) && state != State::Disconnected;
        EXPECT_EQ(c->run_en.load(), wasRunning && !stopped && arg.member != Member::Pair);
        return;
    }

    EXPECT_EQ(result, 1);
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    EXPECT_EQ(c->run_en.load(), wasRunning && !stopsOnSuccess(arg.member));
    for (std::size_t i = 0; i < out.values.size(); ++i) {
        EXPECT_TRUE(std::isfinite(out.values[i])) << "argument " << i;
        const auto& r = out.ranges[i];
        if (!std::isnan(r[0])) {
            // Clamped into the range, then as the codes give it: within a code.
            EXPECT_GE(out.values[i], r[0] - 1) << "argument " << i;
            EXPECT_LE(out.values[i], r[1] + 1) << "argument " << i;
        }
    }
    if (setsSteps(arg.member)) {
        EXPECT_GE(c->iv_steps, 1);
        EXPECT_LE(c->iv_steps, 4095);
    }
    if (arg.member == Member::SyncParameters) {
        EXPECT_GT(out.values[0], 0);
    }
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    const auto& [arg, value, state] = info.param;
    return std::string(arg.label) + "_" + VALUE_NAMES[value] + "_" + stateName(state);
}

std::vector<Value> allValues()
{
    std::vector<Value> values;
    for (unsigned v = 0; v < VALUE_COUNT; ++v)
        values.push_back(static_cast<Value>(v));
    return values;
}

INSTANTIATE_TEST_SUITE_P(Setters, SetterArgumentsTest,
                         ::testing::Combine(::testing::ValuesIn(ARGUMENTS), ::testing::ValuesIn(allValues()),
                                            ::testing::Values(State::Disconnected, State::Connected, State::Running)),
                         caseName);

} // namespace
