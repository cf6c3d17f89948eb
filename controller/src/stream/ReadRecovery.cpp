/*
 * Restarts a scan after a failed sweep by writing the run flag down, waiting, and writing it up
 * again. Both writes go through one helper that tests for a stop first; the first step that fails
 * ends the sequence with the caller's code for it.
 */
#include "stream/ReadRecovery.h"

#include "core/Clock.h"
#include "core/MsgLogger.h"
#include "RaftonCntrl.h"
#include "setup/ScanControlSteps.h"

#include <mutex>

namespace rafton {

namespace {

// Writes the block with the run flag set to run (a stop clears the FIFO),
// unless a stop request came first. 0, or the reader's result.
int writeRunFlag(RaftonCntrl& c, bool run, int stopped, int failed)
{
    std::lock_guard<std::recursive_mutex> lock(c.cfgMutex);
    if (c.stopRequested)
        return stopped;
    c.run_en = run;
    if (!c.writeFpgaConfigParameters(!run, false)) {
        RAFTON_LOG(LOG_ERROR, run ? "Failed to run scan\n" : "Failed to stop running scan\n");
        return failed;
    }
    return 0;
}

} // namespace

int recoverRun(RaftonCntrl& c, RecoveryWait wait, const RecoveryResults& results)
{
    // Any nonzero value ends the recovery, so the codes in results must not be 0.
    if (const int stopResult = writeRunFlag(c, false, results.stopped, results.stopFailed))
        return stopResult;
    if (wait == RecoveryWait::Settle) {
        sleepMs(RECOVERY_SETTLE_MS);
    } else {
        switch (waitForSyncLock(c, LockRead::StatusOnly, true)) {
        case LockWait::Locked:
            break;
        case LockWait::StopRequested:
            return results.stopped;
        case LockWait::ReadFailed:
            RAFTON_LOG(LOG_ERROR, "Failed to read FPGA config parameters from Fpga\n");
            return results.readBackFailed;
        case LockWait::NotLocked:
            logNotSynchronized(c);
            return results.noLock;
        }
    }
    // cfgMutex was free during the wait, so the stop request is tested again before run_en goes
    // up.
    return writeRunFlag(c, true, results.stopped, results.runFailed);
}

} // namespace rafton
