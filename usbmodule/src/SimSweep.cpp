#include "SimSweep.h"

#include <algorithm>
#include <cmath>

namespace usbsim {

double collectorCurrent(const StreamPhysics& physics, double volts, double usAfterEdge)
{
    const bool pulse = usAfterEdge >= 0.0 && usAfterEdge < physics.pulseUs;
    double collected = 0.0;
    for (const IonPeak& peak : physics.peaks) {
        const double energy = peak.energy + (pulse ? physics.pulseShift : 0.0);
        // Ions pass the retarding grid when their energy per charge exceeds it.
        const double passing = 0.5 * std::erfc((volts - energy) / (peak.width * std::sqrt(2.0)));
        collected += physics.ionCurrent * peak.share * passing;
    }
    // The collector feeds an inverting current amplifier, so the ADC sees the
    // ion current negative; it rises to zero once every ion is turned back.
    return -collected;
}

double leadVolts(const StreamPhysics& physics, unsigned code)
{
    return (static_cast<double>(code) - physics.dacPair[0]) / physics.dacPair[1];
}

namespace detail {
namespace {

// A word of the ADC: rounded, saturated, never one of the two codes the
// unit reserves for samples it could not take.
uint16_t adcWord(double code)
{
    double c = std::nearbyint(code);
    c = std::min(32767.0, std::max(-32768.0, c));
    int v = static_cast<int>(c);
    if (v == 0x7FFE)
        v = 0x7FFD;
    if (v == 0x4000)
        v = 0x3FFF;
    return static_cast<uint16_t>(static_cast<int16_t>(v));
}

struct Point {
    double volts;
};

// The set DAC codes of the lead channel for every point of the sweep, up and
// (double-ended) back down.
std::vector<unsigned> leadCodes(const UnitBlock& b, const StreamPhysics& physics)
{
    const bool channelC = physics.leadChannel == 2;
    const unsigned mask = channelC ? 0xFFFFu : 0xFFFu;
    const long start = channelC ? b.vcStart : b.vaStart;
    const long inc = channelC ? b.vcInc : b.vaInc;
    std::vector<unsigned> codes;
    for (unsigned j = 0; j < b.ivSteps; ++j)
        codes.push_back(static_cast<unsigned>(start + long(j) * inc) & mask);
    if (b.upDown)
        for (unsigned j = b.ivSteps; j-- > 0;)
            codes.push_back(codes[j]);
    return codes;
}

unsigned rangeOf(const UnitBlock& b)
{
    const bool high = (b.relays & 2u) != 0;
    return (high ? 2u : 0u) + (b.gain ? 0u : 1u);
}

class Measure {
public:
    Measure(const StreamPhysics& p, unsigned range, std::mt19937& rng) : p_(p), range_(range), rng_(rng) {}
    uint16_t voltage(double volts)
    {
        return adcWord((volts - p_.adcVPair[0]) / p_.adcVPair[1] + p_.voltageNoiseCodes * noise_(rng_));
    }
    uint16_t current(double amperes)
    {
        // The amplifier saturates at the range's full scale; collected ions
        // drive it towards the negative end.
        const double full = p_.fullScale[range_];
        amperes = std::min(full, std::max(-full, amperes));
        return adcWord((amperes - p_.adcIPair[range_][0]) / p_.adcIPair[range_][1] + p_.currentOffsetCodes +
                       p_.currentNoiseCodes * noise_(rng_));
    }

private:
    const StreamPhysics& p_;
    unsigned range_;
    std::mt19937& rng_;
    std::normal_distribution<double> noise_{0.0, 1.0};
};

void timeWords(std::vector<uint16_t>& out, double sweepUs)
{
    const uint32_t t = static_cast<uint32_t>(std::min(4294967295.0, std::max(0.0, sweepUs)));
    out.push_back(static_cast<uint16_t>(t & 0xFFFF));
    out.push_back(static_cast<uint16_t>(t >> 16));
}

void blockLayout(std::vector<uint16_t>& out, const UnitBlock& b, const StreamPhysics& physics, Measure& m)
{
    for (unsigned code : leadCodes(b, physics)) {
        if (out.size() + 2ull * b.sampleCount > MAX_SWEEP_WORDS)
            return;
        const double volts = leadVolts(physics, code);
        const double amperes = collectorCurrent(physics, volts, -1.0);
        for (unsigned s = 0; s < b.sampleCount; ++s)
            out.push_back(m.voltage(volts));
        for (unsigned s = 0; s < b.sampleCount; ++s)
            out.push_back(m.current(amperes));
    }
}

void interleavedLayout(std::vector<uint16_t>& out, const UnitBlock& b, const StreamPhysics& physics, Measure& m)
{
    const std::vector<unsigned> codes = leadCodes(b, physics);
    for (std::size_t q = 1; q <= codes.size(); ++q) {
        const bool outer = q <= b.ivSteps2 || q + b.ivSteps2 > 2ull * b.ivSteps;
        const unsigned n = outer ? b.sampleCount : b.ivSamples2;
        if (out.size() + 2ull * n > MAX_SWEEP_WORDS)
            return;
        const double volts = leadVolts(physics, codes[q - 1]);
        const double amperes = collectorCurrent(physics, volts, -1.0);
        for (unsigned s = 0; s < n; ++s) {
            // Bit 0 carries parity and is sent clear.
            out.push_back(static_cast<uint16_t>(m.voltage(volts) & ~1u));
            out.push_back(static_cast<uint16_t>(m.current(amperes) & ~1u));
        }
    }
}

// Slots of one TTL period that the FPGA acquires, at most the block's
// sample count; it loses one to re-arming per 2048 counts of the period.
int64_t acquiredSlots(const UnitBlock& b, uint32_t period)
{
    const int64_t lost = std::min<int64_t>(period / 2048, 11999);
    const int64_t r = (int64_t(period / 8) - 1 - lost) / 24;
    return std::min<int64_t>(std::max<int64_t>(r, 0), b.sampleCount);
}

// Slots of one TTL period inside the acquisition window, as the FPGA counts them.
uint64_t windowSlots(const UnitBlock& b, uint32_t period)
{
    const int64_t r = acquiredSlots(b, period);
    if (b.smplDiv >= 2) {
        const double w = std::ceil(double(r) / b.smplDiv) - std::ceil(double(b.firstSampleDelay) / b.smplDiv);
        return w > 0 ? uint64_t(w) : 0;
    }
    return uint64_t(r) > b.firstSampleDelay ? uint64_t(r) - b.firstSampleDelay : 0;
}

void synchronisedLayout(std::vector<uint16_t>& out, const UnitBlock& b, const SweepPlan& plan,
                        const StreamPhysics& physics, Measure& m)
{
    const unsigned mult = b.smplMult == 0 ? 24 : b.smplMult;
    const uint64_t passes = 24 / mult;
    const uint64_t slots = windowSlots(b, plan.period);
    const double periodUs = plan.period / plan.countMHz;
    const double binUs = (b.smplDiv >= 2 ? double(b.smplDiv) : 1.0) * mult / 24.0;
    const double delay = b.syncDelay & 0xFFFFF;
    const double edgeShift = b.syncFalling ? physics.ttlDuty * periodUs : 0.0;
    // Pulse state of every sample time of a half: pass p takes slots
    // p, p + passes, p + 2 passes, ... of the finer time grid.
    std::vector<uint8_t> inPulse(slots * passes);
    for (uint64_t p = 0; p < passes; ++p)
        for (uint64_t s = 0; s < slots; ++s) {
            const uint64_t row = p + s * passes;
            double t = b.firstSampleDelay + row * binUs + delay + edgeShift;
            if (periodUs > 0)
                t = std::fmod(t, periodUs);
            inPulse[p * slots + s] = t < physics.pulseUs ? 1 : 0;
        }
    if (slots * passes > MAX_SWEEP_WORDS)
        return;
    for (unsigned code : leadCodes(b, physics)) {
        if (out.size() + 2 * inPulse.size() > MAX_SWEEP_WORDS)
            return;
        const double volts = leadVolts(physics, code);
        const double currents[2] = {collectorCurrent(physics, volts, 1e300), collectorCurrent(physics, volts, 0.0)};
        for (std::size_t q = 0; q < inPulse.size(); ++q)
            out.push_back(m.voltage(volts));
        for (std::size_t q = 0; q < inPulse.size(); ++q)
            out.push_back(m.current(currents[inPulse[q]]));
    }
}

} // namespace

double sweepMicroseconds(const UnitBlock& b, uint32_t period, double countMHz)
{
    const double n = b.ivSteps;
    double t;
    if (!b.syncMode) {
        const double m = std::max(b.ivDelay, b.nsDelay);
        const double s = b.sampleCount;
        if (b.fsDelay > m)
            t = b.fsDelay + n * (b.ivDelay + 2 * s) + (n - 1) * m;
        else
            t = n * (b.ivDelay + 2 * s + m);
    } else {
        const unsigned mult = b.smplMult == 0 ? 24 : b.smplMult;
        const double tp = period / countMHz;
        t = 48.0 * tp / mult * n + 1;
        // The unit settles in the part of a period it does not acquire (and
        // one sample interval); a longer delay makes it wait for the next
        // period's edge, so settling costs whole periods: once for the
        // longest delay before the first step, for the longer of the IV and
        // next-step delays before each further step, and for the IV delay at
        // every step.
        const double slack = tp - double(acquiredSlots(b, period)) + mult / 24.0;
        const auto periodsFor = [&](double delay) {
            return delay > slack && tp > 0 ? std::ceil((delay - slack) / tp) * tp : 0.0;
        };
        t += periodsFor(std::max({b.fsDelay, b.nsDelay, b.ivDelay}));
        t += periodsFor(std::max(b.ivDelay, b.nsDelay)) * std::max(0.0, n - 1);
        t += periodsFor(b.ivDelay) * n;
    }
    return b.upDown ? 2 * t : t;
}

namespace {

uint64_t expectedDataWords(const UnitBlock& b, const SweepPlan& plan, StreamLayout layout)
{
    const uint64_t points = uint64_t(b.ivSteps) * (b.upDown ? 2 : 1);
    if (plan.synchronised) {
        const unsigned mult = b.smplMult == 0 ? 24 : b.smplMult;
        return 2 * points * windowSlots(b, plan.period) * (24 / mult);
    }
    if (layout == StreamLayout::Interleaved) {
        uint64_t words = 0;
        for (uint64_t q = 1; q <= points; ++q)
            words += 2ull * ((q <= b.ivSteps2 || q + b.ivSteps2 > 2ull * b.ivSteps) ? b.sampleCount : b.ivSamples2);
        return words;
    }
    return 2 * points * b.sampleCount;
}

} // namespace

std::vector<uint16_t> buildSweep(const UnitBlock& b, const SweepPlan& plan, const StreamPhysics& physics,
                                 StreamLayout layout, const SweepInjection* injection, std::mt19937& rng, bool& cut)
{
    cut = expectedDataWords(b, plan, layout) > MAX_SWEEP_WORDS;
    std::vector<uint16_t> out;
    Measure m(physics, rangeOf(b), rng);
    std::size_t dataStart = 0;
    if (plan.synchronised) {
        const uint32_t period = injection && injection->periodOverride ? injection->period : plan.period;
        out.push_back(static_cast<uint16_t>(period & 0xFFFF));
        out.push_back(static_cast<uint16_t>(period >> 16));
        dataStart = 2;
        synchronisedLayout(out, b, plan, physics, m);
    } else if (layout == StreamLayout::Interleaved) {
        interleavedLayout(out, b, physics, m);
    } else {
        blockLayout(out, b, physics, m);
    }
    if (injection) {
        for (const auto& [index, word] : injection->codes)
            if (dataStart + index < out.size())
                out[dataStart + index] = word;
        if (injection->parityErrors && layout == StreamLayout::Interleaved)
            for (std::size_t q = dataStart; q < out.size(); q += 100)
                out[q] |= 1u;
        if (injection->dataDelta < 0) {
            const std::size_t cut = std::min<std::size_t>(out.size() - dataStart, std::size_t(-injection->dataDelta));
            out.resize(out.size() - cut);
        } else {
            for (long q = 0; q < injection->dataDelta; ++q)
                out.push_back(m.current(0.0));
        }
        if (injection->runningClear)
            out.resize(dataStart + (out.size() - dataStart) / 2);
    }
    timeWords(out, plan.sweepUs);
    return out;
}

} // namespace detail
} // namespace usbsim
