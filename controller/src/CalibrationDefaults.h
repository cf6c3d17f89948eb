#ifndef RAFTON_CALIBRATIONDEFAULTS_H
#define RAFTON_CALIBRATIONDEFAULTS_H

class RaftonCntrl;

namespace rafton {

// The calibration image of a unit without a record: unit DAC and ADC pairs,
// open voltage limits, nominal current ranges and resistors. hwFlags and the
// variant flags are left as they are.
void resetCalibrationImage(RaftonCntrl& c);

} // namespace rafton

#endif
