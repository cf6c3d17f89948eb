// Timing of scans synchronised to the TTL signal: the sample clock's
// multiplier and divider, the acquisition window, the delay after the edge,
// and the TTL frequency from the FPGA's period count. Plain functions.
#ifndef RAFTON_SYNCTIMING_H
#define RAFTON_SYNCTIMING_H

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace rafton {

// The sample base: ticks of 1/24 us.
constexpr unsigned SAMPLE_TICKS_PER_US = 24;
constexpr uint32_t WINDOW_FIELD_MAX = 0xFFFFF;
// Counts of sync_frq8 per microsecond at the 192 MHz count clock that the
// period's slots and times are reckoned in.
constexpr unsigned PERIOD_COUNTS_PER_US = 192;
constexpr double BASE_COUNT_CLOCK_HZ = PERIOD_COUNTS_PER_US * 1e6;

// Usable 1 us slots per TTL period of periodCounts, at most smplNum; 0 for
// periods too short to hold one. The unit loses one slot per 2048 counts of
// a period to re-arming. Shared by the resource estimate and the
// time-resolved reader's geometry, which must agree word for word.
inline int64_t usableSlots(uint32_t periodCounts, uint32_t smplNum)
{
    const int64_t P = periodCounts;
    const int64_t r = (P / 8 - 1 - std::min<int64_t>(P / 2048, 11999)) / 24;
    return std::max<int64_t>(0, std::min<int64_t>(r, smplNum));
}

// Slots inside the acquisition window that starts firstSampleDelay slots
// into the period; with a divider of 2 or more both ends are counted in
// divided slots.
inline int64_t windowSlots(int64_t usable, uint32_t smplDiv, uint32_t firstSampleDelay)
{
    if (smplDiv >= 2) {
        const double v = std::ceil(static_cast<double>(usable) / smplDiv) -
                         std::ceil(static_cast<double>(firstSampleDelay) / smplDiv);
        return v > 0 ? static_cast<int64_t>(v) : 0;
    }
    return usable > firstSampleDelay ? usable - firstSampleDelay : 0;
}

// Clock of the period count sync_frq8: 192 MHz on 0xACF1 and on every
// design up to 0xACDF, 384 MHz on every other. The TTL frequency is this
// clock over the count.
double countClockHz(uint16_t firmwareId);

// getSyncFreq's result, first match: not locked -1, too low -2, too high -3,
// no count -4, else the frequency in Hz.
double syncFrequencyResult(bool locked, bool tooLow, bool tooHigh, uint32_t periodCounts, uint16_t firmwareId);

// Sample interval for a time step below 1 us, in ticks (1..24).
uint8_t sampleMultiplier(double timeRes);

struct SyncWindowRequest {
    double timeRes;     // us
    unsigned acqStart;  // us after the period start
    unsigned acqEnd;    // us; 0 = to the end of the period
    unsigned syncDelay; // us after the edge
    bool trmAvg;
    double syncFreq; // Hz of the last estimate; 0 or below when unknown
};

struct SyncWindow {
    // "timeRes" when it is no finite number; nothing computed then
    const char* nonFinite = nullptr;
    bool refused = false; // the window ends at or before its start
    uint8_t smplMult = 24;
    uint8_t smplDiv = 0;
    uint32_t firstSampleDelay = 0; // sync_f_smpl_d
    uint32_t smplNum = 0;          // sync_smpl_num
    uint32_t delay = 0;            // sync_delay
    uint32_t trmAvgGroup = 0;
    double timeRes = 0;    // the time step really used
    unsigned acqStart = 0; // the start really sent
};

SyncWindow computeSyncWindow(const SyncWindowRequest& in);

} // namespace rafton

#endif
