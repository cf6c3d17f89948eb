// The ion flux of the stored traces and their average: the trapezoid
// integral of the IEDF over the used points, against numpy's reference and
// hand-computed cases, one-way and there-and-back sweeps.
#include "tracestore.h"
#include "fixtures.h"
#include "ionflux.h"
#include "store_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

TEST(IonFluxTest, FluxOfFrameCases)
{
    const double U[] = {0.0, 1.0, 2.0};
    const double D[] = {1.0, 1.0, 1.0};
    EXPECT_EQ(fluxOfFrame(U, D, 3, 1.0), 2.0);
    EXPECT_EQ(fluxOfFrame(U, D, 3, 2.5), 5.0);
    EXPECT_EQ(fluxOfFrame(U, D, 1, 2.5), 0.0);
    EXPECT_EQ(fluxOfFrame(U, D, 0, 2.5), 0.0);
    const double Dbad[] = {1.0, NAN, 1.0};
    EXPECT_EQ(fluxOfFrame(U, Dbad, 3, 1.0), 0.0);
    const double Dhuge[] = {1e308, 1e308, 1e308};
    EXPECT_EQ(fluxOfFrame(U, Dhuge, 3, 1e10), 0.0);
}

// Sum of the magnitudes of the trapezoids: the scale of the rounding error
// of any summation order, which matters where the integral up and back down
// cancels to a small value.
double trapezoidScale(const double* U, const double* D, unsigned used, double K)
{
    double scale = 0.0;
    for (unsigned j = 1; j < used; ++j)
        scale += std::abs(0.5 * K * (D[j - 1] + D[j]) * (U[j] - U[j - 1]));
    return scale;
}

TEST(IonFluxTest, MatchesTrapezoidIntegralOfReference)
{
    const auto fixtures = loadDerivativeFixtures(VELTOR_TEST_DATA_DIR "/derivative_fixtures.txt");
    ASSERT_FALSE(fixtures.empty());
    for (const DerivativeFixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        TraceStore s;
        Recorder rec;
        rec.attach(s);
        s.setAvgEnv(0);
        s.setDerivativeMethod(f.method);
        s.setFluxIonConstant(f.fluxIonConstant);
        s.removePoints(static_cast<int>(f.remStart), static_cast<int>(f.n - f.remStart - f.usedPoints));
        ASSERT_EQ(s.addData(f.src.data(), f.frames, f.n), 1);
        ASSERT_EQ(s.fluxSize(), f.frames);
        const bool thereAndBack = isThereAndBack(f.src.data(), f.n);
        for (unsigned fr = 0; fr < f.frames; ++fr) {
            const double* U = f.src.data() + 2ull * f.n * fr;
            const double* D = f.dst.data() + 1ull * f.n * fr;
            const double tolerance =
                1e-12 * trapezoidScale(U + f.remStart, D + f.remStart, f.usedPoints, f.fluxIonConstant);
            // The integral alone, over the reference derivative, then the
            // whole road through the store.
            const double alone =
                thereAndBack
                    ? fluxOfThereAndBackFrame(U, D, f.n, f.remStart, f.usedPoints, f.fluxIonConstant)
                    : fluxOfFrame(U + f.remStart, D + f.remStart, f.usedPoints, f.fluxIonConstant);
            EXPECT_NEAR(alone, f.flux[fr], tolerance) << fr;
            EXPECT_NEAR(s.flux()[fr], f.flux[fr], tolerance) << fr;
            if (f.result == 0) {
                EXPECT_EQ(s.flux()[fr], 0.0);
            }
        }
        EXPECT_EQ(rec.flux.back(), s.flux()[0]);
    }
}

