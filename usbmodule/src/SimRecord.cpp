// The calibration record of a simulated unit, laid out as format 12 stores
// it: little-endian words, IEEE 754 doubles.
#include "usbmodule_unit_control.h"

#include <algorithm>
#include <cstring>

namespace usbsim {
namespace {

// Fills a zeroed buffer of fixed size at explicit offsets, so gaps and the unused tail of a text
// field stay 0. Offsets are not checked: every field must end within the size given.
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
        // Copying the bit pattern into an integer lets the shifts below fix the byte order,
        // whatever the host's own order is.
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i)
            bytes[at + i] = static_cast<uint8_t>(bits >> (8 * i));
    }
    // Both return the offset behind the last double written.
    template <std::size_t N>
    std::size_t values(std::size_t at, const double (&v)[N])
    {
        for (double x : v) {
            f64(at, x);
            at += 8;
        }
        return at;
    }
    template <std::size_t N>
    std::size_t pairs(std::size_t at, const double (&v)[N][2])
    {
        for (const auto& pair : v)
            at = values(at, pair);
        return at;
    }
    // NUL-terminated within the 20-byte field.
    void text(std::size_t at, const char* s) { std::memcpy(&bytes[at], s, std::min<std::size_t>(std::strlen(s), 19)); }
    std::vector<uint8_t> bytes;
};

} // namespace

std::vector<uint8_t> calibrationRecord(const UnitCalibration& cal)
{
    RecordWriter r(368);
    r.u32(0, 0xB070AAA0u);
    r.u32(4, 12);
    // The field spans bytes 8 to 27; at most 19 are copied, so byte 27 remains the terminator.
    r.text(8, cal.serial);
    r.u32(28, cal.hwFlags);
    r.u32(32, cal.created);
    r.u32(36, cal.calibrated);
    // The offsets are fixed, so each array must fit before the next field: the pairs from 40 have
    // 48 bytes, three pairs of doubles, before 88.
    r.pairs(40, cal.vRange);
    r.values(88, cal.iRange);
    r.values(120, cal.rCurrent);
    r.f64(136, cal.rFilter);
    r.pairs(144, cal.dac);
    r.values(192, cal.adcV);
    r.pairs(208, cal.adcI);
    std::size_t at = 272;
    // Each channel starts where the previous one ended; from 272 to the end at 368 there is room
    // for six pairs.
    for (const auto& channel : cal.settling)
        at = r.pairs(at, channel);
    return r.bytes;
}

std::vector<uint8_t> defaultCalibrationRecord() { return calibrationRecord(DEFAULT_CALIBRATION); }

} // namespace usbsim
