#pragma once
// The store behind the trace plot: a ring of the most recent acquisitions,
// their average (moving over the ring or cumulative since the last reset),
// the derivative of every stored trace and of the average, their value
// ranges, and the ion flux per time frame. No widget: the plot owns one and
// is told through hooks when to drop curve data, when the flux changes and
// when an allocation failed.
//
// Layout of a trace (as the acquisition buffer): for each of xLength frames,
// yLength retarding voltages [V] followed by yLength collector currents [A].
// A derivative array holds yLength values per frame.

#include "derivative.h"
#include "ionflux.h"

#include <QtGlobal>

#include <functional>

struct TraceStoreHooks
{
    // Runs before any array that curves may point into is emptied, freed or
    // reallocated, so no curve keeps reading it.
    std::function<void()> releaseCurves;
    // The flux density of the frame shown has been (re)announced.
    std::function<void(double value)> fluxChanged;
    // An allocation of `bytes` failed; the store has already been cleared.
    std::function<void(quint64 bytes)> allocationFailed;
};

class TraceStore
{
public:
    static constexpr uint maxSlots = 32;
    static constexpr int averageIndex = 32;
    // The largest ring (all slots, derivatives and the average) we try to
    // allocate; larger dimensions come only from a damaged file or stream.
    static constexpr quint64 maxStoreBytes = quint64(8) << 30;

    TraceStore();
    ~TraceStore();
    TraceStore(const TraceStore&) = delete;
    TraceStore& operator=(const TraceStore&) = delete;

    void setHooks(TraceStoreHooks hooks);

    // Copies one acquisition (2·xLength·yLength doubles, only read during the
    // call) into the newest slot and updates derivatives, average, ranges and
    // flux. Returns 1, or 0 when refused (no frames or no points) or when the
    // buffers could not be allocated.
    int addData(const double* data, uint xLength, uint yLength);
    // value >= 1: moving average over the last min(value, 32); value <= 0:
    // cumulative average with a ring of 32. Empties the ring, keeps the
    // dimensions.
    void setAvgEnv(int value);
    // Empties the ring and forgets the dimensions; buffers stay allocated.
    void clearData();
    void removePoints(int start, int end);
    // Installs a cumulative running sum of `count` doubles read from a file.
    // Returns 1 when installed; 0 in moving mode, for avgCount 0 or when
    // `count` is not 2·yLength·xLength of the data held.
    int setAverageFromFile(const double* data, uint count, uint avgCount);
    // Returns true when the frame shown changed.
    bool setCurrentFrame(uint frame);
    void setDerivativeMethod(int method);
    void setFluxIonConstant(double value);
    // Drops curve data, empties the ring and grows the buffers to the
    // dimensions held. Returns 1, or 0 after an allocation failure.
    int allocateBuffers();
    // Ranges of slot `index` (0 to 31) or of the average (32). Returns 0 and
    // leaves zero ranges when nothing is held there.
    int calcRanges(int index);
    void calcFlux();

    void getData(double**& traces, double**& dIdV, double*& avgTrace, double*& avgdIdV, uint& yLength,
                 uint& xLength, uint& stored, bool& cumulative, uint& avgCount) const;
    void getRemPoints(uint& start, uint& end) const;
    void getFlux(double*& flux, uint& fluxSize) const;

    uint yLength() const { return yLength_; }
    uint xLength() const { return xLength_; }
    uint capacity() const { return capacity_; }
    uint stored() const { return stored_; }
    bool cumulative() const { return cumulative_; }
    uint avgCount() const { return avgCount_; }
    // The file readers store the count read from the file.
    void setAvgCount(uint count) { avgCount_ = count; }
    uint currentFrame() const { return currentFrame_; }
    uint remStart() const { return remStart_; }
    uint remEnd() const { return remEnd_; }
    uint usedPoints() const { return usedPoints_; }
    uint allocSize() const { return allocSize_; }
    uint allocSlots() const { return allocSlots_; }
    DerivativeFunction derivative() const { return derivative_; }
    double fluxIonConstant() const { return ionFlux_.fluxIonConstant(); }
    uint fluxSize() const { return ionFlux_.fluxSize(); }
    const double* flux() const { return ionFlux_.flux(); }

    // Arrays of a slot (0 = newest); meaningful for slots below stored().
    const double* traces(uint slot) const { return slot < maxSlots ? traces_[slot] : nullptr; }
    const double* dIdV(uint slot) const { return slot < maxSlots ? dIdV_[slot] : nullptr; }
    const double* avgTrace() const { return avgTrace_; }
    const double* sumTrace() const { return sumTrace_; }
    const double* avgdIdV() const { return avgdIdV_; }
    // Ranges of a slot (0 to 31) or of the average (32).
    const TraceRanges& ranges(int index) const;
    // Whether a slot (0 to 31) or the average (32) holds a trace of the
    // current dimensions.
    bool holdsTrace(int index) const;

private:
    void turnRing();
    void updateAverage();
    void deriveAverage();
    void recomputeUsedPoints();
    void resetAverage();
    void releaseRing();
    bool allocateSlot(uint slot);
    void failAllocation(quint64 bytes, bool ring);
    void announceFlux(double value);

    TraceStoreHooks hooks_;

    uint yLength_ = 0;
    uint xLength_ = 0;
    double* traces_[maxSlots] = {};
    double* dIdV_[maxSlots] = {};
    TraceRanges ranges_[maxSlots];
    double* avgTrace_ = nullptr;
    double* sumTrace_ = nullptr;
    double* avgdIdV_ = nullptr;
    TraceRanges avgRanges_;
    // Whether avgTrace_ holds an average of the current dimensions.
    bool averageValid_ = false;
    uint capacity_ = 4;
    uint stored_ = 0;
    bool cumulative_ = false;
    uint avgCount_ = 0;
    uint currentFrame_ = 0;
    uint remStart_ = 0;
    uint remEnd_ = 0;
    uint usedPoints_ = 0;
    uint allocSize_ = 0;
    uint allocSlots_ = 0;
    DerivativeFunction derivative_ = derivMethod5;
    IonFlux ionFlux_;
};
