#include "derivative.h"

#include "vectorclones.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>


namespace {

// Two sweep points at the same voltage (a stuck DAC step, a repeated point
// of a there-and-back sweep) carry no slope information; 0 keeps NaN and
// infinity off the axes, out of the flux and out of the files. Written
// without branches so the loops over a sweep vectorise.
inline double slope(double dI, double dU)
{
    const double q = dI / dU;
    const bool usable = (dU != 0.0) & (std::abs(q) <= std::numeric_limits<double>::max());
    return usable ? q : 0.0;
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

// One point of a run of L points starting at p, at local position r, with
// the window narrowed to what both sides of the run offer.
inline double windowPoint(const double* U, const double* I, uint p, uint L, uint r, uint k)
{
    const uint i = p + r;
    const uint w = std::min(std::min(r, L - 1 - r), k);
    if (w == 0) {
        return r == 0 ? slope(I[p + 1] - I[p], U[p + 1] - U[p])
                      : slope(I[i] - I[i - 1], U[i] - U[i - 1]);
    }
    double sumI = I[i + 1] - I[i - 1];
    double sumU = U[i + 1] - U[i - 1];
    for (uint m = 2; m <= w; ++m) {
        sumI += I[i + m] - I[i - m];
        sumU += U[i + m] - U[i - m];
    }
    return slope(sumI, sumU);
}

// Points whose window has its full half-width K; the same sums in the same
// order as windowPoint, unrolled.
template <uint K>
VELTOR_ALWAYS_INLINE void windowInteriorOf(const double* __restrict U, const double* __restrict I,
                                           double* __restrict D, std::ptrdiff_t first, std::ptrdiff_t last)
{
    for (std::ptrdiff_t i = first; i < last; ++i) {
        double sumI = I[i + 1] - I[i - 1];
        double sumU = U[i + 1] - U[i - 1];
        for (std::ptrdiff_t m = 2; m <= std::ptrdiff_t(K); ++m) {
            sumI += I[i + m] - I[i - m];
            sumU += U[i + m] - U[i - m];
        }
        D[i] = slope(sumI, sumU);
    }
}

VELTOR_VECTOR_CLONES void windowInterior2(const double* U, const double* I, double* D, std::ptrdiff_t first,
                                          std::ptrdiff_t last)
{
    windowInteriorOf<2>(U, I, D, first, last);
}

VELTOR_VECTOR_CLONES void windowInterior3(const double* U, const double* I, double* D, std::ptrdiff_t first,
                                          std::ptrdiff_t last)
{
    windowInteriorOf<3>(U, I, D, first, last);
}

VELTOR_VECTOR_CLONES void windowInterior4(const double* U, const double* I, double* D, std::ptrdiff_t first,
                                          std::ptrdiff_t last)
{
    windowInteriorOf<4>(U, I, D, first, last);
}

template <uint K>
void windowInterior(const double* U, const double* I, double* D, std::ptrdiff_t first, std::ptrdiff_t last)
{
    static_assert(K >= 2 && K <= 4, "half-widths of methods 3 to 5");
    if constexpr (K == 2)
        windowInterior2(U, I, D, first, last);
    else if constexpr (K == 3)
        windowInterior3(U, I, D, first, last);
    else
        windowInterior4(U, I, D, first, last);
}

// Symmetric window of half-width K over the run of points p to q; the
// window narrows near the run's ends so it never reaches past them.
template <uint K>
void windowRun(const double* U, const double* I, double* D, uint p, uint q)
{
    const uint L = q - p + 1;
    if (L < 2) {
        D[p] = 0.0;
        return;
    }
    // Local positions K to L-1-K carry the full window.
    const uint lo = std::min(K, L);
    const uint hi = L > K ? L - K : 0;
    if (lo >= hi) {
        for (uint r = 0; r < L; ++r)
            D[p + r] = windowPoint(U, I, p, L, r, K);
        return;
    }
    for (uint r = 0; r < lo; ++r)
        D[p + r] = windowPoint(U, I, p, L, r, K);
    windowInterior<K>(U, I, D, p + lo, p + hi);
    for (uint r = hi; r < L; ++r)
        D[p + r] = windowPoint(U, I, p, L, r, K);
}

template <uint K>
int windowMethod(const double* src, double* dst, uint n, uint frames, MethodLimits limits)
{
    return deriveFrames(src, dst, n, frames, limits,
                        [](const double* U, const double* I, double* D, uint n, bool turn) {
                            if (turn) {
                                // No window may straddle the turn of the sweep.
                                windowRun<K>(U, I, D, 0, sweepTurn(n) - 1);
                                windowRun<K>(U, I, D, sweepTurn(n), n - 1);
                            } else {
                                windowRun<K>(U, I, D, 0, n - 1);
                            }
                        });
}

} // namespace

bool isThereAndBack(const double* U, uint n)
{
    if (n == 0)
        return false;
    const double mid = U[sweepTurn(n)];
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
                                D[sweepTurn(n)] = D[sweepTurn(n) + 1];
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
                                D[sweepTurn(n)] = D[sweepTurn(n) + 1];
                        });
}

