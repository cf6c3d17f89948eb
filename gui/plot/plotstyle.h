#pragma once
// Decisions of the trace plot's drawing that need no widget: which axis each
// curve family uses, the axis titles, the curve colours and stacking, the
// scaling mode in force and the limits smart scaling covers.

#include <QColor>
#include <QString>

#include "derivative.h"

namespace plotstyle {

// Qwt's axis ids, repeated so the choices can be checked without a plot.
enum Axis { yLeft = 0, yRight = 1, xBottom = 2 };

const QColor& canvasColour();
const QColor& gridColour();
const QColor& currentColour();
const QColor& derivativeColour();

// Ring slot i fades with age; the newest trace is the brightest.
QColor currentCurveColour(int slot);
QColor derivativeCurveColour(int slot);
// Derivative curves above current curves, the average below both, the
// newest slot on top of its family.
double currentCurveZ(int slot);
double derivativeCurveZ(int slot);
constexpr double avgCurrentZ = 199;
constexpr double avgDerivativeZ = 200;

// The derivative family always owns the left axis when shown; the current
// family moves to the right axis when both are shown.
int currentAxis(bool showI, bool showdI);
constexpr int derivativeAxis() { return yLeft; }

struct AxisTitles {
    QString left;
    QString bottom;
    QString right;
    bool leftEnabled = false;
    bool rightEnabled = false;
    bool bottomChanged = false;
};
AxisTitles axisTitles(bool showI, bool showdI);

struct LogAxes {
    bool left = false;
    bool right = false;
    bool bottom = false;
};
LogAxes logAxes(bool showI, bool showdI, bool log_U, bool log_I, bool log_dI);

// The AutoScaleMode that applies: anything but 0 and 1 is smart, and smart
// with a single time frame has no frames to span, so it acts as automatic.
enum class Scaling { fixed, automatic, smart };
Scaling scalingInForce(char autoScaleMode, unsigned xLength);

// Smallest minimum and largest maximum over `count` ranges.
TraceRanges mergeRanges(const TraceRanges* ranges, unsigned count);

// Limits of a frozen view: the left axis shows the derivative family while
// it is shown, otherwise the current family; the right axis the other one.
struct AxisLimits {
    double min = 0.0;
    double max = 0.0;
};
// Captures fixed scales from the three axes; a family that is not shown
// keeps the limits it had.
void captureFixedScales(TraceRanges& scales, bool showI, bool showdI, AxisLimits bottom, AxisLimits left,
                        AxisLimits right);

// The dialog's symbol index (0 none, 1 ellipse ... 15 hexagon) as Qwt's
// symbol style number (-1 none); anything outside the list draws none.
int symbolStyle(int index);

} // namespace plotstyle
