// Starting, connecting and disconnecting the real window against the
// simulated unit, each failing step of a connect, and the window's end while
// a scan runs.
#include "mainwin_fixture.h"

#include <QDoubleSpinBox>

#include <cstdio>

namespace {

// Holds both limits of a spin box as one value, so a single EXPECT_EQ checks the pair and a
// failure shows both ends together.
struct Range {
    double minimum, maximum;
};

Range rangeOf(const QDoubleSpinBox* box)
{
    return {box->minimum(), box->maximum()};
}

// Exact comparison of doubles is enough here: the limits compared in these tests are whole
// numbers. The operator sits in the same namespace as Range because googletest finds it by
// argument-dependent lookup.
bool operator==(const Range& a, const Range& b)
{
    return a.minimum == b.minimum && a.maximum == b.maximum;
}

// Found by googletest the same way; a failing check then prints [-40, 400] instead of the raw
// bytes of the struct.
void PrintTo(const Range& r, std::ostream* os)
{
    *os << '[' << r.minimum << ", " << r.maximum << ']';
}

} // namespace

TEST_F(MainWinTest, StartsWithoutAUnitQuietly)
{
    build();
    QApplication::processEvents();
    EXPECT_EQ(window->connectionLabel->text(), QStringLiteral("Not connected"));
    EXPECT_EQ(window->stateLabel->text(), QStringLiteral("Idle"));
    EXPECT_FALSE(ui().runScanButton->isEnabled());
    EXPECT_FALSE(ui().actionScan->isEnabled());
    EXPECT_FALSE(ui().connectButton->isChecked());
    EXPECT_FALSE(cntrl().connected);
    EXPECT_TRUE(catcher->seen.empty()) << catcher->texts().join(QStringLiteral(" | ")).toStdString();
    // F9 does nothing while scanning is impossible.
    ui().actionScan->trigger();
    // A disabled QAction ignores trigger(), so the disabled state checked above is what keeps the
    // scan from starting.
    EXPECT_FALSE(scanning());
    EXPECT_FALSE(ui().runScanButton->isChecked());
}

