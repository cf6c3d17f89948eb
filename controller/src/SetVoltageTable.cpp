/*
 * Converts DAC codes to volts by stepping a 16-bit code, so 0xFFFF plus 1 continues at 0.
 */
#include "SetVoltageTable.h"

namespace rafton {

void fillSetVoltages(double* table, unsigned n, uint16_t start, int32_t inc, double offset, double gain)
{
    uint16_t code = start;
    for (unsigned j = 0; j < n; ++j) {
        table[j] = gain != 0.0 ? (code - offset) / gain : 0.0;
        code = static_cast<uint16_t>(code + inc);
    }
}

} // namespace rafton
