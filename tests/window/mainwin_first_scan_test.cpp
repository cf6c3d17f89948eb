// A new user's first scan against the simulated unit: a fresh start (no
// settings file, or the shipped defaults in its place), the automatic
// layout, connect and one run. The simulated sensor sits on a grounded
// electrode, so the default DC bias of 0 V stands after the connect, the
// plot's energy axis is the retarding voltage itself, and the IEDF shows the
// plasma's two ion populations as peaks at their energies, 20 eV and 55 eV.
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

class FirstScanTest : public MainWinTest, public ::testing::WithParamInterface<FreshStart> {};

} // namespace

TEST_P(FirstScanTest, ShowsBothIonPopulationsAsPeaksAtTheirEnergies)
{
    const FreshStart& start = GetParam();
    QFile::remove(QStringLiteral("veltor.ini"));
    if (start.shippedDefaults) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELTOR_SOURCE_DIR "/share/veltor.defconf"), QStringLiteral("veltor.ini")));
    }
    usbsim::setCalibratedUnit(*start.unit);

    catcher = std::make_unique<MessageCatcher>([this] { return scanning(); });
    window = std::make_unique<MainWinTestAccess>();
    window->show();
    ASSERT_TRUE(ui().actionStandard->isChecked()) << "the automatic layout";
    ui().connectButton->click();
    ASSERT_TRUE(cntrl().connected);
    EXPECT_EQ(ui().dcBiasSpin->value(), 0.0) << "a grounded electrode's bias is within the unit's limits";

    ui().runScanButton->click();
    ASSERT_TRUE(scanning());
    ASSERT_TRUE(spinUntil([&] { return !scanning(); }));
    EXPECT_TRUE(catcher->seen.empty()) << catcher->texts().join(QStringLiteral(" | ")).toStdString();
    ASSERT_GT(acquisitions(), 0u);
    ASSERT_EQ(store().xLength(), 1u);

    // The plot runs from the DC bias over the ion energy range. Grid 2
    // reaches below the bias, so the sweep has extra points there, which
    // the plot leaves out, as it does those above the range.
    const uint y = store().yLength();
    EXPECT_GT(store().remStart(), 0u);
    ASSERT_GT(y, store().remStart() + store().remEnd() + 2);
    EXPECT_NEAR(store().avgTrace()[store().remStart()], 0.0, 0.5);
    EXPECT_NEAR(store().avgTrace()[y - 1 - store().remEnd()], ui().ionEnergyRangeSpin->value(), 1.5);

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
