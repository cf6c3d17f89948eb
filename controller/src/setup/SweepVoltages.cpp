// Sweep voltages and idle voltages: volts to DAC codes (SweepMath), the
// codes into the host block, and the block to the unit by the set-up rule.
#include "RaftonCntrl.h"

#include "core/Clock.h"
#include "core/MsgLogger.h"
#include "setup/ScanControlSteps.h"
#include "setup/SweepMath.h"

using namespace rafton;

namespace {

// The HV supply of channel c needs this long to discharge before the other
// polarity is switched on.
constexpr unsigned HV_POLARITY_WAIT_MS = 1000;

// Common lead-in of the three setScanVoltages members when they refuse a NaN or infinity.
constexpr const char* SCAN_VOLTAGES_FAILED = "Failed to set scan voltages";

// An argument that is no finite number, refused before the member touches
// anything.
int refuseNonFinite(const char* what, const char* argument)
{
    RAFTON_LOG(LOG_ERROR, "%s -> %s is not a finite number\n", what, argument);
    // This is the members' failure value, handed back so that a caller can log and leave in one
    // return statement.
    return 0;
}

} // namespace

// Sweeps the three channels in one segment. The arguments go both ways: start and end hold the
// volts of a, b and c in that order and come back clamped, then as the codes give them. The sweep
// is computed first, a running scan is stopped next, and only a result without error reaches the
// block, followed by the restart. Returns 1 on success, 0 on failure.
int RaftonCntrl::setScanVoltages(double* start, double* end, int& leadCh, double& step)
{
    // The mutex is recursive because members that hold it call others that lock it again, as
    // setScanType does with getSyncFreq.
    std::lock_guard<std::recursive_mutex> lock(cfgMutex);
    // The computation works on copies, so a non-finite argument or a failed stop leaves the
    // caller's values as they were.
    SweepSetup in{};
    for (int i = 0; i < 3; ++i) {
        in.start[i] = start[i];
        in.end[i] = end[i];
    }
    in.leadCh = leadCh;
    in.step = step;
    in.vRange = vRange;
    in.calDac = cal_dac;
    in.secondVariant = secondVariant;
    const Sweep s = computeSweep(in);
    if (s.error == SweepError::NotFinite)
        return refuseNonFinite(SCAN_VOLTAGES_FAILED, s.argument);

    // The sweeps of the old sweep still in the unit's FIFO and in the word
    // buffer would be read after the change under the new set voltages: the
    // stop clears both.
    const bool wasRunning = run_en;
    if (connected && wasRunning && !stopForSetup(*this, true, "Failed to stop already running scan\n"))
        return 0;
    // Written back before the error is examined, so that on a refusal the caller and the messages
    // below get the values reached so far, clamps included.
    for (int i = 0; i < 3; ++i) {
        start[i] = s.start[i];
        end[i] = s.end[i];
    }
    step = s.step;

    switch (s.error) {
    case SweepError::None:
    // NotFinite has already returned above; it is listed so that the switch names every
    // enumerator.
    case SweepError::NotFinite:
        break;
    case SweepError::ZeroStep:
        RAFTON_LOG(LOG_ERROR, "Failed to set scan voltages -> leadCh %d step cannot be 0\n", leadCh);
        return 0;
    case SweepError::BelowOneCode:
        RAFTON_LOG(LOG_ERROR, "Failed to set scan voltages -> leadCh %d step % .4f is below one DAC code\n", leadCh,
                   step);
        return 0;
    case SweepError::MinimalSteps:
        RAFTON_LOG(LOG_ERROR, "Failed to set scan voltages -> Minimal number of steps (%f) is 1\n", step);
        return 0;
    case SweepError::OutOfRange:
        RAFTON_LOG(LOG_ERROR, "Scan voltage v%d[% .2f % .2f % .2f] out of range\n", leadCh, start[leadCh], step,
                   end[leadCh]);
        return 0;
    case SweepError::StepCount:
        RAFTON_LOG(LOG_ERROR, "Failed to set scan voltages -> %lld steps, the unit takes 1 to %d\n",
                   static_cast<long long>(s.ivSteps), static_cast<int>(MAX_STORED_STEPS));
        return 0;
    }

    v_a_start = s.startCode[0];
    v_b_start = s.startCode[1];
    // The helper yields the field to write for c. Don't write v_c_start directly here: on the
    // first variant it holds the idle code while a scan runs.
    scanCodeC(*this) = s.startCode[2];
    // The cast keeps the low 16 bits: an increment of 40000 becomes -25536, which is the same step
    // modulo 65536. The increment of c below is passed on without this narrowing.
    v_a_inc = static_cast<int16_t>(s.inc[0]);
    v_b_inc = static_cast<int16_t>(s.inc[1]);
    v_c_inc = s.inc[2];
    iv_steps = static_cast<uint16_t>(s.ivSteps);

    // Tests the state saved before the stop, since run_en itself need not tell any more whether a
    // scan was interrupted. If the restart fails, the block already holds the new sweep.
    if (connected && wasRunning && !restartAfterSetup(*this, false, "Failed to rerun scan\n"))
        return 0;
    RAFTON_LOG(LOG_MESSAGE,
               "Scan Voltages set to: s[% .2f % .2f % .2f] e[% .2f % .2f % .2f] leadCh[%d % .2f] steps: %d\n", start[0],
               start[1], start[2], end[0], end[1], end[2], leadCh, step, static_cast<int>(iv_steps));
    return 1;
}

