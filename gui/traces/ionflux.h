#pragma once
// Ion flux density per time frame: the trapezoidal integral of the IEDF
// (dI/dV of the average) over the used part of the sweep, times the
// flux-ion constant K that the user enters.

#include <QtGlobal>

// Flux of one frame: U and D start at the first used point; `usedPoints`
// points take part. Terms that are not finite are left out.
double fluxOfFrame(const double* U, const double* D, uint usedPoints, double fluxIonConstant);

// Flux of one frame of a sweep that goes there and back (a symmetric scan):
// U and D start at point 0 of the frame, which holds `yLength` points;
// points `remStart` to `remStart + usedPoints - 1` take part. The two halves
// are split where the derivative splits them (at yLength/2) and integrated
// apart, no trapezoid spanning the turn; the return half runs against the
// voltage of the outgoing one, so its integral counts with the opposite
// sign. The flux is the mean over the halves that keep two used points.
double fluxOfThereAndBackFrame(const double* U, const double* D, uint yLength, uint remStart,
                               uint usedPoints, double fluxIonConstant);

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
    // trace and its derivative. A sweep that goes there and back (judged
    // from frame 0, as the derivative judges it) integrates its halves
    // apart.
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
