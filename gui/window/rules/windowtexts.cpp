/*
 * Builds the window's texts that take values at run time.
 */
#include "windowtexts.h"

namespace windowtexts {

QString guideOpenFailed(const QString& file) { return QStringLiteral("Failed to open %1").arg(file); }

QString about(const QString& softwareVersion, const QString& systemDescription)
{
    // Both values go in at one pass, so a "%1" inside softwareVersion stays literal.
    return QStringLiteral("--------------- VELTOR SYSTEM CONTROL ---------------\nSoftware Version: %1\n%2")
        .arg(softwareVersion, systemDescription);
}

QString fluxDensity(double amperesPerSquareMetre)
{
    return QStringLiteral("%1[A/m2]").arg(amperesPerSquareMetre, 0, 'g', 3);
}

} // namespace windowtexts
