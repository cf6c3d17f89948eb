#include "derivative.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Two sweep points at the same voltage (a stuck DAC step, a repeated point
// of a there-and-back sweep) carry no slope information; 0 keeps NaN and
// infinity off the axes, out of the flux and out of the files.
inline double slope(double dI, double dU)
{
    if (dU == 0.0)
        return 0.0;
    const double q = dI / dU;
    return std::isfinite(q) ? q : 0.0;
}

struct MethodLimits
{
    uint oneWay;       // fewest points of a one-way sweep
    uint thereAndBack; // fewest points of a sweep that goes there and back
};

void fillZeros(double* dst, uint n, uint frames)
{
    std::fill(dst, dst + static_cast<std::uint64_t>(n) * frames, 0.0);
}

// Common frame of the five methods: the minimum-length rules, the
// there-and-back recognition on frame 0, then one frame at a time.
template <typename FrameFn>
int deriveFrames(const double* src, double* dst, uint n, uint frames, MethodLimits limits,
                 FrameFn frameFn)
{
    if (frames == 0 || n < limits.oneWay) {
        fillZeros(dst, n, frames);
        return 0;
    }
    const bool turn = isThereAndBack(src, n);
    if (turn && n < limits.thereAndBack) {
        fillZeros(dst, n, frames);
        return 0;
    }
    for (uint f = 0; f < frames; ++f) {
        const double* U = src + 2 * static_cast<std::uint64_t>(n) * f;
        const double* I = U + n;
        double* D = dst + static_cast<std::uint64_t>(n) * f;
        frameFn(U, I, D, n, turn);
    }
    return 1;
}

// Symmetric window of half-width k over the run of points p to q; the window
// narrows near the run's ends so it never reaches past them.
void windowRun(const double* U, const double* I, double* D, uint p, uint q, uint k)
{
    const uint L = q - p + 1;
    if (L < 2) {
        D[p] = 0.0;
        return;
    }
    for (uint r = 0; r < L; ++r) {
        const uint i = p + r;
        const uint w = std::min({r, L - 1 - r, k});
        if (w >= 1) {
            double sumI = 0.0;
            double sumU = 0.0;
            for (uint m = 1; m <= w; ++m) {
                sumI += I[i + m] - I[i - m];
                sumU += U[i + m] - U[i - m];
            }
            D[i] = slope(sumI, sumU);
        } else if (r == 0) {
            D[i] = slope(I[p + 1] - I[p], U[p + 1] - U[p]);
        } else {
            D[i] = slope(I[q] - I[q - 1], U[q] - U[q - 1]);
        }
    }
}

int windowMethod(const double* src, double* dst, uint n, uint frames, uint k, MethodLimits limits)
{
    return deriveFrames(src, dst, n, frames, limits,
                        [k](const double* U, const double* I, double* D, uint n, bool turn) {
                            if (turn) {
                                // No window may straddle the turn of the sweep.
                                windowRun(U, I, D, 0, n / 2 - 1, k);
                                windowRun(U, I, D, n / 2, n - 1, k);
                            } else {
                                windowRun(U, I, D, 0, n - 1, k);
                            }
                        });
}

} // namespace

bool isThereAndBack(const double* U, uint n)
{
    if (n == 0)
        return false;
    const double mid = U[n / 2];
    return (mid > U[0] && mid > U[n - 1]) || (mid < U[0] && mid < U[n - 1]);
}

int derivMethod1(const double* src, double* dst, uint n, uint frames)
{
    return deriveFrames(src, dst, n, frames, {3, 6},
                        [](const double* U, const double* I, double* D, uint n, bool turn) {
                            for (uint i = 1; i < n; ++i)
                                D[i] = slope(I[i] - I[i - 1], U[i] - U[i - 1]);
                            D[0] = D[1];
                            if (turn)
                                D[n / 2] = D[n / 2 + 1];
                        });
}

int derivMethod2(const double* src, double* dst, uint n, uint frames)
{
    return deriveFrames(src, dst, n, frames, {3, 6},
                        [](const double* U, const double* I, double* D, uint n, bool turn) {
                            for (uint i = 1; i + 1 < n; ++i)
                                D[i] = slope(I[i + 1] - I[i - 1], U[i + 1] - U[i - 1]);
                            D[0] = D[1];
                            D[n - 1] = D[n - 2];
                            if (turn)
                                D[n / 2] = D[n / 2 + 1];
                        });
}

int derivMethod3(const double* src, double* dst, uint n, uint frames)
{
    return windowMethod(src, dst, n, frames, 2, {4, 8});
}

int derivMethod4(const double* src, double* dst, uint n, uint frames)
{
    return windowMethod(src, dst, n, frames, 3, {6, 12});
}

int derivMethod5(const double* src, double* dst, uint n, uint frames)
{
    return windowMethod(src, dst, n, frames, 4, {8, 16});
}

DerivativeFunction derivativeForMethod(int method)
{
    switch (method) {
    case 0:
        return derivMethod1;
    case 2:
        return derivMethod3;
    case 3:
        return derivMethod4;
    case 4:
        return derivMethod5;
    default:
        return derivMethod2;
    }
}

namespace {

struct Span
{
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();

    void widen(double v)
    {
        if (!std::isfinite(v))
            return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    bool empty() const { return lo > hi; }
};

} // namespace

TraceRanges computeTraceRanges(const double* trace, const double* dIdV, uint yLength, uint xLength,
                               uint remStart, uint usedPoints)
{
    TraceRanges r;
    const std::uint64_t first = remStart;
    const std::uint64_t end = std::min<std::uint64_t>(first + usedPoints, yLength);
    if (first >= end || xLength == 0)
        return r;
    Span u, i, d;
    for (std::uint64_t f = 0; f < xLength; ++f) {
        const double* U = trace + 2 * static_cast<std::uint64_t>(yLength) * f;
        const double* I = U + yLength;
        const double* D = dIdV + static_cast<std::uint64_t>(yLength) * f;
        for (std::uint64_t j = first; j < end; ++j) {
            u.widen(U[j]);
            i.widen(I[j]);
            d.widen(D[j]);
        }
    }
    if (!u.empty()) {
        // Whole volts outward, so the axis always shows every point.
        r.min_U = std::floor(u.lo);
        r.max_U = std::ceil(u.hi);
    }
    if (!i.empty()) {
        r.min_I = i.lo;
        r.max_I = i.hi;
    }
    if (!d.empty()) {
        r.min_dI = d.lo;
        r.max_dI = d.hi;
    }
    return r;
}
