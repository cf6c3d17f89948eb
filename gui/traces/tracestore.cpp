/*
 * Takes each acquisition along one path: copied into slot 0 of the ring, differentiated, folded
 * into the average, whose derivative then gives the flux. New dimensions or a new averaging mode
 * first go through allocateBuffers, which empties the store but reallocates only when the buffers
 * are too small. The points trimmed at the ends of the sweep affect ranges and flux alone, so they
 * can change without touching traces or derivatives. The dimensions, stored_ and averageValid_
 * together decide what may be read, and holdsTrace combines them.
 */
#include "tracestore.h"

#include "vectorclones.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

namespace {

// a·b, or the largest value when the product does not fit: a request that
// large is refused anyway and only its size is reported.
quint64 mulSaturated(quint64 a, quint64 b)
{
    // Tested by division because the product itself would already have wrapped; a zero factor
    // skips the division.
    if (a != 0 && b > std::numeric_limits<quint64>::max() / a)
        return std::numeric_limits<quint64>::max();
    return a * b;
}

// Has static lifetime because ranges() returns a reference to it for an index outside the store.
const TraceRanges noRanges{};

} // namespace

TraceStore::TraceStore() = default;

TraceStore::~TraceStore()
{
    releaseRing();
}

void TraceStore::setHooks(TraceStoreHooks hooks)
{
    hooks_ = std::move(hooks);
}

void TraceStore::announceFlux(double value)
{
    if (hooks_.fluxChanged)
        hooks_.fluxChanged(value);
}

int TraceStore::addData(const double* data, uint xLength, uint yLength)
{
    // An empty acquisition would leave slots without a trace behind a
    // non-zero count.
    if (!data || xLength == 0 || yLength == 0)
        return 0;
    // A failed allocation sets both dimensions to 0, so the next acquisition differs here again
    // and retries.
    if (xLength != xLength_ || yLength != yLength_) {
        xLength_ = xLength;
        yLength_ = yLength;
        if (!allocateBuffers())
            return 0;
        if (currentFrame_ >= xLength_)
            setCurrentFrame(xLength_ - 1);
    }
    // Must follow any change of yLength_ and come before the ranges and the flux, which both read
    // usedPoints_.
    recomputeUsedPoints();

    turnRing();
    stored_ = std::min(stored_ + 1, capacity_);
    const std::uint64_t size = 2 * static_cast<std::uint64_t>(yLength_) * xLength_;
    std::copy(data, data + size, traces_[0]);
    derivative_(traces_[0], dIdV_[0], yLength_, xLength_);
    calcRanges(0);

    // Counted before averaging: the cumulative divisor includes the new trace, and a count of 1
    // marks the first one.
    ++avgCount_;
    updateAverage();
    deriveAverage();
    calcFlux();
    return 1;
}

void TraceStore::turnRing()
{
    // Slot k takes the buffers of slot k-1; the oldest buffers (dropped when
    // the ring is full) come round to slot 0 for the new trace. No trace data
    // moves.
    const uint m = std::min(stored_, capacity_ - 1);
    // With capacity 4 and 2 traces stored, m is 2 and the unused buffers of slot 2 move to the
    // front; with 4 stored, m is 3 and the oldest trace gives up its buffers to be overwritten.
    double* trace = traces_[m];
    double* deriv = dIdV_[m];
    const TraceRanges ranges = ranges_[m];
    for (uint k = m; k >= 1; --k) {
        traces_[k] = traces_[k - 1];
        dIdV_[k] = dIdV_[k - 1];
        ranges_[k] = ranges_[k - 1];
    }
    traces_[0] = trace;
    dIdV_[0] = deriv;
    ranges_[0] = ranges;
}

