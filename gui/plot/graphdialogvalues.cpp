/*
 * Converts between widget texts, combo indexes or stored numbers and the values the plot takes,
 * with a fixed fallback for input that does not fit.
 */
#include "graphdialogvalues.h"

#include <QLocale>
#include <cmath>

namespace graphdialogvalues {

double scaleFromText(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? finiteOr(value, 0.0) : 0.0;
}

QString scaleToText(double value)
{
    // Ten significant digits: 1234567.891234 becomes "1234567.891".
    return QString::number(value, 'g', 10);
}

double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

Qt::PenStyle penStyleFromIndex(int index)
{
    // The combo lists the styles in Qt's own order after NoPen.
    if (index < 0 || index > 4)
        return Qt::NoPen;
    // Index 0 gives SolidLine (1) and index 4 DashDotDotLine (5); without the range check, 5 would
    // give CustomDashLine.
    return static_cast<Qt::PenStyle>(index + 1);
}

Qt::PenCapStyle capStyleFromIndex(int index)
{
    switch (index) {
    case 1:
        return Qt::FlatCap;
    case 2:
        return Qt::RoundCap;
    default:
        return Qt::SquareCap;
    }
}

Qt::PenJoinStyle joinStyleFromIndex(int index)
{
    switch (index) {
    case 1:
        return Qt::MiterJoin;
    case 2:
        return Qt::RoundJoin;
    default:
        return Qt::BevelJoin;
    }
}

int derMethodFromIndex(int stored)
{
    return (stored >= 0 && stored <= 3) ? stored : 4;
}

} // namespace graphdialogvalues