int derivMethod3(const double* src, double* dst, uint n, uint frames)
{
    return windowMethod<2>(src, dst, n, frames, {4, 8});
}

int derivMethod4(const double* src, double* dst, uint n, uint frames)
{
    return windowMethod<3>(src, dst, n, frames, {6, 12});
}

int derivMethod5(const double* src, double* dst, uint n, uint frames)
{
    return windowMethod<4>(src, dst, n, frames, {8, 16});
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

constexpr double kInf = std::numeric_limits<double>::infinity();

// Smallest and largest finite value of a stretch of samples.
struct Span
{
    double lo = kInf;
    double hi = -kInf;

    void merge(double otherLo, double otherHi)
    {
        lo = otherLo < lo ? otherLo : lo;
        hi = otherHi > hi ? otherHi : hi;
    }
    bool empty() const { return lo > hi; }
};

// Running extremes of a stretch, `x < lo ? x : lo` and `x > hi ? x : hi`: a
// NaN never passes the comparison, so it drops out by itself.
// Four lanes at a time in several independent accumulators, so the
// comparisons do not wait on one another; the compiler maps the lanes onto
// whatever vector width the processor offers.
typedef double Lanes __attribute__((vector_size(32)));

VELTOR_VECTOR_CLONES void rawExtremes(const double* v, std::size_t n, double& lo, double& hi)
{
    constexpr std::size_t width = 4;
    constexpr std::size_t groups = 2;
    Lanes l[groups], h[groups];
    for (std::size_t g = 0; g < groups; ++g) {
        l[g] = Lanes{kInf, kInf, kInf, kInf};
        h[g] = Lanes{-kInf, -kInf, -kInf, -kInf};
    }
    std::size_t j = 0;
    for (; j + width * groups <= n; j += width * groups) {
        for (std::size_t g = 0; g < groups; ++g) {
            Lanes x;
            std::memcpy(&x, v + j + width * g, sizeof x);
            l[g] = x < l[g] ? x : l[g];
            h[g] = x > h[g] ? x : h[g];
        }
    }
    lo = kInf;
    hi = -kInf;
    for (std::size_t g = 0; g < groups; ++g)
        for (std::size_t k = 0; k < width; ++k) {
            lo = l[g][k] < lo ? l[g][k] : lo;
            hi = h[g][k] > hi ? h[g][k] : hi;
        }
    for (; j < n; ++j) {
        lo = v[j] < lo ? v[j] : lo;
        hi = v[j] > hi ? v[j] : hi;
    }
}

// An infinity does pass the comparisons, so a stretch whose extremes come
// out infinite is gone over again without its infinite values.
void widen(Span& span, const double* v, std::size_t n)
{
    Span s;
    rawExtremes(v, n, s.lo, s.hi);
    if (s.lo == -kInf || s.hi == kInf) {
        s = Span{};
        for (std::size_t k = 0; k < n; ++k)
            if (std::isfinite(v[k]))
                s.merge(v[k], v[k]);
    }
    span.merge(s.lo, s.hi);
}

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
    const std::uint64_t count = end - first;
    for (std::uint64_t f = 0; f < xLength; ++f) {
        const double* U = trace + 2 * static_cast<std::uint64_t>(yLength) * f;
        const double* I = U + yLength;
        const double* D = dIdV + static_cast<std::uint64_t>(yLength) * f;
        widen(u, U + first, count);
        widen(i, I + first, count);
        widen(d, D + first, count);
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
