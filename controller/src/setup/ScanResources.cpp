// Scan resources and progress: the estimate from the block's time model
// (ScanResources) and the figures the GUI thread polls during a scan.
#include "RaftonCntrl.h"

#include "core/Clock.h"
#include "core/MsgLogger.h"
#include "setup/ScanResourcesModel.h"

using namespace rafton;

// The readers call this at the start of every read (holding readInProgress);
// the figures are computed into locals and published together, so a reader
// on the GUI thread never sees a half-written estimate or a transient 0.
void RaftonCntrl::estimateScanResources()
{
    ScanModel m;
    {
        std::lock_guard<std::recursive_mutex> lock(cfgMutex);
        m.syncMode = sync_mode;
        m.upDown = up_down_scan;
        m.ivSteps = iv_steps;
        m.ivSamples = iv_samples;
        m.fsDelay = setup_fs_delay;
        m.nsDelay = setup_ns_delay;
        m.ivDelay = setup_iv_delay;
        m.periodCounts = sync_frq8;
        m.smplNum = sync_smpl_num;
        m.smplMult = sync_smpl_mult;
        m.smplDiv = sync_smpl_div;
        m.firstSampleDelay = sync_f_smpl_d;
        m.locked = sync_frq_locked;
        m.tooHigh = sync_frq_high;
        m.tooLow = sync_frq_low;
        m.firmwareId = fpgaFirmwareID;
        m.trmAvg = trmAvg;
        m.trmAvgGroup = trmAvgGroup;
        m.avgSweeps = avgSweeps;
    }
    const ScanEstimate e = estimateScan(m);
    std::lock_guard<std::mutex> stats(statsMutex);
    scanSweepFreq = e.sweepFreq;
    scanTimeDuration = e.timeDuration;
    scanSyncFreq = e.syncFreq;
    scanMemorySize = static_cast<uint32_t>(e.memorySize);
    scanSamplesTotal = e.samplesTotal;
}

namespace {

void handOut(RaftonCntrl& c, double& sweepFreq, double& scanTime, double& syncFreq, long& dataSamples)
{
    std::lock_guard<std::mutex> stats(c.statsMutex);
    sweepFreq = c.scanSweepFreq;
    scanTime = c.scanTimeDuration;
    syncFreq = c.scanSyncFreq;
    // -1 (unknown) is kept in the 32-bit field as its two's complement.
    dataSamples = static_cast<int32_t>(c.scanMemorySize);
}

void unknown(double& sweepFreq, double& scanTime, double& syncFreq, long& dataSamples)
{
    sweepFreq = scanTime = syncFreq = -1;
    dataSamples = -1;
}

} // namespace

int RaftonCntrl::getScanResources(double& sweepFreq, double& scanTime, double& syncFreq, long& dataSamples)
{
    // During a read (and while a scan runs) only the stored figures are
    // handed out: a read-back would take the place of measured data.
    if (readInProgress || run_en) {
        handOut(*this, sweepFreq, scanTime, syncFreq, dataSamples);
        return 1;
    }
    std::lock_guard<std::recursive_mutex> lock(cfgMutex);
    if (readInProgress || run_en) {
        handOut(*this, sweepFreq, scanTime, syncFreq, dataSamples);
        return 1;
    }
    if (sync_mode) {
        if (!connected) {
            unknown(sweepFreq, scanTime, syncFreq, dataSamples);
            return 1;
        }
        if (!readFpgaConfigParameters()) {
            unknown(sweepFreq, scanTime, syncFreq, dataSamples);
            RAFTON_LOG(LOG_ERROR, "Failed to read FPGA config parameters from Fpga\n");
            return 0;
        }
    }
    estimateScanResources();
    handOut(*this, sweepFreq, scanTime, syncFreq, dataSamples);
    return 1;
}

int RaftonCntrl::getScanProgress(int& percent, double& scanTime, int& elapsed)
{
    const uint32_t total = scanSamplesTotal;
    const uint32_t acquired = scanSamplesAcquired;
    // Before the first estimate, and for an empty window, there is nothing
    // to be a percentage of.
    const double share = total == 0 ? 0.0 : static_cast<double>(acquired) * 100.0 / total;
    percent = share >= 2147483647.0 ? 2147483647 : static_cast<int>(share);
    {
        std::lock_guard<std::mutex> stats(statsMutex);
        scanTime = scanTimeDuration;
    }
    elapsed = static_cast<int>(wallSeconds() - scanStartTime);
    return elapsed;
}
