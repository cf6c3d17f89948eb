#pragma once
// Acquisitions of a retarding field analyser in front of an RF-biased
// sheath: two ion populations a few tens of volts apart. The unit reads the
// collected ion current through an inverting amplifier, so the current is
// negative and rises to zero in two steps, and dI/dV shows two peaks pointing
// up. In a time-resolved acquisition the peaks move over the period, as in a
// pulsed plasma.

#include <cmath>
#include <cstdint>
#include <vector>

struct SyntheticScan {
    unsigned points = 221;   // sweep points per frame
    unsigned frames = 1;     // time frames
    double startV = -10.0;   // retarding potential sweep [V]
    double stepV = 0.5;
    double lowPeakV = 25.0;  // ion energies per charge [V]
    double highPeakV = 55.0;
    double widthV = 3.0;
    double currentA = 2.0e-6;  // ion current collected below both steps [A], read as -currentA
    double lowShare = 0.45;
    double swingV = 6.0;       // peak movement over the period [V]
    double noiseA = 0.0;       // noise amplitude [A]
    double scale = 1.0;        // multiplies every current
    std::uint32_t seed = 1;
};

// One acquisition laid out as the unit's buffer: per frame the voltages,
// then the currents.
inline std::vector<double> makeScan(const SyntheticScan& s)
{
    std::vector<double> buffer(2 * std::size_t(s.points) * s.frames);
    std::uint32_t state = s.seed;
    auto noise = [&state]() {
        state = state * 1664525u + 1013904223u;
        return (double(state >> 8) / double(1u << 24)) * 2.0 - 1.0;
    };
    const double pi = std::acos(-1.0);
    for (unsigned f = 0; f < s.frames; ++f) {
        const double phase = s.frames > 1 ? std::sin(2.0 * pi * f / s.frames) : 0.0;
        const double low = s.lowPeakV + s.swingV * phase;
        const double high = s.highPeakV - s.swingV * phase;
        double* voltages = buffer.data() + 2 * std::size_t(s.points) * f;
        double* currents = voltages + s.points;
        for (unsigned i = 0; i < s.points; ++i) {
            const double v = s.startV + s.stepV * i;
            // Ions pass the discriminator while their energy exceeds it.
            const double passLow = 0.5 * std::erfc((v - low) / (std::sqrt(2.0) * s.widthV));
            const double passHigh = 0.5 * std::erfc((v - high) / (std::sqrt(2.0) * s.widthV));
            voltages[i] = v;
            currents[i] = s.scale * (-s.currentA * (s.lowShare * passLow + (1.0 - s.lowShare) * passHigh) +
                                     s.noiseA * noise());
        }
    }
    return buffer;
}
