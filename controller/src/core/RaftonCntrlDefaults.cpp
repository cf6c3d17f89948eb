/*
 * Puts a controller object into its state without a unit: placeholder identity, neutral
 * calibration and no buffers. The release functions null each pointer and zero its size together,
 * so they can be called again at no harm and a size never outlives its buffer.
 */
#include "core/RaftonCntrlDefaults.h"

#include "RaftonCntrl.h"

#include <cstring>

namespace rafton {

void setText(char* field, std::size_t size, const char* text)
{
    std::memset(field, 0, size);
    // The last byte is left to the memset above, which terminates a text that was cut. size must
    // be at least 1, since size - 1 would wrap at 0.
    std::strncpy(field, text, size - 1);
}

void releaseResultBuffers(RaftonCntrl& c)
{
    delete[] c.dataBuf;
    delete[] c.avgBuf;
    c.dataBuf = nullptr;
    c.avgBuf = nullptr;
    c.dataBufSize = 0;
}

void releaseVoltageTable(RaftonCntrl& c)
{
    delete[] c.vTable;
    c.vTable = nullptr;
    c.vTableSize = 0;
}

void releaseBuffers(RaftonCntrl& c)
{
    releaseResultBuffers(c);
    releaseVoltageTable(c);
}

void resetModuleIdentity(RaftonCntrl& c)
{
    setText(c.qDevName, sizeof c.qDevName, "-");
    setText(c.qusbMake, sizeof c.qusbMake, "-");
    setText(c.qusbModel, sizeof c.qusbModel, "-");
    setText(c.qusbSerial, sizeof c.qusbSerial, "-");
    setText(c.qusbHWRev, sizeof c.qusbHWRev, "-");
    std::memset(c.qusbDriverVer, 0, sizeof c.qusbDriverVer);
    // This also clears the library version, so the constructor queries it after this reset.
    std::memset(c.qusbDllVer, 0, sizeof c.qusbDllVer);
    c.qusbHSpeed = false;
}

void resetCalibrationImage(RaftonCntrl& c)
{
    c.i2cMagicString = 0;
    // Format 0 has no record size, so encodeRecord returns an empty vector for an image in this
    // state.
    c.i2cFormatVersion = 0;
    std::memset(c.devName, 0, sizeof c.devName);
    std::strcpy(c.devName, "-");
    c.createTime = 0;
    c.calTime = 0;
    for (int ch = 0; ch < 3; ++ch) {
        c.vRange[ch][0] = -65536.0;
        c.vRange[ch][1] = 65536.0;
        for (int pair = 0; pair < 2; ++pair) {
            c.vSettling[ch][pair][0] = 1.5;
            c.vSettling[ch][pair][1] = 0.2228;
        }
    }
    // Pairs are offset, then gain: 0 and 1 make the code equal the volts.
    for (auto& pair : c.cal_dac) {
        pair[0] = 0.0;
        pair[1] = 1.0;
    }
    const double ranges[4] = {6e-6, 6e-5, 2.4e-4, 2.4e-3};
    std::memcpy(c.iRange, ranges, sizeof ranges);
    c.rCurrent[0] = 470.0;
    c.rCurrent[1] = 22000.0;
    c.rFilter = 197000.0;
    c.cal_adc_v[0] = 0.0;
    c.cal_adc_v[1] = 1.0;
    for (auto& pair : c.cal_adc_i) {
        pair[0] = 0.0;
        pair[1] = 1.0;
    }
}

} // namespace rafton
