/*
 * Picks the unit by size and formats the label: 0.5 gives T=500.00[ns], 250 gives T=250.00[us],
 * and exactly 1000 gives T=1.00[ms].
 */
#include "frametimetext.h"

QString frameTimeText(double microseconds)
{
    const char* unit = "ms";
    double value = microseconds / 1000.0;
    if (microseconds < 1.0) {
        unit = "ns";
        value = microseconds * 1000.0;
    } else if (microseconds < 1000.0) {
        unit = "us";
        value = microseconds;
    }
    // QString::number writes the C locale's digits and point.
    return QStringLiteral("<font color=yellow>T=%1[%2]</font>")
        .arg(QString::number(value, 'f', 2), QLatin1String(unit));
}
