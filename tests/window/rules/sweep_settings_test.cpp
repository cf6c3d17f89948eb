// The sweep switches, the scan-voltage arguments in the controller's channel
// order, the fallback sweep and the DC bias taken off a scan's voltages,
// checked against hand-written tables.
#include "channelorder.h"
#include "sweepsettings.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using sweepsettings::ChannelSweep;
using sweepsettings::SweepSettings;

namespace {

// One row of the switch table. Index 0 is grid 2, 1 the collector and 2 grid 1 in each array, so a
// row can be read against the view returned for the same three switches.
struct SwitchCase {
    std::array<bool, 3> switches;       // va, vb, vc as the user left them
    std::array<bool, 3> checked;        // after the rule
    std::array<bool, 3> endEnabled;
    // True for the lead channel alone, even where two or three channels sweep, because the whole
    // scan advances by a single step.
    std::array<bool, 3> stepEnabled;
    int lead;                           // window order
    // The same lead as a controller index. The second variant swaps the outer channels, so window
    // lead 2 becomes 0 and 0 becomes 2, while the collector stays 1.
    int leadFirstVariant, leadSecondVariant;
};

const char* text(bool on) { return on ? "Sweep Enabled" : "Sweep Disabled"; }

} // namespace

// Two switches per channel value give 2 x 2 x 2 = 8 rows, so the table is exhaustive. Each row
// goes through the whole path: switches to view, view to settings, settings to the arguments of
// both variants.
TEST(SweepSwitches, EveryCombinationOfTheThreeSwitches)
{
    const SwitchCase cases[] = {
        // nothing sweeps: grid 2 is made to sweep
        {{false, false, false}, {true, false, false}, {true, false, false}, {true, false, false}, 0, 0, 2},
        {{false, false, true}, {false, false, true}, {false, false, true}, {false, false, true}, 2, 2, 0},
        {{false, true, false}, {false, true, false}, {false, true, false}, {false, true, false}, 1, 1, 1},
        // collector leads; grid 1 sweeps along with its step box disabled
        {{false, true, true}, {false, true, true}, {false, true, true}, {false, true, false}, 1, 1, 1},
        {{true, false, false}, {true, false, false}, {true, false, false}, {true, false, false}, 0, 0, 2},
        {{true, false, true}, {true, false, true}, {true, false, true}, {true, false, false}, 0, 0, 2},
        {{true, true, false}, {true, true, false}, {true, true, false}, {true, false, false}, 0, 0, 2},
        {{true, true, true}, {true, true, true}, {true, true, true}, {true, false, false}, 0, 0, 2},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "va " << c.switches[0] << " vb " << c.switches[1] << " vc "
                                        << c.switches[2]);
        const auto view = sweepsettings::sweepSwitchView(c.switches[0], c.switches[1], c.switches[2]);
        SweepSettings settings;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(view[k].checked, c.checked[k]) << "channel " << k;
            EXPECT_EQ(view[k].text.toStdString(), text(c.checked[k])) << "channel " << k;
            EXPECT_EQ(view[k].endEnabled, c.endEnabled[k]) << "channel " << k;
            EXPECT_EQ(view[k].stepEnabled, c.stepEnabled[k]) << "channel " << k;
            // Built from the view's checked state, not from the raw switches, so the row with
            // everything off already carries the forced grid 2 sweep and has a lead. The steps
            // 0.5, 1.0 and 1.5 differ by channel, which lets the step alone tell whose it is.
            settings[k] = {view[k].checked, -1.0 - k, 10.0 + k, 0.5 * (k + 1)};
        }
        // Exactly one step box is in use: the lead channel's.
        EXPECT_EQ(sweepsettings::leadChannel(settings), c.lead);
        EXPECT_TRUE(view[c.lead].stepEnabled);
        const auto first = sweepsettings::scanVoltageArguments(settings, false);
        const auto second = sweepsettings::scanVoltageArguments(settings, true);
        EXPECT_EQ(first.leadCh, c.leadFirstVariant);
        EXPECT_EQ(second.leadCh, c.leadSecondVariant);
        // The expected step is indexed by the window lead, not by leadCh. With only grid 1
        // sweeping the step is 0.5 * 3 = 1.5 in both variants, though leadCh is 2 in the first and
        // 0 in the second.
        EXPECT_EQ(first.step, 0.5 * (c.lead + 1));
        EXPECT_EQ(second.step, 0.5 * (c.lead + 1));
    }
}

