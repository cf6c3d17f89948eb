// The controller settings of the real window: the sweep switches on both
// hardware variants, the fallback and automatic sweeps, the mirrors, the
// time-resolved controls and the averaging.
#include "mainwin_fixture.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include <array>

// Drives the real window's widgets and checks what results in the controller's fields, in the
// mirrored boxes and in the messages the catcher collected. A test that needs particular hardware
// installs its record first, then builds the window; build() leaves connecting to the test, while
// buildConnected() hands over a connected one. Log checks count only what was written after
// markLog(), so the mark has to follow the preparing changes. Tests that expect a refusal compare
// the caught text, and the others require an empty catcher. The bool parameter of this class picks
// the hardware variant.
class SweepSwitchTest : public MainWinTest, public ::testing::WithParamInterface<bool> {};

// Goes through the eight on/off combinations of the three sweep switches and compares each
// channel's switch, label and boxes, then the controller's step count and increments, with an
// expectation worked out from the same three bits.
TEST_P(SweepSwitchTest, EveryCombinationThroughTheWindow)
{
    const bool secondVariant = GetParam();
    // The record has to be in place before the window is built and connected. A first field of 2
    // makes the unit come up as the second variant, which the assertion after the connect
    // confirms.
    installRecord({secondVariant ? 2u : 0u, {}});
    build();

    // The default record's channels: a -100 V to 400 V, b -60 V to 60 V, c -80 V
    // to 0 V; grid 2 is a on the first variant and c on the second. Spans that
    // tell the lead apart by the number of steps: grid 2 20 V in 1 V steps,
    // the collector 10 V in 1 V steps, grid 1 20 V in 5 V steps (the second
    // variant stores one step more). Set before connecting, so no half-set
    // sweep reaches the controller.
    const double gridTwoStart = secondVariant ? -60.0 : 0.0;
    // The two starts trade places with the variant because channels a and c trade roles. On the
    // second variant grid 2 runs from -60 V to -40 V, inside c's limits, and grid 1 from 0 V to 20
    // V, inside a's.
    const double gridOneStart = secondVariant ? 0.0 : -60.0;
    ui().vaSweepEnButton->setChecked(true);
    ui().vaStartSpin->setValue(gridTwoStart);
    ui().vaEndSpin->setValue(gridTwoStart + 20.0);
    ui().vaStepSpin->setValue(1.0);
    ui().vbStartSpin->setValue(-5.0);
    ui().vbEndSpin->setValue(5.0);
    ui().vbStepSpin->setValue(1.0);
    ui().vcStartSpin->setValue(gridOneStart);
    ui().vcEndSpin->setValue(gridOneStart + 20.0);
    ui().vcStepSpin->setValue(5.0);
    const unsigned extra = secondVariant ? 1 : 0;
    // Indexed like the arrays below: grid 2, collector, grid 1. The first variant gives 20/1 = 20,
    // 10/1 = 10 and 20/5 = 4 steps, the second 21, 11 and 5. A new span or step must keep the
    // three numbers different, or iv_steps no longer tells which channel leads.
    const unsigned leadSteps[3] = {20 + extra, 10 + extra, 4 + extra};
    ui().connectButton->click();
    ASSERT_TRUE(cntrl().connected);
    ASSERT_EQ(cntrl().secondVariant, secondVariant);

    QAbstractButton* const switches[3] = {ui().vaSweepEnButton, ui().vbSweepEnButton, ui().vcSweepEnButton};
    QDoubleSpinBox* const ends[3] = {ui().vaEndSpin, ui().vbEndSpin, ui().vcEndSpin};
    QDoubleSpinBox* const steps[3] = {ui().vaStepSpin, ui().vbStepSpin, ui().vcStepSpin};
    // The window is not rebuilt between rounds, so each combination starts from the switches the
    // previous one left.
    for (int combination = 0; combination < 8; ++combination) {
        // Bit 0 is grid 2, bit 1 the collector, bit 2 grid 1: combination 5 asks for grid 2 and
        // grid 1.
        const std::array<bool, 3> asked = {(combination & 1) != 0, (combination & 2) != 0, (combination & 4) != 0};
        SCOPED_TRACE(testing::Message() << "grid 2 " << asked[0] << ", collector " << asked[1] << ", grid 1 "
                                        << asked[2] << (secondVariant ? ", second variant" : ""));
        // Grid 2 last: unchecked while another channel sweeps, it stays so.
        for (int k = 2; k >= 0; --k)
            switches[k]->setChecked(asked[k]);

        // Grid 2 sweeps when nothing else does.
        std::array<bool, 3> sweeps = asked;
        // Combinations 0 and 1 thus expect the same state: with collector and grid 1 off,
        // unchecking grid 2 has no lasting effect.
        if (!sweeps[1] && !sweeps[2])
            sweeps[0] = true;
        // The first sweeping channel in the order grid 2, collector, grid 1 leads. For combination
        // 6 that is the collector, so 10 steps are expected on the first variant and 11 on the
        // second.
        const int lead = sweeps[0] ? 0 : sweeps[1] ? 1 : 2;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(switches[k]->isChecked(), sweeps[k]) << "channel " << k;
            EXPECT_EQ(switches[k]->text(), sweeps[k] ? QStringLiteral("Sweep Enabled") : QStringLiteral("Sweep Disabled"));
            // Every sweeping channel has its own end voltage, but the step count is common to all,
            // so only the lead's step box is open for input.
            EXPECT_EQ(ends[k]->isEnabled(), sweeps[k]) << "channel " << k;
            EXPECT_EQ(steps[k]->isEnabled(), k == lead) << "channel " << k;
        }

        // The controller sweeps exactly the sweeping channels, in its own
        // channel order, with as many steps as the lead asks for. Its channel
        // c holds one voltage on the first variant, whatever the sweep.
        EXPECT_EQ(cntrl().iv_steps, leadSteps[lead]);
        // Listed in the controller's order a, b, c, which is not the window's order on the second
        // variant.
        const int increments[3] = {cntrl().v_a_inc, cntrl().v_b_inc, cntrl().v_c_inc};
        for (int k = 0; k < 3; ++k) {
            // On the second variant window channel 0 maps to unit channel 2 and 2 to 0, while the
            // collector stays 1. On the first variant the order is the same.
            const int unitChannel = secondVariant && k != 1 ? 2 - k : k;
            // On the first variant this is the window's grid 1. Combination 4 therefore expects 4
            // steps there and yet no increment other than zero.
            const bool held = !secondVariant && unitChannel == 2;
            EXPECT_EQ(increments[unitChannel] != 0, sweeps[k] && !held) << "window channel " << k;
        }
    }
    // The catcher is not cleared in the loop, so a message from any of the eight combinations
    // fails here.
    EXPECT_TRUE(catcher->seen.empty()) << catcher->texts().join(QStringLiteral(" | ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothVariants, SweepSwitchTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // GoogleTest puts this into the test's name, so it must be unique and
                             // made of letters, digits or underscores.
                             return info.param ? std::string("SecondVariant") : std::string("FirstVariant");
                         });

