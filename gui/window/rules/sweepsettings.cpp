/*
 * Turns the window's three sweep switches and voltage boxes into control states and controller
 * arguments, and compares and corrects sweeps. leadChannel picks the channel whose step counts;
 * scanVoltageArguments calls it on window-order data and converts the index, just as it reorders
 * the voltages, for the hardware variant. windowOrderArguments takes the same path with the
 * variant flag off.
 */
#include "sweepsettings.h"

#include <cstddef>

#include "windowtexts.h"
#include "channelorder.h"

namespace sweepsettings {

std::array<ChannelSwitchView, 3> sweepSwitchView(bool gridTwo, bool collector, bool gridOne)
{
    std::array<ChannelSwitchView, 3> view;
    // With all three switches off this is true, so grid 2 is forced on; with only the collector on
    // it stays false and the collector gets the step box.
    const bool gridTwoSweeps = gridTwo || !(collector || gridOne);
    view[0] = {gridTwoSweeps, windowtexts::sweepSwitch(gridTwoSweeps), gridTwoSweeps, gridTwoSweeps};
    view[1] = {collector, windowtexts::sweepSwitch(collector), collector, collector && !gridTwoSweeps};
    view[2] = {gridOne, windowtexts::sweepSwitch(gridOne), gridOne, gridOne && !gridTwoSweeps && !collector};
    return view;
}

int leadChannel(const SweepSettings& sweep)
{
    for (int k = 0; k < 3; ++k)
        if (sweep[k].sweeps)
            return k;
    return -1;
}

ScanVoltageArguments scanVoltageArguments(const SweepSettings& sweep, bool secondVariant)
{
    std::array<double, 3> start{}, end{};
    for (int k = 0; k < 3; ++k) {
        start[k] = sweep[k].start;
        // A fixed channel's end value is ignored: start -5 and end 20 give -5 for both.
        end[k] = sweep[k].sweeps ? sweep[k].end : sweep[k].start;
    }
    start = channelorder::toControllerOrder(start, secondVariant);
    end = channelorder::toControllerOrder(end, secondVariant);

    ScanVoltageArguments args;
    for (int k = 0; k < 3; ++k) {
        args.start[k] = start[k];
        args.end[k] = end[k];
    }
    const int lead = leadChannel(sweep);
    // Without a lead, leadCh and step keep their -1 defaults, and sweep[-1] is never read.
    if (lead >= 0) {
        args.leadCh = channelorder::controllerChannel(lead, secondVariant);
        args.step = sweep[lead].step;
    }
    return args;
}

ScanVoltageArguments windowOrderArguments(const SweepSettings& sweep)
{
    return scanVoltageArguments(sweep, false);
}

bool operator==(const ScanVoltageArguments& a, const ScanVoltageArguments& b)
{
    for (int k = 0; k < 3; ++k)
        if (a.start[k] != b.start[k] || a.end[k] != b.end[k])
            return false;
    return a.leadCh == b.leadCh && a.step == b.step;
}

bool operator!=(const ScanVoltageArguments& a, const ScanVoltageArguments& b)
{
    return !(a == b);
}

bool operator==(const AcquiredSweep& a, const AcquiredSweep& b)
{
    return a.voltages == b.voltages && a.dcBias == b.dcBias;
}

bool operator!=(const AcquiredSweep& a, const AcquiredSweep& b)
{
    return !(a == b);
}

SweepSettings fallbackSweep()
{
    return {{{true, 0.0, 30.0, 1.0}, {false, -5.0, -5.0, 1.0}, {false, -60.0, -60.0, 1.0}}};
}

void subtractDcBias(double* buffer, unsigned frames, unsigned points, double dcBias)
{
    if (!buffer)
        return;
    for (unsigned f = 0; f < frames; ++f) {
        // Each frame spans 2 * points doubles: with 31 points, frame 1 starts at 62. The cast
        // widens the product before it can wrap in unsigned.
        double* volts = buffer + std::size_t(f) * 2 * points;
        for (unsigned j = 0; j < points; ++j)
            volts[j] -= dcBias;
    }
}

} // namespace sweepsettings
