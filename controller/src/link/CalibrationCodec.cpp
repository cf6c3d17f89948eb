#include "link/CalibrationCodec.h"

#include "RaftonCntrl.h"
#include "setup/SweepMath.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <type_traits>

namespace rafton {
namespace {

constexpr uint32_t MAGIC = 0xB070AAA0u;

// Offsets of format 12.
constexpr std::size_t F12_DEVNAME = 8, F12_HWFLAGS = 28, F12_CREATE = 32, F12_CAL = 36, F12_VRANGE = 40,
                      F12_IRANGE = 88, F12_RCURRENT = 120, F12_RFILTER = 136, F12_DAC = 144, F12_ADC_V = 192,
                      F12_ADC_I = 208, F12_SETTLING = 272, F12_SIZE = 368;
// Offsets of formats 10 and 11.
constexpr std::size_t OLD_DEVNAME = 8, OLD_HWFLAGS = 28, OLD_VRANGE = 32, OLD_CONST1 = 80, OLD_CONST2 = 88,
                      OLD_CAL = 96, OLD_ZERO = 100, OLD_TABLE_A = 104, OLD_TABLE_B = 296, OLD_DAC = 488;
constexpr std::size_t OLD_ENTRY = 6 * 8, OLD_TABLE = 4 * OLD_ENTRY;

// The fixed values that formats 10 and 11 do not store.
constexpr double OLD_IRANGE[4] = {6e-6, 6e-5, 2.4e-4, 2.4e-3};
constexpr double OLD_RCURRENT[2] = {470.0, 22000.0};
constexpr double OLD_RFILTER = 180000.0;
constexpr double OLD_TAIL[4] = {20000.0, 220000.0, 220000.0, 220000.0};
constexpr double TRM_RANGE_FULL_SCALE = 1e-5;
// hwFlags: bit 0 range 3 is the time-resolved range, bit 1 second variant.
constexpr uint32_t TRM_RANGE_FLAG = 1u;
constexpr uint32_t SECOND_VARIANT_FLAG = 2u;

double readF64(const uint8_t* p)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<uint64_t>(p[i]) << (8 * i);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void readF64s(const uint8_t* p, double* out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = readF64(p + 8 * i);
}

void putU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void putF64(uint8_t* p, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

void putF64s(uint8_t* p, const double* values, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        putF64(p + 8 * i, values[i]);
}

// The serial text is kept terminated inside its field whatever the memory holds.
void readText(const uint8_t* p, char (&out)[20])
{
    std::memcpy(out, p, sizeof out);
    out[sizeof out - 1] = '\0';
}

void putText(uint8_t* p, const char (&text)[20])
{
    const std::size_t length = strnlen(text, sizeof text - 1);
    std::memcpy(p, text, length);
}

// The fields of format 12 after the header, in stored order: one list for
// both directions. The DAC rows stored are those of channels a, b and c;
// the fourth (channel c's positive pair) is not kept in this format.
template <class Image, class Field>
void format12Fields(Image& img, Field field)
{
    field(F12_DEVNAME, img.devName);
    field(F12_HWFLAGS, img.hwFlags);
    field(F12_CREATE, img.createTime);
    field(F12_CAL, img.calTime);
    field(F12_VRANGE, &img.vRange[0][0], 6);
    field(F12_IRANGE, img.iRange, 4);
    field(F12_RCURRENT, img.rCurrent, 2);
    field(F12_RFILTER, &img.rFilter, 1);
    field(F12_DAC, &img.cal_dac[0][0], 6);
    field(F12_ADC_V, img.cal_adc_v, 2);
    field(F12_ADC_I, &img.cal_adc_i[0][0], 8);
    field(F12_SETTLING, &img.vSettling[0][0][0], 12);
}

// Readers and writers of one field of each kind, for format12Fields.
struct Format12Reader {
    const uint8_t* r;
    void operator()(std::size_t at, char (&text)[20]) const { readText(r + at, text); }
    void operator()(std::size_t at, uint32_t& v) const { v = readU32(r + at); }
    void operator()(std::size_t at, int32_t& v) const { v = static_cast<int32_t>(readU32(r + at)); }
    void operator()(std::size_t at, double* v, std::size_t n) const { readF64s(r + at, v, n); }
};

struct Format12Writer {
    uint8_t* p;
    void operator()(std::size_t at, const char (&text)[20]) const { putText(p + at, text); }
    void operator()(std::size_t at, uint32_t v) const { putU32(p + at, v); }
    void operator()(std::size_t at, int32_t v) const { putU32(p + at, static_cast<uint32_t>(v)); }
    void operator()(std::size_t at, const double* v, std::size_t n) const { putF64s(p + at, v, n); }
};

void decodeFormat12(const uint8_t* r, CalibrationImage& img)
{
    format12Fields(img, Format12Reader{r});
    img.cal_dac[3][0] = 0.0;
    img.cal_dac[3][1] = 1.0;
}

void decodeOldFormat(const uint8_t* r, CalibrationImage& img)
{
    const bool format11 = img.version == 11;
    readText(r + OLD_DEVNAME, img.devName);
    img.hwFlags = readU32(r + OLD_HWFLAGS);
    img.calTime = static_cast<int32_t>(readU32(r + OLD_CAL));
    readF64s(r + OLD_VRANGE, &img.vRange[0][0], 6);
    img.createTime = serialTextDate(img.devName);
    std::copy(OLD_IRANGE, OLD_IRANGE + 4, img.iRange);
    std::copy(OLD_RCURRENT, OLD_RCURRENT + 2, img.rCurrent);
    img.rFilter = OLD_RFILTER;

    readF64s(r + OLD_DAC, &img.cal_dac[0][0], format11 ? 8 : 6);
    if (!format11) {
        img.cal_dac[3][0] = 0.0;
        img.cal_dac[3][1] = 1.0;
    }

    // Two ADC tables of four entries e0..e5; the voltage pair is their mean,
    // each current pair comes from the sums of e3 and e5 of its range.
    double a[4][6], b[4][6];
    readF64s(r + OLD_TABLE_A, &a[0][0], 24);
    readF64s(r + OLD_TABLE_B, &b[0][0], 24);
    double gainSum = 0.0, offsetSum = 0.0;
    for (int k = 0; k < 4; ++k) {
        gainSum += a[k][0] + b[k][0];
        offsetSum += a[k][1] + b[k][1];
        const double e5 = a[k][5] + b[k][5];
        img.cal_adc_i[k][0] = (a[k][3] + b[k][3]) / e5;
        img.cal_adc_i[k][1] = 20.0 / e5;
    }
    img.cal_adc_v[0] = 0.125 * offsetSum;
    img.cal_adc_v[1] = 0.125 * gainSum;

    double settling[2];
    readF64s(r + (format11 ? 552 : 536), settling, 2);
    for (auto& channel : img.vSettling)
        for (auto& pair : channel) {
            pair[0] = settling[0];
            pair[1] = settling[1];
        }
}

// What a real unit's calibration pairs can hold, with wide margins around
// the values units are calibrated to (DAC about 10 to 800 codes per volt,
// voltage ADC about 0.01 V per code, current ADC 1e-10 to 1e-7 A per code,
// offsets a few codes). Codes are 16 bits: a DAC gain above 65536 codes per
// volt would put the whole DAC within one volt, and a zero more than two
// code ranges away from code 0 is no zero the unit can reach.
struct PairLimits {
    double minGain, maxGain; // of |gain|
};
constexpr double CODE_RANGE = 65536.0;
constexpr double MAX_OFFSET_CODES = 2 * CODE_RANGE;
constexpr PairLimits DAC_LIMITS = {1e-2, CODE_RANGE}; // codes per volt
constexpr PairLimits ADC_V_LIMITS = {1e-6, 1.0};      // volts per code
constexpr PairLimits ADC_I_LIMITS = {1e-15, 1e-3};    // amperes per code

// A pair is [offset, gain]. DAC: code = gain * volts + offset, the offset in
// codes. ADC: value = gain * code + offset, the offset in codes is offset / gain.
bool usableDacPair(const double pair[2])
{
    const double gain = std::fabs(pair[1]);
    return gain >= DAC_LIMITS.minGain && gain <= DAC_LIMITS.maxGain && std::fabs(pair[0]) <= MAX_OFFSET_CODES;
}

bool usableAdcPair(const double pair[2], const PairLimits& limits)
{
    const double gain = std::fabs(pair[1]);
    return gain >= limits.minGain && gain <= limits.maxGain && std::fabs(pair[0]) <= MAX_OFFSET_CODES * gain;
}

// DAC pairs the unit drives its channels with: a, b and c on every unit;
// the fourth, channel c's positive side, only on a first-variant unit whose
// channel c reaches above 0 V, by the rule the sweep and idle voltages pick
// it with. A pair the unit never uses cannot refuse its record.
int usedDacPairs(const CalibrationImage& img)
{
    if (img.hwFlags & SECOND_VARIANT_FLAG)
        return 3;
    return channelCPair(img.vRange[2][1], img.vRange[2]) == 3 ? 4 : 3;
}

std::string firstBadValue(const CalibrationImage& img)
{
    char name[32];
    auto finite = [](const double* v, std::size_t n) {
        return std::all_of(v, v + n, [](double x) { return std::isfinite(x); });
    };
    if (!finite(&img.vRange[0][0], 6))
        return "vRange";
    if (!finite(img.iRange, 4))
        return "iRange";
    if (!finite(img.rCurrent, 2))
        return "rCurrent";
    if (!finite(&img.rFilter, 1))
        return "rFilter";
    for (int row = 0; row < usedDacPairs(img); ++row)
        if (!finite(img.cal_dac[row], 2) || !usableDacPair(img.cal_dac[row])) {
            std::snprintf(name, sizeof name, "cal_dac[%d]", row);
            return name;
        }
    if (!finite(img.cal_adc_v, 2) || !usableAdcPair(img.cal_adc_v, ADC_V_LIMITS))
        return "cal_adc_v";
    for (int row = 0; row < 4; ++row)
        if (!finite(img.cal_adc_i[row], 2) || !usableAdcPair(img.cal_adc_i[row], ADC_I_LIMITS)) {
            std::snprintf(name, sizeof name, "cal_adc_i[%d]", row);
            return name;
        }
    if (!finite(&img.vSettling[0][0][0], 12))
        return "vSettling";
    return {};
}

} // namespace

unsigned recordSize(int32_t version)
{
    if (version == 10)
        return 584;
    if (version == 11)
        return 600;
    if (version >= 12)
        return F12_SIZE;
    return 0;
}

uint32_t readU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool decodeRecord(const uint8_t* record, std::size_t size, CalibrationImage& image, std::string& badField)
{
    badField.clear();
    CalibrationImage img;
    img.magic = readU32(record);
    img.version = static_cast<int32_t>(readU32(record + 4));
    const unsigned expected = recordSize(img.version);
    if (expected == 0 || size < expected) {
        badField = "i2cFormatVersion";
        return false;
    }
    if (img.version >= 12)
        decodeFormat12(record, img);
    else
        decodeOldFormat(record, img);

    if (img.version < 12 && (img.hwFlags & TRM_RANGE_FLAG))
        img.iRange[3] = TRM_RANGE_FULL_SCALE;
    for (auto& range : img.vRange)
        if (range[0] > range[1])
            std::swap(range[0], range[1]);

    badField = firstBadValue(img);
    if (!badField.empty())
        return false;
    image = img;
    return true;
}

std::vector<uint8_t> encodeRecord(const CalibrationImage& img)
{
    const unsigned size = recordSize(img.version);
    std::vector<uint8_t> r(size, 0);
    if (size == 0)
        return r;
    uint8_t* p = r.data();
    putU32(p, MAGIC);
    putU32(p + 4, static_cast<uint32_t>(img.version));

    if (img.version >= 12) {
        format12Fields(img, Format12Writer{p});
        return r;
    }

    const bool format11 = img.version == 11;
    putText(p + OLD_DEVNAME, img.devName);
    putU32(p + OLD_HWFLAGS, img.hwFlags);
    putF64s(p + OLD_VRANGE, &img.vRange[0][0], 6);
    putF64(p + OLD_CONST1, 1000000.0);
    putF64(p + OLD_CONST2, 10.0);
    putU32(p + OLD_CAL, static_cast<uint32_t>(img.calTime));
    putU32(p + OLD_ZERO, 0);
    for (int k = 0; k < 4; ++k) {
        const double offset = img.cal_adc_i[k][0], gain = img.cal_adc_i[k][1];
        const double entry[6] = {img.cal_adc_v[1], img.cal_adc_v[0], 0.0, 10.0 * offset / gain, 0.0, 10.0 / gain};
        putF64s(p + OLD_TABLE_A + k * OLD_ENTRY, entry, 6);
        putF64s(p + OLD_TABLE_B + k * OLD_ENTRY, entry, 6);
    }
    static_assert(OLD_TABLE_A + OLD_TABLE == OLD_TABLE_B && OLD_TABLE_B + OLD_TABLE == OLD_DAC, "table layout");
    putF64s(p + OLD_DAC, &img.cal_dac[0][0], format11 ? 8 : 6);
    const std::size_t settling = format11 ? 552 : 536;
    putF64s(p + settling, img.vSettling[0][0], 2);
    putF64s(p + settling + 16, OLD_TAIL, 4);
    return r;
}

int32_t serialTextDate(const char* devName)
{
    if (strnlen(devName, 20) < 10)
        return 0;
    char digits[4];
    for (int i = 0; i < 4; ++i) {
        digits[i] = devName[6 + i];
        if (digits[i] < '0' || digits[i] > '9')
            return 0;
    }
    const std::time_t zero = 0;
    std::tm t{};
    if (!localtime_r(&zero, &t))
        return 0;
    t.tm_year = 100 + (digits[0] - '0') * 10 + (digits[1] - '0');
    t.tm_mon = (digits[2] - '0') * 10 + (digits[3] - '0') - 1;
    t.tm_mday = 1;
    const std::time_t made = std::mktime(&t);
    // The record keeps 32-bit seconds: a date they cannot hold has none.
    if (made == static_cast<std::time_t>(-1) || made > INT32_MAX || made < INT32_MIN)
        return 0;
    return static_cast<int32_t>(made);
}

unsigned writeChunkLength(unsigned address, unsigned remaining)
{
    const unsigned toPageEnd = I2C_PAGE_SIZE - address % I2C_PAGE_SIZE;
    return std::min({RECORD_WRITE_CHUNK, toPageEnd, remaining});
}

namespace {

// The calibration fields the image and the controller object share, as
// (image field, object field) pairs of one type: one list for both
// directions.
template <class Image, class Object, class Copy>
void imageFields(Image& img, Object& c, Copy copy)
{
    copy(img.magic, c.i2cMagicString);
    copy(img.version, c.i2cFormatVersion);
    copy(img.devName, c.devName);
    copy(img.hwFlags, c.hwFlags);
    copy(img.createTime, c.createTime);
    copy(img.calTime, c.calTime);
    copy(img.vRange, c.vRange);
    copy(img.iRange, c.iRange);
    copy(img.rCurrent, c.rCurrent);
    copy(img.rFilter, c.rFilter);
    copy(img.cal_dac, c.cal_dac);
    copy(img.cal_adc_v, c.cal_adc_v);
    copy(img.cal_adc_i, c.cal_adc_i);
    copy(img.vSettling, c.vSettling);
}

template <class To, class From>
void copyField(To& to, const From& from)
{
    static_assert(std::is_same<std::remove_cv_t<To>, std::remove_cv_t<From>>::value, "same field type");
    std::memcpy(&to, &from, sizeof to);
}

} // namespace

CalibrationImage imageOf(const RaftonCntrl& c)
{
    CalibrationImage img;
    imageFields(img, c, [](auto& imageField, const auto& objectField) { copyField(imageField, objectField); });
    img.devName[sizeof img.devName - 1] = '\0';
    return img;
}

void applyImage(const CalibrationImage& img, RaftonCntrl& c)
{
    imageFields(img, c, [](const auto& imageField, auto& objectField) { copyField(objectField, imageField); });
    c.trmRangeOption = (img.hwFlags & TRM_RANGE_FLAG) != 0;
    c.secondVariant = (img.hwFlags & SECOND_VARIANT_FLAG) != 0;
}

} // namespace rafton
