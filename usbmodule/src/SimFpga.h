// The simulated unit's FPGA: bitstream loading, the configuration block as
// the unit decodes it, and the status it reports on a read-back.
#ifndef USBSIM_SIMFPGA_H
#define USBSIM_SIMFPGA_H

#include "usbmodule_fpga_control.h"

#include <cstdint>
#include <vector>

namespace usbsim::detail {

class SimFpga {
public:
    SimFpga() { reset(); }
    void reset();

    // Bitstream loading (Passive Serial through the module).
    int startConfiguration();
    int writeConfigData(const uint8_t* data, unsigned long length);
    bool configured() const { return isConfigured; }

    // A 64-byte configuration block from the host.
    int writeBlock(const uint8_t* data, unsigned long length);
    bool readBackRequested() const { return block.readCsr; }
    // The 64-byte read-back: echo of bytes 0-47 and the status.
    void readBack(uint8_t* out);

    Packet lastPacket{};
    UnitBlock block;                 // decoded current block
    std::vector<Packet> written;     // every block received while the journal is recorded
    bool anyBlock = false;           // a block arrived since the last reset
    std::vector<uint8_t> bitstream;  // bytes received since the last start of configuration
    bool configuring = false;
    bool isConfigured = false;
    bool refuseConfiguration = false;

    uint16_t firmwareId = 0xACDC;
    unsigned adcBusyReads = 2;
    bool adcStuck = false;
    unsigned adcBusyLeft = 0;

    // Synchronisation status (the TTL model fills these).
    bool syncHigh = false, syncLow = false, syncLocked = false;
    uint32_t syncPeriodCounts = 0;
};

} // namespace usbsim::detail

#endif
