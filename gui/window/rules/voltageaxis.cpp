#include "voltageaxis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace voltageaxis {
namespace {

// The median gap between neighbouring voltages; 0 for a single point.
double medianStep(const double* volts, unsigned n)
{
    if (n < 2)
        return 0.0;
    std::vector<double> gaps(n - 1);
    for (unsigned j = 0; j + 1 < n; ++j)
        gaps[j] = std::fabs(volts[j + 1] - volts[j]);
    const auto middle = gaps.begin() + gaps.size() / 2;
    std::nth_element(gaps.begin(), middle, gaps.end());
    return *middle;
}

// Sums of a straight-line fit of the offset y against the voltage x, both
// in steps of their frame; x is counted from the data set's first voltage
// so the sums stay small on long sweeps.
struct LineFit {
    double count = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    double xLow = 0, xHigh = 0;

    void add(double x, double y)
    {
        if (count == 0)
            xLow = xHigh = x;
        xLow = std::min(xLow, x);
        xHigh = std::max(xHigh, x);
        count += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    // The largest offset the line gives over the voltages fitted.
    double largestOffset() const
    {
        if (count == 0)
            return 0.0;
        const double meanX = sx / count;
        const double meanY = sy / count;
        const double spread = sxx / count - meanX * meanX;
        const double slope = spread > 0.0 ? (sxy / count - meanX * meanY) / spread : 0.0;
        return std::max(std::fabs(meanY + slope * (xLow - meanX)), std::fabs(meanY + slope * (xHigh - meanX)));
    }
};

} // namespace

bool sameVoltageAxis(const Axis& dataSet, const Axis& acquired)
{
    if (!dataSet.data || !acquired.data || dataSet.frames != acquired.frames || dataSet.points != acquired.points)
        return false;
    const unsigned n = dataSet.points;
    LineFit fit;
    for (unsigned f = 0; f < dataSet.frames; ++f) {
        const double* held = dataSet.data + std::size_t(f) * 2 * n;
        const double* taken = acquired.data + std::size_t(f) * 2 * n;
        // A voltage that is no finite number (a damaged file) lies on no
        // axis and would make the step endless.
        for (unsigned j = 0; j < n; ++j)
            if (!std::isfinite(held[j]) || !std::isfinite(taken[j]))
                return false;
        const double step = medianStep(held, n);
        if (step == 0.0) {
            if (!std::equal(held, held + n, taken))
                return false;
            continue;
        }
        for (unsigned j = 0; j < n; ++j) {
            const double offset = (taken[j] - held[j]) / step;
            if (std::fabs(offset) > 1.0)
                return false;
            fit.add((held[j] - dataSet.data[0]) / step, offset);
        }
    }
    return fit.largestOffset() <= 0.25;
}

} // namespace voltageaxis