TEST(ScanVoltageArguments, ValuesInTheControllerOrderOfEitherVariant)
{
    // grid 2 -10..40 step 0.5, collector -5..5 step 2, grid 1 -60..-30 step 3
    auto settings = [](bool a, bool b, bool c) {
        // The voltages stay the same in every case and only the switches vary, so a changed end
        // voltage can come only from a switch or from the channel order.
        return SweepSettings{{{a, -10.0, 40.0, 0.5}, {b, -5.0, 5.0, 2.0}, {c, -60.0, -30.0, 3.0}}};
    };
    struct Case {
        SweepSettings sweep;
        bool secondVariant;
        // Both in controller order. A channel that does not sweep ends at its own start: with the
        // collector off its end is -5, and the 5 from its settings is not used.
        std::array<double, 3> start, end;
        // Also a controller index, so it must point at the lead's entry in start and end. With
        // grid 2 and grid 1 sweeping on the second variant it is 2, where start is -10 and end is
        // 40.
        int leadCh;
        // Taken from the lead only. Collector and grid 1 together give 2.0, and grid 1's own 3.0
        // appears only when it sweeps alone.
        double step;
    };
    const Case cases[] = {
        {settings(true, false, false), false, {-10, -5, -60}, {40, -5, -60}, 0, 0.5},
        {settings(true, false, false), true, {-60, -5, -10}, {-60, -5, 40}, 2, 0.5},
        {settings(true, false, true), false, {-10, -5, -60}, {40, -5, -30}, 0, 0.5},
        {settings(true, false, true), true, {-60, -5, -10}, {-30, -5, 40}, 2, 0.5},
        {settings(false, true, true), false, {-10, -5, -60}, {-10, 5, -30}, 1, 2.0},
        {settings(false, true, true), true, {-60, -5, -10}, {-30, 5, -10}, 1, 2.0},
        {settings(false, false, true), false, {-10, -5, -60}, {-10, -5, -30}, 2, 3.0},
        {settings(false, false, true), true, {-60, -5, -10}, {-30, -5, -10}, 0, 3.0},
        // no channel sweeps: every channel ends where it starts, no lead
        {settings(false, false, false), false, {-10, -5, -60}, {-10, -5, -60}, -1, -1.0},
        {settings(false, false, false), true, {-60, -5, -10}, {-60, -5, -10}, -1, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lead " << c.leadCh << " second variant " << c.secondVariant);
        const auto args = sweepsettings::scanVoltageArguments(c.sweep, c.secondVariant);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(args.start[k], c.start[k]) << k;
            EXPECT_EQ(args.end[k], c.end[k]) << k;
        }
        EXPECT_EQ(args.leadCh, c.leadCh);
        EXPECT_EQ(args.step, c.step);
    }
}

// The fallback must hold together in both forms: as the values shown per channel and as the
// arguments derived from them for either variant.
TEST(FallbackSweep, WidgetsAndTheSweepSentAgain)
{
    const SweepSettings s = sweepsettings::fallbackSweep();
    // The two resting channels have end equal to start and a step of 1.0.
    const ChannelSweep expected[3] = {{true, 0.0, 30.0, 1.0}, {false, -5.0, -5.0, 1.0}, {false, -60.0, -60.0, 1.0}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(s[k].sweeps, expected[k].sweeps) << k;
        EXPECT_EQ(s[k].start, expected[k].start) << k;
        EXPECT_EQ(s[k].end, expected[k].end) << k;
        EXPECT_EQ(s[k].step, expected[k].step) << k;
    }
    const auto first = sweepsettings::scanVoltageArguments(s, false);
    // The extra parentheses keep the commas of the template arguments and braces from being read
    // as separate macro arguments.
    EXPECT_EQ((std::array<double, 3>{first.start[0], first.start[1], first.start[2]}),
              (std::array<double, 3>{0, -5, -60}));
    EXPECT_EQ((std::array<double, 3>{first.end[0], first.end[1], first.end[2]}), (std::array<double, 3>{30, -5, -60}));
    EXPECT_EQ(first.leadCh, 0);
    EXPECT_EQ(first.step, 1.0);
    const auto second = sweepsettings::scanVoltageArguments(s, true);
    EXPECT_EQ((std::array<double, 3>{second.start[0], second.start[1], second.start[2]}),
              (std::array<double, 3>{-60, -5, 0}));
    EXPECT_EQ((std::array<double, 3>{second.end[0], second.end[1], second.end[2]}),
              (std::array<double, 3>{-60, -5, 30}));
    // Grid 2 still leads, but its 0 to 30 sweep now sits in the third place, so the lead index has
    // to move with it.
    EXPECT_EQ(second.leadCh, 2);
    EXPECT_EQ(second.step, 1.0);
}

