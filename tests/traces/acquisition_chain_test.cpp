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
#include "standin_bitstreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Collector area 1 cm2: the flux density in A/m2 per ampere of ion current.
constexpr double FLUX_ION_CONSTANT = 1e4;

class AcquisitionChain : public ::testing::Test {
protected:
    void SetUp() override
    {
        usbsim::reset();
        usbsim::setInstantPacing(true);
        writeStandInBitstreams();
        c = std::make_unique<RaftonCntrl>();
        ASSERT_EQ(c->connectTo(false), 1);
        // The unit as it powers up: calibrated, its physics converts as the
        // record the controller has just read says.
        physics = usbsim::streamPhysics();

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

// A unit as it comes, of either hardware variant: the controller converts
// with nothing but the record it reads from the unit, so what the physicist
// sees (the distribution's peaks in volts, the collected current in
// amperes) must be the plasma in front of the sensor.
namespace {

struct Variant {
    const char* name;
    const usbsim::UnitCalibration* calibration; // none: the unit as it powers up
    bool secondVariant;
};

void PrintTo(const Variant& v, std::ostream* out) { *out << v.name; }

class CalibratedUnit : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override
    {
        usbsim::reset();
        usbsim::setInstantPacing(true);
        if (GetParam().calibration)
            usbsim::setCalibratedUnit(*GetParam().calibration);
        writeStandInBitstreams();
        physics = usbsim::streamPhysics();
        c = std::make_unique<RaftonCntrl>();
        ASSERT_EQ(c->connectTo(false), 1);
        ASSERT_TRUE(c->i2cMemValid);
        ASSERT_EQ(c->secondVariant, GetParam().secondVariant);

        // Grid 2 from 0 to 100 V in 1 V steps; on the second variant grid 2
        // is the controller's channel c.
        const int grid2 = c->secondVariant ? 2 : 0;
        double start[3] = {0.0, 0.0, 0.0}, end[3] = {0.0, 0.0, 0.0};
        end[grid2] = 100.0;
        int lead = grid2;
        double step = 1.0;
        ASSERT_EQ(c->setScanVoltages(start, end, lead, step), 1);
        ASSERT_NEAR(end[grid2], 100.0, 1.0);
        ASSERT_EQ(c->setMeasuringRange(0), 1);
    }
    void TearDown() override
    {
        if (c && c->connected)
            c->disconnect();
    }

    // One scan, copied out of the controller's buffer.
    std::vector<double> scanOnce(unsigned& y)
    {
        std::vector<double> out;
        double* data = nullptr;
        unsigned x = 0, acqStart = 0, timeOfScan = 0;
        double timeRes = 0;
        EXPECT_EQ(c->startScan(), 1);
        if (c->getDataFromOneScan(data, x, y, timeRes, acqStart, timeOfScan, true) == 1 && x == 1)
            out.assign(data, data + 2 * y);
        EXPECT_EQ(c->stopScan(), 1);
        return out;
    }

    std::unique_ptr<RaftonCntrl> c;
    usbsim::StreamPhysics physics;
};

} // namespace

TEST_P(CalibratedUnit, PeaksLieAtTheIonEnergiesAndTheCurrentIsTheIonCurrent)
{
    ASSERT_EQ(c->startScan(), 1);
    TraceStore store;
    for (int s = 0; s < 3; ++s) {
        double* data = nullptr;
        unsigned x = 0, y = 0, acqStart = 0, timeOfScan = 0;
        double timeRes = 0;
        ASSERT_EQ(c->getDataFromOneScan(data, x, y, timeRes, acqStart, timeOfScan, true), 1) << "scan " << s;
        ASSERT_EQ(store.addData(data, x, y), 1) << "scan " << s;
    }
    ASSERT_EQ(c->stopScan(), 1);

    const uint y = store.yLength();
    ASSERT_GT(y, 90u);
    const double* volts = store.avgTrace();
    const double* amps = volts + y;
    const double* dIdV = store.avgdIdV();
    EXPECT_NEAR(volts[0], 0.0, 0.1);
    ASSERT_GT(volts[y - 1], physics.peaks[1].energy + 4 * physics.peaks[1].width) << "the sweep spans both peaks";
    EXPECT_NEAR(amps[0], -physics.ionCurrent, 0.05 * physics.ionCurrent) << "every ion collected at 0 V";

    // The two peaks of the distribution: the highest point, and the highest
    // one well clear of it.
    uint first = 0;
    for (uint j = 1; j < y; ++j)
        if (dIdV[j] > dIdV[first])
            first = j;
    uint second = y;
    for (uint j = 0; j < y; ++j)
        if (std::fabs(volts[j] - volts[first]) > 4 * physics.peaks[0].width && (second == y || dIdV[j] > dIdV[second]))
            second = j;
    ASSERT_LT(second, y);
    const double lower = std::min(volts[first], volts[second]), upper = std::max(volts[first], volts[second]);
    EXPECT_NEAR(lower, physics.peaks[0].energy, 1.5);
    EXPECT_NEAR(upper, physics.peaks[1].energy, 1.5);
    // Two separate populations: between them the distribution is about
    // empty, and above the higher one no ion reaches the collector.
    const double between = 0.5 * (physics.peaks[0].energy + physics.peaks[1].energy);
    for (uint j = 0; j < y; ++j) {
        if (std::fabs(volts[j] - between) < 1.0) {
            EXPECT_LT(dIdV[j], 0.05 * std::min(dIdV[first], dIdV[second])) << volts[j] << " V";
        }
    }
    EXPECT_NEAR(amps[y - 1], 0.0, 0.01 * physics.ionCurrent);
}

TEST_P(CalibratedUnit, VoltageConverterReadsTheSetVoltages)
{
    unsigned y = 0;
    const std::vector<double> set = scanOnce(y);
    ASSERT_EQ(set.size(), 2u * y);
    c->vFromAdc = true;
    const std::vector<double> measured = scanOnce(y);
    ASSERT_EQ(measured.size(), set.size());
    for (unsigned j = 0; j < y; ++j)
        EXPECT_NEAR(measured[j], set[j], 0.05) << "point " << j;
}

// Every current range converts as the record says, up to the amplifier's
// full scale, where the reading stays.
TEST_P(CalibratedUnit, EveryCurrentRangeReadsTheIonCurrentAndSaturatesAtFullScale)
{
    for (unsigned range = 0; range < 4; ++range) {
        SCOPED_TRACE(testing::Message() << "range " << range);
        ASSERT_EQ(c->setMeasuringRange(range), 1);
        ASSERT_DOUBLE_EQ(c->iRange[range], physics.fullScale[range]);
        for (double fraction : {0.5, 2.0}) {
            SCOPED_TRACE(testing::Message() << fraction << " of full scale");
            usbsim::StreamPhysics p = physics;
            p.ionCurrent = fraction * c->iRange[range];
            usbsim::setStreamPhysics(p);
            unsigned y = 0;
            const std::vector<double> data = scanOnce(y);
            ASSERT_EQ(data.size(), 2u * y);
            const double expected = -std::min(p.ionCurrent, c->iRange[range]);
            EXPECT_NEAR(data[y], expected, 0.01 * std::fabs(expected)) << "0 V";
            EXPECT_NEAR(data[2 * y - 1], 0.0, 0.01 * c->iRange[range]) << "above every ion energy";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, CalibratedUnit,
                         ::testing::Values(Variant{"FirstAsItPowersUp", nullptr, false},
                                           Variant{"Second", &usbsim::SECOND_VARIANT_CALIBRATION, true}),
                         [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });
