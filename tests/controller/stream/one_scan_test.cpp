// getDataFromOneScan, toPhysicalUnits and the small arithmetic members.
#include "ReaderFixture.h"

#include <cmath>

namespace {

class OneScan : public ReaderTest {
protected:
    int scan(bool avg = true)
    {
        return c->getDataFromOneScan(data, x, y, timeRes, acqStart, timeOfScan, avg);
    }
    double* data = nullptr;
    unsigned x = 7, y = 7, acqStart = 7, timeOfScan = 7;
    double timeRes = 7.0;
};

} // namespace

TEST_F(OneScan, RefusesWithoutAConnectionOrARunningScan)
{
    double* const marker = reinterpret_cast<double*>(0x10);
    data = marker;
    c->connected = false;
    c->scanStartTime = 5;
    EXPECT_EQ(scan(), 0);
    EXPECT_EQ(data, marker);
    EXPECT_EQ(x, 0u);
    EXPECT_EQ(y, 0u);
    EXPECT_EQ(timeRes, 0.0);
    EXPECT_EQ(acqStart, 0u);
    EXPECT_EQ(timeOfScan, 0u);
    EXPECT_EQ(c->scanStartTime.load(), static_cast<int32_t>(clock->wallSeconds()));
    EXPECT_NE(newLog().find("Cannot read data from Rafton becouse it's not connected\n"), std::string::npos);
    c->connected = true;
    EXPECT_EQ(scan(), 0);
    EXPECT_NE(newLog().find("Cannot read data from Rafton becouse scan doesn't run\n"), std::string::npos);
}

TEST_F(OneScan, FreeScanInVoltsAndAmperes)
{
    run();
    ASSERT_EQ(scan(), 1);
    EXPECT_EQ(data, c->dataBuf);
    ASSERT_EQ(x, 1u);
    ASSERT_EQ(y, 40u);
    EXPECT_EQ(timeRes, 0.0);
    for (unsigned j = 0; j < y; ++j) {
        const double volts = 10.0 + 2.0 * j;
        EXPECT_DOUBLE_EQ(data[j], volts) << "set voltages from the table";
        const double amps = usbsim::collectorCurrent(physics, volts, -1.0);
        EXPECT_NEAR(data[y + j], amps, 6 * physics.adcIPair[0][1]) << "within a few ADC codes, point " << j;
    }
    // The distribution's two steps, read through the inverting front end:
    // most of the ion current, negative, below the first peak, about half
    // between them, almost none above the second.
    EXPECT_LT(data[y + 0], -0.8 * physics.ionCurrent);
    EXPECT_NEAR(data[y + 14], -0.5 * physics.ionCurrent, 0.05 * physics.ionCurrent); // 38 V
    EXPECT_GT(data[y + 39], -0.05 * physics.ionCurrent);

    c->vFromAdc = true;
    ASSERT_EQ(scan(), 1);
    for (unsigned j = 0; j < y; ++j)
        EXPECT_NEAR(data[j], 10.0 + 2.0 * j, 2 * physics.adcVPair[1]) << "measured voltages";
}

TEST_F(OneScan, CurrentRangeSelectsItsCalibrationPair)
{
    struct Case {
        bool gain;
        uint8_t relays;
        unsigned pair;
    } cases[] = {{true, 0x20, 0}, {false, 0x20, 1}, {true, 0x23, 2}, {false, 0x23, 3}};
    for (const Case& k : cases) {
        c->gain = k.gain;
        c->relays = k.relays;
        for (int p = 0; p < 4; ++p) {
            c->cal_adc_i[p][0] = p;
            c->cal_adc_i[p][1] = 10.0 * (p + 1);
        }
        double buf[2] = {0.0, 2.0};
        c->vFromAdc = true;
        ASSERT_EQ(c->toPhysicalUnits(buf, 1, 1), 1);
        EXPECT_EQ(buf[1], 2.0 * 10.0 * (k.pair + 1) + k.pair) << k.pair;
    }
}

TEST_F(OneScan, SetVoltagesFollowTheSweepThereAndBack)
{
    c->iv_steps = 5;
    c->up_down_scan = true;
    c->v_a_start = 0;
    c->v_a_inc = 40; // 1 V a step
    std::vector<double> buf(20, 99.0);
    ASSERT_EQ(c->toPhysicalUnits(buf.data(), 1, 10), 1);
    EXPECT_EQ(std::vector<double>(buf.begin(), buf.begin() + 10), (std::vector<double>{0, 1, 2, 3, 4, 4, 3, 2, 1, 0}));

    // Raw data: iv_samples words per point.
    c->iv_samples = 3;
    std::vector<double> raw(60, 0.0);
    ASSERT_EQ(c->toPhysicalUnits(raw.data(), 1, 30), 1);
    EXPECT_EQ(raw[0], 0.0);
    EXPECT_EQ(raw[2], 0.0);
    EXPECT_EQ(raw[3], 1.0);
    EXPECT_EQ(raw[14], 4.0);
    EXPECT_EQ(raw[15], 4.0);
    EXPECT_EQ(raw[29], 0.0);
}