// Sweeps channel 0 (a) or 1 (b) in two segments, start to turn and turn to end. The arguments are
// taken by value, so the rounded voltages show up only in the log and not at the caller.
int RaftonCntrl::setScanVoltages(unsigned channel, double start, double step1, double turn, double step2, double end)
{
    // Must come before the computation, which uses channel as an index into vRange and cal_dac.
    if (channel > 1) {
        RAFTON_LOG(LOG_ERROR, "Channel [%d] doesn't exist\n", static_cast<int>(channel));
        return 0;
    }
    std::lock_guard<std::recursive_mutex> lock(cfgMutex);
    const TwoSegmentSweep s = computeTwoSegmentSweep(start, step1, turn, step2, end, vRange[channel], cal_dac[channel]);
    switch (s.error) {
    case SegmentError::None:
        break;
    case SegmentError::NotFinite:
        return refuseNonFinite(SCAN_VOLTAGES_FAILED, s.argument);
    case SegmentError::OutOfRange:
        RAFTON_LOG(LOG_ERROR, "Scan voltage v[%d][% .2f % .2f % .2f % .2f % .2f] out of range\n",
                   static_cast<int>(channel), s.start, step1, s.last1, step2, s.refusedEnd);
        return 0;
    case SegmentError::BelowOneCode:
        RAFTON_LOG(LOG_ERROR, "Failed to set scan voltages -> v[%d] step is below one DAC code\n",
                   static_cast<int>(channel));
        return 0;
    case SegmentError::AboveCodeRange:
        RAFTON_LOG(LOG_ERROR, "Failed to set scan voltages -> v[%d] %s is beyond the DAC's code range\n",
                   static_cast<int>(channel), s.argument);
        return 0;
    case SegmentError::StepCount:
        RAFTON_LOG(LOG_ERROR, "Failed to set scan voltages -> %lld steps, the unit takes 1 to %d\n",
                   static_cast<long long>(s.ivSteps), static_cast<int>(MAX_STORED_STEPS));
        return 0;
    }

    // Only the chosen channel gets a new start code and increments; the other one keeps its own.
    // The two step counts stored below are not kept per channel.
    if (channel == 0) {
        v_a_start = s.startCode;
        v_a_inc = s.inc1;
        v_a_inc2 = s.inc2;
    } else {
        v_b_start = s.startCode;
        v_b_inc = s.inc1;
        v_b_inc2 = s.inc2;
    }
    iv_steps = static_cast<uint16_t>(s.ivSteps);
    iv_steps2 = static_cast<uint16_t>(s.ivSteps2);

    // Every refusal has returned by now, so a rejected request leaves a running scan undisturbed,
    // unlike in the overload above, which stops first.
    if (connected && run_en) {
        if (!stopForSetup(*this, true, "Failed to stop already running scan\n"))
            return 0;
        if (!restartAfterSetup(*this, false, "Failed to rerun scan\n"))
            return 0;
    }
    RAFTON_LOG(LOG_MESSAGE, "Scan Voltages set to: v[%d][% .2f % .2f % .2f % .2f % .2f] steps[%d %d]\n",
               static_cast<int>(channel), s.start, step1, s.last1, step2, s.last2, static_cast<int>(iv_steps),
               static_cast<int>(iv_steps2));
    return 1;
}

