// Test-only control of the simulated unit's memory, bitstream loading and
// serial ports.
#ifndef USBMODULE_UNIT_CONTROL_H
#define USBMODULE_UNIT_CONTROL_H

#include "usbmodule_control.h"

#include <cstdint>
#include <string>
#include <vector>

namespace usbsim {

// ---- I2C memory ----
constexpr uint16_t I2C_MEMORY_DEVICE = 0x51;
constexpr std::size_t I2C_MEMORY_SIZE = 0x10000;
constexpr unsigned I2C_PAGE_SIZE = 64;
constexpr uint16_t CALIBRATION_RECORD_ADDRESS = 0x2000;
constexpr unsigned I2C_NO_READ_CAP = 0xFFFFFFFFu;

// A data write that ran past the end of its 64-byte page.
struct I2cPageViolation {
    uint16_t address;   // where the data began
    uint16_t length;    // data bytes, address excluded
};

// The record every simulated unit holds at power-up: format 12, first
// hardware variant, serial "KV3-0412", realistic calibration.
USBMODULE_API std::vector<uint8_t> defaultCalibrationRecord();

// Stores bytes at address (wrapping at 64 KiB), as if programmed beforehand.
USBMODULE_API void setI2cMemory(uint16_t address, const std::vector<uint8_t>& bytes,
                                const std::string& module = "QUSB-0");
// Sets every byte of the memory (0xFF: an erased memory).
USBMODULE_API void fillI2cMemory(uint8_t value, const std::string& module = "QUSB-0");
USBMODULE_API std::vector<uint8_t> i2cMemory(uint16_t address, std::size_t count,
                                             const std::string& module = "QUSB-0");
USBMODULE_API std::vector<I2cPageViolation> i2cPageViolations(const std::string& module = "QUSB-0");
// Reads return at most maxBytes (0 included) while reporting success, as a
// module that drops part of a transfer would; I2C_NO_READ_CAP restores them.
USBMODULE_API void setI2cReadCap(unsigned maxBytes, const std::string& module = "QUSB-0");
// The next count writes that carry data are acknowledged but not stored.
USBMODULE_API void ignoreI2cDataWrites(unsigned count, const std::string& module = "QUSB-0");

// ---- FPGA bitstream ----
// The FPGA takes the bytes but never reports itself configured.
USBMODULE_API void setFpgaRefusesConfiguration(bool refuse, const std::string& module = "QUSB-0");
// Bytes received since the last start of configuration.
USBMODULE_API std::vector<uint8_t> fpgaBitstream(const std::string& module = "QUSB-0");
USBMODULE_API bool fpgaConfigured(const std::string& module = "QUSB-0");

// ---- RS-232 ----
constexpr unsigned RS232_PORTS = 2;
constexpr unsigned long RS232_DEFAULT_BAUD = 9600;
// Bytes waiting in the port's receive buffer.
USBMODULE_API std::string rs232Pending(unsigned char port, const std::string& module = "QUSB-0");
USBMODULE_API unsigned long rs232BaudRate(const std::string& module = "QUSB-0");

} // namespace usbsim

#endif