TEST_F(OneScan, MissingOrShortTableIsRebuiltFromTheCodes)
{
    c->iv_steps = 3;
    c->v_a_start = 65535;
    c->v_a_inc = 1;
    c->cal_dac[0][0] = 100.0;
    c->cal_dac[0][1] = 2.0;
    c->vTable = new double[2]{-1, -1};
    c->vTableSize = 2;
    std::vector<double> buf(6, 0.0);
    ASSERT_EQ(c->toPhysicalUnits(buf.data(), 1, 3), 1);
    EXPECT_EQ(buf[0], (65535 - 100) / 2.0);
    EXPECT_EQ(buf[1], (0 - 100) / 2.0) << "the DAC register wraps";
    EXPECT_EQ(buf[2], (1 - 100) / 2.0);
    EXPECT_GE(c->vTableSize, 3u);
}

// A sweep changed while the scan runs, time-averaged or synchronised,
// restarts it without a scan start; the set voltages follow the new sweep,
// also with the same step count, and a switch from measured back to set
// voltages finds the sweep in force. No sweep measured before the change is
// read after it under the new voltages: each point's current is the one of
// the voltage it is reported with.
TEST_F(OneScan, SetVoltagesFollowASweepChangedWhileTheScanRuns)
{
    run();
    ASSERT_EQ(scan(), 1);
    ASSERT_EQ(y, 40u);
    ASSERT_DOUBLE_EQ(data[39], 88.0);

    struct Change {
        double start, end;
        bool measuredBetween; // one read with voltages from the ADC first
        bool synchronised;    // the scan runs synchronised to the TTL signal
    } changes[] = {{20, 100, false, false}, {5, 85, true, false}, {90, 10, false, false},
                   {20, 100, false, true}}; // codes within 12 bits
    for (const Change& k : changes) {
        SCOPED_TRACE(testing::Message() << k.start << (k.synchronised ? " V, synchronised" : " V"));
        if (k.synchronised) {
            // A TTL period short enough for every point of a sweep to fit
            // the unit's sweep buffer.
            synchronised(96000);
            c->sync_f_smpl_d = 100;
            run();
            ASSERT_EQ(scan(), 1);
        }
        double start[3] = {k.start, 0, 0};
        double end[3] = {k.end, 0, 0};
        int lead = 0;
        double step = 2.0;
        ASSERT_EQ(c->setScanVoltages(start, end, lead, step), 1);
        ASSERT_EQ(c->iv_steps, 40);
        ASSERT_TRUE(c->run_en);
        if (k.measuredBetween) {
            c->vFromAdc = true;
            ASSERT_EQ(scan(), 1);
            c->vFromAdc = false;
        }
        ASSERT_EQ(scan(), 1);
        ASSERT_EQ(y, 40u);
        const double inc = k.end > k.start ? 2.0 : -2.0;
        std::vector<double> expected(y);
        for (unsigned j = 0; j < y; ++j)
            expected[j] = k.start + inc * j;
        if (!k.synchronised) {
            EXPECT_EQ(std::vector<double>(data, data + y), expected);
            for (unsigned j = 0; j < y; ++j)
                EXPECT_NEAR(data[y + j], usbsim::collectorCurrent(physics, expected[j], -1.0),
                            6 * physics.adcIPair[0][1])
                    << "current at " << expected[j] << " V";
            continue;
        }
        // Frame f lies at acqStart + f time steps after the TTL edge.
        ASSERT_GT(x, 1u);
        for (unsigned f = 0; f < x; f += 37) {
            const double* frame = data + std::size_t(f) * 2 * y;
            EXPECT_EQ(std::vector<double>(frame, frame + y), expected) << "frame " << f;
            for (unsigned j = 0; j < y; ++j)
                EXPECT_NEAR(frame[y + j], usbsim::collectorCurrent(physics, expected[j], acqStart + f * timeRes),
                            10 * physics.adcIPair[0][1])
                    << "current at " << expected[j] << " V, frame " << f;
        }
    }
}

