// The current-range buttons and what the scan-type switches make of the
// window's controls, and the two-state buttons' texts.
#include "windowtexts.h"
#include "rangeandscantype.h"

#include <gtest/gtest.h>

#include <string>

TEST(RangeButtons, LabelsInMicroamperes)
{
    // Amperes are multiplied by a million and written with six significant digits, trailing zeros
    // dropped: 1.23456789e-6 gives 1.23457. 1.5 A is 1500000 uA, too long for six digits, and so
    // switches to the exponent form.
    const struct {
        double amperes;
        const char* label;
    } cases[] = {{6e-6, "6"}, {6e-5, "60"}, {2.4e-4, "240"}, {2.4e-3, "2400"},
                 {1.23456789e-6, "1.23457"}, {2.5e-7, "0.25"}, {1.5, "1.5e+06"}};
    for (const auto& c : cases)
        EXPECT_EQ(rangeandscantype::rangeButtonLabel(c.amperes).toStdString(), c.label) << c.amperes;
}

TEST(RangeButtons, FirstCheckedOfTheFirstThreeElseRangeThree)
{
    // The eight rows are the full truth table of the three buttons. The function gets no flag for
    // the fourth button, so range 3 is what remains when the other three are unchecked. With
    // several checked, the lowest number wins.
    const struct {
        bool b0, b1, b2;
        unsigned range;
    } cases[] = {{true, false, false, 0}, {false, true, false, 1}, {false, false, true, 2},
                 {false, false, false, 3}, {true, true, false, 0}, {false, true, true, 1},
                 {true, false, true, 0},   {true, true, true, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(rangeandscantype::measuringRange(c.b0, c.b1, c.b2), c.range) << c.b0 << c.b1 << c.b2;
}

TEST(ScanTypeView, EveryCombination)
{
    // The view holds an optional flag for range button 1, and these names are its three states.
    // Keep is the empty optional: the button stays as it is, which differs from enabling it.
    enum Range1 { Keep, Enable, Disable };
    // All eight combinations of the three switches are listed. The symmetric flag affects just the
    // first text. Averaged scans enable button 1 with or without the range option; resolved scans
    // disable it and check button 3 if the option is present, and otherwise touch neither.
    const struct {
        bool symmetric, timeResolved, trmRange;
        const char* doubleText;
        const char* syncText;
        bool checkRange3;
        Range1 range1;
    } cases[] = {
        {false, false, false, "Asymmetric Scan", "Time-Averaged", false, Enable},
        {false, false, true, "Asymmetric Scan", "Time-Averaged", false, Enable},
        {true, false, false, "Symmetric Scan", "Time-Averaged", false, Enable},
        {true, false, true, "Symmetric Scan", "Time-Averaged", false, Enable},
        {false, true, false, "Asymmetric Scan", "Time-Resolved", false, Keep},
        {false, true, true, "Asymmetric Scan", "Time-Resolved", true, Disable},
        {true, true, false, "Symmetric Scan", "Time-Resolved", false, Keep},
        {true, true, true, "Symmetric Scan", "Time-Resolved", true, Disable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.symmetric << c.timeResolved << c.trmRange);
        const rangeandscantype::ScanTypeView v = rangeandscantype::scanTypeView(c.symmetric, c.timeResolved, c.trmRange);
        EXPECT_EQ(v.doubleScanText.toStdString(), c.doubleText);
        EXPECT_EQ(v.syncScanText.toStdString(), c.syncText);
        // These two flags follow the time-resolved switch alone, so they need no column of their
        // own.
        EXPECT_EQ(v.timeResolvedControlsEnabled, c.timeResolved);
        EXPECT_EQ(v.sendWithSyncParameters, c.timeResolved);
        EXPECT_EQ(v.checkRangeButton3, c.checkRange3);
        EXPECT_EQ(v.rangeButton1Enabled.has_value(), c.range1 != Keep);
        // Reading an empty optional is undefined, so the value is looked at just when there is
        // one. The check above has already reported an unexpected presence or absence.
        if (v.rangeButton1Enabled) {
            EXPECT_EQ(*v.rangeButton1Enabled, c.range1 == Enable);
        }
    }
}

TEST(ButtonTexts, BothStatesOfEachButton)
{
    // For connect and runScan, the text for true names what the next click does: a running scan
    // shows Stop Scan. The others name the state or choice in force.
    const struct {
        QString on, off;
        const char* onText;
        const char* offText;
    } cases[] = {
        {windowtexts::connect(true), windowtexts::connect(false), "Disconnect VCU", "Connect VCU"},
        {windowtexts::runScan(true), windowtexts::runScan(false), "Stop Scan", "Run Scans"},
        {windowtexts::sweepSwitch(true), windowtexts::sweepSwitch(false), "Sweep Enabled", "Sweep Disabled"},
        {windowtexts::syncEdge(true), windowtexts::syncEdge(false), "Rising Edge", "Falling Edge"},
        {windowtexts::trmAverage(true), windowtexts::trmAverage(false), "Average 1us  ON", "Average 1us  OFF"},
        {windowtexts::settlingDelays(true), windowtexts::settlingDelays(false), "Set Automatically", "Set Manualy"},
        {windowtexts::measureVoltage(true), windowtexts::measureVoltage(false), "Measure voltage on GRID 2",
         "Measure voltage on Collector"},
    };
    for (const auto& c : cases) {
        // The comparison is exact, so the double space before ON and OFF counts as part of the
        // text.
        EXPECT_EQ(c.on.toStdString(), std::string(c.onText));
        EXPECT_EQ(c.off.toStdString(), std::string(c.offText));
    }
}
