// Test-only control of the simulated unit's calibration: the record in its
// memory and the conversions of its sensor, kept in agreement.
#include "SimState.h"
#include "usbmodule_stream_control.h"
#include "usbmodule_unit_control.h"

#include <algorithm>

using namespace usbsim::detail;

namespace usbsim {

void setCalibratedUnit(const UnitCalibration& cal, const std::string& name)
{
    const std::vector<uint8_t> record = calibrationRecord(cal);
    std::lock_guard<std::mutex> lock(state().mutex);
    SimModule& m = controlledModule(name);
    std::copy(record.begin(), record.end(), m.i2c.memory.begin() + CALIBRATION_RECORD_ADDRESS);
    StreamPhysics& p = m.stream.physics;
    p.leadChannel = leadChannelOf(cal.hwFlags);
    std::copy(std::begin(cal.dac[p.leadChannel]), std::end(cal.dac[p.leadChannel]), p.dacPair);
    std::copy(std::begin(cal.adcV), std::end(cal.adcV), p.adcVPair);
    for (unsigned k = 0; k < 4; ++k) {
        std::copy(std::begin(cal.adcI[k]), std::end(cal.adcI[k]), p.adcIPair[k]);
        p.fullScale[k] = cal.iRange[k];
    }
}

} // namespace usbsim
