// An acquisition against the voltage axis of the data set on screen: the
// same frames and points, each voltage within a quarter of the data set's
// step there; checked against hand-written buffers.
#include "voltageaxis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct Buffer {
    unsigned frames, points;
    std::vector<double> data; // per frame: voltages, then currents
};

// A single-ended sweep 0, 1, ..., points - 1 V in every frame, with
// currents that differ by frame.
Buffer sweep(unsigned frames, unsigned points, double shift = 0.0)
{
    Buffer b{frames, points, {}};
    for (unsigned f = 0; f < frames; ++f) {
        for (unsigned j = 0; j < points; ++j)
            b.data.push_back(j + shift);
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

TEST(SameVoltageAxis, PointByPointWithinAQuarterOfTheStepThere)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Up 0, 2, 4 V and back: the turn repeats its voltage.
    const Buffer symmetric{1, 6, {0, 2, 4, 4, 2, 0, -1, -2, -3, -3, -2, -1}};
    const Buffer fixed{1, 3, {-60, -60, -60, 0, 0, 0}};
    const struct {
        const char* what;
        Buffer dataSet;
        Buffer acquired;
        bool same;
    } cases[] = {
        {"the same voltages", sweep(1, 5), sweep(1, 5), true},
        {"other currents", sweep(1, 5), with(sweep(1, 5), 7, -5e-6), true},
        {"a reading's noise", sweep(1, 5), sweep(1, 5, 0.01), true},
        {"a quarter of the step", sweep(1, 5), sweep(1, 5, 0.25), true},
        {"past a quarter of the step", sweep(1, 5), sweep(1, 5, 0.26), false},
        {"moved by a step", sweep(1, 5), sweep(1, 5, 1.0), false},
        {"moved the other way", sweep(1, 5), sweep(1, 5, -0.5), false},
        {"one point off", sweep(1, 5), with(sweep(1, 5), 2, 2.3), false},
        // An end point has one neighbour.
        {"the last point within its step", sweep(1, 5), with(sweep(1, 5), 4, 4.2), true},
        {"the last point off", sweep(1, 5), with(sweep(1, 5), 4, 4.3), false},
        {"one point more", sweep(1, 5), sweep(1, 6), false},
        {"one point less", sweep(1, 5), sweep(1, 4), false},
        {"another number of frames", sweep(2, 5), sweep(1, 5), false},
        {"the second frame's voltages", sweep(2, 5), sweep(2, 5), true},
        {"the second frame off", sweep(2, 5), with(sweep(2, 5), 10 + 3, 3.5), false},
        // The turn keeps the tolerance of its step to the next point.
        {"a symmetric sweep's turn", symmetric, with(with(symmetric, 2, 4.4), 3, 3.6), true},
        {"a symmetric sweep's turn off", symmetric, with(symmetric, 3, 3.4), false},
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

TEST(SameVoltageAxis, NothingToCompareIsNoAgreement)
{
    const Buffer b = sweep(1, 3);
    EXPECT_FALSE(voltageaxis::sameVoltageAxis({nullptr, 1, 3}, axisOf(b)));
    EXPECT_FALSE(voltageaxis::sameVoltageAxis(axisOf(b), {nullptr, 1, 3}));
}
