// Scans of the simulated unit through the whole chain: the controller
// connects, sweeps and converts to volts and amperes, and the trace store
// derives the ion energy distribution and the flux density from them. The
// unit reads the collected ion current through an inverting amplifier, so the
// current rises with the retarding voltage: the distribution's peaks point up
// and the flux density is positive.
#include "RaftonCntrl.h"
#include "tracestore.h"
#include "usbmodule_control.h"
#include "usbmodule_stream_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

namespace {

// Collector area 1 cm2: the flux density in A/m2 per ampere of ion current.
constexpr double FLUX_ION_CONSTANT = 1e4;

void writeImage(const char* name)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    for (int k = 0; k < 300; ++k)
        out.put(static_cast<char>(k * 13));
}

class AcquisitionChain : public ::testing::Test {
protected:
    void SetUp() override
    {
        usbsim::reset();
        usbsim::setInstantPacing(true);
        writeImage("KV347.rbf");
        writeImage("KV358.rbf");
        c = std::make_unique<RaftonCntrl>();
        ASSERT_EQ(c->connectTo(false), 1);
        // The unit is calibrated: its physics converts as its record says.
        physics = usbsim::streamPhysics();
        physics.dacPair[0] = c->cal_dac[0][0];
        physics.dacPair[1] = c->cal_dac[0][1];
        physics.adcVPair[0] = c->cal_adc_v[0];
        physics.adcVPair[1] = c->cal_adc_v[1];
        for (int k = 0; k < 4; ++k) {
            physics.adcIPair[k][0] = c->cal_adc_i[k][0];
            physics.adcIPair[k][1] = c->cal_adc_i[k][1];
            physics.fullScale[k] = c->iRange[k];
        }
        usbsim::setStreamPhysics(physics);

        double start[3] = {0.0, 0.0, 0.0}, end[3] = {100.0, 0.0, 0.0};
        int lead = 0;
        double step = 1.0;
        ASSERT_EQ(c->setScanVoltages(start, end, lead, step), 1);
        ASSERT_EQ(c->setMeasuringRange(0), 1);

        store.setHooks({{}, [this](double value) { announced.push_back(value); }, {}});
        store.setFluxIonConstant(FLUX_ION_CONSTANT);
    }
    void TearDown() override
    {
        if (c && c->connected)
            c->disconnect();
    }

    // Runs `scans` scans into the store, as the acquisition thread hands
    // them over.
    void acquire(int scans)
    {
        ASSERT_EQ(c->startScan(), 1);
        for (int s = 0; s < scans; ++s) {
            double* data = nullptr;
            unsigned x = 0, y = 0, acqStart = 0, timeOfScan = 0;
            double timeRes = 0;
            ASSERT_EQ(c->getDataFromOneScan(data, x, y, timeRes, acqStart, timeOfScan, true), 1) << "scan " << s;
            ASSERT_EQ(store.addData(data, x, y), 1) << "scan " << s;
        }
        ASSERT_EQ(c->stopScan(), 1);
    }

    // Height of one population's peak in dI/dV (A/V): its share of the ion
    // current over a Gaussian of the population's width.
    double peakHeight(const usbsim::IonPeak& peak) const
    {
        return peak.share * physics.ionCurrent / (peak.width * std::sqrt(2.0 * std::acos(-1.0)));
    }

    // Every frame of the average: the current negative and rising to about
    // zero, the distribution two peaks pointing up with nothing pointing
    // down, and the flux density the ion current times K.
    void expectTwoUpwardPeaksAndPositiveFlux()
    {
        const uint x = store.xLength(), y = store.yLength();
        ASSERT_GT(y, 90u);
        const double height = std::min(peakHeight(physics.peaks[0]), peakHeight(physics.peaks[1]));
        const double noise = 6 * physics.currentNoiseCodes * c->cal_adc_i[0][1];
        for (uint f = 0; f < x; ++f) {
            SCOPED_TRACE(testing::Message() << "frame " << f << " of " << x);
            const double* volts = store.avgTrace() + 2ull * y * f;
            const double* amps = volts + y;
            const double* dIdV = store.avgdIdV() + std::size_t(y) * f;
            ASSERT_NEAR(amps[0], -physics.ionCurrent, 0.02 * physics.ionCurrent) << "every ion collected at 0 V";
            ASSERT_NEAR(amps[y - 1], 0.0, noise) << "none above the highest energy";
            ASSERT_LT(amps[0], amps[y - 1]);

            // Runs of points where the distribution stands above half a peak.
            int peaks = 0;
            bool inPeak = false;
            for (uint j = 0; j < y; ++j) {
                ASSERT_GT(dIdV[j], -0.05 * height) << "a downward peak at " << volts[j] << " V";
                const bool high = dIdV[j] > 0.5 * height;
                peaks += high && !inPeak;
                inPeak = high;
            }
            EXPECT_EQ(peaks, 2);
            ASSERT_LT(f, store.fluxSize());
            EXPECT_NEAR(store.flux()[f], FLUX_ION_CONSTANT * physics.ionCurrent,
                        0.05 * FLUX_ION_CONSTANT * physics.ionCurrent);
        }
        ASSERT_FALSE(announced.empty());
        EXPECT_GT(announced.back(), 0.5 * FLUX_ION_CONSTANT * physics.ionCurrent) << "the flux display gets it positive";
    }

    std::unique_ptr<RaftonCntrl> c;
    usbsim::StreamPhysics physics;
    TraceStore store;
    std::vector<double> announced;
};

} // namespace

TEST_F(AcquisitionChain, TimeAveragedScanGivesUpwardPeaksAndPositiveFlux)
{
    acquire(3);
    ASSERT_EQ(store.xLength(), 1u);
    expectTwoUpwardPeaksAndPositiveFlux();
    // The peaks sit at the populations' energies.
    const uint y = store.yLength();
    for (const usbsim::IonPeak& peak : physics.peaks) {
        uint best = y;
        for (uint j = 0; j < y; ++j)
            if (std::fabs(store.avgTrace()[j] - peak.energy) < 10 &&
                (best == y || store.avgdIdV()[j] > store.avgdIdV()[best]))
                best = j;
        ASSERT_LT(best, y) << peak.energy << " V lies in the sweep";
        EXPECT_NEAR(store.avgTrace()[best], peak.energy, 1.5) << peak.energy << " V";
    }
}

TEST_F(AcquisitionChain, SynchronisedScanGivesUpwardPeaksAndPositiveFluxInEveryFrame)
{
    ASSERT_EQ(c->setScanType(false, true, true), 1);
    double res = 1.0;
    unsigned start = 0, end = 0, syncDelay = 0;
    ASSERT_EQ(c->setSyncScanParameters(res, start, end, syncDelay, false), 1);
    acquire(2);
    ASSERT_GT(store.xLength(), 400u);
    expectTwoUpwardPeaksAndPositiveFlux();
    // The pulse moves the peaks: the frames are not all alike.
    const uint y = store.yLength();
    const uint probe = y / 3; // between the peaks at rest, below both in the pulse
    double lowest = store.avgTrace()[y + probe], highest = lowest;
    for (uint f = 1; f < store.xLength(); ++f) {
        const double a = store.avgTrace()[2ull * y * f + y + probe];
        lowest = std::min(lowest, a);
        highest = std::max(highest, a);
    }
    EXPECT_GT(highest - lowest, 0.3 * physics.ionCurrent);
}