TEST(IonFluxTest, OneWaySweepsAndFrameSizes)
{
    // I linear in U: every method gives the slope, so the flux is
    // K · slope · (last used voltage - first used voltage).
    const unsigned y = 12;
    std::vector<double> data;
    for (unsigned f = 0; f < 10; ++f) {
        std::vector<double> U(y), I(y);
        for (unsigned i = 0; i < y; ++i) {
            U[i] = -2.0 + 0.5 * i + 0.125 * i * i + f;
            I[i] = 4.0 - 0.25 * (f + 1) * U[i];
        }
        data.insert(data.end(), U.begin(), U.end());
        data.insert(data.end(), I.begin(), I.end());
    }
    TraceStore s;
    Recorder rec;
    rec.attach(s);
    s.setAvgEnv(0);
    s.setFluxIonConstant(2.0);
    s.removePoints(2, 3);
    ASSERT_TRUE(s.setCurrentFrame(0) == false);
    ASSERT_EQ(s.addData(data.data(), 10, y), 1);
    for (unsigned f = 0; f < 10; ++f) {
        const double* U = data.data() + 2 * y * f;
        const double expected = 2.0 * -0.25 * (f + 1) * (U[8] - U[2]);
        EXPECT_NEAR(s.flux()[f], expected, 1e-12 * std::abs(expected));
    }
    rec.flux.clear();
    ASSERT_TRUE(s.setCurrentFrame(3));
    EXPECT_EQ(rec.flux, std::vector<double>{s.flux()[3]});

    // Four frames after ten: the array keeps ten entries, the rest zero.
    ASSERT_EQ(s.addData(data.data(), 4, y), 1);
    EXPECT_EQ(s.fluxSize(), 10u);
    for (unsigned f = 4; f < 10; ++f)
        EXPECT_EQ(s.flux()[f], 0.0);
    EXPECT_NE(s.flux()[3], 0.0);
}

