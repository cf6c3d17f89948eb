// The calibration record in the unit's I2C memory, as bytes: the stored
// formats 12 (and later), 11 and 10, decoded into a calibration image and
// encoded from one. No I/O here; the transfers live with the members.
#ifndef RAFTON_CALIBRATIONCODEC_H
#define RAFTON_CALIBRATIONCODEC_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class RaftonCntrl;

namespace rafton {

constexpr uint16_t I2C_MEMORY_DEVICE = 0x51;
constexpr unsigned RECORD_ADDRESS = 0x2000;
constexpr unsigned I2C_PAGE_SIZE = 64;
constexpr unsigned RECORD_HEADER_SIZE = 8; // magic word and format version
constexpr unsigned RECORD_READ_CHUNK = 64;
constexpr unsigned RECORD_WRITE_CHUNK = 32;
// Result of reading a record whose values cannot be used (not finite, or a
// DAC or ADC pair no real unit has): refused like an unrecognised record.
constexpr int RECORD_INVALID_VALUE = -8;

// The calibration fields of the controller object, in a form the codec can
// fill without touching the object until the whole record proved sound.
struct CalibrationImage {
    uint32_t magic = 0;
    int32_t version = 0;
    char devName[20] = {};
    uint32_t hwFlags = 0;
    int32_t createTime = 0;
    int32_t calTime = 0;
    double vRange[3][2] = {};
    double iRange[4] = {};
    double rCurrent[2] = {};
    double rFilter = 0;
    double cal_dac[4][2] = {};
    double cal_adc_v[2] = {};
    double cal_adc_i[4][2] = {};
    double vSettling[3][2][2] = {};
};

// Stored size of a record of the given format, header included: 584 bytes
// for format 10, 600 for 11, 368 for 12 and later; 0 for a format the
// controller does not know.
unsigned recordSize(int32_t version);

uint32_t readU32(const uint8_t* p);

// Decodes a whole record (header included) of recordSize(version) bytes.
// Formats 10 and 11 are converted; the channel limits come out as
// [min, max]. Returns false when a value is not finite or a DAC or ADC pair
// that the unit uses lies outside what a real unit can have (gain near 0 or
// beyond the codes' 16-bit range, zero far off the codes); badField then
// names the first such field. The fourth DAC pair is kept as stored,
// unchecked, on a unit that never drives channel c positive with it.
bool decodeRecord(const uint8_t* record, std::size_t size, CalibrationImage& image, std::string& badField);

// Encodes image as a record of image.version; empty for an unknown format.
std::vector<uint8_t> encodeRecord(const CalibrationImage& image);

// Manufacturing date of formats 10 and 11: the first of the month whose
// two-digit year and month stand at characters 6 to 9 of the serial text, in
// local time; 0 when they are no digits or the date cannot be made. Reads at
// most the 20 characters of the serial field.
int32_t serialTextDate(const char* devName);

// Length of the write chunk at memory address: at most 32 bytes, never past
// the end of its 64-byte page, never past the record.
unsigned writeChunkLength(unsigned address, unsigned remaining);

CalibrationImage imageOf(const RaftonCntrl& c);
void applyImage(const CalibrationImage& image, RaftonCntrl& c);

} // namespace rafton

#endif