TEST_F(OneScan, SynchronisedScanTimeBaseAndAmperes)
{
    c->iv_steps = 2;
    synchronised();
    c->sync_f_smpl_d = 100;
    run();
    ASSERT_EQ(scan(), 1);
    EXPECT_EQ(x, 896u);
    EXPECT_EQ(y, 2u);
    EXPECT_EQ(timeRes, 1.0);
    EXPECT_EQ(acqStart, 100u);
    // Frame f lies at 100 + f us.
    for (unsigned f = 0; f < x; f += 101) {
        const double volts = 10.0;
        EXPECT_DOUBLE_EQ(data[f * 4], volts);
        EXPECT_NEAR(data[f * 4 + 2], usbsim::collectorCurrent(physics, volts, 100.0 + f), 10 * physics.adcIPair[0][1]);
    }

    struct Case {
        bool trmAvg;
        uint32_t group;
        uint8_t div, mult;
        double timeRes;
    } cases[] = {{true, 4, 0, 24, 4.0}, {false, 0, 3, 24, 3.0}, {false, 0, 0, 6, 0.25}};
    for (const Case& k : cases) {
        c->trmAvg = k.trmAvg;
        c->trmAvgGroup = k.group;
        c->sync_smpl_div = k.div;
        c->sync_smpl_mult = k.mult;
        run();
        ASSERT_EQ(scan(), 1) << k.timeRes;
        EXPECT_EQ(timeRes, k.timeRes);
    }
}

TEST_F(OneScan, ReaderCodesArePassedOn)
{
    usbsim::failAlways(usbsim::Op::ReadData);
    run();
    EXPECT_EQ(scan(), -1);
    EXPECT_EQ(x, 1u);
    EXPECT_NE(newLog().find("Failed to read measured data from normal scan (error -1)\n"), std::string::npos);
    synchronised();
    run();
    EXPECT_EQ(scan(), -1);
    EXPECT_NE(newLog().find("Failed to read measured data from synchronized scan (error -1)\n"), std::string::npos);
}

TEST(LinearFit, LinesAndTheirDegenerateCases)
{
    RaftonCntrl c;
    const double x[] = {0, 1, 2}, y[] = {1, 3, 5};
    double a = 9, b = 9;
    c.fitLinear(x, y, 3, &a, &b);
    EXPECT_DOUBLE_EQ(a, 1.0);
    EXPECT_DOUBLE_EQ(b, 2.0);
    double yy[] = {1, 3, 5};
    c.fitLinear(0.0, 1.0, yy, 3, &a, &b);
    EXPECT_DOUBLE_EQ(a, 1.0);
    EXPECT_DOUBLE_EQ(b, 2.0);
    c.fitLinear(x, y, 0, &a, &b);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 0.0);
    const double same[] = {4, 4, 4};
    c.fitLinear(same, y, 3, &a, &b);
    EXPECT_EQ(b, 0.0) << "all x equal: no slope, never a division by zero";
    EXPECT_DOUBLE_EQ(a, 3.0);
    // Large offsets keep their precision with running means.
    const double bx[] = {1e9, 1e9 + 1, 1e9 + 2}, by[] = {7, 8, 9};
    c.fitLinear(bx, by, 3, &a, &b);
    EXPECT_NEAR(b, 1.0, 1e-9);
    EXPECT_EQ(c.calibrate(), 0);
    EXPECT_EQ(c.calibrate(), 0);
}

TEST(LinearFit, LinearRangeAroundTheMidLevelCrossing)
{
    RaftonCntrl c;
    std::vector<double> y(8, 1.0);
    int n = 8, start = 7;
    c.findLinearRange(y.data(), n, start);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(n, 8);

    // Flat, an exact ramp from 30 to 70, flat: ten points exactly on a line
    // (G = 0) must not divide by zero; the stretch is the ramp.
    y.assign(100, 0.0);
    for (int i = 0; i < 100; ++i)
        y[i] = i < 30 ? 0.0 : (i > 70 ? 40.0 : i - 30.0);
    n = 100;
    c.findLinearRange(y.data(), n, start);
    EXPECT_GE(start, 28);
    EXPECT_LE(start, 32);
    EXPECT_GE(start + n - 1, 69);
    EXPECT_LE(start + n - 1, 73);

    // A smooth step: the stretch is narrower than the trace and holds its middle.
    for (int i = 0; i < 100; ++i)
        y[i] = std::tanh((i - 50) / 12.0);
    n = 100;
    c.findLinearRange(y.data(), n, start);
    EXPECT_GT(start, 0);
    EXPECT_LT(start, 50);
    EXPECT_GT(start + n, 50);
    EXPECT_LT(n, 100);
}
