// The calibration record a simulated unit holds at power-up. Its numbers are
// those of a plausible first-variant unit: grid 2 sweeps 0 to +400 V, the
// collector -60 to +60 V, grid 1 -80 to 0 V. Every DAC and ADC pair has a
// non-zero offset and a gain far from 1, so a reader that swaps offset and
// gain or reads the wrong channel gives visibly wrong codes and volts.
#include "usbmodule_unit_control.h"

#include <cstring>

namespace usbsim {
namespace {

class RecordWriter {
public:
    explicit RecordWriter(std::size_t size) : bytes(size, 0) {}
    void u32(std::size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void f64(std::size_t at, double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i)
            bytes[at + i] = static_cast<uint8_t>(bits >> (8 * i));
    }
    void doubles(std::size_t at, std::initializer_list<double> values)
    {
        for (double v : values) {
            f64(at, v);
            at += 8;
        }
    }
    void text(std::size_t at, const char* s) { std::memcpy(&bytes[at], s, std::strlen(s)); }
    std::vector<uint8_t> bytes;
};

} // namespace

std::vector<uint8_t> defaultCalibrationRecord()
{
    RecordWriter r(368);
    r.u32(0, 0xB070AAA0u);
    r.u32(4, 12);
    r.text(8, "KV3-0412");
    r.u32(28, 0);                 // first variant, no time-resolved range
    r.u32(32, 1710374400u);       // made 2024-03-14
    r.u32(36, 1748822400u);       // calibrated 2025-06-02
    r.doubles(40, {0.0, 400.0, -60.0, 60.0, -80.0, 0.0});
    r.doubles(88, {6e-6, 6e-5, 2.4e-4, 2.4e-3});
    r.doubles(120, {470.0, 22000.0});
    r.doubles(136, {180000.0});
    // DAC code = gain * volts + offset: 12-bit grid 2 and collector, 16-bit
    // grid 1 whose code rises as the voltage goes negative.
    r.doubles(144, {37.6, 10.137, 2043.4, 33.71, 118.9, -812.45});
    // ADC: volts = gain * code + offset.
    r.doubles(192, {-1.82, 0.0091734});
    // amperes = gain * code + offset, ranges 0 to 3.
    r.doubles(208, {-2.1e-9, 1.8342e-10, -1.9e-8, 1.8297e-9, -7.7e-8, 7.3301e-9, -8.3e-7, 7.3188e-8});
    r.doubles(272, {1.5, 0.2228, 1.2, 0.25, 1.45, 0.21, 1.1, 0.3, 1.6, 0.19, 1.3, 0.27});
    return r.bytes;
}

} // namespace usbsim
