#pragma once

#include <QString>

// Texts of the Help and About commands and of the flux display.
namespace infotext {

// The user guide, looked up in the working directory.
inline const QString GUIDE_FILE = QStringLiteral("Installation and User Guide.pdf");
inline const QString GUIDE_MISSING = QStringLiteral("Failed to find documentation files.");
QString guideOpenFailed(const QString& file);

// The About box: the software version, then the controller's description
// of itself and the unit (empty when the controller gave none).
QString about(const QString& softwareVersion, const QString& systemDescription);

// The ion flux density in A/m², 3 significant digits in the general format.
QString fluxDensity(double amperesPerSquareMetre);

} // namespace infotext