// With no connect, the switch rule still holds in the window, but no sweep may be logged.
TEST_F(MainWinTest, WithoutAUnitTheSwitchesOnlyChangeTheWindow)
{
    build();
    markLog();
    ui().vaSweepEnButton->setChecked(false);
    ui().vbSweepEnButton->setChecked(false);
    ui().vcSweepEnButton->setChecked(false);
    // All three were switched off, and grid 2 is on all the same, as the one channel that sweeps
    // when no other does.
    EXPECT_TRUE(ui().vaSweepEnButton->isChecked());
    // The value has to differ from the present one, since a spin box signals no change when it is
    // set to what it already shows.
    ui().vaEndSpin->setValue(ui().vaEndSpin->value() + 1.0);
    EXPECT_EQ(occurrences(logSinceMark(), "Scan Voltages"), 0u);
    EXPECT_TRUE(catcher->seen.empty());
}

TEST_F(MainWinTest, RefusedSweepFallsBackWithOneSweepAndOneMessage)
{
    buildConnected();
    ui().vaStartSpin->setValue(10.0);
    ui().vaEndSpin->setValue(20.0);
    // Placed after the two preparing changes, so the counts below cover just the refused sweep and
    // its replacement.
    markLog();
    // A sweep of no steps, which the controller refuses.
    ui().vaEndSpin->setValue(10.0);

    EXPECT_EQ(catcher->texts(), QStringList{QStringLiteral("Failed to set scan voltages\nError Code: 0")});
    const std::string log = logSinceMark();
    EXPECT_EQ(occurrences(log, "Failed to set scan voltages"), 1u);
    // The fallback rewrites several boxes, yet it must reach the controller as one sweep, not as
    // one per box.
    EXPECT_EQ(occurrences(log, "Scan Voltages set to"), 1u);
    // The fixed sweep, in the boxes and their mirrors.
    EXPECT_TRUE(ui().vaSweepEnButton->isChecked());
    EXPECT_FALSE(ui().vbSweepEnButton->isChecked());
    EXPECT_FALSE(ui().vcSweepEnButton->isChecked());
    // Grid 2 sweeps from 0 V to 30 V in 1 V steps. Collector and grid 1 are fixed, which shows as
    // an end equal to the start: -5 V and -60 V.
    const std::pair<QDoubleSpinBox*, double> expected[] = {
        {ui().vaStartSpin, 0.0},    {ui().vaStepSpin, 1.0},     {ui().vaEndSpin, 30.0},   {ui().vbStartSpin, -5.0},
        {ui().vbStepSpin, 1.0},     {ui().vbEndSpin, -5.0},     {ui().vcStartSpin, -60.0}, {ui().vcStepSpin, 1.0},
        {ui().vcEndSpin, -60.0},    {ui().vaStartSpin_2, 0.0},  {ui().vaStepSpin_2, 1.0}, {ui().vaEndSpin_2, 30.0},
        {ui().vbStartSpin_2, -5.0}, {ui().vcStartSpin_2, -60.0}};
    for (const auto& [box, value] : expected)
        EXPECT_EQ(box->value(), value) << box->objectName().toStdString();
    // 30 V in 1 V steps, so the controller holds the fallback and not the refused sweep.
    EXPECT_EQ(cntrl().iv_steps, 30u);
    EXPECT_EQ(ui().vaSweepEnButton->text(), QStringLiteral("Sweep Enabled"));
    EXPECT_FALSE(ui().vbEndSpin->isEnabled());
}

