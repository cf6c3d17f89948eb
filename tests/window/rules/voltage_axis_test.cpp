// An acquisition against the voltage axis of the data set on screen: the
// same frames and points, its offset a line within a quarter of the data
// set's step and each point within a step; checked against hand-written
// buffers and against the noise of measured voltages at the finest step.
#include "voltageaxis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

struct Buffer {
    unsigned frames, points;
    std::vector<double> data; // per frame: voltages, then currents
};

// A single-ended sweep 0, 1, ..., points - 1 V (times `step`) in every
// frame, with currents that differ by frame.
Buffer sweep(unsigned frames, unsigned points, double shift = 0.0, double step = 1.0)
{
    Buffer b{frames, points, {}};
    for (unsigned f = 0; f < frames; ++f) {
        for (unsigned j = 0; j < points; ++j)
            b.data.push_back(j * step + shift);
        for (unsigned j = 0; j < points; ++j)
            b.data.push_back(-1e-6 * (f + 1) / (j + 1));
    }
    return b;
}

Buffer with(Buffer b, std::size_t index, double value)
{
    b.data[index] = value;
    return b;
}

voltageaxis::Axis axisOf(const Buffer& b)
{
    return {b.data.data(), b.frames, b.points};
}

} // namespace

TEST(SameVoltageAxis, AnOffsetLineWithinAQuarterStepAndEachPointWithinAStep)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Up 0, 2, 4 V and back: the turn repeats its voltage.
    const Buffer symmetric{1, 6, {0, 2, 4, 4, 2, 0, -1, -2, -3, -3, -2, -1}};
    // Up 0, 2.6, 5.2 V and back: another step.
    const Buffer symmetricWider{1, 6, {0, 2.6, 5.2, 5.2, 2.6, 0, -1, -2, -3, -3, -2, -1}};
    const Buffer fixed{1, 3, {-60, -60, -60, 0, 0, 0}};
    // Every point a third of a step off, alternately up and down.
    Buffer scattered = sweep(1, 8);
    for (unsigned j = 0; j < 8; ++j)
        scattered.data[j] += j % 2 ? -0.33 : 0.33;
    const struct {
        const char* what;
        Buffer dataSet;
        Buffer acquired;
        bool same;
    } cases[] = {
        {"the same voltages", sweep(1, 5), sweep(1, 5), true},
        {"other currents", sweep(1, 5), with(sweep(1, 5), 7, -5e-6), true},
        {"a reading's noise", sweep(1, 5), sweep(1, 5, 0.01), true},
        {"a third of a step at every point, either way", sweep(1, 8), scattered, true},
        {"a quarter of the step", sweep(1, 5), sweep(1, 5, 0.25), true},
        {"past a quarter of the step", sweep(1, 5), sweep(1, 5, 0.26), false},
        {"moved by half a step", sweep(1, 5), sweep(1, 5, 0.5), false},
        {"moved the other way", sweep(1, 5), sweep(1, 5, -0.5), false},
        {"moved by a step", sweep(1, 5), sweep(1, 5, 1.0), false},
        // The ends of a wider step lie 0.4 V from the data set's.
        {"another step", sweep(1, 5), sweep(1, 5, 0.0, 1.1), false},
        {"another step around the same middle", sweep(1, 5), sweep(1, 5, -0.4, 1.2), false},
        {"a symmetric sweep of another step", symmetric, symmetricWider, false},
        {"one point a third of a step off", sweep(1, 5), with(sweep(1, 5), 2, 2.33), true},
        {"one point more than a step off", sweep(1, 5), with(sweep(1, 5), 2, 3.1), false},
        {"the last point drawn away", sweep(1, 5), with(sweep(1, 5), 4, 4.7), false},
        {"one point more", sweep(1, 5), sweep(1, 6), false},
        {"one point less", sweep(1, 5), sweep(1, 4), false},
        {"another number of frames", sweep(2, 5), sweep(1, 5), false},
        {"the second frame's voltages", sweep(2, 5), sweep(2, 5), true},
        {"the second frame off", sweep(2, 5), with(sweep(2, 5), 10 + 3, 4.5), false},
        // The turn's gap of 0 V leaves the step at 2 V.
        {"a symmetric sweep's turn", symmetric, with(with(symmetric, 2, 4.4), 3, 3.6), true},
        {"a symmetric sweep moved", symmetric, {1, 6, {1, 3, 5, 5, 3, 1, -1, -2, -3, -3, -2, -1}}, false},
        // An axis that does not move gives no step: only the same voltages.
        {"a fixed axis", fixed, fixed, true},
        {"a fixed axis moved", fixed, with(fixed, 1, -59.99), false},
        {"no number acquired", sweep(1, 5), with(sweep(1, 5), 1, nan), false},
        {"no number held", with(sweep(1, 5), 1, nan), sweep(1, 5), false},
        {"an infinite step held", with(sweep(1, 5), 0, -std::numeric_limits<double>::infinity()),
         with(sweep(1, 5), 0, 7.0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(voltageaxis::sameVoltageAxis(axisOf(c.dataSet), axisOf(c.acquired)), c.same) << c.what;
}

// Measured voltages at the finest step: 0.1 V set on the 16-bit DAC of
// the second variant gives 0.0997 V; each reading scatters by one ADC code
// (9.2 mV) and its rounding, so the offset between an acquisition and a
// data set of one trace scatters by about 13.5 mV. Taken here as 15 mV on a
// sweep over the whole grid-2 range, 5000 points, in many draws.
TEST(SameVoltageAxis, MeasuredNoiseAtTheFinestStepNeverMissesAndHalfAStepAlwaysDoes)
{
    const unsigned points = 5000;
    const double step = 0.0997;
    std::mt19937 random(20261218);
    std::normal_distribution<double> noise(0.0, 0.015);
    for (unsigned draw = 0; draw < 100; ++draw) {
        const Buffer dataSet = sweep(1, points, -100.0, step);
        Buffer acquired = dataSet;
        Buffer shifted = sweep(1, points, -100.0 + step / 2, step);
        for (unsigned j = 0; j < points; ++j) {
            const double scatter = noise(random);
            acquired.data[j] += scatter;
            shifted.data[j] += scatter;
        }
        ASSERT_TRUE(voltageaxis::sameVoltageAxis(axisOf(dataSet), axisOf(acquired))) << "draw " << draw;
        ASSERT_FALSE(voltageaxis::sameVoltageAxis(axisOf(dataSet), axisOf(shifted))) << "draw " << draw;
    }
}

TEST(SameVoltageAxis, NothingToCompareIsNoAgreement)
{
    const Buffer b = sweep(1, 3);
    EXPECT_FALSE(voltageaxis::sameVoltageAxis({nullptr, 1, 3}, axisOf(b)));
    EXPECT_FALSE(voltageaxis::sameVoltageAxis(axisOf(b), {nullptr, 1, 3}));
}