TEST(ChannelOrder, FirstAndThirdChangePlacesOnTheSecondVariant)
{
    // Three different values, so that any wrong exchange shows up.
    const std::array<double, 3> window{1.5, 2.5, 3.5}; // grid 2, collector, grid 1
    EXPECT_EQ(channelorder::toControllerOrder(window, false), window);
    EXPECT_EQ(channelorder::toControllerOrder(window, true), (std::array<double, 3>{3.5, 2.5, 1.5}));
    // Exchanging the first and third places twice restores the order, so the way back needs the
    // same variant flag as the way out.
    EXPECT_EQ(channelorder::toWindowOrder(channelorder::toControllerOrder(window, true), true), window);
    const std::array<unsigned, 3> codes{10u, 20u, 30u};
    EXPECT_EQ(channelorder::toControllerOrder(codes, true), (std::array<unsigned, 3>{30u, 20u, 10u}));

    // The index mapping must agree with the array mapping above. The -1 that stands for no lead
    // passes through unchanged in both variants.
    const struct {
        int window, first, second;
    } indexes[] = {{0, 0, 2}, {1, 1, 1}, {2, 2, 0}, {-1, -1, -1}};
    for (const auto& i : indexes) {
        EXPECT_EQ(channelorder::controllerChannel(i.window, false), i.first) << i.window;
        EXPECT_EQ(channelorder::controllerChannel(i.window, true), i.second) << i.window;
    }
}

// The DC bias comes off the voltages of every frame of a scan's buffer and
// leaves its currents alone.
TEST(SubtractDcBias, TheBiasComesOffEveryFramesVoltagesOnly)
{
    const struct {
        const char* name;
        // Each frame takes 2 * points values, voltages first and then currents. With 2 points the
        // second frame's voltages start at index 4, so 7 and 8 lose the bias of 2.5 while the
        // values at 2 and 3 stay.
        unsigned frames, points;
        // Subtracted with its sign: a bias of -20 turns -30 into -10 and 0 into 20, while the 0
        // among the currents remains 0.
        double dcBias;
        std::vector<double> buffer;
        std::vector<double> expected;
    } cases[] = {
        {"one frame", 1, 3, 10.0, {0, 1, 2, -1e-6, -2e-6, -3e-6}, {-10, -9, -8, -1e-6, -2e-6, -3e-6}},
        {"two frames", 2, 2, 2.5, {5, 6, -1e-6, -2e-6, 7, 8, -3e-6, -4e-6},
         {2.5, 3.5, -1e-6, -2e-6, 4.5, 5.5, -3e-6, -4e-6}},
        {"negative bias", 1, 2, -20.0, {-30, 0, -5e-7, 0}, {-10, 20, -5e-7, 0}},
        {"no bias", 2, 1, 0.0, {1, -1e-6, 2, -2e-6}, {1, -1e-6, 2, -2e-6}},
        // Only the frames named: what follows them is not the scan's.
        {"frames named only", 1, 1, 1.0, {4, -1e-6, 9, 9}, {3, -1e-6, 9, 9}},
        {"no frames", 0, 2, 5.0, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"no points", 3, 0, 5.0, {1, 2}, {1, 2}},
    };
    for (const auto& c : cases) {
        // The subtraction works in place, so it gets a copy and the table's row stays untouched.
        std::vector<double> buffer = c.buffer;
        sweepsettings::subtractDcBias(buffer.data(), c.frames, c.points, c.dcBias);
        EXPECT_EQ(buffer, c.expected) << c.name;
    }
}
