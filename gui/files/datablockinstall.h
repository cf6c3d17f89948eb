#pragma once
// Puts a decoded data block into a trace store so the store ends up as it
// was when the file was written: the file lists the traces newest first, so
// they are added from the oldest, and the newest becomes the newest again.
// Native files store the average divided by the count; it is multiplied
// back into the running sum the store divides again. The all-binary version
// 11 stores the running sum itself.

#include "datablock.h"

#include <vector>

class TraceStore;

// The running sum for the store's setAverageFromFile; empty when the block's
// average is not installable.
std::vector<double> runningSumOf(const DataBlock& block);

// Installs through the caller's three store operations, for a store the
// caller has just cleared:
//   addTrace(const double* trace, uint xLength, uint yLength, bool last) -> int
//     once per trace from the oldest; `last` is true for the newest when no
//     average follows (the point to redraw); a result of 0 (allocation
//     failed) ends the install with 0;
//   setCount(uint avgCount)
//     the count of a native file, when traces were added;
//   setAverage(const double* sum, uint count, uint avgCount)
//     when the average is installable (DataBlock::averageInstallable).
// Returns 1, or 0 when a trace could not be added.
template <class AddTrace, class SetCount, class SetAverage>
int installDataBlockWith(const DataBlock& block, AddTrace&& addTrace, SetCount&& setCount, SetAverage&& setAverage)
{
    const bool average = block.averageInstallable();
    const std::size_t n = block.traces.size();
    for (std::size_t i = n; i-- > 0;) {
        if (!addTrace(block.traces[i].data(), uint(block.xLength), uint(block.yLength), i == 0 && !average))
            return 0;
    }
    // An empty store keeps the count of an empty store; an all-binary file
    // carries a count only with its running sum, which setAverage takes.
    if (n > 0 && block.version >= 12)
        setCount(uint(block.avgCount));
    if (average) {
        const std::vector<double> sum = runningSumOf(block);
        setAverage(sum.data(), uint(sum.size()), uint(block.avgCount));
    }
    return 1;
}

// The same over a TraceStore, which it clears first. Returns 1, or 0 when
// the store could not allocate the traces (its hook has reported it and the
// store is empty).
int installDataBlock(TraceStore& store, const DataBlock& block);
