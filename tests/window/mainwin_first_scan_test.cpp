// A new user's first scans against the simulated unit: a fresh start (no
// settings file, or the shipped defaults in its place), the automatic
// layout, connect and one run. The simulated sensor sits on a grounded
// electrode, so the default DC bias of 0 V stands after the connect and the
// plot's energy axis is the retarding voltage itself. The plasma's two ion
// populations sit at 20 eV and 55 eV: the default ion energy range of 50 eV
// shows the lower one whole and the upper one's rising edge; a range of
// 80 eV shows both as peaks at their energies.
#include "iedfpeaks.h"
#include "mainwin_fixture.h"

#include <QFile>

#include <ostream>

namespace {

struct FreshStart {
    const char* name;
    bool shippedDefaults;                 // veltor.ini is the shipped veltor.defconf
    const usbsim::UnitCalibration* unit; // the simulated unit's calibration
};

void PrintTo(const FreshStart& start, std::ostream* os)
{
    *os << start.name;
}

class FirstScanTest : public MainWinTest, public ::testing::WithParamInterface<FreshStart> {
protected:
    void startConnected()
    {
        const FreshStart& start = GetParam();
        QFile::remove(QStringLiteral("veltor.ini"));
        if (start.shippedDefaults) {
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(VELTOR_SOURCE_DIR "/share/veltor.defconf"), QStringLiteral("veltor.ini")));
        }
        usbsim::setCalibratedUnit(*start.unit);

        catcher = std::make_unique<MessageCatcher>([this] { return scanning(); });
        window = std::make_unique<MainWinTestAccess>();
        window->show();
        ASSERT_TRUE(ui().actionStandard->isChecked()) << "the automatic layout";
        ui().connectButton->click();
        ASSERT_TRUE(cntrl().connected);
        EXPECT_EQ(ui().dcBiasSpin->value(), 0.0) << "a grounded electrode's bias is within the unit's limits";
    }

    // One run of the count in the box; then the plot's energy axis, which
    // runs from the DC bias over the ion energy range. Grid 2 reaches below
    // the bias and above the range, so the sweep has 10 extra points of 1 V
    // at each end, which the plot leaves out.
    void scanOnce()
    {
        ui().runScanButton->click();
        ASSERT_TRUE(scanning());
        ASSERT_TRUE(spinUntil([&] { return !scanning(); }));
        EXPECT_TRUE(catcher->seen.empty()) << catcher->texts().join(QStringLiteral(" | ")).toStdString();
        ASSERT_GT(acquisitions(), 0u);
        ASSERT_EQ(store().xLength(), 1u);

        const double range = ui().ionEnergyRangeSpin->value();
        EXPECT_EQ(ui().vaStartSpin->value(), -10.0);
        EXPECT_EQ(ui().vaEndSpin->value(), range + 10.0);
        const uint y = store().yLength();
        EXPECT_EQ(store().remStart(), 10u);
        EXPECT_EQ(store().remEnd(), 10u);
        ASSERT_GT(y, store().remStart() + store().remEnd() + 2);
        EXPECT_NEAR(store().avgTrace()[store().remStart()], 0.0, 0.5);
        EXPECT_NEAR(store().avgTrace()[y - 1 - store().remEnd()], range, 1.5);
    }
};

} // namespace

TEST_P(FirstScanTest, TheDefaultRangeShowsTheLowerPopulationWholeAndTheUpperOnesEdge)
{
    ASSERT_NO_FATAL_FAILURE(startConnected());
    EXPECT_EQ(ui().ionEnergyRangeSpin->value(), 50.0);
    ASSERT_NO_FATAL_FAILURE(scanOnce());
    EXPECT_EQ(ui().vaEndSpin->value(), 60.0);

    const std::vector<IedfPeak> peaks = shownIedfPeaks(store());
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_NEAR(peaks[0].energy, 20.0, 2.0);
    EXPECT_GT(peaks[0].iedf, 0.0);

    // The upper population, 5 eV above the last shown point and 3 eV wide,
    // has about a quarter of its height there and rises towards it; a few
    // volts lower the IEDF is flat.
    const uint last = store().yLength() - 1 - store().remEnd();
    const double* iedf = store().avgdIdV();
    EXPECT_GT(iedf[last], 0.1 * peaks[0].iedf);
    EXPECT_GT(iedf[last], iedf[last - 2]);
    EXPECT_GT(iedf[last - 2], iedf[last - 4]);
    EXPECT_LT(iedf[last - 8], 0.05 * peaks[0].iedf);
}

TEST_P(FirstScanTest, ARangeOf80eVShowsBothIonPopulationsAsPeaksAtTheirEnergies)
{
    ASSERT_NO_FATAL_FAILURE(startConnected());
    ui().ionEnergyRangeSpin->setValue(80.0);
    ASSERT_NO_FATAL_FAILURE(scanOnce());
    EXPECT_EQ(ui().vaEndSpin->value(), 90.0);

    const std::vector<IedfPeak> peaks = shownIedfPeaks(store());
    ASSERT_EQ(peaks.size(), 2u);
    const double expected[2] = {20.0, 55.0};
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_NEAR(peaks[k].energy, expected[k], 2.0) << "peak " << k;
        EXPECT_GT(peaks[k].iedf, 0.0) << "peak " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    SimulatedUnit, FirstScanTest,
    ::testing::Values(FreshStart{"NoSettingsFile", false, &usbsim::DEFAULT_CALIBRATION},
                      FreshStart{"ShippedDefaults", true, &usbsim::DEFAULT_CALIBRATION},
                      FreshStart{"SecondVariant", false, &usbsim::SECOND_VARIANT_CALIBRATION}),
    [](const ::testing::TestParamInfo<FreshStart>& info) { return std::string(info.param.name); });
