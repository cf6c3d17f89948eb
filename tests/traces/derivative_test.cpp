/*
 * Checks the derivative functions and the trace ranges against numpy's reference values, stencils
 * worked by hand and edge cases. A frame is n voltages followed by n currents, and frames lie one
 * after another; frameOf builds one frame, and derive runs one function over the whole block. The
 * output holds n values per frame. Several tests rely on sweeps that go there and back being cut
 * in the middle into two runs that share no window.
 */
#include "derivative.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Indexed from 0, as the fixtures store the method, while the trace messages print index + 1 to
// match the function names.
const DerivativeFunction methods[5] = {derivMethod1, derivMethod2, derivMethod3, derivMethod4, derivMethod5};

// One frame of n voltages then n currents, I from U.
template <typename F>
std::vector<double> frameOf(const std::vector<double>& U, F current)
{
    std::vector<double> src(U);
    for (double u : U)
        src.push_back(current(u));
    return src;
}

// Runs fn over all frames and returns n values per frame. The return code goes to result only when
// a caller asks for it; the tests expect 1 when derivatives were computed and 0 when there were
// too few points or no frames.
std::vector<double> derive(DerivativeFunction fn, const std::vector<double>& src, unsigned n, unsigned frames,
                           int* result = nullptr)
{
    // The -99 filling makes a point that fn leaves unwritten show up, so an expected 0 proves that
    // a zero was really stored.
    std::vector<double> dst(std::size_t(n) * frames, -99.0);
    const int r = fn(src.data(), dst.data(), n, frames);
    if (result)
        *result = r;
    return dst;
}

TEST(DerivativeMethods, MatchNumpyReferenceOnUnevenGrids)
{
    const auto fixtures = loadDerivativeFixtures(VELTOR_TEST_DATA_DIR "/derivative_fixtures.txt");
    // The loader answers a missing or malformed file with an empty list, which would let the loop
    // below pass without checking anything. The exact count also catches a file cut off between
    // two cases.
    ASSERT_EQ(fixtures.size(), 45u);
    for (const DerivativeFixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        int result = -1;
        const std::vector<double> dst = derive(methods[f.method], f.src, f.n, f.frames, &result);
        EXPECT_EQ(result, f.result);
        for (std::size_t i = 0; i < dst.size(); ++i)
            EXPECT_TRUE(closeRelative(dst[i], f.dst[i])) << "point " << i << ": " << dst[i] << " vs " << f.dst[i];
    }
}

TEST(DerivativeMethods, LinearCurrentGivesItsSlopeEverywhere)
{
    const double slope = -3.7e-7;
    const std::vector<std::vector<double>> sweeps = {
        {-5.0, -4.2, -2.9, -2.6, -0.3, 0.4, 1.9, 2.0, 3.75, 5.5, 8.0, 8.3, 10.1, 12.9, 13.0, 16.6, 17.2},
        // there and back, uneven both ways
        {0.0, 0.7, 1.9, 2.4, 4.0, 5.1, 6.6, 7.0, 8.8, 9.9, 10.5, 11.9, 10.2, 9.6, 8.1, 7.7, 5.9, 4.2, 3.3, 1.6},
        // down, then up, odd length
        {9.0, 8.1, 6.6, 5.5, 4.9, 3.0, 2.2, 1.1, 0.5, -0.9, 0.2, 1.5, 2.6, 3.1, 4.8, 5.7, 7.3, 8.4, 9.9, 10.6, 12.0},
    };
    for (const auto& U : sweeps) {
        const auto n = static_cast<unsigned>(U.size());
        // Three frames with different offsets; each frame is linear.
        std::vector<double> src;
        // The offset moves each frame's currents by 1e-6 but leaves the slope alone, so a window
        // that reached into the next frame would give a wrong value.
        for (int f = 0; f < 3; ++f) {
            const auto frame = frameOf(U, [&](double u) { return 1e-6 * f + slope * u; });
            src.insert(src.end(), frame.begin(), frame.end());
        }
        for (int m = 0; m < 5; ++m) {
            SCOPED_TRACE(testing::Message() << "method " << m + 1 << ", n " << n);
            int result = 0;
            const auto D = derive(methods[m], src, n, 3, &result);
            ASSERT_EQ(result, 1);
            // The tolerance is 1e-9 of the slope, about 3.7e-16, because these voltages and
            // currents are not exact in binary.
            for (double d : D)
                EXPECT_NEAR(d, slope, 1e-12 * std::abs(slope) * 1e3);
        }
    }
}

