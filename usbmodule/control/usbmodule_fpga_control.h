// Test-only view of the simulated unit's FPGA: the configuration blocks it
// received, decoded by the unit's own table, and the status it reports.
#ifndef USBMODULE_FPGA_CONTROL_H
#define USBMODULE_FPGA_CONTROL_H

#include "usbmodule_control.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace usbsim {

using Packet = std::array<uint8_t, 64>;

// One configuration block as the unit understood it.
struct UnitBlock {
    unsigned relays = 0, cnvstPw = 0, syncLeadTime = 0;
    bool softAdc = false, hvpsEn = false, hvpsPos = false, hvpsNeg = false;
    bool syncFalling = false, syncMode = false, upDown = false, gain = false, run = false, readCsr = false;
    unsigned ivSteps = 0, sampleCount = 0;
    unsigned hvpsCtl[3] = {0, 0, 0};
    unsigned zsDelay = 0, fsDelay = 0, nsDelay = 0, ivDelay = 0;
    unsigned smplDiv = 0, smplMult = 0, firstSampleDelay = 0;
    unsigned vaDef = 0, vaStart = 0, vbDef = 0, vbStart = 0, vcDef = 0, vcStart = 0;
    int vaInc = 0, vbInc = 0, vcInc = 0;
    unsigned ivSteps2 = 0, ivSamples2 = 0;
    int vaInc2 = 0, vbInc2 = 0;
    unsigned syncDelay = 0;     // 24 bits as received
    bool cmdReset = false, cmdClearFifo = false;
};

USBMODULE_API UnitBlock decodeBlock(const Packet& packet);

// Blocks the module received since the last reset while the journal was
// recorded (recordJournal), oldest first.
USBMODULE_API std::vector<Packet> packetsWritten(const std::string& module = "QUSB-0");
// The unit's current block (the last one written, or its power-up block).
USBMODULE_API UnitBlock currentBlock(const std::string& module = "QUSB-0");

// Firmware identifier reported in the status (0xACDC by default).
USBMODULE_API void setFirmwareId(uint16_t id, const std::string& module = "QUSB-0");
// After each change of soft_adc the ADC serial link reports busy for this
// many read-backs (default 2); stuck keeps it busy for ever.
USBMODULE_API void setAdcLinkBusyReads(unsigned reads, const std::string& module = "QUSB-0");
USBMODULE_API void setAdcLinkStuck(bool stuck, const std::string& module = "QUSB-0");

} // namespace usbsim

#endif
