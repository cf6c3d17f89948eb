// Five hundred acquisitions of an instant simulated unit through the real
// window, interleaved with setting changes (each a pause and a resume),
// idle-voltage changes, stops and runs that end by their count. The loop
// must never stall, and no acquisition buffer may reach the plot twice: a
// buffer handed over again would have the DC bias taken off its voltages a
// second time.
#include "mainwin_fixture.h"

#include <QDoubleSpinBox>
#include <QSpinBox>

#include <cmath>
#include <random>

TEST_F(MainWinTest, FiveHundredAcquisitionsAmongSettingChangesAndStops)
{
    buildConnected();
    // Voltages from the set sweep, 0 V to 30 V, so every trace's first
    // voltage is known: 0 V less the bias.
    ui().mVoltageSwitchButton->setChecked(true);
    const double bias = ui().dcBiasSpin->minimum();
    ui().dcBiasSpin->setValue(bias);
    ui().runScanSpin->setValue(0);

    std::mt19937 random(20251217);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const unsigned goal = 500;
    int stops = 0, countedRuns = 0, pauses = 0;
    unsigned lastChecked = 0;
    // A fixed number of actions from a fixed seed, so the mix is the same
    // on every machine, and at least the goal in acquisitions.
    for (int action = 0; action < 200 || acquisitions() < goal; ++action) {
        if (!scanning()) {
            ui().runScanSpin->setValue(0);
            ui().runScanButton->click();
            ASSERT_TRUE(scanning()) << catcher->texts().join(QStringLiteral(" | ")).toStdString();
        }
        const unsigned target = acquisitions() + unsigned(pick(1, 4));
        ASSERT_TRUE(spinUntil([&] { return acquisitions() >= target || !scanning(); }))
            << "stalled at " << acquisitions() << " acquisitions";

        // Every trace in the plot has had the bias taken off exactly once.
        for (uint slot = 0; slot < store().stored(); ++slot)
            ASSERT_NEAR(store().traces(slot)[0], -bias, 0.2) << "slot " << slot << " at " << acquisitions();
        // At most one hand-over per read started.
        ASSERT_LE(acquisitions(), thread().generation());
        EXPECT_GE(acquisitions(), lastChecked);
        lastChecked = acquisitions();

        switch (pick(0, 5)) {
        case 0:
            ui().smplPerStepSpin->setValue(8 * pick(1, 8));
            ++pauses;
            break;
        case 1:
            ui().nsdSpin->setValue(100 * pick(1, 10));
            ++pauses;
            break;
        case 2:
            (pick(0, 1) ? ui().mRangeButton_0 : ui().mRangeButton_1)->setChecked(true);
            ++pauses;
            break;
        case 3:
            // Sent at the next stop only.
            ui().vaDefSpin->setValue(double(pick(0, 30)));
            break;
        case 4:
            if (scanning()) {
                ui().runScanButton->click();
                ASSERT_FALSE(scanning());
                ASSERT_FALSE(thread().isRunning());
                ASSERT_FALSE(usbsim::sweeping());
                ++stops;
            }
            break;
        case 5:
            if (scanning()) {
                // A run that ends by itself a few acquisitions on.
                ui().runScanSpin->setValue(scanCount() + pick(1, 3));
                ASSERT_TRUE(spinUntil([&] { return !scanning(); })) << "counted run never ended";
                ASSERT_FALSE(usbsim::sweeping());
                ++countedRuns;
            }
            break;
        }
    }
    ui().runScanButton->click();
    ASSERT_TRUE(spinUntil([&] { return !scanning(); }));
    QApplication::processEvents();
    EXPECT_FALSE(thread().isRunning());
    EXPECT_FALSE(usbsim::sweeping());
    EXPECT_TRUE(catcher->seen.empty()) << catcher->texts().join(QStringLiteral(" | ")).toStdString();
    std::printf("%u acquisitions, %llu reads started, %d pauses, %d stops, %d counted runs\n", acquisitions(),
                static_cast<unsigned long long>(thread().generation()), pauses, stops, countedRuns);
}
