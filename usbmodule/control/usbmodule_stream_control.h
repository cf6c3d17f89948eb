// Test-only control of the simulated unit's measured-data stream: the
// physics behind the words, how the words are cut into packets, the TTL
// signal, and faults injected into chosen sweeps and reads.
#ifndef USBMODULE_STREAM_CONTROL_H
#define USBMODULE_STREAM_CONTROL_H

#include "usbmodule_fpga_control.h"
#include "usbmodule_ttl_control.h"
#include "usbmodule_unit_control.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace usbsim {

struct IonPeak {
    double energy; // V (energy per charge)
    double width;  // V, standard deviation
    double share;  // fraction of the ion current
};

// The retarding grid (grid 2) is channel a on the first hardware variant
// and channel c on the second (bit 1 of the record's hardware flags).
constexpr unsigned leadChannelOf(uint32_t hwFlags) { return (hwFlags & 2u) ? 2u : 0u; }

// The unit's true conversions and the plasma in front of the sensor.
// Pairs are [offset, gain] as in the unit's calibration record: DAC code =
// gain * volts + offset; volts (amperes) = gain * ADC code + offset. By
// default the unit is calibrated: it converts exactly as the record it holds
// at power-up says, so the volts and amperes a controller derives from that
// record are the sensor's own.
struct StreamPhysics {
    unsigned leadChannel = leadChannelOf(DEFAULT_CALIBRATION.hwFlags); // grid 2: a (0, 12-bit DAC) or c (2, 16-bit)
    double dacPair[2] = {DEFAULT_CALIBRATION.dac[leadChannelOf(DEFAULT_CALIBRATION.hwFlags)][0],
                         DEFAULT_CALIBRATION.dac[leadChannelOf(DEFAULT_CALIBRATION.hwFlags)][1]};
    double adcVPair[2] = {DEFAULT_CALIBRATION.adcV[0], DEFAULT_CALIBRATION.adcV[1]};
    double adcIPair[4][2] = {{DEFAULT_CALIBRATION.adcI[0][0], DEFAULT_CALIBRATION.adcI[0][1]},
                             {DEFAULT_CALIBRATION.adcI[1][0], DEFAULT_CALIBRATION.adcI[1][1]},
                             {DEFAULT_CALIBRATION.adcI[2][0], DEFAULT_CALIBRATION.adcI[2][1]},
                             {DEFAULT_CALIBRATION.adcI[3][0], DEFAULT_CALIBRATION.adcI[3][1]}};
    // A; the amplifier saturates at plus and minus these
    double fullScale[4] = {DEFAULT_CALIBRATION.iRange[0], DEFAULT_CALIBRATION.iRange[1], DEFAULT_CALIBRATION.iRange[2],
                           DEFAULT_CALIBRATION.iRange[3]};
    double ionCurrent = 4e-6;           // A, every ion that reaches the collector at 0 V (magnitude)
    IonPeak peaks[2] = {{20.0, 3.0, 0.5}, {55.0, 3.0, 0.5}};
    double currentNoiseCodes = 2.0;     // Gaussian sigma of the current words
    double voltageNoiseCodes = 1.0;
    double currentOffsetCodes = 3.0;
    // Pulsed plasma of synchronised scans: for pulseUs after the rising TTL
    // edge every peak sits pulseShift volts higher.
    double pulseUs = 300.0;
    double pulseShift = 25.0;
    double ttlDuty = 0.5;               // falling edge at this fraction of the period
    uint32_t seed = 12345;
};

// Collector current (A) at retarding voltage volts, usAfterEdge
// microseconds after the rising TTL edge (negative: free-running, no pulse),
// as the unit's inverting front end presents it to the ADC: minus the ion
// current that passes the retarding grid, so -ionCurrent below both peaks,
// rising through each peak to about zero above the highest ion energy.
USBMODULE_API double collectorCurrent(const StreamPhysics& physics, double volts, double usAfterEdge);
// The retarding voltage a DAC code of the lead channel gives.
USBMODULE_API double leadVolts(const StreamPhysics& physics, unsigned code);

struct StreamShape {
    unsigned maxPayload = 1024;    // words per packet, 1..8191
    bool randomSplits = false;     // packet sizes drawn from 1..maxPayload
    unsigned emptyPacketEvery = 0; // an empty packet after every nth packet (0 none)
    bool splitTrailer = false;     // the second time word travels alone in the last packet
    uint32_t seed = 7;
};

enum class StreamLayout {
    Blocks,     // time-averaged: per point the voltage words, then the current words
    Interleaved // bench layout: voltage and current words alternate, bit 0 parity
};

// Faults of one sweep; sweep numbers count the sweeps the unit started since
// the last reset (0 = the first).
struct SweepInjection {
    long dataDelta = 0;            // data words fewer (negative) or more than the sweep holds
    bool runningClear = false;     // the unit quits half way, last packet with the running bit clear
    unsigned lockLossReadBacks = 0; // with runningClear: read-backs that report no lock afterwards (~0u for ever)
    bool periodOverride = false;   // synchronised: send this period count instead
    uint32_t period = 0;
    std::vector<std::pair<uint64_t, uint16_t>> codes; // data word index -> word sent in its place
    bool parityErrors = false;     // interleaved: bit 0 set on every 100th word
};

// The unit's measured-data FIFO holds this many words at either pacing, as
// a real unit's does: a longer sweep passes through it in parts while the
// host reads, and a unit whose FIFO is full waits for the host.
constexpr std::size_t UNIT_FIFO_WORDS = std::size_t(1) << 18;

struct StreamStats {
    uint64_t sweepsStarted = 0;
    uint64_t sweepsClosed = 0; // ended by a stop or a fault before their end
    uint64_t wordsSent = 0;    // payload and headers, not padding
    uint64_t reads = 0;
    uint64_t fifoMostWords = 0; // the most words the FIFO held at once
};

USBMODULE_API void setStreamPhysics(const StreamPhysics& physics, const std::string& module = "QUSB-0");
USBMODULE_API StreamPhysics streamPhysics(const std::string& module = "QUSB-0");
USBMODULE_API void setStreamShape(const StreamShape& shape, const std::string& module = "QUSB-0");
USBMODULE_API void setStreamLayout(StreamLayout layout, const std::string& module = "QUSB-0");
USBMODULE_API void injectSweep(uint64_t sweepNumber, const SweepInjection& injection,
                               const std::string& module = "QUSB-0");
// The nth stream read from now (1 = the next) delivers only `bytes` bytes.
USBMODULE_API void injectShortRead(unsigned nth, unsigned long bytes, const std::string& module = "QUSB-0");
// After `words` more words the unit stops sending: header words 0x0000.
USBMODULE_API void injectUnitStop(uint64_t words, const std::string& module = "QUSB-0");
USBMODULE_API StreamStats streamStats(const std::string& module = "QUSB-0");

// The words of `sweeps` whole sweeps, packetised, as the unit would send them
// for `block` (a free-running or synchronised run); no padding. For
// benchmarks and fuzz seeds; the module's own stream is not touched.
USBMODULE_API std::vector<uint16_t> captureSweeps(const UnitBlock& block, unsigned sweeps,
                                                  const std::string& module = "QUSB-0");

} // namespace usbsim

#endif
