// Test-side builder of calibration records as the unit's memory holds them,
// written from the record layouts and independent of the controller's codec:
// fields are appended in stored order and the sizes checked at the end.
#ifndef TEST_RECORDBUILDER_H
#define TEST_RECORDBUILDER_H

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

struct RecordValues {
    uint32_t magic = 0xB070AAA0u;
    int32_t version = 12;
    std::string serial = "KV3-7701";
    uint32_t hwFlags = 0;
    int32_t created = 1600000000;
    int32_t calibrated = 1700000000;
    double vRange[3][2] = {{0.0, 350.0}, {-40.0, 40.0}, {-70.0, 0.0}};
    double iRange[4] = {5e-6, 5e-5, 2e-4, 2e-3};
    double rCurrent[2] = {480.0, 21000.0};
    double rFilter = 190000.0;
    // [offset, gain]; formats 10 and 12 store three rows, format 11 four
    double dac[4][2] = {{21.25, 11.5}, {2050.5, 30.25}, {99.5, -780.75}, {12.5, 790.25}};
    double adcV[2] = {-2.5, 0.0087};
    double adcI[4][2] = {{-1.5e-9, 1.75e-10}, {-1.25e-8, 1.5e-9}, {-6.5e-8, 7.25e-9}, {-7.5e-7, 7.5e-8}};
    double settling[3][2][2] = {{{1.5, 0.25}, {1.25, 0.5}}, {{1.75, 0.125}, {1.0, 0.375}}, {{2.0, 0.0625}, {1.125, 0.75}}};
};

class RecordBytes {
public:
    void u32(uint32_t v)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>((v >> shift) & 0xFF));
    }
    void f64(double v)
    {
        unsigned char raw[8];
        std::memcpy(raw, &v, 8);  // the test host is little-endian like the record
        bytes.insert(bytes.end(), raw, raw + 8);
    }
    void text20(const std::string& s)
    {
        for (std::size_t i = 0; i < 20; ++i)
            bytes.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
    std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> buildFormat12(const RecordValues& v)
{
    RecordBytes r;
    r.u32(v.magic);
    r.u32(static_cast<uint32_t>(v.version));
    r.text20(v.serial);
    r.u32(v.hwFlags);
    r.u32(static_cast<uint32_t>(v.created));
    r.u32(static_cast<uint32_t>(v.calibrated));
    for (auto& ch : v.vRange)
        for (double x : ch)
            r.f64(x);
    for (double x : v.iRange)
        r.f64(x);
    for (double x : v.rCurrent)
        r.f64(x);
    r.f64(v.rFilter);
    for (int row = 0; row < 3; ++row)
        for (double x : v.dac[row])
            r.f64(x);
    for (double x : v.adcV)
        r.f64(x);
    for (auto& row : v.adcI)
        for (double x : row)
            r.f64(x);
    for (auto& ch : v.settling)
        for (auto& pair : ch)
            for (double x : pair)
                r.f64(x);
    if (r.bytes.size() != 368)
        throw std::logic_error("format 12 record must be 368 bytes");
    return r.bytes;
}

// Formats 10 and 11. With tableBScale other than 1 the two ADC tables differ
// around their mean, so a reader that uses only one of them shows; by default
// B repeats A.
inline std::vector<uint8_t> buildOldFormat(const RecordValues& v, double tableBScale = 1.0)
{
    RecordBytes r;
    r.u32(v.magic);
    r.u32(static_cast<uint32_t>(v.version));
    r.text20(v.serial);
    r.u32(v.hwFlags);
    for (auto& ch : v.vRange)
        for (double x : ch)
            r.f64(x);
    r.f64(1000000.0);
    r.f64(10.0);
    r.u32(static_cast<uint32_t>(v.calibrated));
    r.u32(0);
    for (int table = 0; table < 2; ++table) {
        // Table B is scaled by s and table A by 2 - s: the pairs come out
        // right only from the sums of both tables.
        const double s = table == 0 ? 2.0 - tableBScale : tableBScale;
        const double sv = s;
        for (int k = 0; k < 4; ++k) {
            const double off = v.adcI[k][0], gain = v.adcI[k][1];
            r.f64(v.adcV[1] * sv);
            r.f64(v.adcV[0] * sv);
            r.f64(0.0);
            r.f64(10.0 * off / gain * s);
            r.f64(0.0);
            r.f64(10.0 / gain * s);
        }
    }
    const int rows = v.version == 11 ? 4 : 3;
    for (int row = 0; row < rows; ++row)
        for (double x : v.dac[row])
            r.f64(x);
    r.f64(v.settling[0][0][0]);
    r.f64(v.settling[0][0][1]);
    for (double x : {20000.0, 220000.0, 220000.0, 220000.0})
        r.f64(x);
    const std::size_t expected = v.version == 11 ? 600 : 584;
    if (r.bytes.size() != expected)
        throw std::logic_error("format 10/11 record size");
    return r.bytes;
}

inline std::vector<uint8_t> buildRecord(const RecordValues& v, double tableBScale = 1.0)
{
    return v.version >= 12 ? buildFormat12(v) : buildOldFormat(v, tableBScale);
}

#endif
