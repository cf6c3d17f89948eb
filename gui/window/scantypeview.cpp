/*
 * Derives button texts and control states from the scan type alone, keeping nothing between calls.
 */
#include "scantypeview.h"

#include "buttontexts.h"

ScanTypeView scanTypeView(bool symmetric, bool timeResolved, bool trmRangeOption)
{
    ScanTypeView view;
    view.doubleScanText = buttontext::doubleScan(symmetric);
    view.syncScanText = buttontext::syncScan(timeResolved);
    view.timeResolvedControlsEnabled = timeResolved;
    view.sendWithSyncParameters = timeResolved;
    // Time-resolved without the range option matches neither branch, leaving rangeButton1Enabled
    // empty.
    if (!timeResolved)
        view.rangeButton1Enabled = true;
    else if (trmRangeOption) {
        view.checkRangeButton3 = true;
        view.rangeButton1Enabled = false;
    }
    return view;
}
