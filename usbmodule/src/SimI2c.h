// The simulated unit's I2C memory (device 0x51) holding the calibration record.
#ifndef USBSIM_SIMI2C_H
#define USBSIM_SIMI2C_H

#include <cstdint>

namespace usbsim::detail {

class SimI2c {
public:
    void reset() {}
    int write(uint16_t /*device*/, const uint8_t* /*data*/, uint16_t /*length*/) { return 0; }
    int read(uint16_t /*device*/, uint8_t* /*data*/, uint16_t* /*length*/) { return 0; }
};

} // namespace usbsim::detail

#endif
