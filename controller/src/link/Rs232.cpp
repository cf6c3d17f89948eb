// The module's RS-232 port, passed through to the caller unchanged.
#include "RaftonCntrl.h"

#include "usbmodule.h"

// This call and the four below return the library's result as it is. None takes cfgMutex or logs,
// so reporting a failure and ordering calls against other users of qHandle rest with the caller.
int RaftonCntrl::writeRS232(unsigned char port, char* data, unsigned short len)
{
    return QuickUsbWriteRS232(qHandle, port, data, len);
}

int RaftonCntrl::readRS232(unsigned char port, char* data, unsigned short* len)
{
    return QuickUsbReadRS232(qHandle, port, data, len);
}

int RaftonCntrl::flushRS232(unsigned char port) { return QuickUsbFlushRS232(qHandle, port); }

int RaftonCntrl::getNumRS232(unsigned char port, unsigned short* count)
{
    return QuickUsbGetNumRS232(qHandle, port, count);
}

int RaftonCntrl::setRS232BaudRate(unsigned long baud) { return QuickUsbSetRS232BaudRate(qHandle, baud); }
