#ifndef RAFTON_RAFTONCNTRLDEFAULTS_H
#define RAFTON_RAFTONCNTRLDEFAULTS_H

#include <cstddef>

class RaftonCntrl;

namespace rafton {

// The calibration image of a unit without a record: unit DAC and ADC pairs,
// open voltage limits, nominal current ranges and resistors. hwFlags and the
// variant flags are left as they are.
void resetCalibrationImage(RaftonCntrl& c);

// No module: identity texts "-", driver and library versions 0, full speed.
void resetModuleIdentity(RaftonCntrl& c);

// Frees the result buffers dataBuf and avgBuf (dataBufSize 0).
void releaseResultBuffers(RaftonCntrl& c);
// Frees the table of set voltages vTable (vTableSize 0).
void releaseVoltageTable(RaftonCntrl& c);
// Frees every buffer the object owns: the result buffers and vTable.
void releaseBuffers(RaftonCntrl& c);

// Copies text into a fixed field, cut to fit and NUL-padded.
void setText(char* field, std::size_t size, const char* text);

} // namespace rafton

#endif
