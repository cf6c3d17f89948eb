#pragma once

#include <QString>
#include <Qt>

// Conversions between the graph dialog's widgets and the values it hands
// on, kept free of widgets so they can be checked alone.
namespace graphdialogvalues {

// Scale limits are typed and stored in the C locale whatever the system
// locale: "1.5", never "1,5". Text that is no finite number gives 0.
double scaleFromText(const QString& text);
QString scaleToText(double value);

// A number read back from a settings or data file; anything not finite is
// replaced by the key's default so the plot never gets NaN limits.
double finiteOr(double value, double fallback);

// Combo item index to pen properties; index -1 (no current item) gives
// Qt::NoPen for the style and the first item's value for cap and join.
Qt::PenStyle penStyleFromIndex(int index);
Qt::PenCapStyle capStyleFromIndex(int index);
Qt::PenJoinStyle joinStyleFromIndex(int index);

// "derMethod": 0 to 3 select methods 1 to 4, anything else method 5.
int derMethodFromIndex(int stored);

} // namespace graphdialogvalues
