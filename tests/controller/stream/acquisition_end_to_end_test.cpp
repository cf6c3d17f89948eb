// Connect to the simulated unit, set a sweep through the set-up members,
// run free and synchronised scans and compare the volts and amperes with the
// unit's own physics.
#include "FakeClock.h"
#include "RaftonCntrl.h"
#include "usbmodule_control.h"
#include "usbmodule_stream_control.h"
#include "usbmodule_ttl_control.h"
#include "standin_bitstreams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        usbsim::reset();
        usbsim::setInstantPacing(true);
        writeStandInBitstreams();
        c = std::make_unique<RaftonCntrl>();
        ASSERT_EQ(c->connectTo(false), 1);
        ASSERT_TRUE(c->i2cMemValid);
        // The unit as it powers up: calibrated, its physics converts as the
        // record the controller has just read says.
        physics = usbsim::streamPhysics();

        double start[3] = {0.0, 0.0, 0.0}, end[3] = {100.0, 0.0, 0.0};
        int lead = 0;
        double step = 2.0;
        ASSERT_EQ(c->setScanVoltages(start, end, lead, step), 1);
        ASSERT_EQ(c->setMeasuringRange(0), 1);
    }
    void TearDown() override
    {
        if (c && c->connected)
            c->disconnect();
    }
    int scan()
    {
        return c->getDataFromOneScan(data, x, y, timeRes, acqStart, timeOfScan, true);
    }
    double codeVolts(unsigned j) const
    {
        return usbsim::leadVolts(physics, static_cast<uint16_t>(c->v_a_start + j * c->v_a_inc));
    }

    FakeClock clock;
    std::unique_ptr<RaftonCntrl> c;
    usbsim::StreamPhysics physics;
    double* data = nullptr;
    unsigned x = 0, y = 0, acqStart = 0, timeOfScan = 0;
    double timeRes = 0;
};

} // namespace

TEST_F(EndToEnd, FreeScansInVoltsAndAmperes)
{
    ASSERT_EQ(c->startScan(), 1);
    for (int run = 0; run < 3; ++run) {
        ASSERT_EQ(scan(), 1);
        ASSERT_EQ(x, 1u);
        ASSERT_EQ(y, c->iv_steps);
        for (unsigned j = 0; j < y; ++j) {
            const double volts = codeVolts(j);
            EXPECT_NEAR(data[j], volts, 1e-9) << "set voltage of point " << j;
            EXPECT_NEAR(data[y + j], usbsim::collectorCurrent(physics, volts, -1.0), 6 * c->cal_adc_i[0][1])
                << "point " << j;
        }
    }
    // The voltage axis from the ADC instead.
    c->vFromAdc = true;
    ASSERT_EQ(scan(), 1);
    for (unsigned j = 0; j < y; ++j)
        EXPECT_NEAR(data[j], codeVolts(j), 3 * c->cal_adc_v[1]);
    ASSERT_EQ(c->stopScan(), 1);
    EXPECT_FALSE(usbsim::currentBlock().run);
    EXPECT_EQ(scan(), 0);
}