TEST(DerivativeMethods, SquareCurrentGivesExactStencilValues)
{
    // Integer voltages and I = U², so every sum is exact and each value is
    // one rounded quotient of the stencil.
    const std::vector<double> U = {0, 1, 3, 4, 7, 8, 10, 13, 15};
    const auto src = frameOf(U, [](double u) { return u * u; });
    // One row per method. For a square current, a quotient between two points is the sum of their
    // voltages. At point 4 (7 V) method 1 looks back one point, 7 + 4 = 11, and method 2 spans
    // both neighbours, 8 + 4 = 12. Method 5 takes four points a side: (64+100+169+225 - 16-9-1-0)
    // / (8+10+13+15 - 4-3-1-0) = 532/38. Near the ends the wider methods fall back to narrower
    // windows, so their outer values agree.
    const std::vector<std::vector<double>> expected = {
        {1, 1, 4, 7, 11, 15, 18, 23, 28},
        {3, 3, 5, 10, 12, 17, 21, 25, 25},
        {1, 3, 64.0 / 10, 103.0 / 11, 139.0 / 11, 204.0 / 12, 281.0 / 13, 25, 28},
        {1, 3, 64.0 / 10, 203.0 / 21, 307.0 / 23, 420.0 / 24, 281.0 / 13, 25, 28},
        {1, 3, 64.0 / 10, 203.0 / 21, 532.0 / 38, 420.0 / 24, 281.0 / 13, 25, 28},
    };
    for (int m = 0; m < 5; ++m) {
        SCOPED_TRACE(testing::Message() << "method " << m + 1);
        const auto D = derive(methods[m], src, 9, 1);
        for (int i = 0; i < 9; ++i)
            EXPECT_DOUBLE_EQ(D[i], expected[m][i]) << "point " << i;
    }
}

TEST(DerivativeMethods, FewestPointsOneWayAndThereAndBack)
{
    struct Case
    {
        int method;
        unsigned oneWay;
        unsigned thereAndBack;
    };
    // Each half of a there-and-back sweep needs the one-way minimum by itself, hence the doubled
    // last column.
    const Case cases[] = {{0, 3, 6}, {1, 3, 6}, {2, 4, 8}, {3, 6, 12}, {4, 8, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method + 1);
        // Tests one point below the limit, where all values must be 0, and the limit itself. The
        // voltages are multiples of 0.5 and the current is 2u + 1, so the slope 2 comes out
        // exactly.
        for (unsigned n : {c.oneWay - 1, c.oneWay}) {
            std::vector<double> U;
            for (unsigned i = 0; i < n; ++i)
                U.push_back(0.5 * i * i + i);
            int result = -1;
            const auto D = derive(methods[c.method], frameOf(U, [](double u) { return 2.0 * u + 1.0; }), n, 1, &result);
            EXPECT_EQ(result, n >= c.oneWay ? 1 : 0) << "one-way n " << n;
            for (double d : D)
                EXPECT_EQ(d, n >= c.oneWay ? 2.0 : 0.0);
        }
        // One point short, the first half is the smaller: 5 points split into 2 and 3, so method 1
        // must refuse although 5 would be plenty for a one-way sweep.
        for (unsigned n : {c.thereAndBack - 1, c.thereAndBack}) {
            std::vector<double> U;
            for (unsigned i = 0; i < n; ++i)
                U.push_back(i <= n / 2 ? double(i) : double(n - i) - 0.5);
            int result = -1;
            const auto D = derive(methods[c.method], frameOf(U, [](double u) { return 2.0 * u + 1.0; }), n, 1, &result);
            EXPECT_EQ(result, n >= c.thereAndBack ? 1 : 0) << "there-and-back n " << n;
            for (double d : D)
                EXPECT_EQ(d, n >= c.thereAndBack ? 2.0 : 0.0);
        }
        // With no frames the source is empty and the result must be 0 even though n itself is
        // large enough.
        int result = -1;
        derive(methods[c.method], {}, c.oneWay, 0, &result);
        EXPECT_EQ(result, 0) << "no frames";
    }
}