TEST_F(MainWinTest, AutomaticSweepSendsOneSweepAndSetsThePointsLeftOut)
{
    buildConnected();
    // Grid 2 takes -100 V to 400 V; the DC bias -40 V to 400 V.
    ui().dcBiasSpin->setValue(100.0);
    // Counted upwards from the bias: the energies of interest lie between 100 V and 150 V.
    ui().ionEnergyRangeSpin->setValue(50.0);
    ui().energyResolutionSpin->setValue(3.0);
    markLog();
    ui().updateScanButton->click();

    EXPECT_TRUE(catcher->seen.empty()) << catcher->texts().join(QStringLiteral(" | ")).toStdString();
    // Start, end and step of grid 2 and the fixed voltages all change on this one click, but only
    // one sweep may be sent.
    EXPECT_EQ(occurrences(logSinceMark(), "Scan Voltages set to"), 1u);
    // trunc(20 V / 3 V) = 6 points below the bias and above the range.
    EXPECT_EQ(ui().vaStartSpin->value(), 100.0 - 18.0);
    // Six points of 3 V widen the range by 18 V on either side, to 82 V and 168 V.
    EXPECT_EQ(ui().vaEndSpin->value(), 150.0 + 18.0);
    EXPECT_EQ(ui().vaStepSpin->value(), 3.0);
    EXPECT_EQ(ui().vaStartSpin_2->value(), 82.0);
    EXPECT_EQ(ui().vaEndSpin_2->value(), 168.0);
    // Collector and grid 1 at the bias less 60 V, within their limits
    // (grid 1 goes no higher than 0 V).
    EXPECT_FALSE(ui().vbSweepEnButton->isChecked());
    // 100 V - 60 V = 40 V, within the collector's 60 V limit. Start and end agree because the
    // channel does not sweep.
    EXPECT_EQ(ui().vbStartSpin->value(), 40.0);
    EXPECT_EQ(ui().vbEndSpin->value(), 40.0);
    EXPECT_EQ(ui().vcStartSpin->value(), 0.0);
    uint below = 0, above = 0;
    // Fills both arguments by reference. The plot must know the six extra points at each end, or
    // its trace would include them.
    plotter().tracePlot()->getRemPoints(below, above);
    EXPECT_EQ(below, 6u);
    EXPECT_EQ(above, 6u);
}

