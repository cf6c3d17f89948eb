// The readers of free-running (time-averaged) scans: readFpgaFifoData over
// the block layout and readFpgaFifoData2 over the interleaved bench layout,
// with their averaging over sweeps, their recovery and their result codes.
#include "RaftonCntrl.h"

#include "core/MsgLogger.h"
#include "stream/FifoStream.h"
#include "stream/InterleavedDecoder.h"
#include "stream/ReadRecovery.h"
#include "stream/ReadResults.h"
#include "stream/TimeAveragedDecoder.h"

#include <algorithm>
#include <cstring>
#include <mutex>

using namespace rafton;

namespace {

// Copy of the scan settings for one read, so that its sizes and its sweep count stay fixed while
// the configuration may change.
struct TimeAveragedSettings {
    bool syncMode = false;
    unsigned ivSteps = 0, ivSamples = 0, ivSteps2 = 0, ivSamples2 = 0;
    bool upDown = false;
    uint32_t sweeps = 1;
};

TimeAveragedSettings snapshot(RaftonCntrl& c)
{
    std::lock_guard<std::recursive_mutex> lock(c.cfgMutex);
    TimeAveragedSettings s;
    s.syncMode = c.sync_mode;
    s.ivSteps = c.iv_steps;
    s.ivSamples = c.iv_samples;
    s.ivSteps2 = c.iv_steps2;
    s.ivSamples2 = c.iv_samples2;
    s.upDown = c.up_down_scan;
    // A sweep count of 0 is read as 1, which also keeps the final division by the count valid.
    s.sweeps = c.avgSweeps == 0 ? 1 : c.avgSweeps;
    return s;
}

using Result = TimeAveragedResult;

// A free-running scan needs no lock: the two lock results never come.
constexpr RecoveryResults RECOVERY_RESULTS = {Result::STOPPED, Result::RECOVERY_STOP_FAILED, Result::READ_FAILED,
                                              Result::READ_FAILED, Result::RECOVERY_RUN_FAILED};

// Passed to the decoder as an untyped pointer, so it has to outlive every sweep of the read; the
// sweep number is refreshed before each start.
struct ParityContext {
    uint32_t sweep = 0;
};

void reportParity(void* context, uint16_t word, uint64_t index)
{
    const auto* ctx = static_cast<const ParityContext*>(context);
    RAFTON_LOG(LOG_ERROR, "Sample parity error:%04X, scan:%03d, sample:%03d\n", word, static_cast<int>(ctx->sweep),
               static_cast<int>(index));
}

// The two layouts differ in their decoder, their sizes and their error texts.
template <class Decoder>
struct Variant;

template <>
struct Variant<TimeAveragedDecoder> {
    static constexpr bool interleaved = false;
    static constexpr int maxErrors = 10;
};
template <>
struct Variant<InterleavedDecoder> {
    static constexpr bool interleaved = true;
    static constexpr int maxErrors = 5;
};

// Reads s.sweeps sweeps into dataBuf, adds them up in avgBuf and leaves the mean in dataBuf. A
// failed sweep is followed by a recovery and read again under the same index; the read ends early
// on a stop, a failed recovery or too many counted errors. The two layouts share this loop and
// differ through Variant and the constexpr branches.
template <class Decoder>
int readTimeAveraged(RaftonCntrl& c, double*& v, double*& i, bool avg, unsigned& len, unsigned& timeOfScan)
{
    constexpr bool interleaved = Variant<Decoder>::interleaved;
    ReadScope scope(c);
    len = 0;
    const TimeAveragedSettings s = snapshot(c);
    if (s.syncMode || !c.run_en) {
        if (!c.run_en)
            RAFTON_LOG(LOG_ERROR, "Scan wasn't started\n");
        else
            RAFTON_LOG(LOG_ERROR, "Scan synchronized to TTL signal is running\n\t(you should use "
                                  "readFpgaFifoDataTRM(...) to read data from this type of scan)\n");
        return Result::NOT_STARTED;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(c.cfgMutex);
        c.estimateScanResources();
    }

    uint64_t P, D, M;
    InterleavedGeometry g2;
    if (interleaved) {
        g2 = interleavedGeometry(s.ivSteps, s.ivSteps2, s.ivSamples, s.ivSamples2, s.upDown, avg);
        P = g2.points;
        D = g2.dataWords;
        M = g2.resultSize;
    } else {
        const TimeAveragedGeometry g = timeAveragedGeometry(s.ivSteps, s.ivSamples, s.upDown, avg);
        P = g.points;
        D = g.dataWords;
        M = g.resultSize;
    }
    // Zero steps or samples end here, before the decoder starts: with no samples per side it could
    // not move on through its words.
    if (D == 0) {
        RAFTON_LOG(LOG_ERROR, "Sweep of %u steps with %u samples holds no data\n", s.ivSteps, s.ivSamples);
        return Result::NOT_STARTED;
    }
    // Checked in 64 bits before the buffers are requested, so an oversized setting costs no
    // allocation.
    if (M > MAX_RESULT_DOUBLES) {
        RAFTON_LOG(LOG_ERROR, "Failed to allocate memory of double[%llu]\n", static_cast<unsigned long long>(M));
        return Result::NOT_STARTED;
    }
    if (!ensureResultBuffers(c, M))
        return Result::NOT_STARTED;
    // Voltages fill the first M / 2 doubles and currents the rest. The caller's v and i point into
    // this buffer of the controller and are no copies, so they are not the caller's to free.
    double* const vOut = c.dataBuf;
    double* const iOut = c.dataBuf + M / 2;
    v = vOut;
    i = iOut;

    SweepFramer<Decoder> framer;
    ParityContext parity;
    uint64_t timeSum = 0;
    int e = 0;
    uint32_t r = 0;
    bool counted = false; // an error has been counted in this read
    bool loggedEmptyPoint = false;
    int code = Result::SUCCESS;
    uint32_t sweep = 0;
    // The index advances only on success. A repeated sweep starts again at the front of dataBuf
    // and overwrites what the failed one left; avgBuf holds complete sweeps only.
    while (sweep < s.sweeps) {
        framer.begin(D, 0);
        // The decoders' start functions take different arguments, so the branch must be resolved
        // at compile time; a plain if would not compile for either decoder.
        if constexpr (interleaved) {
            parity.sweep = sweep;
            framer.decoder.start(g2, vOut, iOut, avg, &reportParity, &parity);
        } else {
            framer.decoder.start(vOut, iOut, static_cast<uint32_t>(s.ivSamples), avg);
        }
        uint64_t taken = 0;
        FeedResult fr = FeedResult::NeedWords;
        const PumpResult pr = pumpSweep(c, framer, fr, taken);
        timeOfScan = framer.timeOfScan();
        int sweepCode = Result::SUCCESS;
        // The transport's outcome is looked at first; the framer's fault matters only when the
        // pump neither stopped nor failed to read.
        if (pr == PumpResult::Stopped) {
            sweepCode = Result::STOPPED;
        } else if (pr == PumpResult::ReadFailed) {
            RAFTON_LOG(LOG_ERROR, "Failed to read fifo data from Fpga\n");
            sweepCode = Result::READ_FAILED;
        } else if (fr != FeedResult::Complete) {
            const uint64_t got = framer.received();
            switch (framer.fault()) {
            case SweepFault::UnitStopped:
                RAFTON_LOG(LOG_ERROR, "Either device lost USB connection to PC or scan doesn't run anymore\n");
                sweepCode = Result::UNIT_STOPPED;
                break;
            case SweepFault::NotRunning:
                len = static_cast<unsigned>(std::min<uint64_t>(got, 0xFFFFFFFFu));
                RAFTON_LOG(LOG_ERROR, "Scan doesn't run anymore (probably Rafton lost USB connection to PC)\n");
                sweepCode = Result::UNIT_STOPPED;
                break;
            default:
                len = static_cast<unsigned>(std::min<uint64_t>(got, 0xFFFFFFFFu));
                if (interleaved)
                    RAFTON_LOG(LOG_ERROR,
                               "Unexpected termination of measured data block (rxd %lld of %lld expected) in scan %d",
                               static_cast<long long>(got), static_cast<long long>(D), static_cast<int>(sweep));
                else
                    RAFTON_LOG(LOG_ERROR, "Unexpected termination of measured data block (rxd %lld of %lld expected)\n",
                               static_cast<long long>(got), static_cast<long long>(D));
                // Less than half the expected words is a short sweep, from half on a broken one:
                // with D = 20000, 9999 words are short and 10000 are broken.
                sweepCode = got < D / 2 ? Result::SHORT_SWEEP : Result::BROKEN_SWEEP;
                break;
            }
        }
        // A stop outranks whatever the sweep came to.
        if (stopWanted(c))
            sweepCode = Result::STOPPED;
        if (sweepCode == Result::STOPPED) {
            code = Result::STOPPED;
            break;
        }

        if (sweepCode == Result::SUCCESS) {
            // Counts the values of one side: points when averaged, words when raw.
            len = static_cast<unsigned>(avg ? P : D / 2);
            if constexpr (!interleaved) {
                // The marks must go before the sweep is added to avgBuf: a single NaN there would
                // stay NaN through every later addition.
                if (avg && framer.decoder.emptyPoint()) {
                    fillMissingPoints(vOut, P);
                    fillMissingPoints(iOut, P);
                    if (!loggedEmptyPoint) {
                        RAFTON_LOG(LOG_MESSAGE, "Sweep point without a valid sample took its neighbour's value\n");
                        loggedEmptyPoint = true;
                    }
                }
            }
            if (s.sweeps > 1) {
                // The first sweep overwrites avgBuf, so the buffer needs no clearing before a
                // read.
                if (sweep == 0)
                    std::copy(c.dataBuf, c.dataBuf + M, c.avgBuf);
                else
                    for (uint64_t k = 0; k < M; ++k)
                        c.avgBuf[k] += c.dataBuf[k];
                timeSum += timeOfScan;
                // With several sweeps, a good one clears the error count, so the limit applies to
                // failures without a success in between.
                e = 0;
            }
            ++sweep;
            continue;
        }

        if (interleaved)
            RAFTON_LOG(LOG_ERROR, "error #%d happened in scan #%d with code %d\n", e, static_cast<int>(sweep),
                       sweepCode);
        else
            RAFTON_LOG(LOG_ERROR, "error #%d happened in iteration #%d with code %d\n", e, static_cast<int>(sweep),
                       sweepCode);
        // r is the index of the last failed sweep, 0 at first. In the block layout, a first
        // failure at sweep 3 is therefore not counted but its repetition is, while sweep 0 counts
        // from the first failure. The interleaved layout also counts the first failure of the
        // read, wherever it happens.
        if (sweep == r || (interleaved && !counted))
            ++e;
        counted = true;
        // The limit itself is still tolerated: in the block layout, sweep 0 gives up on its 11th
        // failure in a row, when e reaches 11.
        if (e > Variant<Decoder>::maxErrors) {
            code = sweepCode;
            break;
        }
        // Zero means that the scan runs again and the sweep can be repeated; any other value is
        // already a result code of this read.
        const int recovered = recoverRun(c, RecoveryWait::Settle, RECOVERY_RESULTS);
        if (recovered != 0) {
            code = recovered;
            break;
        }
        r = sweep;
    }

    // v and i point into dataBuf, so the mean has to be written there. The reported time is a mean
    // as well, cut to whole units by the integer division.
    if (s.sweeps > 1) {
        for (uint64_t k = 0; k < M; ++k)
            c.dataBuf[k] = c.avgBuf[k] / s.sweeps;
        timeOfScan = static_cast<unsigned>(timeSum / s.sweeps);
    }
    return code;
}

} // namespace

int RaftonCntrl::readFpgaFifoData(double*& v, double*& i, bool avg, unsigned& len, unsigned& timeOfScan)
{
    return readTimeAveraged<TimeAveragedDecoder>(*this, v, i, avg, len, timeOfScan);
}

// Uses the second pair of step and sample settings too, reports parity errors and allows 5 counted
// errors instead of 10.
int RaftonCntrl::readFpgaFifoData2(double*& v, double*& i, bool avg, unsigned& len, unsigned& timeOfScan)
{
    return readTimeAveraged<InterleavedDecoder>(*this, v, i, avg, len, timeOfScan);
}