namespace {

// Keeps the undivided sum and divides it afresh each time, so rounding in avg does not feed into
// later averages. The three arrays must not overlap.
VELTOR_VECTOR_CLONES void accumulate(double* __restrict sum, double* __restrict avg, const double* __restrict data, std::uint64_t size,
                double count)
{
    for (std::uint64_t i = 0; i < size; ++i) {
        sum[i] += data[i];
        avg[i] = sum[i] / count;
    }
}

// Mean over the stored slots, added slot by slot with slot 0 first, one
// cache-sized block at a time so the partial sums stay in the first-level
// cache while every slot streams past once.
VELTOR_VECTOR_CLONES void movingMean(double* __restrict avg, double* const* slots, uint stored, std::uint64_t size)
{
    // A size of 1200 runs as blocks of 512, 512 and 176 values. Slot 0 is copied rather than
    // added, so at least one slot must be stored; addData raises stored_ before it averages.
    constexpr std::uint64_t block = 512;
    double acc[block];
    const double count = stored;
    for (std::uint64_t b = 0; b < size; b += block) {
        const std::uint64_t n = std::min(block, size - b);
        const double* first = slots[0] + b;
        for (std::uint64_t i = 0; i < n; ++i)
            acc[i] = first[i];
        for (uint s = 1; s < stored; ++s) {
            const double* t = slots[s] + b;
            for (std::uint64_t i = 0; i < n; ++i)
                acc[i] += t[i];
        }
        for (std::uint64_t i = 0; i < n; ++i)
            avg[b + i] = acc[i] / count;
    }
}

} // namespace

void TraceStore::updateAverage()
{
    const std::uint64_t size = 2 * static_cast<std::uint64_t>(yLength_) * xLength_;
    const double* data = traces_[0];
    if (cumulative_) {
        // The first trace replaces the sum instead of adding to it; later ones accumulate only
        // while averageValid_ vouches for the sum.
        if (avgCount_ == 1 || !averageValid_) {
            std::copy(data, data + size, sumTrace_);
            std::copy(data, data + size, avgTrace_);
        } else {
            accumulate(sumTrace_, avgTrace_, data, size, avgCount_);
        }
    } else {
        movingMean(avgTrace_, traces_, stored_, size);
    }
    averageValid_ = true;
}

void TraceStore::deriveAverage()
{
    if (!averageValid_)
        return;
    derivative_(avgTrace_, avgdIdV_, yLength_, xLength_);
    calcRanges(averageIndex);
}

void TraceStore::recomputeUsedPoints()
{
    // Signed 64-bit arithmetic lets the difference go negative: 10 points less 8 and 5 gives -3
    // and so 0 used points, where uint would wrap to a huge count.
    const std::int64_t used = static_cast<std::int64_t>(yLength_) - remStart_ - remEnd_;
    usedPoints_ = used > 0 ? static_cast<uint>(used) : 0;
}

void TraceStore::setAvgEnv(int value)
{
    if (value >= 1) {
        capacity_ = std::min(static_cast<uint>(value), maxSlots);
        cumulative_ = false;
    } else {
        capacity_ = maxSlots;
        cumulative_ = true;
    }
    avgCount_ = 0;
    // Runs even when only the mode changes, because it also empties the ring and drops the old
    // average.
    allocateBuffers();
}

void TraceStore::resetAverage()
{
    stored_ = 0;
    avgCount_ = 0;
    averageValid_ = false;
    std::fill(std::begin(ranges_), std::end(ranges_), noRanges);
    avgRanges_ = noRanges;
    // What is handed out after an emptying reads as zeros, never as the
    // previous run's values or as uninitialised memory.
    const std::uint64_t size = 2 * static_cast<std::uint64_t>(yLength_) * xLength_;
    // When the flux array could not grow, this runs with the new dimensions already set but the
    // arrays still at their old size; the check against allocSize_ keeps the fill inside them.
    if (size != 0 && size <= allocSize_ && avgTrace_) {
        std::fill(avgTrace_, avgTrace_ + size, 0.0);
        std::fill(sumTrace_, sumTrace_ + size, 0.0);
        std::fill(avgdIdV_, avgdIdV_ + size / 2, 0.0);
    }
}

