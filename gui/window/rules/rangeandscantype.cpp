/*
 * Plain values go in and button labels or control states come out; no widget is touched here, so
 * the caller applies the result.
 */
#include "rangeandscantype.h"

#include "windowtexts.h"

namespace rangeandscantype {

QString rangeButtonLabel(double fullScaleAmperes)
{
    return QString::number(fullScaleAmperes * 1000000.0, 'g', 6);
}

unsigned measuringRange(bool button0, bool button1, bool button2)
{
    if (button0)
        return 0;
    if (button1)
        return 1;
    if (button2)
        return 2;
    return 3;
}

ScanTypeView scanTypeView(bool symmetric, bool timeResolved, bool trmRangeOption)
{
    ScanTypeView view;
    view.doubleScanText = windowtexts::doubleScan(symmetric);
    view.syncScanText = windowtexts::syncScan(timeResolved);
    view.timeResolvedControlsEnabled = timeResolved;
    view.sendWithSyncParameters = timeResolved;
    // With timeResolved set but no range option, rangeButton1Enabled stays empty, so a lock set
    // earlier is neither lifted nor imposed.
    if (!timeResolved)
        view.rangeButton1Enabled = true;
    else if (trmRangeOption) {
        view.checkRangeButton3 = true;
        view.rangeButton1Enabled = false;
    }
    return view;
}

} // namespace rangeandscantype
