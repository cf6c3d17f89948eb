#include "tracezoomer.h"

#include <qwt_picker_machine.h>

#include <QPen>

TraceZoomer::TraceZoomer(int xAxis, int yAxis, QWidget* canvas) : QwtPlotZoomer(xAxis, yAxis, canvas, true)
{
    // Qwt 6 selects by state machine: press, drag, release from corner to
    // corner.
    setStateMachine(new QwtPickerDragRectMachine);
    setRubberBand(QwtPicker::RectRubberBand);
    setRubberBandPen(QPen(Qt::green));
    setTrackerMode(QwtPicker::ActiveOnly);
    setTrackerPen(QPen(Qt::white));
    setMousePattern(QwtEventPattern::MouseSelect2, Qt::RightButton, Qt::ControlModifier);
    setMousePattern(QwtEventPattern::MouseSelect3, Qt::RightButton);
}