// Writes one value into the main control and reads it from the copy, then writes another into the
// copy and reads it from the main control.
TEST_F(MainWinTest, MirrorsFollowTheirControlsBothWays)
{
    buildConnected();
    struct Pair {
        QDoubleSpinBox* main;
        QDoubleSpinBox* copy;
        // These two must differ, or the way back from the copy would be tested without any change.
        double first, second;
    };
    // The unit is connected, so the order of the grid 2 entries counts: its start goes to 2 V and
    // 4 V before its end goes to 25 V and 28 V. The sweep keeps a positive span, and the catcher
    // stays empty for the check at the end.
    const Pair doubles[] = {
        {ui().vbStartSpin, ui().vbStartSpin_2, -7.0, -3.0}, {ui().vcStartSpin, ui().vcStartSpin_2, -50.0, -40.0},
        {ui().vaStartSpin, ui().vaStartSpin_2, 2.0, 4.0},   {ui().vaEndSpin, ui().vaEndSpin_2, 25.0, 28.0},
        {ui().vaStepSpin, ui().vaStepSpin_2, 0.5, 2.0},     {ui().vbDefSpin, ui().vbDefSpin_2, -2.0, 3.0},
        {ui().vcDefSpin, ui().vcDefSpin_2, -20.0, -10.0},   {ui().vaDefSpin, ui().vaDefSpin_2, 12.0, 6.0}};
    for (const Pair& p : doubles) {
        SCOPED_TRACE(p.main->objectName().toStdString());
        p.main->setValue(p.first);
        EXPECT_EQ(p.copy->value(), p.first);
        p.copy->setValue(p.second);
        EXPECT_EQ(p.main->value(), p.second);
    }
    struct IntPair {
        QSpinBox* main;
        QSpinBox* copy;
        int first, second;
    };
    const IntPair ints[] = {{ui().fsdSpin, ui().fsdSpin_2, 2000, 3000},
                            {ui().nsdSpin, ui().nsdSpin_2, 300, 500},
                            {ui().smplPerStepSpin, ui().smplPerStepSpin_2, 16, 64}};
    for (const IntPair& p : ints) {
        SCOPED_TRACE(p.main->objectName().toStdString());
        p.main->setValue(p.first);
        EXPECT_EQ(p.copy->value(), p.first);
        p.copy->setValue(p.second);
        EXPECT_EQ(p.main->value(), p.second);
    }
    ui().traceAvgBox->setCurrentIndex(2);
    EXPECT_EQ(ui().traceAvgBox_2->currentIndex(), 2);
    ui().traceAvgBox_2->setCurrentIndex(1);
    EXPECT_EQ(ui().traceAvgBox->currentIndex(), 1);
    ui().fluxIonConstant->setText(QStringLiteral("2.5E6"));
    EXPECT_EQ(ui().fluxIonConstant_2->text(), QStringLiteral("2.5E6"));
    ui().fluxIonConstant_2->setText(QStringLiteral("1.5E6"));
    EXPECT_EQ(ui().fluxIonConstant->text(), QStringLiteral("1.5E6"));

    // A change on the bottom frame reaches the unit as a change of its main
    // control does.
    ui().smplPerStepSpin_2->setValue(40);
    // Only the copy was written, so the 40 came to the controller by way of the main control.
    EXPECT_EQ(cntrl().iv_samples, 40u);
    ui().vaStepSpin->setValue(1.0);
    ui().vaEndSpin->setValue(30.0);
    ui().vaStartSpin_2->setValue(10.0);
    // (30 V - 10 V) / 1 V = 20 steps. The step is set back to 1 V first because the loop above
    // left it at 2 V.
    EXPECT_EQ(cntrl().iv_steps, 20u);
    EXPECT_TRUE(catcher->seen.empty()) << catcher->texts().join(QStringLiteral(" | ")).toStdString();
}

