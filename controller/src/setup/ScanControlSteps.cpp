/*
 * Carries out the shared steps around a scan on the fields of a RaftonCntrl passed in. A set-up
 * member stores its new setting, calls stopForSetup, which writes the block with run_en off, and
 * then restartAfterSetup, which writes it again with run_en on. A scan start instead waits for the
 * lock, builds the voltage table and exchanges the channel-c codes before its own write.
 */
#include "setup/ScanControlSteps.h"

#include "block/ConfigEcho.h"
#include "core/Clock.h"
#include "core/MsgLogger.h"
#include "core/RaftonCntrlDefaults.h"
#include "RaftonCntrl.h"
#include "setup/SweepMath.h"

#include <new>
#include <utility>

namespace rafton {

bool stopForSetup(RaftonCntrl& c, bool clearFifo, const char* failText)
{
    // Callers may already hold cfgMutex; it is recursive, so taking it again does not deadlock.
    std::lock_guard<std::recursive_mutex> lock(c.cfgMutex);
    c.run_en = false;
    if (!c.writeFpgaConfigParameters(clearFifo, false)) {
        RAFTON_LOG(LOG_ERROR, "%s", failText);
        return false;
    }
    return true;
}

bool restartAfterSetup(RaftonCntrl& c, bool clearFifo, const char* failText)
{
    std::lock_guard<std::recursive_mutex> lock(c.cfgMutex);
    // stopScan raises this flag before it waits for cfgMutex, so a stop that arrives during the
    // caller's change is seen here. Setting run_en regardless would undo it.
    if (c.stopRequested)
        return true;
    c.run_en = true;
    if (!c.writeFpgaConfigParameters(clearFifo, false)) {
        RAFTON_LOG(LOG_ERROR, "%s", failText);
        return false;
    }
    return true;
}

LockWait waitForSyncLock(RaftonCntrl& c, LockRead read, bool endOnStop)
{
    const std::time_t noted = wallSeconds();
    for (;;) {
        if ((endOnStop && c.stopRequested) || c.stopsWaiting > 0)
            return LockWait::StopRequested;
        const bool readBack = read == LockRead::StatusOnly ? readBackStatus(c) : c.readFpgaConfigParameters();
        if (!readBack)
            return LockWait::ReadFailed;
        bool locked;
        {
            std::lock_guard<std::recursive_mutex> lock(c.cfgMutex);
            locked = c.sync_frq_locked;
        }
        if (locked)
            return LockWait::Locked;
        // Tested after a read-back, so a late lock still counts. Noted at 100, the wait goes on at
        // 104 and ends at 105.
        if (wallSeconds() - noted > LOCK_WAIT_SECONDS)
            return LockWait::NotLocked;
        sleepMs(LOCK_POLL_MS);
    }
}

void logNotSynchronized(const RaftonCntrl& c)
{
    RAFTON_LOG(LOG_ERROR, "Rafton is not synchronized");
    if (c.sync_frq_high)
        RAFTON_LOG(LOG_ERROR, " (SYNC frequency is too high to synchronize CNVST to it)\n");
    if (c.sync_frq_low)
        RAFTON_LOG(LOG_ERROR, " (SYNC frequency is too low to synchronize CNVST to it)\n");
}

void exchangeForRun(RaftonCntrl& c)
{
    // A swap keeps the idle code in v_c_start while the scan runs. The flag stops a second start
    // from swapping it back.
    if (c.secondVariant || c.vcCodesExchanged)
        return;
    std::swap(c.v_c_def, c.v_c_start);
    c.vcCodesExchanged = true;
}

void exchangeForIdle(RaftonCntrl& c)
{
    if (!c.vcCodesExchanged)
        return;
    std::swap(c.v_c_def, c.v_c_start);
    c.vcCodesExchanged = false;
}

unsigned short& idleCodeC(RaftonCntrl& c) { return c.vcCodesExchanged ? c.v_c_start : c.v_c_def; }

unsigned short& scanCodeC(RaftonCntrl& c) { return c.vcCodesExchanged ? c.v_c_def : c.v_c_start; }

bool buildVoltageTable(RaftonCntrl& c, unsigned steps)
{
    if (c.vTableSize < steps) {
        releaseVoltageTable(c);
        try {
            c.vTable = new double[steps];
        } catch (const std::bad_alloc& e) {
            RAFTON_LOG(LOG_ERROR, "Failed to allocate memory of double[%d]\n\t%s\n", static_cast<int>(steps), e.what());
            return false;
        }
        // Set after new has succeeded, so the size does not claim entries that were not allocated.
        c.vTableSize = steps;
    }
    if (c.secondVariant)
        fillVoltageTable(c.vTable, steps, c.v_c_start, c.v_c_inc, c.cal_dac[2]);
    else
        fillVoltageTable(c.vTable, steps, c.v_a_start, c.v_a_inc, c.cal_dac[0]);
    return true;
}

} // namespace rafton
