// Starting, stopping and aborting a scan: the run flag of the block, the
// table of set voltages and the channel-c code exchange of the first variant.
#include "RaftonCntrl.h"

#include "core/MsgLogger.h"
#include "setup/ScanControlSteps.h"
#include "setup/SweepMath.h"

using namespace rafton;

int RaftonCntrl::startScan()
{
    scanSamplesAcquired = 0;
    std::lock_guard<std::recursive_mutex> lock(cfgMutex);
    // Only a start clears a stop request (docs/threading.md).
    stopRequested = false;
    if (!connected) {
        RAFTON_LOG(LOG_ERROR, "Cannoct run new scan without Rafton properly connected\n");
        return 0;
    }
    // A running scan is stopped first, so the unit's FIFO starts empty.
    if (run_en) {
        run_en = false;
        if (!writeFpgaConfigParameters(true, false)) {
            RAFTON_LOG(LOG_ERROR, "Failed to stop already running scan\n");
            return 0;
        }
    }

    if (sync_mode) {
        switch (waitForSyncLock(*this, LockRead::WholeBlock, true)) {
        case LockWait::Locked:
            break;
        case LockWait::ReadFailed:
            RAFTON_LOG(LOG_ERROR, "Failed to read FPGA config parameters from Fpga\n");
            return 0;
        case LockWait::NotLocked:
            logNotSynchronized(*this);
            return 0;
        case LockWait::StopRequested:
            RAFTON_LOG(LOG_ERROR, "Scan start cancelled by a stop request\n");
            return 0;
        }
    }

    // vTable: the set voltage of each step, read by the unit conversion on
    // the acquisition thread. Rebuilt here, while no read runs; grown, never
    // shrunk; iv_steps entries are valid.
    if (!vFromAdc && !buildVoltageTable(*this, iv_steps))
        return 0;

    exchangeForRun(*this);
    run_en = true;
    if (!writeFpgaConfigParameters(true, false)) {
        RAFTON_LOG(LOG_ERROR, "Failed to run scan\n");
        return 0;
    }
    return 1;
}

int RaftonCntrl::stopScan()
{
    struct Waiting {
        std::atomic<int>& count;
        explicit Waiting(std::atomic<int>& c) : count(c) { ++count; }
        ~Waiting() { --count; }
    } waiting(stopsWaiting);
    // Raised and cleared before the lock: a reader polling run_en, a lock
    // wait and any set-up member about to restart see the stop at once.
    stopRequested = true;
    run_en = false;
    std::lock_guard<std::recursive_mutex> lock(cfgMutex);
    stopRequested = true;
    run_en = false;
    exchangeForIdle(*this);
    if (connected && !writeFpgaConfigParameters(true, false)) {
        RAFTON_LOG(LOG_ERROR, "Failed to stop running scan\n");
        return 0;
    }
    return 1;
}

int RaftonCntrl::abortAll()
{
    const int result = run_en ? stopScan() : 1;
    abortFlag = true;
    return result;
}