// Buffers only grow: smaller dimensions or a smaller capacity reuse what is there. The curves are
// released first, before anything they may point into is zeroed or freed.
int TraceStore::allocateBuffers()
{
    if (hooks_.releaseCurves)
        hooks_.releaseCurves();
    ionFlux_.zero();
    stored_ = 0;
    avgCount_ = 0;
    averageValid_ = false;
    announceFlux(0.0);

    if (ionFlux_.fluxSize() < xLength_) {
        const quint64 bytes = quint64(xLength_) * sizeof(double);
        ionFlux_.release();
        if (bytes > maxStoreBytes || !ionFlux_.reserve(xLength_)) {
            ionFlux_.release();
            failAllocation(bytes, false);
            return 0;
        }
    }

    const quint64 needed = 2 * quint64(yLength_) * xLength_;
    if (allocSize_ < needed) {
        // One slot is a trace plus its derivative, 3·yLength·xLength doubles, and the average
        // counts as one slot more. For 4 slots of 1000 points and 500 frames that is 5 · 1,500,000
        // · 8 = 60,000,000 bytes.
        const quint64 bytes =
            mulSaturated(quint64(capacity_) + 1, mulSaturated(3 * quint64(yLength_) * xLength_, sizeof(double)));
        // Freed before the new ring is allocated, so the two never occupy memory together.
        releaseRing();
        if (needed > std::numeric_limits<uint>::max() || bytes > maxStoreBytes) {
            failAllocation(bytes, true);
            return 0;
        }
        // Set before the loop because allocateSlot takes its array lengths from it.
        allocSize_ = static_cast<uint>(needed);
        allocSlots_ = capacity_;
        bool ok = true;
        for (uint s = 0; s < capacity_ && ok; ++s)
            ok = allocateSlot(s);
        if (ok) {
            avgTrace_ = new (std::nothrow) double[allocSize_];
            sumTrace_ = new (std::nothrow) double[allocSize_];
            avgdIdV_ = new (std::nothrow) double[allocSize_ / 2];
            ok = avgTrace_ && sumTrace_ && avgdIdV_;
        }
        if (!ok) {
            failAllocation(bytes, true);
            return 0;
        }
    } else if (allocSlots_ < capacity_) {
        // Only the added slots are allocated and reported, but the limit applies to the whole
        // ring. They get allocSize_ rather than the length needed now, since turnRing passes
        // buffers between slots and all must be equally long.
        const quint64 bytes = quint64(capacity_ - allocSlots_) * (quint64(allocSize_) + allocSize_ / 2) * sizeof(double);
        const quint64 ringBytes =
            (quint64(capacity_) + 1) * (quint64(allocSize_) + allocSize_ / 2) * sizeof(double);
        bool ok = ringBytes <= maxStoreBytes;
        for (uint s = allocSlots_; s < capacity_ && ok; ++s)
            ok = allocateSlot(s);
        if (!ok) {
            failAllocation(bytes, true);
            return 0;
        }
        allocSlots_ = capacity_;
    }
    resetAverage();
    return 1;
}

// If just one of the two arrays is obtained it stays in the slot, and the caller's failAllocation
// frees it with the rest of the ring.
bool TraceStore::allocateSlot(uint slot)
{
    delete[] traces_[slot];
    delete[] dIdV_[slot];
    traces_[slot] = new (std::nothrow) double[allocSize_];
    dIdV_[slot] = new (std::nothrow) double[allocSize_ / 2];
    return traces_[slot] && dIdV_[slot];
}

void TraceStore::releaseRing()
{
    // Covers every possible slot, not just capacity_, because an earlier, larger capacity may have
    // filled more. Nulling the pointers makes a repeated call harmless.
    for (uint s = 0; s < maxSlots; ++s) {
        delete[] traces_[s];
        delete[] dIdV_[s];
        traces_[s] = nullptr;
        dIdV_[s] = nullptr;
    }
    delete[] avgTrace_;
    delete[] sumTrace_;
    delete[] avgdIdV_;
    avgTrace_ = nullptr;
    sumTrace_ = nullptr;
    avgdIdV_ = nullptr;
}

void TraceStore::failAllocation(quint64 bytes, bool ring)
{
    // A failed flux array leaves the ring in place; a failed ring leaves
    // nothing behind, so the next acquisition allocates afresh.
    if (ring) {
        releaseRing();
        allocSize_ = 0;
        allocSlots_ = 0;
    }
    // Comes after the sizes are zeroed, so resetAverage does not try to fill the freed arrays.
    clearData();
    if (hooks_.allocationFailed)
        hooks_.allocationFailed(bytes);
}

void TraceStore::clearData()
{
    if (hooks_.releaseCurves)
        hooks_.releaseCurves();
    ionFlux_.zero();
    announceFlux(0.0);
    // Must precede the zeroing of the dimensions, from which it works out how much of the average
    // to clear.
    resetAverage();
    yLength_ = 0;
    xLength_ = 0;
    usedPoints_ = 0;
}

// Negative counts are taken as 0. Traces and derivatives stay as they are; only the values
// computed over the used points are redone.
void TraceStore::removePoints(int start, int end)
{
    remStart_ = static_cast<uint>(std::max(start, 0));
    remEnd_ = static_cast<uint>(std::max(end, 0));
    recomputeUsedPoints();
    for (uint s = 0; s < stored_; ++s)
        calcRanges(static_cast<int>(s));
    calcRanges(averageIndex);
    calcFlux();
}

