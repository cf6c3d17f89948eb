// Test-only control of the simulated unit's TTL input and of its run state:
// the external sync signal (present or absent, its frequency), the limits
// within which the FPGA can lock its sample clock to it, how soon it locks,
// and faults of the lock.
#ifndef USBMODULE_TTL_CONTROL_H
#define USBMODULE_TTL_CONTROL_H

#include "usbmodule_control.h"

#include <cstdint>
#include <string>

namespace usbsim {

enum class TtlFault {
    None,
    NeverLock,   // the signal is fine but the sample clock never locks
    ZeroPeriod,  // locks, but the period counter reports 0
};

// A signal is present by default, at 2 kHz, as from a pulsed plasma.
USBMODULE_API void setTtlPresent(bool present, const std::string& module = "QUSB-0");
USBMODULE_API void setTtlFrequency(double hertz, const std::string& module = "QUSB-0");
// The FPGA locks only to frequencies within [minHz, maxHz] (default 10 Hz to
// 100 kHz); outside it reports too low or too high.
USBMODULE_API void setTtlLimits(double minHz, double maxHz, const std::string& module = "QUSB-0");
// After a reset or a change into synchronised mode the lock is reported
// once this many status read-backs have gone by without it (default 2; 0
// locks at the first read-back). Counted in read-backs, not in time, so a
// test's clock never needs to run.
USBMODULE_API void setTtlLockReads(unsigned reads, const std::string& module = "QUSB-0");
USBMODULE_API void setTtlFault(TtlFault fault, const std::string& module = "QUSB-0");
// Drops a held lock now; it is searched for again after the next reset or
// change into synchronised mode.
USBMODULE_API void loseTtlLock(const std::string& module = "QUSB-0");

struct TtlStatus {
    bool locked = false, tooHigh = false, tooLow = false;
    uint32_t periodCounts = 0;  // in ticks of the firmware's count clock
};
// The status the next read-back would report, without counting as one.
USBMODULE_API TtlStatus ttlStatus(const std::string& module = "QUSB-0");
// Reports exactly this status on every read-back, whatever the signal, until
// released or reset: for scenarios written in terms of the FPGA's own bits.
USBMODULE_API void forceTtlStatus(const TtlStatus& status, const std::string& module = "QUSB-0");
USBMODULE_API void releaseTtlStatus(const std::string& module = "QUSB-0");

// The unit sweeps while the run flag of its last block is set (in a
// synchronised scan only once the sample clock is locked). sweepStarts counts
// the changes from idle to sweeping since the last reset.
USBMODULE_API bool sweeping(const std::string& module = "QUSB-0");
USBMODULE_API unsigned sweepStarts(const std::string& module = "QUSB-0");

} // namespace usbsim

#endif
