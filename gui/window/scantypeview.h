#pragma once

#include <QString>

#include <optional>

// What the scan-type switches make of the window's controls. On a unit with
// the time-resolved range option, current range 3 is the one range usable in
// time-resolved scans, so choosing that scan type selects it and locks out
// range 1; the time-averaged scan frees range 1 again.
struct ScanTypeView {
    QString doubleScanText;  // doubleScanEnButton
    QString syncScanText;    // syncScanEnButton
    // resynchronizeButton, syncEdgeSelectionButton, syncResSpin,
    // syncAcqStartSpin, syncAcqEndSpin, syncDelaySpin, trmAvgEnButton
    bool timeResolvedControlsEnabled = false;
    bool checkRangeButton3 = false;
    // mRangeButton_1's enabled state; empty: left as it is.
    std::optional<bool> rangeButton1Enabled;
    // A time-resolved scan type reaches the controller together with its
    // parameters (setSyncScanParameters); otherwise through setScanType.
    bool sendWithSyncParameters = false;
};

ScanTypeView scanTypeView(bool symmetric, bool timeResolved, bool trmRangeOption);