int TraceStore::setAverageFromFile(const double* data, uint count, uint avgCount)
{
    if (!cumulative_ || !data || avgCount < 1)
        return 0;
    const std::uint64_t size = 2 * static_cast<std::uint64_t>(yLength_) * xLength_;
    if (size == 0 || count != size)
        return 0;
    // The file supplies the sum, not the mean: a sum of 8 with avgCount 4 shows as 2. The next
    // acquisition adds to this sum and divides by 5.
    std::copy(data, data + size, sumTrace_);
    const double n = avgCount;
    for (std::uint64_t i = 0; i < size; ++i)
        avgTrace_[i] = sumTrace_[i] / n;
    avgCount_ = avgCount;
    averageValid_ = true;
    deriveAverage();
    calcFlux();
    return 1;
}

bool TraceStore::setCurrentFrame(uint frame)
{
    // Clamps to the last frame, so 15 becomes 9 when 10 frames are held; an empty store gives
    // frame 0.
    const uint idx = xLength_ == 0 ? 0 : std::min(frame, xLength_ - 1);
    if (idx == currentFrame_)
        return false;
    currentFrame_ = idx;
    announceFlux(ionFlux_.valueAt(idx));
    return true;
}

void TraceStore::setDerivativeMethod(int method)
{
    derivative_ = derivativeForMethod(method);
    // Derivatives are recomputed from the stored traces, which do not depend on the method, and
    // the ranges and flux built on them follow.
    for (uint s = 0; s < stored_; ++s) {
        derivative_(traces_[s], dIdV_[s], yLength_, xLength_);
        calcRanges(static_cast<int>(s));
    }
    deriveAverage();
    calcFlux();
}

void TraceStore::setFluxIonConstant(double value)
{
    ionFlux_.setFluxIonConstant(value);
    calcFlux();
}

int TraceStore::calcRanges(int index)
{
    if (yLength_ == 0 || index < 0 || index > averageIndex)
        return 0;
    // The average's index is one past the end of ranges_, so it must be diverted to avgRanges_
    // here.
    TraceRanges& target = index == averageIndex ? avgRanges_ : ranges_[index];
    if (!holdsTrace(index)) {
        target = noRanges;
        return 0;
    }
    const double* trace = index == averageIndex ? avgTrace_ : traces_[index];
    const double* deriv = index == averageIndex ? avgdIdV_ : dIdV_[index];
    target = computeTraceRanges(trace, deriv, yLength_, xLength_, remStart_, usedPoints_);
    return 1;
}

void TraceStore::calcFlux()
{
    if (ionFlux_.fluxSize() == 0)
        return;
    ionFlux_.zero();
    // Nothing is announced without an average, because whatever invalidated it has already
    // announced 0.
    if (!holdsTrace(averageIndex))
        return;
    ionFlux_.compute(avgTrace_, avgdIdV_, yLength_, xLength_, remStart_, usedPoints_);
    announceFlux(ionFlux_.valueAt(currentFrame_));
}

void TraceStore::getData(double**& traces, double**& dIdV, double*& avgTrace, double*& avgdIdV, uint& yLength,
                         uint& xLength, uint& stored, bool& cumulative, uint& avgCount) const
{
    // The writers and exports read the store's own pointer arrays; they
    // promise not to write through them.
    traces = const_cast<double**>(traces_);
    dIdV = const_cast<double**>(dIdV_);
    avgTrace = avgTrace_;
    avgdIdV = avgdIdV_;
    yLength = yLength_;
    xLength = xLength_;
    stored = stored_;
    cumulative = cumulative_;
    avgCount = avgCount_;
}

void TraceStore::getRemPoints(uint& start, uint& end) const
{
    start = remStart_;
    end = remEnd_;
}

void TraceStore::getFlux(double*& flux, uint& fluxSize) const
{
    flux = ionFlux_.flux();
    fluxSize = ionFlux_.fluxSize();
}

const TraceRanges& TraceStore::ranges(int index) const
{
    // The reference points into the store, so a caller sees later recalculations through it.
    if (index == averageIndex)
        return avgRanges_;
    if (index < 0 || index >= static_cast<int>(maxSlots))
        return noRanges;
    return ranges_[index];
}

bool TraceStore::holdsTrace(int index) const
{
    if (yLength_ == 0 || xLength_ == 0)
        return false;
    if (index == averageIndex)
        return averageValid_;
    return index >= 0 && static_cast<uint>(index) < stored_;
}
