// Set voltages of a sweep from the lead channel's DAC codes.
#ifndef RAFTON_SETVOLTAGETABLE_H
#define RAFTON_SETVOLTAGETABLE_H

#include <cstdint>

namespace rafton {

// table[j] = (code_j - offset) / gain with code_j = start + j * inc kept to
// 16 bits as the DAC register wraps. A gain of 0 (no calibration) gives 0 V.
void fillSetVoltages(double* table, unsigned n, uint16_t start, int32_t inc, double offset, double gain);

} // namespace rafton

#endif
