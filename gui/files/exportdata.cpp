#include "exportdata.h"

#include "tracestore.h"

#include <algorithm>

ExportData exportDataOf(const TraceStore& store)
{
    ExportData d;
    d.yLength = store.yLength();
    d.xLength = store.xLength();
    store.getRemPoints(d.remStart, d.remEnd);
    d.flux = store.flux();
    d.fluxSize = store.fluxSize();
    if (d.yLength == 0 || d.xLength == 0)
        return d;
    d.stored = std::min(store.stored(), ExportData::maxTraces);
    for (uint k = 0; k < d.stored; ++k) {
        d.traces[k] = store.traces(k);
        d.dIdV[k] = store.dIdV(k);
    }
    // After a change of the averaging mode the average buffers hold zeros
    // until the next acquisition; they are no measurement.
    if (store.avgCount() > 0 && store.holdsTrace(TraceStore::averageIndex)) {
        d.avgTrace = store.avgTrace();
        d.avgdIdV = store.avgdIdV();
    }
    return d;
}
