// Current range, settling delays and averaging.
#include "RaftonCntrl.h"

#include "core/Clock.h"
#include "setup/RangeRelays.h"
#include "core/MsgLogger.h"
#include "setup/ScanControlSteps.h"

#include <algorithm>

using namespace rafton;

namespace {

// Relays need this long to settle after they switch.
constexpr unsigned RELAY_SETTLE_MS = 300;
constexpr unsigned MAX_SETTLING_US = 1000000;
// setSettlingDelays narrows this delay to a uint8_t; 255 is the largest value the cast keeps.
constexpr unsigned MAX_IV_DELAY_US = 255;
// The largest 20-bit count, 1048575.
constexpr uint32_t MAX_SAMPLES = 0xFFFFF;

} // namespace

// The host copy changes first, so a range chosen while disconnected is kept and reported as
// success. Going from range 0 to 1 flips just the gain and skips the settling wait; going from 1
// to 2 also switches the relays.
int RaftonCntrl::setMeasuringRange(unsigned range)
{
    std::lock_guard<std::recursive_mutex> lock(cfgMutex);
    const uint8_t oldRelays = relays;
    const bool oldGain = gain;
    // Noted before stopForSetup clears run_en, or the scan would not be restarted.
    const bool wasRunning = run_en;
    relays = relaysForRange(relays, range);
    gain = gainForRange(range);
    const bool relaysChanged = relays != oldRelays;
    if ((!relaysChanged && gain == oldGain) || !connected)
        return 1;

    // Done for an idle unit too: this block write is what carries the new range out.
    if (!stopForSetup(*this, true, "Failed to update new measuring range into Rafton\n"))
        return 0;
    if (relaysChanged)
        sleepMs(RELAY_SETTLE_MS);
    if (wasRunning && !restartAfterSetup(*this, false, "Failed to rerun scan\n"))
        return 0;
    return 1;
}

int RaftonCntrl::setSettlingDelaysAuto(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(cfgMutex);
    settlingAuto = on;
    return 1;
}

// In automatic mode zs, fs and ns are ignored, but iv is still taken. The values stay stored even
// if the restart below fails.
int RaftonCntrl::setSettlingDelays(unsigned zs, unsigned fs, unsigned ns, unsigned iv)
{
    std::lock_guard<std::recursive_mutex> lock(cfgMutex);
    if (!settlingAuto) {
        setup_zs_delay = std::min(zs, MAX_SETTLING_US);
        setup_fs_delay = std::min(fs, MAX_SETTLING_US);
        setup_ns_delay = std::min(ns, MAX_SETTLING_US);
    }
    setup_iv_delay = static_cast<uint8_t>(std::min(iv, MAX_IV_DELAY_US));
    // An idle unit is not written here; the new delays wait in the host copy for a later block
    // write.
    if (connected && run_en) {
        if (!stopForSetup(*this, true, "Failed to update new settling delays into Rafton\n"))
            return 0;
        if (!restartAfterSetup(*this, false, "Failed to rerun scan\n"))
            return 0;
    }
    return 1;
}

int RaftonCntrl::setSettlingDelays() { return 1; }

// A null pointer skips that figure.
void RaftonCntrl::getSettlingDelays(unsigned* zs, unsigned* fs, unsigned* ns, unsigned* iv)
{
    std::lock_guard<std::recursive_mutex> lock(cfgMutex);
    if (zs)
        *zs = setup_zs_delay;
    if (fs)
        *fs = setup_fs_delay;
    if (ns)
        *ns = setup_ns_delay;
    if (iv)
        *iv = setup_iv_delay;
}

// avgSweeps: sweeps a reader averages per read, at least 1; the reader takes
// it at its start.
void RaftonCntrl::setAverage(unsigned n)
{
    std::lock_guard<std::recursive_mutex> lock(cfgMutex);
    avgSweeps = n == 0 ? 1 : n;
}

int RaftonCntrl::setAverageHW(unsigned samples, unsigned samples2)
{
    std::lock_guard<std::recursive_mutex> lock(cfgMutex);
    // The unit cannot average zero samples per point.
    iv_samples = samples == 0 ? 1 : std::min<uint32_t>(samples, MAX_SAMPLES);
    // A second count of 0 follows the first, so a call with (0, 0) gives 1 and 1.
    iv_samples2 = samples2 == 0 ? iv_samples : std::min<uint32_t>(samples2, MAX_SAMPLES);
    // A synchronised scan keeps running undisturbed; the new counts stay in the host copy until
    // the block is next written.
    if (connected && run_en && !sync_mode) {
        if (!stopForSetup(*this, true, "Failed to update new iv_samples into Rafton\n"))
            return 0;
        if (!restartAfterSetup(*this, false, "Failed to rerun scan\n"))
            return 0;
    }
    RAFTON_LOG(LOG_MESSAGE, "iv_samples: %d %d\n", static_cast<int>(iv_samples), static_cast<int>(iv_samples2));
    return 1;
}