TEST(IonFluxTest, ThereAndBackFrameCases)
{
    // 0 1 2 3 | 3 2 1 0 V under an IEDF of 1: each half alone integrates to
    // 3, the way back counted in the outgoing direction.
    const double U[] = {0.0, 1.0, 2.0, 3.0, 3.0, 2.0, 1.0, 0.0};
    const double D[] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    const double Uodd[] = {0.0, 1.0, 2.0, 3.0, 2.5, 1.5, 0.5};
    const struct
    {
        const char* name;
        const double* U;
        unsigned n, remStart, used;
        double K, expected;
    } cases[] = {
        {"whole sweep", U, 8, 0, 8, 1.0, 3.0},
        {"constant scales", U, 8, 0, 8, 2.5, 7.5},
        // Points left out at either end shorten each half on its own side.
        {"one left out at the start", U, 8, 1, 7, 1.0, (2.0 + 3.0) / 2},
        {"two left out at the end", U, 8, 0, 6, 1.0, (3.0 + 1.0) / 2},
        // A half with fewer than two used points has no trapezoid: the
        // other half alone is the flux.
        {"outgoing half left out", U, 8, 3, 5, 1.0, 3.0},
        {"return half left out", U, 8, 0, 5, 1.0, 3.0},
        {"nothing in either half", U, 8, 3, 2, 1.0, 0.0},
        {"one point", U, 8, 2, 1, 1.0, 0.0},
        // Odd length: the return half has one point more (3, 2.5 ... 0.5).
        {"odd length", Uodd, 7, 0, 7, 1.0, (2.0 + 2.5) / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(fluxOfThereAndBackFrame(c.U, D, c.n, c.remStart, c.used, c.K), c.expected);
    }
    const double Dbad[] = {1.0, NAN, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    EXPECT_DOUBLE_EQ(fluxOfThereAndBackFrame(U, Dbad, 8, 0, 8, 1.0), (1.0 + 3.0) / 2);
    // Finite terms whose scaled mean overflows: no infinity reaches the display.
    const double Dhuge[] = {1e300, 1e300, 1e300, 1e300, 1e300, 1e300, 1e300, 1e300};
    EXPECT_EQ(fluxOfThereAndBackFrame(U, Dhuge, 8, 0, 8, 1e10), 0.0);
}

// Collector current of one ion population against the retarding voltage:
// it rises towards zero as the voltage passes the ion energy, so dI/dV, the
// IEDF, is positive.
double collectorCurrent(double volts)
{
    return -2.0e-6 * 0.5 * (1.0 - std::tanh((volts - 24.0) / 4.0));
}

// One frame swept from 0 up to 49 V (49 down to 0 when `downFirst`), points
// 1 V apart, then, when `symmetric`, back over the same points, as the
// unit's symmetric scan does.
std::vector<double> sweepOfOnePlasma(bool symmetric, bool downFirst)
{
    std::vector<double> U;
    for (int v = 0; v < 50; ++v)
        U.push_back(v);
    if (downFirst)
        std::reverse(U.begin(), U.end());
    if (symmetric)
        U.insert(U.end(), U.rbegin(), U.rend());
    std::vector<double> data = U;
    for (double v : U)
        data.push_back(collectorCurrent(v));
    return data;
}

TEST(IonFluxTest, SymmetricScanGivesTheFluxOfASingleEndedOne)
{
    for (int method = 0; method < 5; ++method)
        for (bool downFirst : {false, true}) {
            SCOPED_TRACE(testing::Message() << "method " << method << (downFirst ? " down first" : " up first"));
            double flux[2] = {};
            for (bool symmetric : {false, true}) {
                const std::vector<double> data = sweepOfOnePlasma(symmetric, downFirst);
                const uint y = uint(data.size() / 2);
                TraceStore s;
                s.setAvgEnv(0);
                s.setDerivativeMethod(method);
                s.setFluxIonConstant(1.45175117e6);
                ASSERT_EQ(s.addData(data.data(), 1, y), 1);
                flux[symmetric] = s.flux()[0];
            }
            // About 2.9 A/m^2, with the sign of the sweep direction as ever
            // for a single-ended scan.
            EXPECT_GT(std::abs(flux[0]), 2.5);
            EXPECT_EQ(flux[0] > 0, !downFirst);
            // The methods treat the ends of a run a little differently from
            // its middle; that is all that may part the two.
            EXPECT_NEAR(flux[1], flux[0], 1e-4 * std::abs(flux[0]));
        }
}

TEST(IonFluxTest, SingleEndedSweepKeepsTheWholeFrameIntegral)
{
    // A one-way sweep, also one whose middle sits level with an end, takes
    // the plain trapezoid sum over every used point, to the last bit.
    const unsigned y = 9;
    const std::vector<std::vector<double>> sweeps = {
        {0.0, 1.5, 2.0, 3.25, 4.0, 5.5, 6.0, 7.75, 9.0},
        {0.0, 1.0, 2.0, 3.0, 0.0, 1.0, 2.0, 3.0, 0.0},
    };
    for (const auto& U : sweeps) {
        std::vector<double> data = U;
        for (unsigned i = 0; i < y; ++i)
            data.push_back(1e-6 * (0.3 * i * i - 2.0 * i));
        TraceStore s;
        s.setAvgEnv(0);
        s.setDerivativeMethod(1);
        s.setFluxIonConstant(1.45175117e6);
        s.removePoints(1, 1);
        ASSERT_FALSE(isThereAndBack(U.data(), y));
        ASSERT_EQ(s.addData(data.data(), 1, y), 1);
        // Points 1 to y-2 take part, every one in a single run.
        EXPECT_EQ(s.flux()[0], fluxOfFrame(s.avgTrace() + 1, s.avgdIdV() + 1, y - 2, 1.45175117e6));
    }
}

TEST(IonFluxTest, NothingAnnouncedBeforeData)
{
    TraceStore s;
    Recorder rec;
    rec.attach(s);
    s.setFluxIonConstant(4.0);
    EXPECT_TRUE(rec.flux.empty());
    EXPECT_EQ(s.fluxSize(), 0u);
}

} // namespace
