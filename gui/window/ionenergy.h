#pragma once

// The plot shows the ion energy: the retarding voltage over the electrode's
// DC bias.
namespace ionenergy {

// Subtracts `dcBias` from the voltages of one scan's buffer in place. The
// buffer holds `frames` frames one after the other, each `points` voltages
// followed by their `points` currents; the currents are left as they are.
// A null buffer is left alone.
void subtractDcBias(double* buffer, unsigned frames, unsigned points, double dcBias);

} // namespace ionenergy
