// The simulated unit's RS-232 ports.
#ifndef USBSIM_SIMRS232_H
#define USBSIM_SIMRS232_H

#include <cstdint>

namespace usbsim::detail {

class SimRs232 {
public:
    void reset() {}
    int write(unsigned char /*port*/, const char* /*data*/, uint16_t /*length*/) { return 0; }
    int read(unsigned char /*port*/, char* /*data*/, uint16_t* /*length*/) { return 0; }
    int flush(unsigned char /*port*/) { return 0; }
    int pending(unsigned char /*port*/, uint16_t* /*count*/) { return 0; }
    int setBaudRate(unsigned long /*baud*/) { return 0; }
};

} // namespace usbsim::detail

#endif
