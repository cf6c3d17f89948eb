#include "voltageaxis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace voltageaxis {

bool sameVoltageAxis(const Axis& dataSet, const Axis& acquired)
{
    if (!dataSet.data || !acquired.data || dataSet.frames != acquired.frames || dataSet.points != acquired.points)
        return false;
    const unsigned n = dataSet.points;
    for (unsigned f = 0; f < dataSet.frames; ++f) {
        const double* held = dataSet.data + std::size_t(f) * 2 * n;
        const double* taken = acquired.data + std::size_t(f) * 2 * n;
        // A voltage that is no finite number (a damaged file) lies on no
        // axis and would make its neighbours' tolerance endless.
        for (unsigned j = 0; j < n; ++j)
            if (!std::isfinite(held[j]) || !std::isfinite(taken[j]))
                return false;
        for (unsigned j = 0; j < n; ++j) {
            const double below = j > 0 ? std::fabs(held[j] - held[j - 1]) : 0.0;
            const double above = j + 1 < n ? std::fabs(held[j + 1] - held[j]) : 0.0;
            if (std::fabs(taken[j] - held[j]) > 0.25 * std::max(below, above))
                return false;
        }
    }
    return true;
}

} // namespace voltageaxis