TEST_F(EndToEnd, SynchronisedFeatureSitsInItsFrameAndMovesWithTheDelay)
{
    ASSERT_EQ(c->setScanType(false, true, true), 1);
    double sweepFreq, scanTime, syncFreq;
    long samples;
    ASSERT_EQ(c->getScanResources(sweepFreq, scanTime, syncFreq, samples), 1);
    ASSERT_NEAR(syncFreq, 2000.0, 1e-6);
    const double periodUs = 500.0;
    std::vector<unsigned> pulseStarts;
    for (unsigned delay : {0u, 120u}) {
        double res = 1.0;
        unsigned start = 0, end = 0, syncDelay = delay;
        ASSERT_EQ(c->setSyncScanParameters(res, start, end, syncDelay, false), 1);
        ASSERT_EQ(c->startScan(), 1);
        ASSERT_EQ(scan(), 1) << delay;
        ASSERT_EQ(timeRes, 1.0);
        ASSERT_GT(x, 400u);
        // Frame f lies f us after the period start, which the unit puts
        // sync_delay after the TTL edge.
        const unsigned probe = 12; // 24 V, between the peaks' rest and pulse positions
        for (unsigned f = 0; f < x; ++f) {
            const double after = std::fmod(f + double(c->sync_delay), periodUs);
            ASSERT_NEAR(data[f * 2 * y + y + probe], usbsim::collectorCurrent(physics, codeVolts(probe), after),
                        12 * c->cal_adc_i[0][1])
                << "frame " << f << " delay " << delay;
        }
        // Where the pulse ends, the (negative) current at 24 V rises by a
        // third of the ions.
        unsigned edge = x;
        for (unsigned f = 1; f < x; ++f)
            if (data[f * 2 * y + y + probe] - data[(f - 1) * 2 * y + y + probe] > 0.3 * physics.ionCurrent) {
                edge = f;
                break;
            }
        ASSERT_LT(edge, x);
        pulseStarts.push_back(edge);
        ASSERT_EQ(c->stopScan(), 1);
    }
    EXPECT_EQ((pulseStarts[1] + 500 - pulseStarts[0]) % 500, 120u) << "the feature moves with the delay";
}

// The unit's own time count of an acquisition (the sum of its sweeps' time
// words; the time-averaged reader hands out their mean) against the time
// the controller estimates for it, which the status bar shows. At the
// unit's 2 kHz TTL a period holds 498 acquired slots, so a settling delay
// beyond 3 us costs the synchronised sweep whole periods of 500 us.
TEST_F(EndToEnd, EstimatedScanTimeIsTheUnitsOwnTimeCount)
{
    struct Case {
        const char* name;
        bool synchronised, doubleEnded;
        unsigned fs, ns, iv, sweeps;
        unsigned acqEnd; // us; 0 = the whole period
        double voltsPerStep;
    } cases[] = {
        {"time-averaged", false, false, 1000, 200, 4, 2, 0, 2.0},
        {"synchronised, settling within the slack", true, false, 3, 3, 3, 1, 0, 2.0},
        {"synchronised, the unit's defaults", true, false, 1000, 200, 4, 1, 0, 2.0},
        {"synchronised, 101 points 40 ms apart", true, false, 1000, 40000, 4, 3, 0, 1.0},
        {"synchronised, double-ended, long IV delay", true, true, 1000, 200, 255, 2, 0, 2.0},
        {"synchronised, short window leaves more slack", true, false, 1000, 200, 4, 1, 200, 2.0},
    };
    ASSERT_EQ(c->setSettlingDelaysAuto(false), 1);
    for (const Case& k : cases) {
        double start[3] = {0.0, 0.0, 0.0}, end[3] = {100.0, 0.0, 0.0};
        int lead = 0;
        double step = k.voltsPerStep;
        ASSERT_EQ(c->setScanVoltages(start, end, lead, step), 1) << k.name;
        ASSERT_EQ(c->setSettlingDelays(1000, k.fs, k.ns, k.iv), 1) << k.name;
        c->setAverage(k.sweeps);
        ASSERT_EQ(c->setScanType(k.doubleEnded, k.synchronised, true), 1) << k.name;
        double res = 1.0;
        unsigned acqStart = 0, acqEnd = k.acqEnd, syncDelay = 0;
        if (k.synchronised) {
            ASSERT_EQ(c->setSyncScanParameters(res, acqStart, acqEnd, syncDelay, false), 1) << k.name;
        }
        double sweepFreq, scanTime, syncFreq;
        long samples;
        ASSERT_EQ(c->getScanResources(sweepFreq, scanTime, syncFreq, samples), 1) << k.name;
        ASSERT_GT(scanTime, 0) << k.name;

        ASSERT_EQ(c->startScan(), 1) << k.name;
        ASSERT_EQ(scan(), 1) << k.name;
        const double unitUs = k.synchronised ? timeOfScan : double(timeOfScan) * k.sweeps;
        // Each sweep's time word holds whole microseconds.
        EXPECT_NEAR(unitUs, scanTime * 1e6, k.sweeps) << k.name;
        ASSERT_EQ(c->stopScan(), 1) << k.name;
    }
}
