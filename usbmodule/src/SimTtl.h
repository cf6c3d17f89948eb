// The simulated unit's TTL sync input: the signal, the lock of the sample
// clock to it and the period counter, and the sweep state that the run flag
// switches. Driven by the blocks the host writes and by status read-backs.
#ifndef USBSIM_SIMTTL_H
#define USBSIM_SIMTTL_H

#include "SimFpga.h"
#include "usbmodule_ttl_control.h"

#include <cstdint>

namespace usbsim::detail {

class SimTtl {
public:
    // After a block was accepted: a reset command or a change into
    // synchronised mode starts a new lock search; the run flag starts and
    // ends sweeping.
    void blockWritten(const UnitBlock& previous, const UnitBlock& current, uint16_t firmwareId);
    // Before a status read-back: one more read towards the lock, and the
    // status fields of the FPGA brought up to date.
    void statusRead(SimFpga& fpga);
    TtlStatus status(uint16_t firmwareId) const;
    void loseLock();
    // A frequency change can move the signal out of the lock range.
    void signalChanged();

    bool present = true;
    double frequency = 2000.0;
    double minHz = 10.0, maxHz = 100000.0;
    unsigned lockReads = 2;
    TtlFault fault = TtlFault::None;
    bool forced = false;
    TtlStatus forcedStatus;

    bool syncMode = false;
    bool searching = false;    // a lock search is under way
    unsigned readsSearched = 0;
    bool locked = false;

    bool runFlag = false;
    bool sweepingNow = false;
    unsigned sweepStartCount = 0;

private:
    bool inRange() const { return present && frequency >= minHz && frequency <= maxHz; }
    bool lockedNow() const { return forced ? forcedStatus.locked : (locked && inRange()); }
    void updateSweeping();
};

} // namespace usbsim::detail

#endif
