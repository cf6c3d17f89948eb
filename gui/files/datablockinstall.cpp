/*
 * Clears a store and fills it from a decoded block, turning a stored average back into a running
 * sum on the way.
 */
#include "datablockinstall.h"

#include "tracestore.h"

std::vector<double> runningSumOf(const DataBlock& block)
{
    if (!block.averageInstallable())
        return {};
    if (block.averageIsSum)
        return block.average;
    std::vector<double> sum(block.average.size());
    const double count = block.avgCount;
    // An average of 2.5 with avgCount 4 goes back as 10, which the store divides by 4 again.
    for (std::size_t i = 0; i < sum.size(); ++i)
        sum[i] = block.average[i] * count;
    return sum;
}

int installDataBlock(TraceStore& store, const DataBlock& block)
{
    store.clearData();
    return installDataBlockWith(
        block, [&store](const double* trace, uint x, uint y, bool) { return store.addData(trace, x, y); },
        [&store](uint count) { store.setAvgCount(count); },
        [&store](const double* sum, uint count, uint avgCount) { store.setAverageFromFile(sum, count, avgCount); });
}
