// The simulated unit's I2C memory (device 0x51): 64 KiB organised in 64-byte
// pages, addressed by a two-byte big-endian pointer that reads advance. It
// holds the unit's calibration record at 0x2000.
#ifndef USBSIM_SIMI2C_H
#define USBSIM_SIMI2C_H

#include "usbmodule_unit_control.h"

#include <cstdint>
#include <vector>

namespace usbsim::detail {

class SimI2c {
public:
    SimI2c() { reset(); }
    // Power-up contents: the default unit's record, pointer at 0, no faults.
    void reset();

    // A write's first two bytes set the pointer (high byte first); the rest
    // is stored from there. Like a real serial EEPROM the page buffer wraps:
    // bytes past the end of the pointer's 64-byte page land at its start, and
    // such a write is recorded as a violation.
    int write(uint16_t device, const uint8_t* data, uint16_t length);
    // Reads *length bytes from the pointer, which advances (wrapping at 64 KiB).
    int read(uint16_t device, uint8_t* data, uint16_t* length);

    std::vector<uint8_t> memory;
    uint16_t pointer = 0;
    std::vector<I2cPageViolation> violations;
    unsigned readCap = I2C_NO_READ_CAP;
    unsigned dataWritesToIgnore = 0;
};

} // namespace usbsim::detail

#endif
