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

// What a unit's calibration record holds. Pairs are [offset, gain]: DAC
// code = gain * volts + offset; volts (amperes) = gain * ADC code + offset.
struct UnitCalibration {
    const char* serial;  // system serial text, at most 19 characters
    uint32_t hwFlags;    // bit 0: range 3 is the time-resolved range; bit 1: second hardware variant
    uint32_t created;    // seconds since 1970-01-01 UTC
    uint32_t calibrated; // seconds since 1970-01-01 UTC
    double vRange[3][2]; // [min, max] V of channels a, b, c
    double iRange[4];    // A, full scale of current ranges 0 to 3
    double rCurrent[2];  // ohms
    double rFilter;      // ohms
    double dac[3][2];    // channels a, b, c
    double adcV[2];
    double adcI[4][2];        // current ranges 0 to 3
    double settling[3][2][2]; // channels a, b, c, two pairs each
};

// Plausible units whose conversions differ visibly from identity: every DAC
// and ADC pair has a non-zero offset and a gain far from 1, and no two
// channels share a pair, so a reader that swaps offset and gain or reads the
// wrong channel gives visibly wrong codes, volts and amperes.
//
// Both units sit on a grounded electrode: grid 2 reaches 100 V below
// ground, so the DC bias can be 0 V with the collector 60 V below it, and
// the sweep has room for points below the lowest ion energy.
//
// The first hardware variant, which every simulated unit is at power-up:
// grid 2 on channel a (12-bit DAC) sweeps -100 to +400 V, the collector on
// b -60 to +60 V, grid 1 on c (16-bit DAC, whose code rises as the voltage
// goes negative) -80 to 0 V.
inline constexpr UnitCalibration DEFAULT_CALIBRATION = {
    "KV3-0412",
    0,
    1710374400u /* 2024-03-14 */,
    1748822400u /* 2025-06-02 */,
    {{-100.0, 400.0}, {-60.0, 60.0}, {-80.0, 0.0}},
    {6e-6, 6e-5, 2.4e-4, 2.4e-3},
    {470.0, 22000.0},
    180000.0,
    // Grid 2's 500 V span fills codes 28 to 4082 of its 12 bits.
    {{838.7, 8.1093}, {2043.4, 33.71}, {118.9, -812.45}},
    {-1.82, 0.0091734},
    {{-2.1e-9, 1.8342e-10}, {-1.9e-8, 1.8297e-9}, {-7.7e-8, 7.3301e-9}, {-8.3e-7, 7.3188e-8}},
    {{{1.5, 0.2228}, {1.2, 0.25}}, {{1.45, 0.21}, {1.1, 0.3}}, {{1.6, 0.19}, {1.3, 0.27}}},
};

// The second hardware variant: grid 1 on channel a (12-bit DAC, code rising
// as the voltage goes negative) -80 to 0 V, the collector on b -60 to +60 V,
// grid 2 on c (16-bit DAC) -100 to +400 V.
inline constexpr UnitCalibration SECOND_VARIANT_CALIBRATION = {
    "KV3-0587",
    2,
    1719792000u /* 2024-07-01 */,
    1751328000u /* 2025-07-01 */,
    {{-80.0, 0.0}, {-60.0, 60.0}, {-100.0, 400.0}},
    {6e-6, 6e-5, 2.4e-4, 2.4e-3},
    {470.0, 22000.0},
    180000.0,
    // Grid 2's 500 V span fills codes 115 to 65300 of its 16 bits.
    {{41.3, -50.26}, {2051.7, 33.84}, {13151.6, 130.37}},
    {1.43, 0.0091256},
    {{-1.8e-9, 1.8417e-10}, {-2.2e-8, 1.8366e-9}, {-6.9e-8, 7.3452e-9}, {-9.1e-7, 7.3029e-8}},
    {{{1.55, 0.215}, {1.25, 0.26}}, {{1.4, 0.22}, {1.15, 0.29}}, {{1.65, 0.18}, {1.35, 0.26}}},
};

// The 368-byte record (format 12) of a calibration, as the unit's memory
// holds it from CALIBRATION_RECORD_ADDRESS on.
USBMODULE_API std::vector<uint8_t> calibrationRecord(const UnitCalibration& calibration);
// The record every simulated unit holds at power-up: that of DEFAULT_CALIBRATION.
USBMODULE_API std::vector<uint8_t> defaultCalibrationRecord();
// Makes the unit one calibrated as `calibration` says: its memory holds the
// record and its sensor converts as the record describes, grid 2 being the
// lead channel of the record's hardware variant. The plasma stays.
USBMODULE_API void setCalibratedUnit(const UnitCalibration& calibration, const std::string& module = "QUSB-0");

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
