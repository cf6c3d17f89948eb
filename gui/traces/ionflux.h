#pragma once
// Ion flux density per time frame: the trapezoidal integral of the IEDF
// (dI/dV of the average) over the used part of the sweep, times the
// flux-ion constant K that the user enters.

#include <QtGlobal>

// Flux of one frame: U and D start at the first used point; `usedPoints`
// points take part. Terms that are not finite are left out.
double fluxOfFrame(const double* U, const double* D, uint usedPoints, double fluxIonConstant);

class IonFlux
{
public:
    IonFlux() = default;
    ~IonFlux();
    IonFlux(const IonFlux&) = delete;
    IonFlux& operator=(const IonFlux&) = delete;

    // Grows the array to at least `frames` entries, all zero. Returns false
    // and leaves no array when the allocation fails.
    bool reserve(uint frames);
    void release();
    void zero();

    // Clears every entry, then fills frames 0 to xLength-1 from the average
    // trace and its derivative.
    void compute(const double* avgTrace, const double* avgdIdV, uint yLength, uint xLength,
                 uint remStart, uint usedPoints);

    // flux[frame], or 0.0 for a frame the array does not reach.
    double valueAt(uint frame) const;

    double* flux() const { return flux_; }
    uint fluxSize() const { return fluxSize_; }
    double fluxIonConstant() const { return fluxIonConstant_; }
    void setFluxIonConstant(double value) { fluxIonConstant_ = value; }

private:
    double* flux_ = nullptr;
    uint fluxSize_ = 0;
    double fluxIonConstant_ = 1.0;
};