TEST_F(MainWinTest, SynchronisedWindowEndingBeforeItsStartIsRefused)
{
    // No unit: the controller refuses such a window all the same.
    build();
    ui().syncScanEnButton->setChecked(true);
    ui().syncAcqStartSpin->setValue(100);
    EXPECT_TRUE(catcher->seen.empty()) << catcher->texts().join(QStringLiteral(" | ")).toStdString();
    // 50 lies before the start of 100, so this one change must bring exactly one message.
    ui().syncAcqEndSpin->setValue(50);
    EXPECT_EQ(catcher->texts(), QStringList{QStringLiteral("Failed to set SYNC scan parameters\nError Code: 0")});
    // Cleared so that the last check sees only what the valid end of 400 causes.
    catcher->clear();
    ui().syncAcqEndSpin->setValue(400);
    EXPECT_TRUE(catcher->seen.empty()) << catcher->texts().join(QStringLiteral(" | ")).toStdString();
}

TEST_F(MainWinTest, TimeResolvedScanOnAUnitWithTheTimeResolvedRange)
{
    // A first field of 1 gives the unit the time-resolved range, as the assertion on
    // trmRangeOption checks.
    installRecord({1u, {}});
    buildConnected();
    ASSERT_TRUE(cntrl().trmRangeOption);
    // Another range is chosen first, so that range 3 being checked afterwards can only come from
    // the switch to time-resolved.
    ui().mRangeButton_0->setChecked(true);
    ui().syncScanEnButton->setChecked(true);
    EXPECT_EQ(ui().syncScanEnButton->text(), QStringLiteral("Time-Resolved"));
    EXPECT_TRUE(ui().syncResSpin->isEnabled());
    EXPECT_TRUE(ui().mRangeButton_3->isChecked());
    EXPECT_FALSE(ui().mRangeButton_1->isEnabled());
    EXPECT_TRUE(cntrl().sync_mode);

    ui().syncScanEnButton->setChecked(false);
    EXPECT_EQ(ui().syncScanEnButton->text(), QStringLiteral("Time-Averaged"));
    EXPECT_FALSE(ui().syncResSpin->isEnabled());
    EXPECT_TRUE(ui().mRangeButton_1->isEnabled());
    // Leaving the mode frees the other ranges but does not go back to range 0, which was chosen
    // before.
    EXPECT_TRUE(ui().mRangeButton_3->isChecked());
    EXPECT_FALSE(cntrl().sync_mode);
    EXPECT_TRUE(catcher->seen.empty()) << catcher->texts().join(QStringLiteral(" | ")).toStdString();
}