TEST(DerivativeMethods, ShortSweepCases)
{
    const std::vector<double> U5 = {0.0, 1.0, 3.0, 4.0, 6.0};
    const std::vector<double> I5 = {10.0, 7.0, 6.0, 2.0, 1.0};
    std::vector<double> src(U5);
    src.insert(src.end(), I5.begin(), I5.end());
    EXPECT_EQ(derive(derivMethod4, src, 5, 1), std::vector<double>(5, 0.0));
    // Five points suffice for method 3, but only the middle one has two neighbours on each side.
    // Points 1 and 3 use one neighbour a side, and the end points use a single step.
    const auto D3 = derive(derivMethod3, src, 5, 1);
    EXPECT_DOUBLE_EQ(D3[0], (7.0 - 10.0) / (1.0 - 0.0));
    EXPECT_DOUBLE_EQ(D3[1], (6.0 - 10.0) / (3.0 - 0.0));
    EXPECT_DOUBLE_EQ(D3[2], (2.0 + 1.0 - 7.0 - 10.0) / (4.0 + 6.0 - 1.0 - 0.0));
    EXPECT_DOUBLE_EQ(D3[3], (1.0 - 6.0) / (6.0 - 3.0));
    EXPECT_DOUBLE_EQ(D3[4], (1.0 - 2.0) / (6.0 - 4.0));

    // The only central quotient, (11 - 1) / (5 - 0) = 2, is also copied to both ends.
    const std::vector<double> src3 = {0.0, 2.0, 5.0, 1.0, 4.0, 11.0};
    EXPECT_EQ(derive(derivMethod2, src3, 3, 1), std::vector<double>(3, 2.0));
    const std::vector<double> src2 = {0.0, 2.0, 1.0, 4.0};
    EXPECT_EQ(derive(derivMethod1, src2, 2, 1), std::vector<double>(2, 0.0));
    EXPECT_EQ(derive(derivMethod2, src2, 2, 1), std::vector<double>(2, 0.0));
}

TEST(DerivativeMethods, ThereAndBackSplitsAtTheTurn)
{
    // The turn is at points 3 and 4, both at 3 V, so the runs are points 0 to 3 and 4 to 7.
    const std::vector<double> U = {0, 1, 2, 3, 3, 2, 1, 0};
    const std::vector<double> I = {8, 6, 5, 1, 2, 4, 7, 9};
    std::vector<double> src(U);
    src.insert(src.end(), I.begin(), I.end());
    ASSERT_TRUE(isThereAndBack(U.data(), 8));

    const auto D1 = derive(derivMethod1, src, 8, 1);
    // Point 4 starts the second run and has no predecessor there, so it takes the value of point
    // 5.
    EXPECT_EQ(D1[4], D1[5]);
    EXPECT_DOUBLE_EQ(D1[5], (4.0 - 2.0) / (2.0 - 3.0));

    const auto D3 = derive(derivMethod3, src, 8, 1);
    EXPECT_DOUBLE_EQ(D3[0], (6.0 - 8.0) / 1.0);
    EXPECT_DOUBLE_EQ(D3[1], (5.0 - 8.0) / 2.0);
    EXPECT_DOUBLE_EQ(D3[2], (1.0 - 6.0) / 2.0);
    EXPECT_DOUBLE_EQ(D3[3], (1.0 - 5.0) / 1.0);
    EXPECT_DOUBLE_EQ(D3[4], (4.0 - 2.0) / (2.0 - 3.0));
    EXPECT_DOUBLE_EQ(D3[7], (9.0 - 7.0) / (0.0 - 1.0));

    // Eight points would do for one run of method 4, but two runs of 4 are below its minimum of 6.
    EXPECT_EQ(derive(derivMethod4, src, 8, 1), std::vector<double>(8, 0.0));
}

TEST(DerivativeMethods, TurnIsRecognisedFromFrameZeroOnly)
{
    // Frame 0 goes up and down, frame 1 is monotonic: both are split alike.
    const unsigned n = 11;
    std::vector<double> up, mono;
    for (unsigned i = 0; i < n; ++i) {
        // Rises to 7.5 V at point 5, then falls from 5.4 V to 0.2 V at point 10.
        up.push_back(i <= 5 ? i * 1.5 : (10 - i) * 1.3 + 0.2);
        mono.push_back(i * 1.1 + 0.05 * i * i);
    }
    auto current = [](double u) { return std::exp(-0.3 * u); };
    const auto f0 = frameOf(up, current);
    const auto f1 = frameOf(mono, current);
    std::vector<double> both(f0);
    both.insert(both.end(), f1.begin(), f1.end());

    const auto D = derive(derivMethod3, both, n, 2);
    const auto alone0 = derive(derivMethod3, f0, n, 1);
    for (unsigned i = 0; i < n; ++i)
        EXPECT_EQ(D[i], alone0[i]);
    // Frame 1 split as frame 0: runs of 5 and 6 points, no window across.
    const std::vector<double> U1(mono);
    std::vector<double> I1;
    for (double u : mono)
        I1.push_back(current(u));
    // Point 4 ends the first run and point 5 starts the second, so each has a one-step quotient
    // inside its own run; point 6 already has a neighbour on both sides.
    EXPECT_DOUBLE_EQ(D[n + 4], (I1[4] - I1[3]) / (U1[4] - U1[3]));
    EXPECT_DOUBLE_EQ(D[n + 5], (I1[6] - I1[5]) / (U1[6] - U1[5]));
    EXPECT_DOUBLE_EQ(D[n + 6], (I1[7] - I1[5]) / (U1[7] - U1[5]));
    // Alone, the monotonic frame is one run and point 4 gets the full window over points 2 to 6.
    // The current is curved, so the value must differ from the split one.
    const auto alone1 = derive(derivMethod3, f1, n, 1);
    EXPECT_NE(D[n + 4], alone1[4]);
}

