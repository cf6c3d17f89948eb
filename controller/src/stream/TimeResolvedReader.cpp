// The reader of TTL-synchronised scans: every sweep begins with the unit's
// period count, its words are sorted into time bins, grouped and averaged
// over sweeps; a failed sweep is answered by a stop, a new lock and a
// restart.
#include "RaftonCntrl.h"

#include "core/MsgLogger.h"
#include "stream/FifoStream.h"
#include "stream/ReadRecovery.h"
#include "stream/ReadResults.h"
#include "stream/TimeResolvedDecoder.h"

#include <algorithm>
#include <mutex>

using namespace rafton;

namespace {

using Result = TimeResolvedResult;

constexpr RecoveryResults RECOVERY_RESULTS = {Result::STOPPED, Result::RECOVERY_STOP_FAILED,
                                              Result::RECOVERY_RUN_FAILED, Result::RECOVERY_NO_LOCK,
                                              Result::RECOVERY_RUN_FAILED};

using TimeResolvedFramer = SweepFramer<TimeResolvedDecoder>;

void logAnnouncement(TimeResolvedFramer& framer)
{
    uint64_t size = 0;
    if (framer.takeAnnouncement(size))
        RAFTON_LOG(LOG_MESSAGE, "Received packet size of %lld samples\n", static_cast<long long>(size));
}

// The unit stopped before it sent a sweep's period count.
int stoppedBeforePeriod()
{
    RAFTON_LOG(LOG_ERROR, "Either device lost USB connection or scan doesn't run anymore\n");
    return Result::UNIT_STOPPED;
}

// The code of a sweep that the framer ended without completing it.
int sweepFault(TimeResolvedFramer& framer)
{
    switch (framer.fault()) {
    case SweepFault::UnitStopped:
        RAFTON_LOG(LOG_ERROR, "Either device lost USB connection to PC or scan doesn't run anymore\n");
        return Result::UNIT_STOPPED;
    case SweepFault::NotRunning:
        RAFTON_LOG(LOG_ERROR, "Scan doesn't run anymore (probably it lost synchronization to TTL signal)\n");
        return Result::NOT_RUNNING;
    default:
        if (framer.received() < framer.dataWords() / 2)
            return Result::SHORT_SWEEP;
        RAFTON_LOG(LOG_ERROR, "Received packet size of %lld samples is too short (should be %lld)\n",
                   static_cast<long long>(framer.wordsTaken()), static_cast<long long>(framer.dataWords()));
        return Result::BROKEN_SWEEP;
    }
}

} // namespace

