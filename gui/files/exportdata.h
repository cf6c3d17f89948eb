#pragma once
// What the exports read from the trace store, taken at once when an export
// starts: the dimensions, the stored traces (newest first) with their
// derivatives, the average when one is held, the points left out of the
// display and the flux per frame. The pointers belong to the store and are
// valid until its next change.

#include <QtGlobal>

#include <array>

class TraceStore;

struct ExportData
{
    static constexpr uint maxTraces = 32;

    uint yLength = 0; // sweep points per frame
    uint xLength = 0; // time frames
    uint stored = 0;  // traces[0] to traces[stored-1] are valid
    // Layout of a trace: per frame yLength voltages [V], then yLength
    // currents [A]; of a derivative: yLength values [A/V] per frame.
    std::array<const double*, maxTraces> traces{};
    std::array<const double*, maxTraces> dIdV{};
    // Null when nothing has been averaged since the last reset.
    const double* avgTrace = nullptr;
    const double* avgdIdV = nullptr;
    uint remStart = 0;
    uint remEnd = 0;
    const double* flux = nullptr; // fluxSize entries, one per frame
    uint fluxSize = 0;

    bool hasAverage() const { return avgTrace && avgdIdV; }
    // Flux of frame f, 0.0 for a frame the flux array does not reach.
    double fluxAt(quint64 f) const { return flux && f < fluxSize ? flux[f] : 0.0; }
};

ExportData exportDataOf(const TraceStore& store);

// Time of frame f in microseconds.
inline double frameTime(uint acqStart, double timeRes, quint64 f)
{
    return acqStart + static_cast<double>(f) * timeRes;
}
