#pragma once
// The peaks of the average's IEDF over the points the plot shows, for tests
// that look for the simulated plasma's ion populations.
#include "tracestore.h"

#include <algorithm>
#include <vector>

struct IedfPeak {
    double energy; // eV, as the plot's axis shows it
    double iedf;   // dI/dV of the average
};

// Points above both neighbours and above half the highest value, so the
// noise of the flat parts does not count.
inline std::vector<IedfPeak> shownIedfPeaks(const TraceStore& store)
{
    const uint y = store.yLength();
    const double* energies = store.avgTrace();
    const double* iedf = store.avgdIdV();
    const uint first = store.remStart();
    const uint end = y - std::min(y, store.remEnd());
    double highest = 0.0;
    for (uint j = first; j < end; ++j)
        highest = std::max(highest, iedf[j]);
    std::vector<IedfPeak> peaks;
    for (uint j = first + 1; j + 1 < end; ++j)
        if (iedf[j] > iedf[j - 1] && iedf[j] >= iedf[j + 1] && iedf[j] > 0.5 * highest)
            peaks.push_back({energies[j], iedf[j]});
    return peaks;
}