int RaftonCntrl::readFpgaFifoDataTRM(double*& data, unsigned& xLength, unsigned& yLength, unsigned& timeOfScan)
{
    ReadScope scope(*this);
    xLength = 0;
    yLength = 0;
    timeOfScan = 0;
    TimeResolvedSettings settings;
    uint32_t sweeps = 1;
    bool synchronised = false;
    {
        std::lock_guard<std::recursive_mutex> lock(cfgMutex);
        synchronised = sync_mode;
        settings.ivSteps = iv_steps;
        settings.upDown = up_down_scan;
        settings.syncSmplNum = sync_smpl_num;
        settings.smplDiv = sync_smpl_div;
        settings.firstSampleDelay = sync_f_smpl_d;
        settings.smplMult = sync_smpl_mult;
        settings.trmAvg = trmAvg;
        settings.trmAvgGroup = trmAvgGroup;
        sweeps = avgSweeps == 0 ? 1 : avgSweeps;
    }
    if (!synchronised || !run_en) {
        RAFTON_LOG(LOG_ERROR, "Scan synchronized to TTL signal wasn't started\n");
        return Result::NOT_STARTED;
    }

    // The first sweep's period count fixes the read's geometry.
    TimeResolvedFramer framer;
    framer.begin(0, 2);
    uint64_t taken = 0;
    FeedResult fr = FeedResult::NeedWords;
    PumpResult pr = pumpSweep(*this, framer, fr, taken);
    if (pr == PumpResult::Stopped)
        return Result::STOPPED;
    if (pr == PumpResult::ReadFailed) {
        RAFTON_LOG(LOG_ERROR, "Failed to read fifo data from Fpga\n");
        return Result::READ_FAILED;
    }
    if (fr == FeedResult::Failed && framer.fault() == SweepFault::UnitStopped)
        return stoppedBeforePeriod();
    const uint32_t period = framer.preambleValue();
    TimeResolvedGeometry geo;
    {
        std::lock_guard<std::recursive_mutex> lock(cfgMutex);
        sync_frq8 = period;
        estimateScanResources();
    }
    geo = timeResolvedGeometry(period, settings);
    if (geo.valid && !ensureResultBuffers(*this, geo.M))
        return Result::NO_MEMORY;

    uint64_t timeSum = 0;
    int e = 0;
    uint32_t r = 0;
    bool periodInHand = fr == FeedResult::PreambleReady;
    bool pendingFault = fr == FeedResult::Failed;
    bool loggedUnresolved = false;
    uint32_t sweep = 0;
    while (sweep < sweeps) {
        int code = Result::SUCCESS;
        if (!periodInHand && !pendingFault) {
            framer.begin(0, 2);
            taken = 0;
            pr = pumpSweep(*this, framer, fr, taken);
            logAnnouncement(framer);
            if (pr == PumpResult::Stopped)
                code = Result::STOPPED;
            else if (pr == PumpResult::ReadFailed) {
                RAFTON_LOG(LOG_ERROR, "Failed to read fifo data from Fpga\n");
                code = Result::READ_FAILED;
            } else if (fr == FeedResult::Failed) {
                code = framer.fault() == SweepFault::UnitStopped ? stoppedBeforePeriod() : sweepFault(framer);
            } else if (framer.preambleValue() != period) {
                RAFTON_LOG(LOG_ERROR, "Sync frequency changed during the averaging (old:%u new:%u)\n", period,
                           framer.preambleValue());
                std::lock_guard<std::recursive_mutex> lock(cfgMutex);
                sync_frq8 = framer.preambleValue();
                code = Result::PERIOD_CHANGED;
            }
        } else if (pendingFault) {
            logAnnouncement(framer);
            code = sweepFault(framer);
        }
        periodInHand = false;
        pendingFault = false;

        if (code == Result::SUCCESS && !geo.valid) {
            RAFTON_LOG(LOG_ERROR, "Period count %u gives no time bin within the result limit\n", period);
            code = Result::BROKEN_SWEEP;
        }
        if (code == Result::SUCCESS) {
            framer.setDataWords(geo.N);
            // The first sweep goes straight into the sums (avgBuf, column
            // order), middle ones into dataBuf and then added; the last of
            // several becomes the result rows in dataBuf as it is decoded.
            startTimeResolvedSweep(framer.decoder, geo, sweep, sweeps, avgBuf, dataBuf);
            pr = pumpSweep(*this, framer, fr, taken);
            logAnnouncement(framer);
            if (pr == PumpResult::Stopped)
                code = Result::STOPPED;
            else if (pr == PumpResult::ReadFailed) {
                RAFTON_LOG(LOG_ERROR, "Failed to read fifo data from Fpga\n");
                code = Result::READ_FAILED;
            } else if (fr != FeedResult::Complete) {
                code = sweepFault(framer);
            }
        }
        // A stop outranks whatever the sweep came to.
        if (stopWanted(*this))
            code = Result::STOPPED;

        if (code == Result::SUCCESS) {
            if (framer.decoder.unresolved() && !loggedUnresolved) {
                RAFTON_LOG(LOG_ERROR, "Every sample of a sweep half was an invalid-sample code\n");
                loggedUnresolved = true;
            }
            timeResolvedSweepComplete(geo, sweep, sweeps, avgBuf, dataBuf);
            timeSum += framer.timeOfScan();
            ++sweep;
            continue;
        }

        RAFTON_LOG(LOG_ERROR, "error #%d happened in iteration #%d with code %d\n", e, static_cast<int>(sweep), code);
        if (sweep == r)
            ++e;
        // A stop and a changed period end the read without a recovery.
        if (e > 5 || code == Result::STOPPED || code == Result::PERIOD_CHANGED)
            return code;
        const int recovered = recoverRun(*this, RecoveryWait::Lock, RECOVERY_RESULTS);
        if (recovered != 0)
            return recovered;
        r = sweep;
    }

    // Means per bin: grouped bins hold g words per sweep, the last row rem.
    // A read of several sweeps has them in dataBuf already.
    finishTimeResolvedRead(geo, avgBuf, sweeps, dataBuf);
    timeOfScan = static_cast<unsigned>(std::min<uint64_t>(timeSum, 0xFFFFFFFFu));
    data = dataBuf;
    xLength = static_cast<unsigned>(geo.x);
    yLength = static_cast<unsigned>(geo.y);
    return Result::SUCCESS;
}
