#include "ionflux.h"

#include "derivative.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace {

// Twice the trapezoidal integral of D over U, points 0 to points-1, summed in
// point order.
double trapezoidSum(const double* U, const double* D, uint points)
{
    double sum = 0.0;
    for (uint j = 1; j < points; ++j) {
        const double term = (D[j - 1] + D[j]) * (U[j] - U[j - 1]);
        if (std::isfinite(term))
            sum += term;
    }
    return sum;
}

double scaledFlux(double sum, double fluxIonConstant)
{
    const double value = static_cast<double>(0.5f) * fluxIonConstant * sum;
    // A huge K or an overflowing sum must not reach the flux display as inf.
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

double fluxOfFrame(const double* U, const double* D, uint usedPoints, double fluxIonConstant)
{
    return scaledFlux(trapezoidSum(U, D, usedPoints), fluxIonConstant);
}

double fluxOfThereAndBackFrame(const double* U, const double* D, uint yLength, uint remStart,
                               uint usedPoints, double fluxIonConstant)
{
    // Integrated over the whole frame, the way back (dV < 0 under a positive
    // IEDF) would cancel the way out. Counting it against the outgoing
    // direction makes a symmetric scan give the flux a single-ended scan of
    // the same start and end gives.
    const std::uint64_t turn = sweepTurn(yLength);
    const std::uint64_t first = remStart;
    const std::uint64_t end = std::min<std::uint64_t>(first + usedPoints, yLength);
    double sum = 0.0;
    int halves = 0;
    auto addHalf = [&](std::uint64_t from, std::uint64_t to, double direction) {
        if (to < from + 2)
            return;
        sum += direction * trapezoidSum(U + from, D + from, static_cast<uint>(to - from));
        ++halves;
    };
    addHalf(first, std::min(end, turn), 1.0);
    addHalf(std::max(first, turn), end, -1.0);
    if (halves == 0)
        return 0.0;
    return scaledFlux(sum / halves, fluxIonConstant);
}

IonFlux::~IonFlux()
{
    release();
}

bool IonFlux::reserve(uint frames)
{
    if (fluxSize_ >= frames)
        return true;
    release();
    flux_ = new (std::nothrow) double[frames];
    if (!flux_)
        return false;
    fluxSize_ = frames;
    zero();
    return true;
}

void IonFlux::release()
{
    delete[] flux_;
    flux_ = nullptr;
    fluxSize_ = 0;
}

void IonFlux::zero()
{
    if (flux_)
        std::fill(flux_, flux_ + fluxSize_, 0.0);
}

void IonFlux::compute(const double* avgTrace, const double* avgdIdV, uint yLength, uint xLength,
                      uint remStart, uint usedPoints)
{
    zero();
    if (usedPoints < 2)
        return;
    const uint frames = std::min(xLength, fluxSize_);
    const bool thereAndBack = isThereAndBack(avgTrace, yLength);
    for (uint f = 0; f < frames; ++f) {
        const double* U = avgTrace + 2 * static_cast<std::uint64_t>(yLength) * f;
        const double* D = avgdIdV + static_cast<std::uint64_t>(yLength) * f;
        flux_[f] = thereAndBack
                       ? fluxOfThereAndBackFrame(U, D, yLength, remStart, usedPoints, fluxIonConstant_)
                       : fluxOfFrame(U + remStart, D + remStart, usedPoints, fluxIonConstant_);
    }
}

double IonFlux::valueAt(uint frame) const
{
    return frame < fluxSize_ ? flux_[frame] : 0.0;
}
