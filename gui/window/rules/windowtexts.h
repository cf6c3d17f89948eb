#pragma once

#include <QString>

// Texts the window writes into its controls and boxes: the two-state
// buttons, which their slots set from the button's state, the Help and About
// commands and the flux display.
namespace windowtexts {

// The two-state buttons.

inline QString connect(bool connected)
{
    return connected ? QStringLiteral("Disconnect VCU") : QStringLiteral("Connect VCU");
}
inline QString runScan(bool scanning)
{
    return scanning ? QStringLiteral("Stop Scan") : QStringLiteral("Run Scans");
}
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

// The user guide the Help command opens, looked up in the working directory.
inline const QString GUIDE_FILE = QStringLiteral("Installation and User Guide.pdf");
inline const QString GUIDE_MISSING = QStringLiteral("Failed to find documentation files.");
QString guideOpenFailed(const QString& file);

// The About box: the software version, then the controller's description
// of itself and the unit (empty when the controller gave none).
QString about(const QString& softwareVersion, const QString& systemDescription);

// The ion flux density in A/m², 3 significant digits in the general format.
QString fluxDensity(double amperesPerSquareMetre);

} // namespace windowtexts
