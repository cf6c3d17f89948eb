// The simulated unit's RS-232 ports: each port loops what is written back to
// its own receive buffer; the baud rate, shared by the ports, is recorded.
#ifndef USBSIM_SIMRS232_H
#define USBSIM_SIMRS232_H

#include "usbmodule_unit_control.h"

#include <cstdint>
#include <deque>

namespace usbsim::detail {

class SimRs232 {
public:
    SimRs232() { reset(); }
    void reset();
    int write(unsigned char port, const char* data, uint16_t length);
    // Takes up to *length bytes; *length becomes the count taken.
    int read(unsigned char port, char* data, uint16_t* length);
    int flush(unsigned char port);
    int pending(unsigned char port, uint16_t* count);
    int setBaudRate(unsigned long baud);

    std::deque<char> received[RS232_PORTS];
    unsigned long baudRate = 0;
};

} // namespace usbsim::detail

#endif
