/*
 * Turns retarding voltages into ion energies in place, frame by frame.
 */
#include "ionenergy.h"

#include <cstddef>

namespace ionenergy {

void subtractDcBias(double* buffer, unsigned frames, unsigned points, double dcBias)
{
    if (!buffer)
        return;
    for (unsigned f = 0; f < frames; ++f) {
        // With 100 points, frame 2 starts at element 400.
        double* volts = buffer + std::size_t(f) * 2 * points;
        for (unsigned j = 0; j < points; ++j)
            volts[j] -= dcBias;
    }
}

} // namespace ionenergy
