#include "ionflux.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

double fluxOfFrame(const double* U, const double* D, uint usedPoints, double fluxIonConstant)
{
    double sum = 0.0;
    for (uint j = 1; j < usedPoints; ++j) {
        const double term = (D[j - 1] + D[j]) * (U[j] - U[j - 1]);
        if (std::isfinite(term))
            sum += term;
    }
    const double value = static_cast<double>(0.5f) * fluxIonConstant * sum;
    // A huge K or an overflowing sum must not reach the flux display as inf.
    return std::isfinite(value) ? value : 0.0;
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
    for (uint f = 0; f < frames; ++f) {
        const double* U = avgTrace + 2 * static_cast<std::uint64_t>(yLength) * f + remStart;
        const double* D = avgdIdV + static_cast<std::uint64_t>(yLength) * f + remStart;
        flux_[f] = fluxOfFrame(U, D, usedPoints, fluxIonConstant_);
    }
}

double IonFlux::valueAt(uint frame) const
{
    return frame < fluxSize_ ? flux_[frame] : 0.0;
}
