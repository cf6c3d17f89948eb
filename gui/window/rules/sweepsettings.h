#pragma once

#include <QString>

#include <array>

// The sweep of the three output channels as the window's controls hold it,
// and the rules that turn it into the controller's scan-voltage arguments.
// Arrays are in window order: grid 2, collector, grid 1 (channelorder.h).
namespace sweepsettings {

struct ChannelSweep {
    bool sweeps = false; // the channel's "Sweep Enabled" switch
    double start = 0.0;  // V
    double end = 0.0;    // V
    double step = 1.0;   // V
};
using SweepSettings = std::array<ChannelSweep, 3>;

// What the three sweep switches make of their channels' controls. Grid 2 is
// switched on whenever no other channel sweeps; only the lead channel (the
// first sweeping one in window order) has its step box enabled; a channel
// that does not sweep has its end and step boxes disabled. Start boxes stay
// enabled.
struct ChannelSwitchView {
    bool checked = false;
    QString text; // "Sweep Enabled" or "Sweep Disabled"
    bool endEnabled = false;
    bool stepEnabled = false;
};
std::array<ChannelSwitchView, 3> sweepSwitchView(bool gridTwo, bool collector, bool gridOne);

// The lead channel in window order, -1 when no channel sweeps.
int leadChannel(const SweepSettings& sweep);

// Arguments of RaftonCntrl::setScanVoltages(start, end, leadCh, step), in the
// controller's channel order: a channel that does not sweep ends where it
// starts; the step is the lead channel's; leadCh -1 and step -1 when no
// channel sweeps.
struct ScanVoltageArguments {
    double start[3] = {0.0, 0.0, 0.0};
    double end[3] = {0.0, 0.0, 0.0};
    int leadCh = -1;
    double step = -1.0;
};
ScanVoltageArguments scanVoltageArguments(const SweepSettings& sweep, bool secondVariant);
// The same arguments in window order, whatever the hardware variant: the
// sweep as the window names it, so that one sweep reads the same before a
// connect and on either variant.
ScanVoltageArguments windowOrderArguments(const SweepSettings& sweep);
bool operator==(const ScanVoltageArguments& a, const ScanVoltageArguments& b);
bool operator!=(const ScanVoltageArguments& a, const ScanVoltageArguments& b);

// The sweep an acquisition was measured on: the scan-voltage arguments the
// unit took, in window order (windowOrderArguments), and the DC bias
// subtracted from its voltages. Traces average point by point only when
// these are equal to the bit; the timing, the samples per step and the
// current range leave them alone.
struct AcquiredSweep {
    ScanVoltageArguments voltages;
    double dcBias = 0.0; // V
};
bool operator==(const AcquiredSweep& a, const AcquiredSweep& b);
bool operator!=(const AcquiredSweep& a, const AcquiredSweep& b);

// The fixed sweep written into the controls and sent again when the
// controller refuses a sweep: grid 2 from 0 V to 30 V in 1 V steps, the
// collector at -5 V and grid 1 at -60 V.
SweepSettings fallbackSweep();

// The plot shows the ion energy: the retarding voltage over the electrode's
// DC bias. Subtracts `dcBias` from the voltages of one scan's buffer in
// place. The buffer holds `frames` frames one after the other, each `points`
// voltages followed by their `points` currents; the currents are left as
// they are. A null buffer is left alone.
void subtractDcBias(double* buffer, unsigned frames, unsigned points, double dcBias);

} // namespace sweepsettings
