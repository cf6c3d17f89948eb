/*
 * Models the TTL lock as a small state machine and offers named functions that steer and query it.
 * A written block starts or cancels a search, status reads advance it to a lock, and a signal
 * moved out of range drops it. Run flag, sync mode and lock together decide whether the unit
 * sweeps. The free functions take the mutex of the shared state before they touch a module, while
 * the class takes no lock itself and leaves that to its callers.
 */
#include "SimTtl.h"

#include "SimState.h"

#include <cmath>
#include <limits>

namespace usbsim {
namespace detail {
namespace {

// The period counter runs at 192 MHz on the older designs and on 0xACF1, at
// 384 MHz on every later design.
double counterClockHz(uint16_t firmwareId)
{
    // 0xACF1 lies above the 0xACDF bound, so the range test alone would give it the faster clock.
    return (firmwareId == 0xACF1 || firmwareId <= 0xACDF) ? 192e6 : 384e6;
}

} // namespace

void SimTtl::blockWritten(const UnitBlock& previous, const UnitBlock& current, uint16_t)
{
    // Compared before syncMode is overwritten, otherwise the change into synchronised mode would
    // go unseen. A block that merely stays in that mode keeps the lock or search it has.
    const bool enteringSync = current.syncMode && !syncMode;
    syncMode = current.syncMode;
    if (!syncMode) {
        searching = false;
        locked = false;
    } else if (current.cmdReset || enteringSync) {
        searching = true;
        readsSearched = 0;
        locked = false;
    }
    (void)previous;
    runFlag = current.run;
    updateSweeping();
}

void SimTtl::statusRead(SimFpga& fpga)
{
    // An out-of-range signal pauses a search begun in that state, without counting the read.
    if (searching && inRange() && fault != TtlFault::NeverLock) {
        // Tested before the increment: with lockReads 2, two reads only count and the third locks;
        // with 0, the first one locks.
        if (readsSearched >= lockReads) {
            locked = true;
            searching = false;
        }
        ++readsSearched;
    }
    const TtlStatus s = status(fpga.firmwareId);
    fpga.syncLocked = s.locked;
    fpga.syncHigh = s.tooHigh;
    fpga.syncLow = s.tooLow;
    fpga.syncPeriodCounts = s.periodCounts;
    // Runs after the lock is decided, so the read that gains the lock also starts the sweep.
    updateSweeping();
}

TtlStatus SimTtl::status(uint16_t firmwareId) const
{
    if (forced)
        return forcedStatus;
    TtlStatus s;
    s.locked = syncMode && locked && inRange();
    if (present) {
        s.tooHigh = frequency > maxHz;
        s.tooLow = frequency < minHz;
        if (frequency > 0 && fault != TtlFault::ZeroPeriod) {
            // For example, 2000 Hz gives 96000 counts at 192 MHz and 192000 at 384 MHz. Very low
            // frequencies are capped, because converting a double beyond the uint32_t range is
            // undefined.
            const double counts = std::round(counterClockHz(firmwareId) / frequency);
            s.periodCounts = counts >= 4294967295.0 ? std::numeric_limits<uint32_t>::max()
                                                    : static_cast<uint32_t>(counts);
        }
    }
    return s;
}

// Ends a running search too, so a signal that returns to range does not lock again until a block
// brings a reset command or enters synchronised mode.
void SimTtl::loseLock()
{
    locked = false;
    searching = false;
    updateSweeping();
}

void SimTtl::signalChanged()
{
    if (!inRange())
        loseLock();
}

void SimTtl::updateSweeping()
{
    const bool now = runFlag && (!syncMode || lockedNow());
    // Counts only the change from idle to sweeping; repeated blocks with the run flag set add
    // nothing.
    if (now && !sweepingNow)
        ++sweepStartCount;
    sweepingNow = now;
}

} // namespace detail

namespace {

using Guard = std::lock_guard<std::mutex>;
using detail::state;

// An unknown name falls back to the first module, so null means that there are none. The caller
// must hold the state mutex, which also has to cover the use of the pointer.
detail::SimModule* ttlModule(const std::string& name)
{
    detail::SimModule* m = detail::moduleNamed(name);
    if (!m && !state().modules.empty())
        m = state().modules.front().get();
    return m;
}

template <class Body>
void onTtl(const std::string& name, Body body)
{
    Guard lock(state().mutex);
    if (detail::SimModule* m = ttlModule(name))
        body(*m);
    state().wake.notify_all();
}

} // namespace

void setTtlPresent(bool present, const std::string& name)
{
    onTtl(name, [&](detail::SimModule& m) {
        m.ttl.present = present;
        m.ttl.signalChanged();
    });
}

void setTtlFrequency(double hertz, const std::string& name)
{
    onTtl(name, [&](detail::SimModule& m) {
        m.ttl.frequency = hertz;
        m.ttl.signalChanged();
    });
}

void setTtlLimits(double minHz, double maxHz, const std::string& name)
{
    onTtl(name, [&](detail::SimModule& m) {
        m.ttl.minHz = minHz;
        m.ttl.maxHz = maxHz;
        m.ttl.signalChanged();
    });
}

void setTtlLockReads(unsigned reads, const std::string& name)
{
    onTtl(name, [&](detail::SimModule& m) { m.ttl.lockReads = reads; });
}

void setTtlFault(TtlFault fault, const std::string& name)
{
    onTtl(name, [&](detail::SimModule& m) {
        m.ttl.fault = fault;
        // Drops an existing lock at once; the test in statusRead then keeps later searches from
        // succeeding.
        if (fault == TtlFault::NeverLock)
            m.ttl.loseLock();
    });
}

void loseTtlLock(const std::string& name)
{
    onTtl(name, [](detail::SimModule& m) { m.ttl.loseLock(); });
}

void forceTtlStatus(const TtlStatus& status, const std::string& name)
{
    onTtl(name, [&](detail::SimModule& m) {
        m.ttl.forced = true;
        m.ttl.forcedStatus = status;
        // Copied to the FPGA fields at once, so they match the forced status before the next
        // statusRead.
        m.fpga.syncLocked = status.locked;
        m.fpga.syncHigh = status.tooHigh;
        m.fpga.syncLow = status.tooLow;
        m.fpga.syncPeriodCounts = status.periodCounts;
    });
}

void releaseTtlStatus(const std::string& name)
{
    // Leaves the FPGA fields as they are; the next statusRead replaces them with the simulated
    // values.
    onTtl(name, [](detail::SimModule& m) { m.ttl.forced = false; });
}

TtlStatus ttlStatus(const std::string& name)
{
    Guard lock(state().mutex);
    detail::SimModule* m = ttlModule(name);
    return m ? m->ttl.status(m->fpga.firmwareId) : TtlStatus{};
}

bool sweeping(const std::string& name)
{
    Guard lock(state().mutex);
    detail::SimModule* m = ttlModule(name);
    return m && m->ttl.sweepingNow;
}

unsigned sweepStarts(const std::string& name)
{
    Guard lock(state().mutex);
    detail::SimModule* m = ttlModule(name);
    return m ? m->ttl.sweepStartCount : 0;
}

} // namespace usbsim