TEST_F(MainWinTest, ConnectAdaptsTheWindowToTheUnit)
{
    build();
    // F5 clicks the connect button.
    ui().actionConnect_VCU->trigger();
    ASSERT_TRUE(cntrl().connected);
    EXPECT_TRUE(ui().connectButton->isChecked());
    // text() returns the string with its colour markup, so the comparison covers the markup and
    // not just the visible word.
    EXPECT_EQ(window->connectionLabel->text(), QStringLiteral("<font color=\"#060\">Connected"));
    EXPECT_EQ(window->stateLabel->text(), QStringLiteral("Idle"));
    EXPECT_EQ(ui().connectButton->text(), QStringLiteral("Disconnect VCU"));
    EXPECT_EQ(ui().actionConnect_VCU->text(), QStringLiteral("Disconnect VCU"));
    EXPECT_TRUE(ui().runScanButton->isEnabled());
    EXPECT_TRUE(ui().actionScan->isEnabled());

    // The default record, a sensor on a grounded electrode: grid 2 -100 V
    // to 400 V, collector -60 V to 60 V, grid 1 -80 V to 0 V; ranges 6 uA
    // to 2.4 mA.
    for (QDoubleSpinBox* box : {ui().vaStartSpin, ui().vaEndSpin, ui().vaDefSpin, ui().vaStartSpin_2, ui().vaEndSpin_2,
                                ui().vaDefSpin_2})
        EXPECT_EQ(rangeOf(box), (Range{-100.0, 400.0})) << box->objectName().toStdString();
    for (QDoubleSpinBox* box : {ui().vbStartSpin, ui().vbEndSpin, ui().vbDefSpin, ui().vbStartSpin_2, ui().vbDefSpin_2})
        EXPECT_EQ(rangeOf(box), (Range{-60.0, 60.0})) << box->objectName().toStdString();
    for (QDoubleSpinBox* box : {ui().vcStartSpin, ui().vcEndSpin, ui().vcDefSpin, ui().vcStartSpin_2, ui().vcDefSpin_2})
        EXPECT_EQ(rangeOf(box), (Range{-80.0, 0.0})) << box->objectName().toStdString();
    const QStringList labels{ui().mRangeButton_0->text(), ui().mRangeButton_1->text(), ui().mRangeButton_2->text(),
                             ui().mRangeButton_3->text()};
    // The labels are in microamperes, so the 2.4 mA range reads 2400.
    EXPECT_EQ(labels, (QStringList{"6", "60", "240", "2400"}));
    // Grid 2's lowest voltage plus 60 V: a DC bias of 0 V is allowed.
    EXPECT_EQ(rangeOf(ui().dcBiasSpin), (Range{-40.0, 400.0}));
    EXPECT_EQ(ui().energyResolutionSpin->minimum(), 0.2);
    // The ion energy range is what remains between grid 2's upper limit and the bias: a bias of 0
    // V leaves 400, one of 50 V would leave 350. The bias is read back from its box, so the check
    // does not depend on its starting value.
    EXPECT_EQ(ui().ionEnergyRangeSpin->maximum(), 400.0 - ui().dcBiasSpin->value());
    // Every setting reaches a unit connected anew: the window's averaging,
    // for one, changed while disconnected.
    ui().connectButton->click();
    ASSERT_FALSE(cntrl().connected);
    // Moved away from the value sent by the first connect, so a setting left over in the
    // controller would not match the check after the second one.
    ui().smplPerStepSpin->setValue(ui().smplPerStepSpin->value() + 8);
    ui().connectButton->click();
    ASSERT_TRUE(cntrl().connected);
    EXPECT_EQ(cntrl().iv_samples, unsigned(ui().smplPerStepSpin->value()));
}

TEST_F(MainWinTest, SecondVariantTakesGridTwoFromTheThirdChannel)
{
    // The record has to be in place before the click, because connecting reads the unit's memory.
    installRecord({2u, {}});
    build();
    ui().connectButton->click();
    ASSERT_TRUE(cntrl().connected);
    ASSERT_TRUE(cntrl().secondVariant);
    // Compared with the default record, the va and vc boxes swap their ranges while vb keeps its
    // own.
    EXPECT_EQ(rangeOf(ui().vaStartSpin), (Range{-80.0, 0.0}));
    EXPECT_EQ(rangeOf(ui().vcStartSpin), (Range{-100.0, 400.0}));
    EXPECT_EQ(rangeOf(ui().vbStartSpin), (Range{-60.0, 60.0}));
    EXPECT_EQ(ui().energyResolutionSpin->minimum(), 1.0);
    // 0.5 lies below this variant's minimum of 1.0, so the spin box clamps it; the default
    // record's minimum of 0.2 would have let it through.
    ui().energyResolutionSpin->setValue(0.5);
    EXPECT_EQ(ui().energyResolutionSpin->value(), 1.0);
}

TEST_F(MainWinTest, LimitsStoredHighFirstAreSorted)
{
    // Only the first pair is given high first; the other two are already in order and serve as the
    // contrast.
    installRecord({0u, {100.0, -100.0, -60.0, 60.0, -80.0, 0.0}});
    build();
    ui().connectButton->click();
    ASSERT_TRUE(cntrl().connected);
    EXPECT_EQ(rangeOf(ui().vaStartSpin), (Range{-100.0, 100.0}));
    // The controller keeps the pair low first: channel 0's first limit
    // raised by 60 V, then its second.
    EXPECT_EQ(rangeOf(ui().dcBiasSpin), (Range{-40.0, 100.0}));

    // Held high first, the pair still gives a box that moves.
    cntrl().vRange[0][0] = 100.0;
    cntrl().vRange[0][1] = -100.0;
    window->applyConnectLimits();
    // The 60 V still goes onto the first limit, now the high one: 100 + 60 = 160, with -100 as the
    // other end. The two are put in order after the addition. Passed to Qt as 160 and -100, they
    // would leave the minimum as the only legal value.
    EXPECT_EQ(rangeOf(ui().dcBiasSpin), (Range{-100.0, 160.0}));
    // Two different values must both stick, which a box stuck at one value could not manage. 120
    // also lies above the unraised limit of 100, so it shows that the raised end is in use.
    ui().dcBiasSpin->setValue(0.0);
    EXPECT_EQ(ui().dcBiasSpin->value(), 0.0);
    ui().dcBiasSpin->setValue(120.0);
    EXPECT_EQ(ui().dcBiasSpin->value(), 120.0);
}

