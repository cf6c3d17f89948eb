// Scan type (single or double ended, free-running or synchronised to the
// TTL signal), the timing of synchronised scans and the TTL frequency.
#include "RaftonCntrl.h"

#include "core/MsgLogger.h"
#include "setup/ScanControlSteps.h"
#include "setup/SyncTiming.h"

using namespace rafton;

int RaftonCntrl::setScanType(bool doubleEnded, bool synchronized, bool risingEdge)
{
    std::lock_guard<std::recursive_mutex> lock(cfgMutex);
    up_down_scan = doubleEnded;
    sync_edge_r_f = !risingEdge;
    sync_mode = synchronized;
    if (synchronized)
        sync_delay = 0;
    else
        sync_smpl_mult = 24;
    if (!connected)
        return 1;

    const bool wasRunning = run_en;
    if (!stopForSetup(*this, true, "Failed to update new scan type into Rafton\n"))
        return 0;
    if (synchronized && getSyncFreq(true) == 0) {
        RAFTON_LOG(LOG_ERROR, "Failed to resynchronize\n");
        return 0;
    }
    if (wasRunning && !restartAfterSetup(*this, true, "Failed to rerun scan\n"))
        return 0;
    RAFTON_LOG(LOG_MESSAGE, "Scan type set to %s %s scan\n", doubleEnded ? "double ended" : "single ended",
               synchronized ? "synchronized" : "normal");
    return 1;
}

int RaftonCntrl::setSyncScanParameters(double& timeRes, unsigned& acqStart, unsigned& acqEnd, unsigned& syncDelay,
                                       bool trmAvgOn)
{
    std::lock_guard<std::recursive_mutex> lock(cfgMutex);
    double syncFreq;
    {
        std::lock_guard<std::mutex> stats(statsMutex);
        syncFreq = scanSyncFreq;
    }
    const SyncWindow w = computeSyncWindow({timeRes, acqStart, acqEnd, syncDelay, trmAvgOn, syncFreq});
    if (w.nonFinite) {
        RAFTON_LOG(LOG_ERROR, "Failed to set sync scan parameters -> %s is not a finite number\n", w.nonFinite);
        return 0;
    }
    if (w.refused) {
        RAFTON_LOG(LOG_ERROR, "Acquisition window [%u %u] ends at or before its start\n", acqStart, acqEnd);
        return 0;
    }
    // trmAvg and trmAvgGroup (samples per software time bin, 0 = none; at
    // most one of it and sync_smpl_div is above 1) are taken by the
    // time-resolved reader at its start; they change only while no read runs.
    trmAvg = trmAvgOn;
    sync_smpl_mult = w.smplMult;
    sync_smpl_div = w.smplDiv;
    sync_f_smpl_d = w.firstSampleDelay;
    sync_smpl_num = w.smplNum;
    sync_delay = w.delay;
    trmAvgGroup = w.trmAvgGroup;
    timeRes = w.timeRes;
    acqStart = w.acqStart;

    if (connected && run_en) {
        if (!stopForSetup(*this, true, "Failed to update new scan type into Rafton\n"))
            return 0;
        if (!restartAfterSetup(*this, true, "Failed to rerun scan\n"))
            return 0;
    }
    if (connected) {
        RAFTON_LOG(LOG_MESSAGE, "Sync scan parameters: timeRes[% .2f] acqStart[%d] acqWindow[%d] trmAvg: %s\n", timeRes,
                   static_cast<int>(acqStart), static_cast<int>(sync_smpl_num) - static_cast<int>(acqStart),
                   trmAvg ? "ON" : "OFF");
        // Brings the lock bits and the period count up to date; a failure
        // here changes nothing the caller asked for.
        readFpgaConfigParameters();
    }
    return 1;
}

double RaftonCntrl::getSyncFreq(bool restart)
{
    if (!connected)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(cfgMutex);
    const uint32_t savedDelay = sync_delay;
    const bool delayChanged = restart && savedDelay != 0;
    if (restart)
        sync_delay = 0;
    const bool wasRunning = run_en;
    run_en = false;

    // Like every other stop, this one empties the unit's FIFO.
    if (!writeFpgaConfigParameters(true, restart)) {
        RAFTON_LOG(LOG_ERROR, "Failed to stop already running scan\n");
        sync_delay = savedDelay;
        return 0;
    }
    // A stop coming meanwhile ends the wait: no lock was seen, whatever bits
    // an earlier read-back left.
    const LockWait wait = waitForSyncLock(*this, LockRead::WholeBlock, false);
    // The read-back returns the unit's delay, 20 bits of it; the host copy
    // keeps the one it was given.
    sync_delay = savedDelay;
    if (wait == LockWait::ReadFailed) {
        RAFTON_LOG(LOG_ERROR, "Failed to read FPGA config parameters from Fpga\n");
        return 0;
    }
    if (wasRunning || delayChanged) {
        run_en = wasRunning && !stopRequested;
        if (!writeFpgaConfigParameters(false, false)) {
            RAFTON_LOG(LOG_ERROR, "Failed to run scan\n");
            return 0;
        }
    }

    if (wait == LockWait::StopRequested) {
        RAFTON_LOG(LOG_ERROR, "Sync lock wait cancelled by a stop request\n");
        return -1;
    }
    if (!sync_frq_locked || sync_frq_high || sync_frq_low)
        RAFTON_LOG(LOG_ERROR, "Rafton is not synchronized [LOCKED:%d, HIGH:%d, low:%d]\n", sync_frq_locked ? 1 : 0,
                   sync_frq_high ? 1 : 0, sync_frq_low ? 1 : 0);
    else
        RAFTON_LOG(LOG_MESSAGE, "Sync frequency sync_frq8 = %d\n", static_cast<int>(sync_frq8));
    return syncFrequencyResult(sync_frq_locked, sync_frq_low, sync_frq_high, sync_frq8, fpgaFirmwareID);
}
