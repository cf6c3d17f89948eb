/*
 * Turns the plot's display flags, modes and slot numbers into axes, titles, colours, stacking
 * order and scale limits. Functions return values or fill the struct passed in, and share only
 * constant colours and title templates. TracePlot::enableCurves takes titles, engines and axes
 * from here, and scaleAxes takes the scaling mode and merged limits. Pass the same showI and
 * showdI to each function for one redraw, or curves, titles and scales land on different axes.
 */
#include "plotstyle.h"

#include <algorithm>

namespace plotstyle {

namespace {

const QString kEnergy = QStringLiteral("<font color=\"%1\">Ion Energy [eV]</font>");
const QString kPotential = QStringLiteral("<font color=\"%1\">Retarding Potential [V]</font>");
const QString kCurrent = QStringLiteral("<font color=\"%1\">I [A]</font>");
const QString kIedf = QStringLiteral("<font color=\"%1\">IEDF [a.u.]</font>");

} // namespace

const QColor& canvasColour()
{
    static const QColor colour(50, 50, 50);
    return colour;
}

const QColor& gridColour()
{
    static const QColor colour(80, 80, 0);
    return colour;
}

const QColor& currentColour()
{
    static const QColor colour(255, 100, 177);
    return colour;
}

const QColor& derivativeColour()
{
    static const QColor colour(0, 128, 255);
    return colour;
}

// Each slot darkens all channels by 2, so slot 10 gives (235, 80, 157). Green reaches 0 at slot
// 50, and QColor accepts no negative channel.
QColor currentCurveColour(int slot)
{
    return QColor(255 - 2 * slot, 100 - 2 * slot, 177 - 2 * slot);
}

QColor derivativeCurveColour(int slot)
{
    return QColor(0, 128 - 2 * slot, 255 - 2 * slot);
}

// Slot 31 gets 269, still above both averages (199 and 200) and below every derivative curve,
// whose slot 31 gets 469.
double currentCurveZ(int slot)
{
    return 300 - slot;
}

double derivativeCurveZ(int slot)
{
    return 500 - slot;
}

int currentAxis(bool showI, bool showdI)
{
    return (showI && showdI) ? yRight : yLeft;
}

// With neither family shown all flags stay false, so the caller disables both vertical axes and
// leaves the bottom title alone.
AxisTitles axisTitles(bool showI, bool showdI)
{
    const QString current = currentColour().name();
    const QString derivative = derivativeColour().name();
    AxisTitles titles;
    if (showdI) {
        titles.left = kIedf.arg(derivative);
        titles.leftEnabled = true;
        titles.bottomChanged = true;
        if (showI) {
            titles.bottom = QStringLiteral("%1 / %2").arg(kEnergy.arg(derivative), kPotential.arg(current));
            titles.right = kCurrent.arg(current);
            titles.rightEnabled = true;
        } else {
            titles.bottom = kEnergy.arg(derivative);
        }
    } else if (showI) {
        titles.bottom = kPotential.arg(current);
        titles.bottomChanged = true;
        titles.left = kCurrent.arg(current);
        titles.leftEnabled = true;
    }
    return titles;
}

LogAxes logAxes(bool showI, bool showdI, bool log_U, bool log_I, bool log_dI)
{
    LogAxes axes;
    axes.left = showdI ? log_dI : log_I;
    axes.right = showI && showdI && log_I;
    axes.bottom = log_U;
    return axes;
}

// Fixed is tested first and so holds for any frame count. Mode 2 gives smart with 10 frames but
// automatic with 1 or 0.
Scaling scalingInForce(char autoScaleMode, unsigned xLength)
{
    if (autoScaleMode == 0)
        return Scaling::fixed;
    if (autoScaleMode == 1 || xLength < 2)
        return Scaling::automatic;
    return Scaling::smart;
}

TraceRanges mergeRanges(const TraceRanges* ranges, unsigned count)
{
    if (!ranges || count == 0)
        return {};
    // Starting from the first range, not from zeros, keeps 0 out of the result: 2 to 5 and 3 to 9
    // merge to 2 to 9.
    TraceRanges merged = ranges[0];
    for (unsigned i = 1; i < count; ++i) {
        const TraceRanges& r = ranges[i];
        merged.min_U = std::min(merged.min_U, r.min_U);
        merged.max_U = std::max(merged.max_U, r.max_U);
        merged.min_I = std::min(merged.min_I, r.min_I);
        merged.max_I = std::max(merged.max_I, r.max_I);
        merged.min_dI = std::min(merged.min_dI, r.min_dI);
        merged.max_dI = std::max(merged.max_dI, r.max_dI);
    }
    return merged;
}

void captureFixedScales(TraceRanges& scales, bool showI, bool showdI, AxisLimits bottom, AxisLimits left,
                        AxisLimits right)
{
    scales.min_U = bottom.min;
    scales.max_U = bottom.max;
    if (showdI) {
        scales.min_dI = left.min;
        scales.max_dI = left.max;
        if (showI) {
            scales.min_I = right.min;
            scales.max_I = right.max;
        }
    } else if (showI) {
        scales.min_I = left.min;
        scales.max_I = left.max;
    }
}

int symbolStyle(int index)
{
    // Qwt lists its styles from Ellipse (0) to Hexagon (14) after NoSymbol (-1).
    if (index < 1 || index > 15)
        return -1;
    return index - 1;
}

} // namespace plotstyle
