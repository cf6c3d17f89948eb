// The readers refresh the resource estimate at the start of every read. The
// scan set-up owns estimateScanResources; this weak copy of the same time
// model keeps the readers whole in builds without it and yields to the
// owner's definition wherever both are linked.
#include "RaftonCntrl.h"

#include <algorithm>
#include <cmath>
#include <mutex>

__attribute__((weak)) void RaftonCntrl::estimateScanResources()
{
    // The lock is recursive, so a set-up member that already holds cfgMutex can call this while
    // the configuration fields stay still.
    std::lock_guard<std::recursive_mutex> lock(cfgMutex);
    double T = 0.0;
    double syncFreq = -1.0;
    uint64_t total = 0, memory = 0;
    const double n = iv_steps;
    if (!sync_mode) {
        const double m = std::max<double>(setup_iv_delay, setup_ns_delay);
        const double s = iv_samples;
        // Only the first step waits out a longer setup_fs_delay. With delays fs 1000, ns 200, iv
        // 4, 8 steps and 32 samples: 1000 + 8 * 68 + 7 * 200 = 2944 us.
        if (setup_fs_delay > m)
            T = setup_fs_delay + n * (setup_iv_delay + 2 * s) + (n - 1) * m;
        else
            T = n * (setup_iv_delay + 2 * s + m);
        memory = 2 * uint64_t(iv_steps);
        total = 2 * uint64_t(iv_steps) * iv_samples;
    } else {
        const uint64_t P = sync_frq8;
        // Signed arithmetic matters: P below 8 gives -1, which unsigned would turn into a huge
        // count. P = 192000 gives (24000 - 1 - 93) / 24 = 996 slots.
        const int64_t slots = (int64_t(P / 8) - 1 - std::min<int64_t>(P / 2048, 11999)) / 24;
        const uint64_t R = slots > 0 ? std::min<uint64_t>(uint64_t(slots), sync_smpl_num) : 0;
        const double mult = sync_smpl_mult == 0 ? 24.0 : sync_smpl_mult;
        const double Tp = P / 192.0;
        // D is the slack a set-up delay can use for free; a longer delay costs whole extra
        // periods. With Tp = 1000, R = 996 and mult = 24, D is 5, so a delay of 200 adds 1000 us.
        const double D = Tp - double(R) + mult / 24.0;
        T = 48.0 * Tp / mult * n + 1;
        if (Tp > 0) {
            const double m3 = std::max<double>({double(setup_fs_delay), double(setup_ns_delay), double(setup_iv_delay)});
            if (m3 > D)
                T += std::ceil((m3 - D) / Tp) * Tp;
            const double m2 = std::max<double>(setup_iv_delay, setup_ns_delay);
            if (m2 > D)
                T += std::ceil((m2 - D) / Tp) * Tp * (n - 1);
            if (setup_iv_delay > D)
                T += std::ceil((setup_iv_delay - D) / Tp) * Tp * n;
        }
        // Negative values are status codes in place of a frequency; the P == 0 test also keeps the
        // division below defined.
        if (sync_frq_low)
            syncFreq = -2;
        else if (sync_frq_high)
            syncFreq = -3;
        else if (!sync_frq_locked || P == 0)
            syncFreq = -4;
        else
            syncFreq = 192000000.0 / P * ((fpgaFirmwareID == 0xACF1 || fpgaFirmwareID <= 0xACDF) ? 1 : 2);
        uint64_t Rp;
        if (sync_smpl_div >= 2) {
            // Counts the multiples of the divider from the first-sample delay up to R: R = 996,
            // divider 4, delay 10 gives 249 - 3 = 246.
            const double w = std::ceil(double(R) / sync_smpl_div) - std::ceil(double(sync_f_smpl_d) / sync_smpl_div);
            Rp = w > 0 ? uint64_t(w) : 0;
        } else {
            Rp = R > sync_f_smpl_d ? R - sync_f_smpl_d : 0;
        }
        total = uint64_t(48.0 * Rp / mult) * iv_steps;
        memory = total;
        // Grouping shrinks only the stored bins, with a partial last group counted as one; the
        // samples acquired stay the same.
        if (trmAvg && trmAvgGroup > 0)
            memory = uint64_t(48.0 * std::ceil(double(Rp) / trmAvgGroup) / mult) * iv_steps;
    }
    if (up_down_scan) {
        T *= 2;
        total *= 2;
        memory *= 2;
    }
    const uint32_t sweeps = avgSweeps == 0 ? 1 : avgSweeps;
    scanTimeDuration = T * sweeps / 1000000.0;
    // Repeated sweeps add samples and time but no memory, and counts saturate at 32 bits instead
    // of wrapping.
    scanSamplesTotal = static_cast<uint32_t>(std::min<uint64_t>(total * sweeps, 0xFFFFFFFFu));
    scanMemorySize = static_cast<uint32_t>(std::min<uint64_t>(memory, 0xFFFFFFFFu));
    scanSweepFreq = T > 0 ? 1000000.0 / T : -1.0;
    scanSyncFreq = syncFreq;
}
