#pragma once

#include <qwt_plot_zoomer.h>

// Rubber-band zoom on the trace plot's canvas: a left-button drag zooms in,
// a right click steps one level out, Ctrl with a right click returns to the
// zoom base. The plot page installs one for the bottom and left axes and one
// for the top and right axes.
class TraceZoomer : public QwtPlotZoomer {
public:
    TraceZoomer(int xAxis, int yAxis, QWidget* canvas);
};