TEST_F(MainWinTest, ResynchronizeIsAMomentaryButton)
{
    buildConnected();
    ui().syncScanEnButton->setChecked(true);
    ui().resynchronizeButton->click();
    // The button must come up again by itself, after a success as well as after the failure below.
    EXPECT_FALSE(ui().resynchronizeButton->isChecked());
    EXPECT_TRUE(catcher->seen.empty()) << catcher->texts().join(QStringLiteral(" | ")).toStdString();

    // Without the TTL signal the resynchronization fails, which must be told in exactly one
    // message.
    usbsim::setTtlPresent(false);
    ui().resynchronizeButton->click();
    EXPECT_FALSE(ui().resynchronizeButton->isChecked());
    ASSERT_EQ(catcher->seen.size(), 1u);
    const QString prefix = QStringLiteral("Failed to resynchronize Rafton\nError Code: ");
    ASSERT_TRUE(catcher->seen[0].text.startsWith(prefix)) << catcher->seen[0].text.toStdString();
    // The text after the prefix is the code. Its exact value is left open; it must not be
    // positive.
    EXPECT_LE(catcher->seen[0].text.mid(prefix.size()).toDouble(), 0.0);
}

TEST_F(MainWinTest, SweepAverageReachesTheControllerAndRestartsThePlotAverage)
{
    buildConnected();
    // Two finished acquisitions give the plot an average to lose, so the zero at the end means
    // something.
    ui().runScanSpin->setValue(2);
    ui().runScanButton->click();
    ASSERT_TRUE(spinUntil([&] { return !scanning(); }));
    ASSERT_EQ(acquisitions(), 2u);
    // Looked up by its label, so the test does not depend on the entry's position. findText
    // returns -1 for a missing entry, which the next line catches.
    const int eight = ui().traceAvgBox->findText(QStringLiteral("8"));
    ASSERT_GE(eight, 0);
    ui().traceAvgBox->setCurrentIndex(eight);
    EXPECT_EQ(cntrl().avgSweeps, 8u);
    EXPECT_EQ(ui().traceAvgBox_2->currentIndex(), eight);
    // Sweeps averaged differently must not be mixed in one plot average, so the count starts over.
    EXPECT_EQ(acquisitions(), 0u);
}

TEST_F(MainWinTest, SettlingDelaysShowWhatTheControllerUses)
{
    buildConnected();
    ui().delaysAutoButton->setChecked(true);
    EXPECT_EQ(ui().delaysAutoButton->text(), QStringLiteral("Set Automatically"));
    EXPECT_TRUE(ui().fsdSpin->isReadOnly());
    unsigned zs = 0, fs = 0, ns = 0, iv = 0;
    // Reads the four delays back through pointers. In automatic mode the boxes are read-only and
    // must show these values.
    cntrl().getSettlingDelays(&zs, &fs, &ns, &iv);
    EXPECT_EQ(unsigned(ui().zsdSpin->value()), zs);
    EXPECT_EQ(unsigned(ui().fsdSpin->value()), fs);
    EXPECT_EQ(unsigned(ui().nsdSpin->value()), ns);
    EXPECT_EQ(unsigned(ui().ivdSpin->value()), iv);

    ui().delaysAutoButton->setChecked(false);
    EXPECT_EQ(ui().delaysAutoButton->text(), QStringLiteral("Set Manualy"));
    EXPECT_FALSE(ui().fsdSpin->isReadOnly());
    ui().fsdSpin->setValue(2500);
    // Read again, because the variables still hold the automatic delays.
    cntrl().getSettlingDelays(&zs, &fs, &ns, &iv);
    EXPECT_EQ(fs, 2500u);
    EXPECT_EQ(ui().fsdSpin_2->value(), 2500);
    EXPECT_TRUE(catcher->seen.empty()) << catcher->texts().join(QStringLiteral(" | ")).toStdString();
}
