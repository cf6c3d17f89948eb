/*
 * Maps each button's boolean state to its caption, so the wording is kept in one place. The
 * functions hold no state and are inline so that several sources can include them.
 */
#pragma once

#include <QString>

// Texts of the main window's two-state buttons, which their slots set from
// the button's state.
namespace buttontext {

// The caption names what the button offers next, not the present state: connected gives the text
// for disconnecting. runScan works the same way.
inline QString connect(bool connected)
{
    return connected ? QStringLiteral("Disconnect VCU") : QStringLiteral("Connect VCU");
}
inline QString runScan(bool scanning)
{
    return scanning ? QStringLiteral("Stop Scan") : QStringLiteral("Run Scans");
}
// From here on the caption describes the setting in force, so true gives the enabled wording.
inline QString sweepSwitch(bool sweeps)
{
    return sweeps ? QStringLiteral("Sweep Enabled") : QStringLiteral("Sweep Disabled");
}
inline QString doubleScan(bool symmetric)
{
    return symmetric ? QStringLiteral("Symmetric Scan") : QStringLiteral("Asymmetric Scan");
}
inline QString syncScan(bool timeResolved)
{
    return timeResolved ? QStringLiteral("Time-Resolved") : QStringLiteral("Time-Averaged");
}
inline QString syncEdge(bool rising)
{
    return rising ? QStringLiteral("Rising Edge") : QStringLiteral("Falling Edge");
}
inline QString trmAverage(bool on)
{
    return on ? QStringLiteral("Average 1us  ON") : QStringLiteral("Average 1us  OFF");
}
inline QString settlingDelays(bool automatic)
{
    return automatic ? QStringLiteral("Set Automatically") : QStringLiteral("Set Manualy");
}
inline QString measureVoltage(bool fromSetVoltages)
{
    return fromSetVoltages ? QStringLiteral("Measure voltage on GRID 2") : QStringLiteral("Measure voltage on Collector");
}

} // namespace buttontext