// Sweeps a and b together over one common step count. All arguments come back as the codes give
// them, but c is only clamped: vc is handed back and no code of c is stored. The new values stay
// in the host block, as this member neither writes them to the unit nor restarts a scan; the
// caller has to do that.
int RaftonCntrl::setScanVoltages(double& vaStart, double& vaStep, double& vaEnd, double& vbStart, double& vbStep,
                                 double& vbEnd, double& vc)
{
    std::lock_guard<std::recursive_mutex> lock(cfgMutex);
    const double a[3] = {vaStart, vaStep, vaEnd};
    const double b[3] = {vbStart, vbStep, vbEnd};
    const PairSweep s = computePairSweep(a, b, vc, vRange, cal_dac);
    if (s.error == PairError::NotFinite)
        return refuseNonFinite(SCAN_VOLTAGES_FAILED, s.argument);

    // Saved before run_en is cleared, because the stop below is needed only if a scan was running.
    const bool wasRunning = run_en;
    run_en = false;
    if (connected) {
        // Like every other stop, this one empties the unit's FIFO.
        if (wasRunning && !stopForSetup(*this, true, "Failed to stop already running scan\n"))
            return 0;
        // The read-back replaces host fields with the unit's values, so it has to come before the
        // new codes are stored; after them it could overwrite the sweep just computed.
        if (!readFpgaConfigParameters()) {
            RAFTON_LOG(LOG_ERROR, "Failed to read config data from FPGA\n");
            return 0;
        }
    }

    vaStart = s.a[0];
    vaStep = s.a[1];
    vaEnd = s.a[2];
    vbStart = s.b[0];
    vbStep = s.b[1];
    vbEnd = s.b[2];
    vc = s.c;
    switch (s.error) {
    case PairError::None:
    case PairError::NotFinite:
        break;
    case PairError::BelowOneCode:
        RAFTON_LOG(LOG_ERROR, "Failed to set scan voltages -> step is below one DAC code\n");
        return 0;
    case PairError::AboveCodeRange:
        RAFTON_LOG(LOG_ERROR, "Failed to set scan voltages -> %s is beyond the DAC's code range\n", s.argument);
        return 0;
    case PairError::OutOfRangeA:
        RAFTON_LOG(LOG_ERROR, "Scan voltage va[% .2f % .2f % .2f] out of range\n", vaStart, vaStep, vaEnd);
        return 0;
    case PairError::OutOfRangeB:
        RAFTON_LOG(LOG_ERROR, "Scan voltage vb[% .2f % .2f % .2f] out of range\n", vbStart, vbStep, vbEnd);
        return 0;
    case PairError::StepCount:
        RAFTON_LOG(LOG_ERROR, "Failed to set scan voltages -> %lld steps, the unit takes 1 to %d\n",
                   static_cast<long long>(s.ivSteps), static_cast<int>(MAX_STORED_STEPS));
        return 0;
    }

    v_a_start = s.aStart;
    v_b_start = s.bStart;
    v_a_inc = s.aInc;
    v_b_inc = s.bInc;
    iv_steps = static_cast<uint16_t>(s.ivSteps);
    // Both segments get the same count, which is why the log line prints iv_steps twice.
    iv_steps2 = iv_steps;
    RAFTON_LOG(LOG_MESSAGE,
               "Scan Voltages set to: va[% .2f % .2f % .2f] vb[% .2f % .2f % .2f] vc[% .2f] steps[%d %d]\n", vaStart,
               vaStep, vaEnd, vbStart, vbStep, vbEnd, vc, static_cast<int>(iv_steps), static_cast<int>(iv_steps));
    return 1;
}

// Sets the voltages the channels idle at. v holds a, b and c and returns what the codes really
// give. Without a connection the codes are only kept in the block and the call succeeds.
int RaftonCntrl::setDefVoltages(double* v)
{
    std::lock_guard<std::recursive_mutex> lock(cfgMutex);
    const IdleCodes idle = computeIdleCodes(v, vRange, cal_dac, secondVariant);
    if (idle.nonFinite)
        return refuseNonFinite("Failed to set default voltages", idle.nonFinite);
    for (int i = 0; i < 3; ++i)
        v[i] = idle.volts[i];
    v_a_def = idle.code[0];
    v_b_def = idle.code[1];
    // While a scan runs on the first variant the idle code of c sits in v_c_start.
    idleCodeC(*this) = idle.code[2];
    if (!connected)
        return 1;

    if (!secondVariant) {
        const bool positive = idle.positiveC;
        // A change of polarity takes two writes: both supplies off, a wait, then the new one on.
        // With hvps_neg set and a positive voltage wanted, both flags go false and are written,
        // and hvps_pos is set only after the wait. If the wanted supply is already on, or neither
        // is, there is nothing to discharge and the wait is skipped.
        if ((positive && hvps_neg) || (!positive && hvps_pos)) {
            hvps_pos = false;
            hvps_neg = false;
            if (!writeFpgaConfigParameters(false, false)) {
                RAFTON_LOG(LOG_ERROR, "Failed to stop scan and turn off HVPS\n");
                return 0;
            }
            // cfgMutex stays held during this wait, so other configuration calls block for the
            // whole second.
            sleepMs(HV_POLARITY_WAIT_MS);
        }
        // The opposite flag is false here, either cleared above or never set, so the two supplies
        // are not switched on together.
        if (positive)
            hvps_pos = true;
        else
            hvps_neg = true;
    }
    // Sends the idle codes on both variants and, on the first, the supply flag chosen above.
    if (!writeFpgaConfigParameters(false, false)) {
        RAFTON_LOG(LOG_ERROR, "Failed to update default voltages\n");
        return 0;
    }
    RAFTON_LOG(LOG_MESSAGE, "Default Voltages set to: [% .2f, % .2f, % .2f]\n", v[0], v[1], v[2]);
    return 1;
}
