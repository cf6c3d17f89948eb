// The simulated unit's measured-data stream: sweeps follow each other while
// the run flag is set, cut into packets into the unit's FIFO of fixed size,
// paced like the real unit or produced at once for tests; reads are padded
// with empty packets while running and nothing is ready, and with 0x0000
// once stopped.
#ifndef USBSIM_SIMSTREAM_H
#define USBSIM_SIMSTREAM_H

#include "SimFifo.h"
#include "SimSweep.h"
#include "usbmodule_stream_control.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace usbsim::detail {

class SimFpga;

class SimStream {
public:
    using Clock = std::chrono::steady_clock;

    SimStream() { reset(); }
    void reset();

    // A block reached the unit: FIFO clear, reset and run-flag edges.
    void onBlock(const UnitBlock& before, const SimFpga& fpga);
    // A read-back is about to report the lock state.
    void beforeReadBack(SimFpga& fpga);

    // Paced: how long a read should wait for data (zero when words are
    // ready, the unit is stopped, or the stream runs instantly).
    Clock::time_point nextDue(const SimFpga& fpga, Clock::time_point now, bool instant);
    // Fills out with up to `words` words; the rest of the request is
    // padding. Returns the bytes delivered (less only on an injected short read).
    unsigned long take(uint16_t* out, unsigned long bytes, const SimFpga& fpga, bool instant);

    StreamPhysics physics;
    StreamShape shape;
    StreamLayout layout = StreamLayout::Blocks;
    std::map<uint64_t, SweepInjection> injections;
    std::vector<std::pair<uint64_t, unsigned long>> shortReads; // read number -> bytes
    uint64_t unitStopAt = UINT64_MAX;                           // wordsSent at which the unit stops
    unsigned lockLossReadBacks = 0;
    bool lockLost = false;
    StreamStats stats;
    uint32_t ttlPeriod = 0; // period count of the TTL input, from the unit's TTL model

    // Words of whole sweeps for a block, packetised (captureSweeps).
    std::vector<uint16_t> capture(const UnitBlock& block, const SimFpga& fpga, unsigned sweeps);

private:
    void startSweep(const UnitBlock& block, const SimFpga& fpga, Clock::time_point at);
    // Instant: sweeps until the FIFO holds `wanted` words or is full.
    void produce(const SimFpga& fpga, Clock::time_point now, bool instant, std::size_t wanted);
    // Packets of the first `due` payload words; false when the FIFO had no
    // room for the next packet.
    bool release(std::size_t due);
    void emitPacket(std::size_t count, bool last, bool running);
    void closeSweep(); // a stop mid-sweep: the unit ends it with its time count
    unsigned nextPacketSize();
    SweepPlan planFor(const UnitBlock& block, const SimFpga& fpga) const;
    void noteFill();

    SimFifo fifo_{UNIT_FIFO_WORDS};
    bool running_ = false;     // the unit sweeps
    bool stopped_ = true;      // the unit has stopped sending (0x0000 filler)
    UnitBlock block_;          // block of the sweep in progress
    std::vector<uint16_t> payload_;
    std::size_t released_ = 0; // payload words already packetised
    bool inSweep_ = false;
    bool cutShort_ = false;    // the sweep in progress ends with the running bit clear
    unsigned pendingPacket_ = 0;
    unsigned packetsSinceEmpty_ = 0;
    Clock::time_point sweepStart_{};
    double sweepUs_ = 0.0;
    std::mt19937 physicsRng_;
    std::mt19937 shapeRng_;
};

} // namespace usbsim::detail

#endif
