#pragma once
// The current-range buttons and the scan-type switches, and what choosing a
// scan type makes of the range buttons.

#include <QString>

#include <optional>

namespace rangeandscantype {

// Label of a current-range button (mRangeButton_0 to mRangeButton_3): the
// range's full scale in microamperes, general format with up to 6
// significant digits ("6", "2400").
QString rangeButtonLabel(double fullScaleAmperes);

// The measuring range the buttons select: the first checked of buttons 0 to
// 2, else 3.
unsigned measuringRange(bool button0, bool button1, bool button2);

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

} // namespace rangeandscantype
