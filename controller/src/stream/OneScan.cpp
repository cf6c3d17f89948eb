// One scan's result: the reader by scan type, the time base, and the
// conversion of raw ADC codes into volts and amperes.
#include "RaftonCntrl.h"

#include "core/Clock.h"
#include "core/MsgLogger.h"
#include "setup/RangeRelays.h"
#include "setup/ScanControlSteps.h"
#include "stream/FifoStream.h"
#include "stream/LinearFit.h"

#include <algorithm>
#include <mutex>
#include <new>

using namespace rafton;

int RaftonCntrl::getDataFromOneScan(double*& data, unsigned& xLength, unsigned& yLength, double& timeRes,
                                    unsigned& acqStart, unsigned& timeOfScan, bool avg)
{
    ReadScope scope(*this);
    xLength = 0;
    yLength = 0;
    timeRes = 0.0;
    acqStart = 0;
    timeOfScan = 0;
    scanSamplesAcquired = 0;
    scanStartTime = static_cast<int32_t>(wallSeconds());
    if (!connected) {
        RAFTON_LOG(LOG_ERROR, "Cannot read data from Rafton becouse %s\n", "it's not connected");
        return 0;
    }
    if (!run_en) {
        RAFTON_LOG(LOG_ERROR, "Cannot read data from Rafton becouse %s\n", "scan doesn't run");
        return 0;
    }
    bool synchronised;
    {
        std::lock_guard<std::recursive_mutex> lock(cfgMutex);
        synchronised = sync_mode;
        if (synchronised) {
            if (trmAvg && trmAvgGroup != 0)
                timeRes = trmAvgGroup;
            else if (sync_smpl_div != 0)
                timeRes = sync_smpl_div;
            else
                timeRes = sync_smpl_mult / 24.0;
            acqStart = sync_f_smpl_d;
        }
    }
    if (synchronised) {
        const int result = readFpgaFifoDataTRM(data, xLength, yLength, timeOfScan);
        if (result != 1) {
            RAFTON_LOG(LOG_ERROR, "Failed to read measured data from synchronized scan (error %d)\n", result);
            return result;
        }
    } else {
        xLength = 1;
        double* v = nullptr;
        double* i = nullptr;
        const int result = readFpgaFifoData(v, i, avg, yLength, timeOfScan);
        if (result != 1) {
            RAFTON_LOG(LOG_ERROR, "Failed to read measured data from normal scan (error %d)\n", result);
            return result;
        }
        data = v;
    }
    return toPhysicalUnits(data, xLength, yLength) == 1 ? 1 : 0;
}

int RaftonCntrl::toPhysicalUnits(double* data, unsigned xLength, unsigned yLength)
{
    if (!data || xLength == 0 || yLength == 0)
        return 1;
    std::lock_guard<std::recursive_mutex> lock(cfgMutex);
    const unsigned range = rangeOf(relays, gain);
    const double iOffset = cal_adc_i[range][0];
    const double iGain = cal_adc_i[range][1];
    const uint64_t steps = iv_steps;
    const uint64_t points = steps * (up_down_scan ? 2 : 1);
    // Raw (not averaged) data holds iv_samples words per point.
    const uint64_t perPoint = (yLength > points && iv_samples > 0) ? iv_samples : 1;

    // The table is built at a scan start, but a set-up member that changes
    // the sweep restarts the scan by itself, and the voltages may have come
    // from the ADC since: the table is refilled from the codes the unit
    // runs with now, so it never shows an earlier sweep.
    if (!vFromAdc && steps > 0 && !buildVoltageTable(*this, static_cast<unsigned>(steps)))
        return 0;

    const uint64_t row = 2 * uint64_t(yLength);
    for (uint64_t t = 0; t < xLength; ++t) {
        double* v = data + t * row;
        double* cur = v + yLength;
        for (unsigned j = 0; j < yLength; ++j)
            cur[j] = cur[j] * iGain + iOffset;
        if (vFromAdc) {
            for (unsigned j = 0; j < yLength; ++j)
                v[j] = v[j] * cal_adc_v[1] + cal_adc_v[0];
            continue;
        }
        // Sample j belongs to point j / perPoint; the way back of a
        // double-ended sweep reads the table in reverse.
        uint64_t point = 0, left = perPoint;
        for (unsigned j = 0; j < yLength; ++j) {
            double value = 0.0;
            if (steps > 0) {
                const uint64_t entry = point < steps ? point : (point < 2 * steps ? 2 * steps - 1 - point : 0);
                value = vTable[entry];
            }
            v[j] = value;
            if (--left == 0) {
                left = perPoint;
                ++point;
            }
        }
    }
    return 1;
}

int RaftonCntrl::calibrate() { return 0; }

void RaftonCntrl::fitLinear(const double* x, const double* y, unsigned n, double* a, double* b)
{
    double fa = 0.0, fb = 0.0;
    fitLine(x, y, n, fa, fb);
    if (a)
        *a = fa;
    if (b)
        *b = fb;
}

void RaftonCntrl::fitLinear(double x0, double dx, double* y, unsigned n, double* a, double* b)
{
    double fa = 0.0, fb = 0.0;
    fitLineEven(x0, dx, y, n, fa, fb);
    if (a)
        *a = fa;
    if (b)
        *b = fb;
}

void RaftonCntrl::findLinearRange(double* y, int& n, int& start) { linearRange(y, n, start); }
