// Operations of the USB interface module library, as the controller uses them.
//
// Every operation returns nonzero for success and 0 for failure. A module is
// reached through the handle that QuickUsbOpen stores; handle 0 and handles
// that are unknown or closed make every operation fail.
//
// This library stands in for the module vendor's library: behind these
// operations runs a simulated control unit (see usbmodule_control.h).
#ifndef USBMODULE_H
#define USBMODULE_H

#include <stdint.h>

#if defined(_WIN32)
#define USBMODULE_API __declspec(dllexport)
#else
#define USBMODULE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t UsbModuleHandle;

// Writes the names of the attached modules into nameList, each NUL-terminated,
// the list ended by an empty name. Fails when the list does not fit.
USBMODULE_API int QuickUsbFindModules(char* nameList, unsigned long length);
USBMODULE_API int QuickUsbOpen(UsbModuleHandle* handle, const char* devName);
USBMODULE_API int QuickUsbClose(UsbModuleHandle handle);

USBMODULE_API int QuickUsbGetDllVersion(uint16_t* major, uint16_t* minor, uint16_t* build);
USBMODULE_API int QuickUsbGetDriverVersion(uint16_t* major, uint16_t* minor, uint16_t* build);
// index 1 manufacturer, 2 model, 3 serial; the text is NUL-terminated within length.
USBMODULE_API int QuickUsbGetStringDescriptor(UsbModuleHandle handle, unsigned char index,
                                              char* buffer, uint16_t length);
// Setting 17: bit 7 set on a high-speed connection, high byte the USB
// controller's revision.
USBMODULE_API int QuickUsbReadSetting(UsbModuleHandle handle, uint16_t address, uint16_t* value);
USBMODULE_API int QuickUsbWriteSetting(UsbModuleHandle handle, uint16_t address, uint16_t value);

USBMODULE_API int QuickUsbStartFpgaConfiguration(UsbModuleHandle handle);
USBMODULE_API int QuickUsbWriteFpgaData(UsbModuleHandle handle, unsigned char* data, unsigned long length);
USBMODULE_API int QuickUsbIsFpgaConfigured(UsbModuleHandle handle, int* isConfigured);

// Bulk transfers: 64-byte configuration blocks out; configuration read-backs
// or measured-data words in. A read fills *length bytes.
USBMODULE_API int QuickUsbWriteData(UsbModuleHandle handle, unsigned char* data, unsigned long length);
USBMODULE_API int QuickUsbReadData(UsbModuleHandle handle, unsigned char* data, unsigned long* length);

// I2C: a write's first two bytes address the memory, high byte first; a read
// continues from the device's current address.
USBMODULE_API int QuickUsbWriteI2C(UsbModuleHandle handle, uint16_t address, unsigned char* data,
                                   uint16_t length);
USBMODULE_API int QuickUsbReadI2C(UsbModuleHandle handle, uint16_t address, unsigned char* data,
                                  uint16_t* length);

USBMODULE_API int QuickUsbWriteRS232(UsbModuleHandle handle, unsigned char port, char* data,
                                     uint16_t length);
USBMODULE_API int QuickUsbReadRS232(UsbModuleHandle handle, unsigned char port, char* data,
                                    uint16_t* length);
USBMODULE_API int QuickUsbFlushRS232(UsbModuleHandle handle, unsigned char port);
USBMODULE_API int QuickUsbGetNumRS232(UsbModuleHandle handle, unsigned char port, uint16_t* count);
USBMODULE_API int QuickUsbSetRS232BaudRate(UsbModuleHandle handle, unsigned long baud);

#ifdef __cplusplus
}
#endif

#endif
