// The readers of free-running (time-averaged) scans: readFpgaFifoData over
// the block layout and readFpgaFifoData2 over the interleaved bench layout,
// with their averaging over sweeps, their recovery and their result codes.
#include "RaftonCntrl.h"

#include "core/Clock.h"
#include "stream/FifoStream.h"
#include "core/MsgLogger.h"
#include "stream/TimeAveragedDecoder.h"
#include "stream/InterleavedDecoder.h"

#include <algorithm>
#include <cstring>
#include <mutex>

using namespace rafton;

namespace {

struct TaSnapshot {
    bool syncMode = false;
    unsigned ivSteps = 0, ivSamples = 0, ivSteps2 = 0, ivSamples2 = 0;
    bool upDown = false;
    uint32_t sweeps = 1;
};

TaSnapshot snapshot(RaftonCntrl& c)
{
    std::lock_guard<std::recursive_mutex> lock(c.cfgMutex);
    TaSnapshot s;
    s.syncMode = c.sync_mode;
    s.ivSteps = c.iv_steps;
    s.ivSamples = c.iv_samples;
    s.ivSteps2 = c.iv_steps2;
    s.ivSamples2 = c.iv_samples2;
    s.upDown = c.up_down_scan;
    s.sweeps = c.avgSweeps == 0 ? 1 : c.avgSweeps;
    return s;
}

// Stop, settle, restart. 0 to read the sweep again, else the read's result.
// A stop request seen at any step wins and the run flag stays down.
int recoverTimeAveraged(RaftonCntrl& c)
{
    {
        std::lock_guard<std::recursive_mutex> lock(c.cfgMutex);
        if (c.stopRequested)
            return -5;
        c.run_en = false;
        if (!c.writeFpgaConfigParameters(true, false)) {
            RAFTON_LOG(LOG_ERROR, "Failed to stop running scan\n");
            return -6;
        }
    }
    sleepMs(100);
    std::lock_guard<std::recursive_mutex> lock(c.cfgMutex);
    if (c.stopRequested)
        return -5;
    c.run_en = true;
    if (!c.writeFpgaConfigParameters(false, false)) {
        RAFTON_LOG(LOG_ERROR, "Failed to run scan\n");
        return -7;
    }
    return 0;
}

struct ParityContext {
    uint32_t sweep = 0;
};

void reportParity(void* context, uint16_t word, uint64_t index)
{
    const auto* ctx = static_cast<const ParityContext*>(context);
    RAFTON_LOG(LOG_ERROR, "Sample parity error:%04X, scan:%03d, sample:%03d\n", word, static_cast<int>(ctx->sweep),
               static_cast<int>(index));
}

// The two layouts differ in their sink, their sizes and their error texts.
template <class Sink>
struct Variant;

template <>
struct Variant<TaSink> {
    static constexpr bool interleaved = false;
    static constexpr int maxErrors = 10;
};
template <>
struct Variant<Ta2Sink> {
    static constexpr bool interleaved = true;
    static constexpr int maxErrors = 5;
};

template <class Sink>
int readTimeAveraged(RaftonCntrl& c, double*& v, double*& i, bool avg, unsigned& len, unsigned& timeOfScan)
{
    constexpr bool interleaved = Variant<Sink>::interleaved;
    ReadScope scope(c);
    len = 0;
    const TaSnapshot s = snapshot(c);
    if (s.syncMode || !c.run_en) {
        if (!c.run_en)
            RAFTON_LOG(LOG_ERROR, "Scan wasn't started\n");
        else
            RAFTON_LOG(LOG_ERROR, "Scan synchronized to TTL signal is running\n\t(you should use "
                                  "readFpgaFifoDataTRM(...) to read data from this type of scan)\n");
        return 0;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(c.cfgMutex);
        c.estimateScanResources();
    }

    uint64_t P, D, M;
    Ta2Geometry g2;
    if (interleaved) {
        g2 = ta2Geometry(s.ivSteps, s.ivSteps2, s.ivSamples, s.ivSamples2, s.upDown, avg);
        P = g2.points;
        D = g2.dataWords;
        M = g2.resultSize;
    } else {
        const TaGeometry g = taGeometry(s.ivSteps, s.ivSamples, s.upDown, avg);
        P = g.points;
        D = g.dataWords;
        M = g.resultSize;
    }
    if (D == 0) {
        RAFTON_LOG(LOG_ERROR, "Sweep of %u steps with %u samples holds no data\n", s.ivSteps, s.ivSamples);
        return 0;
    }
    if (M > MAX_RESULT_DOUBLES) {
        RAFTON_LOG(LOG_ERROR, "Failed to allocate memory of double[%llu]\n", static_cast<unsigned long long>(M));
        return 0;
    }
    if (!ensureResultBuffers(c, M))
        return 0;
    double* const vOut = c.dataBuf;
    double* const iOut = c.dataBuf + M / 2;
    v = vOut;
    i = iOut;

    SweepFramer<Sink> framer;
    ParityContext parity;
    uint64_t timeSum = 0;
    int e = 0;
    uint32_t r = 0;
    bool counted = false; // an error has been counted in this read
    bool warnedEmpty = false;
    int code = 1;
    uint32_t sweep = 0;
    while (sweep < s.sweeps) {
        framer.begin(D, 0);
        if constexpr (interleaved) {
            parity.sweep = sweep;
            framer.sink.start(g2, vOut, iOut, avg, &reportParity, &parity);
        } else {
            framer.sink.start(vOut, iOut, static_cast<uint32_t>(s.ivSamples), avg);
        }
        uint64_t taken = 0;
        FeedResult fr = FeedResult::NeedWords;
        const PumpResult pr = pumpSweep(c, framer, fr, taken);
        timeOfScan = framer.timeOfScan();
        int sweepCode = 1;
        if (pr == PumpResult::Stopped) {
            sweepCode = -5;
        } else if (pr == PumpResult::ReadFailed) {
            RAFTON_LOG(LOG_ERROR, "Failed to read fifo data from Fpga\n");
            sweepCode = -1;
        } else if (fr != FeedResult::Complete) {
            const uint64_t got = framer.received();
            switch (framer.fault()) {
            case SweepFault::UnitStopped:
                RAFTON_LOG(LOG_ERROR, "Either device lost USB connection to PC or scan doesn't run anymore\n");
                sweepCode = -2;
                break;
            case SweepFault::NotRunning:
                len = static_cast<unsigned>(std::min<uint64_t>(got, 0xFFFFFFFFu));
                RAFTON_LOG(LOG_ERROR, "Scan doesn't run anymore (probably Rafton lost USB connection to PC)\n");
                sweepCode = -2;
                break;
            default:
                len = static_cast<unsigned>(std::min<uint64_t>(got, 0xFFFFFFFFu));
                if (interleaved)
                    RAFTON_LOG(LOG_ERROR, "Unexpected termination of measured data block (rxd %lld of %lld expected) in scan %d",
                               static_cast<long long>(got), static_cast<long long>(D), static_cast<int>(sweep));
                else
                    RAFTON_LOG(LOG_ERROR, "Unexpected termination of measured data block (rxd %lld of %lld expected)\n",
                               static_cast<long long>(got), static_cast<long long>(D));
                sweepCode = got < D / 2 ? -3 : -4;
                break;
            }
        }
        // A stop outranks whatever the sweep came to.
        if (stopWanted(c))
            sweepCode = -5;
        if (sweepCode == -5) {
            code = -5;
            break;
        }

        if (sweepCode == 1) {
            len = static_cast<unsigned>(avg ? P : D / 2);
            if constexpr (!interleaved) {
                if (avg && framer.sink.emptyPoint()) {
                    fillMissingPoints(vOut, P);
                    fillMissingPoints(iOut, P);
                    if (!warnedEmpty) {
                        RAFTON_LOG(LOG_WARNING, "Sweep point without a valid sample took its neighbour's value\n");
                        warnedEmpty = true;
                    }
                }
            }
            if (s.sweeps > 1) {
                if (sweep == 0)
                    std::copy(c.dataBuf, c.dataBuf + M, c.avgBuf);
                else
                    for (uint64_t k = 0; k < M; ++k)
                        c.avgBuf[k] += c.dataBuf[k];
                timeSum += timeOfScan;
                e = 0;
            }
            ++sweep;
            continue;
        }

        if (interleaved)
            RAFTON_LOG(LOG_ERROR, "error #%d happened in scan #%d with code %d\n", e, static_cast<int>(sweep), sweepCode);
        else
            RAFTON_LOG(LOG_ERROR, "error #%d happened in iteration #%d with code %d\n", e,
                       static_cast<int>(sweep), sweepCode);
        if (sweep == r || (interleaved && !counted))
            ++e;
        counted = true;
        if (e > Variant<Sink>::maxErrors) {
            code = sweepCode;
            break;
        }
        const int recovered = recoverTimeAveraged(c);
        if (recovered != 0) {
            code = recovered;
            break;
        }
        r = sweep;
    }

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
    return readTimeAveraged<TaSink>(*this, v, i, avg, len, timeOfScan);
}

int RaftonCntrl::readFpgaFifoData2(double*& v, double*& i, bool avg, unsigned& len, unsigned& timeOfScan)
{
    return readTimeAveraged<Ta2Sink>(*this, v, i, avg, len, timeOfScan);
}