TEST(DerivativeMethods, EqualVoltagesGiveZeroNeverNaN)
{
    // Seven samples at 7 V, points 10 to 16, make even a window of three points a side sum to a
    // zero voltage difference at point 13.
    const std::vector<double> U = {0, 1, 1, 1, 2, 3, 3, 4, 5, 6, 7, 7, 7, 7, 7, 7, 7, 8};
    auto src = frameOf(U, [](double u) { return 3.0 * u; });
    src[U.size() + 9] = std::nan(""); // a damaged current sample
    for (int m = 0; m < 5; ++m) {
        const auto D = derive(methods[m], src, static_cast<unsigned>(U.size()), 1);
        for (double d : D)
            EXPECT_TRUE(std::isfinite(d)) << "method " << m + 1;
    }
    // The quotient over the flat stretch is 0, not infinity.
    EXPECT_EQ(derive(derivMethod1, src, static_cast<unsigned>(U.size()), 1)[2], 0.0);
}

TEST(DerivativeMethods, MethodIndexSelection)
{
    EXPECT_EQ(derivativeForMethod(0), &derivMethod1);
    EXPECT_EQ(derivativeForMethod(1), &derivMethod2);
    EXPECT_EQ(derivativeForMethod(2), &derivMethod3);
    EXPECT_EQ(derivativeForMethod(3), &derivMethod4);
    EXPECT_EQ(derivativeForMethod(4), &derivMethod5);
    // Any index outside 0 to 4 tried here, above or below, falls back to method 2.
    EXPECT_EQ(derivativeForMethod(7), &derivMethod2);
    EXPECT_EQ(derivativeForMethod(-1), &derivMethod2);
}

TEST(TraceRangesTest, VoltageLimitsWidenToWholeVolts)
{
    struct Case
    {
        double lo, hi, expectLo, expectHi;
    };
    const Case cases[] = {
        {-3.3, 4.7, -4.0, 5.0}, {0.3, 4.7, 0.0, 5.0}, {-9.4, -1.5, -10.0, -1.0}, {2.0, 6.0, 2.0, 6.0}};
    // Only voltage limits are rounded outwards, -3.3 to -4 and 4.7 to 5, and whole volts stay put;
    // current and derivative limits stay exact.
    for (const Case& c : cases) {
        const std::vector<double> trace = {c.lo, (c.lo + c.hi) / 2, c.hi, 1e-6, -2e-6, 3e-6};
        const std::vector<double> d = {0.5, -0.25, 0.125};
        const TraceRanges r = computeTraceRanges(trace.data(), d.data(), 3, 1, 0, 3);
        EXPECT_EQ(r.min_U, c.expectLo);
        EXPECT_EQ(r.max_U, c.expectHi);
        EXPECT_EQ(r.min_I, -2e-6);
        EXPECT_EQ(r.max_I, 3e-6);
        EXPECT_EQ(r.min_dI, -0.25);
        EXPECT_EQ(r.max_dI, 0.5);
    }
}

TEST(TraceRangesTest, CoverUsedPointsOfEveryFrameAndSkipNonFinite)
{
    // Two frames of 6 points; points 1 to 3 used. Unused points hold values
    // that would dominate every range.
    const double big = 1e9;
    const std::vector<double> trace = {
        -big, 1.2, 2.5, 3.1, big, big,   -big, 5.0, -7.0, std::nan(""), big, big, // frame 0
        -big, 0.6, 2.0, 3.9, big, big,   -big, 4.0, 6.0, 9.0, big, big,           // frame 1
    };
    const std::vector<double> d = {-big, 0.1, 0.2, INFINITY, big, big, -big, -0.4, 0.3, 0.2, big, big};
    // Used voltages run from 0.6 to 3.9 V, which widens to 0 and 4. The NaN current and the
    // infinite derivative are passed over without dropping the other points of their frame.
    const TraceRanges r = computeTraceRanges(trace.data(), d.data(), 6, 2, 1, 3);
    EXPECT_EQ(r.min_U, 0.0);
    EXPECT_EQ(r.max_U, 4.0);
    EXPECT_EQ(r.min_I, -7.0);
    EXPECT_EQ(r.max_I, 9.0);
    EXPECT_EQ(r.min_dI, -0.4);
    EXPECT_EQ(r.max_dI, 0.3);

    // With no used points every limit is expected to be 0, even for a start beyond the frame's 6
    // points.
    const TraceRanges none = computeTraceRanges(trace.data(), d.data(), 6, 2, 7, 0);
    EXPECT_EQ(none.min_U, 0.0);
    EXPECT_EQ(none.max_dI, 0.0);
}

} // namespace