TEST_F(MainWinTest, EachFailingConnectStepLeavesTheUnitDisconnected)
{
    struct Case {
        const char* step;
        std::function<void()> inject;
    };
    const Case cases[] = {
        {"no module found", [] { usbsim::failAlways(usbsim::Op::FindModules); }},
        {"module does not open", [] { usbsim::failAlways(usbsim::Op::Open); }},
        {"bitstream missing", [] { std::remove("KV347.rbf"); }},
        {"FPGA not configured", [] { usbsim::setFpgaRefusesConfiguration(true); }},
        {"configuration block refused", [] { usbsim::failAlways(usbsim::Op::WriteData); }},
        {"memory unreadable", [] { usbsim::failAlways(usbsim::Op::ReadI2C); }},
        {"memory erased", [] { usbsim::fillI2cMemory(0xFF); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // Each row gets a fixture of its own, so faults and call counts from one row do not carry
        // into the next; the count of one FindModules call below relies on this.
        SetUp();
        build();
        // Injected after the window is built and before the click, so the fault meets the connect
        // and not the construction.
        c.inject();
        ui().connectButton->click();
        // The outcome is already settled by now; clearing the faults keeps them out of the checks
        // and the teardown that follow.
        usbsim::clearFaults();

        ASSERT_EQ(catcher->seen.size(), 1u) << catcher->texts().join(QStringLiteral(" | ")).toStdString();
        // Only the start is compared, since the text after the error code depends on the step that
        // failed.
        EXPECT_TRUE(catcher->seen[0].text.startsWith(QStringLiteral("Failed to connect to Rafton\nError Code: ")))
            << catcher->seen[0].text.toStdString();
        EXPECT_FALSE(ui().connectButton->isChecked());
        EXPECT_EQ(ui().connectButton->text(), QStringLiteral("Connect VCU"));
        EXPECT_EQ(window->connectionLabel->text(), QStringLiteral("Not connected"));
        EXPECT_EQ(window->stateLabel->text(), QStringLiteral("Idle"));
        EXPECT_FALSE(ui().runScanButton->isEnabled());
        EXPECT_FALSE(cntrl().connected);
        // A handle of 0 means the module is not open, which must also hold for the steps that fail
        // after it was opened.
        EXPECT_EQ(usbsim::handleOf("QUSB-0"), 0u);
        // One click, one attempt: the silent uncheck ran no second slot.
        EXPECT_EQ(usbsim::callCount(usbsim::Op::FindModules), 1u);
        TearDown();
    }
}

TEST_F(MainWinTest, DisconnectDuringAScanStopsItFirst)
{
    buildConnected();
    makeReadsLong();
    // A count of 0 makes the run continuous, so it cannot end by itself before the disconnect.
    ui().runScanSpin->setValue(0);
    ui().runScanButton->click();
    ASSERT_TRUE(scanning());
    // Recording starts only once the scan runs. Blocks sent earlier with the run flag down would
    // otherwise be taken for the stop.
    usbsim::recordJournal(true);

    ui().actionConnect_VCU->trigger();
    EXPECT_FALSE(scanning());
    EXPECT_FALSE(thread().isRunning());
    EXPECT_FALSE(cntrl().connected);
    EXPECT_FALSE(usbsim::sweeping());
    EXPECT_FALSE(ui().runScanButton->isChecked());
    EXPECT_FALSE(ui().runScanButton->isEnabled());
    EXPECT_FALSE(ui().actionScan->isEnabled());
    EXPECT_EQ(ui().connectButton->text(), QStringLiteral("Connect VCU"));
    EXPECT_EQ(window->connectionLabel->text(), QStringLiteral("Not connected"));
    EXPECT_TRUE(catcher->seen.empty()) << catcher->texts().join(QStringLiteral(" | ")).toStdString();

    // The run flag went down, then the idle voltages went out, then the
    // module was closed.
    int stop = -1, close = -1, i = 0;
    // Keeps the position of the first block with the run flag down and of the last close. With the
    // stop at entry 2 and the close at entry 5, the order holds.
    for (const usbsim::JournalEntry& e : usbsim::journal()) {
        if (stop < 0 && e.op == usbsim::Op::WriteData && e.data.size() == 64) {
            usbsim::Packet p;
            std::copy(e.data.begin(), e.data.end(), p.begin());
            if (!usbsim::decodeBlock(p).run)
                stop = i;
        }
        if (e.op == usbsim::Op::Close)
            close = i;
        ++i;
    }
    // Both start at -1 for "not seen"; without these two checks a missing stop would pass as -1 <
    // close.
    ASSERT_GE(stop, 0);
    ASSERT_GE(close, 0);
    EXPECT_LT(stop, close);
}

TEST_F(MainWinTest, FailedDisconnectIsReportedAndShownDisconnected)
{
    buildConnected();
    // Set after connecting, so the close that fails is the one made by the disconnect.
    usbsim::failOnCall(usbsim::Op::Close, 1);
    ui().connectButton->click();
    EXPECT_EQ(catcher->texts(), QStringList{QStringLiteral("Failed to disconnect Rafton\nError Code: 0")});
    EXPECT_EQ(window->connectionLabel->text(), QStringLiteral("Not connected"));
    EXPECT_FALSE(ui().runScanButton->isEnabled());
    EXPECT_FALSE(cntrl().connected);
}

TEST_F(MainWinTest, DestroyedWhileScanningLeavesTheUnitStoppedAndClosed)
{
    buildConnected();
    makeReadsLong();
    ui().runScanSpin->setValue(0);
    ui().runScanButton->click();
    ASSERT_TRUE(thread().isRunning());
    // Destroys the window without a close event, so its destruction alone has to end the scan and
    // release the module. Only the simulated unit can be asked afterwards.
    window.reset();
    EXPECT_FALSE(usbsim::sweeping());
    EXPECT_EQ(usbsim::handleOf("QUSB-0"), 0u);
}

TEST_F(MainWinTest, CloseDuringAPauseWaitsForItsEnd)
{
    buildConnected();
    makeReadsLong();
    ui().runScanSpin->setValue(0);
    ui().runScanButton->click();
    ASSERT_TRUE(scanning());

    // Delivered while the change below pauses the scan.
    bool closedWhileBusy = false;
    // A zero timer fires when events are next processed, which here is inside the pause that
    // setValue starts.
    QTimer::singleShot(0, window.get(), [&] {
        closedWhileBusy = window->busyPausing;
        window->close();
    });
    ui().smplPerStepSpin->setValue(64);
    // Shows that the close really arrived during the pause; otherwise the checks below would prove
    // nothing about waiting.
    ASSERT_TRUE(closedWhileBusy);
    // The change went through and the scan runs again; then the close.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(cntrl().iv_samples, 64u);
    EXPECT_TRUE(scanning());
    // The postponed close needs the event loop, so events are processed until the window has gone.
    ASSERT_TRUE(spinUntil([&] { return !window->isVisible(); }));
}
