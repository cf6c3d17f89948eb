/*
 * Keeps one byte queue per port: write() appends at the back, read() takes from the front, and
 * flush() and pending() act on the same queue. The port number is checked before it indexes the
 * array, and a bad one returns 0 with nothing changed.
 */
#include "SimRs232.h"

#include <algorithm>

namespace usbsim::detail {

void SimRs232::reset()
{
    for (auto& buffer : received)
        buffer.clear();
    baudRate = RS232_DEFAULT_BAUD;
}

int SimRs232::write(unsigned char port, const char* data, uint16_t length)
{
    if (port >= RS232_PORTS)
        return 0;
    auto& buffer = received[port];
    // The module's receive buffer holds 64 KiB; a full one refuses more.
    if (buffer.size() + length > 0xFFFF)
        return 0;
    // A write is stored whole or not at all: with 65530 bytes queued, 5 more fit and 6 are
    // refused. The limit also keeps the size within pending()'s 16-bit count.
    buffer.insert(buffer.end(), data, data + length);
    return 1;
}

int SimRs232::read(unsigned char port, char* data, uint16_t* length)
{
    if (port >= RS232_PORTS)
        return 0;
    auto& buffer = received[port];
    // Asking for more than is queued still succeeds; an empty queue yields a count of 0.
    const std::size_t count = std::min<std::size_t>(*length, buffer.size());
    std::copy(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count), data);
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
    *length = static_cast<uint16_t>(count);
    return 1;
}

int SimRs232::flush(unsigned char port)
{
    if (port >= RS232_PORTS)
        return 0;
    received[port].clear();
    return 1;
}

int SimRs232::pending(unsigned char port, uint16_t* count)
{
    if (port >= RS232_PORTS)
        return 0;
    *count = static_cast<uint16_t>(received[port].size());
    return 1;
}

int SimRs232::setBaudRate(unsigned long baud)
{
    if (baud == 0)
        return 0;
    baudRate = baud;
    return 1;
}

} // namespace usbsim::detail
