// Time model of the unit's sweep: how long one acquisition takes, how many
// data words it delivers and how many doubles its result holds, from the
// configuration block. Plain function; every intermediate in double or
// 64-bit, and no NaN comes out.
#ifndef RAFTON_SCANRESOURCESMODEL_H
#define RAFTON_SCANRESOURCESMODEL_H

#include "setup/SyncTiming.h"

#include <cstdint>

namespace rafton {

struct ScanModel {
    bool syncMode = false;
    bool upDown = false;
    uint32_t ivSteps = 0, ivSamples = 0;
    uint32_t fsDelay = 0, nsDelay = 0, ivDelay = 0; // us
    // synchronised scans
    uint32_t periodCounts = 0; // sync_frq8
    uint32_t smplNum = 0, smplMult = 24, smplDiv = 0, firstSampleDelay = 0;
    bool locked = false, tooHigh = false, tooLow = false;
    uint16_t firmwareId = 0;
    bool trmAvg = false;
    uint32_t trmAvgGroup = 0;
    uint32_t avgSweeps = 1;
};

struct ScanEstimate {
    double sweepFreq = -1;     // Hz
    double timeDuration = -1;  // s per acquisition
    double syncFreq = -1;      // Hz, or -1 (time-averaged), -2, -3, -4
    uint32_t samplesTotal = 0; // data words per acquisition
    int32_t memorySize = -1;   // doubles in one result; -1 when unknown
};

ScanEstimate estimateScan(const ScanModel& m);

} // namespace rafton

#endif
