// The visible side of the trace plot: canvas, grid, axes, the 66 curves, the
// overlays on the canvas, the scaling modes and the graph dialog's settings.
#include "traceplot.h"

#include "graphdialog.h"
#include "plotstyle.h"

#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_engine.h>
#include <qwt_symbol.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>

using namespace plotstyle;

namespace {

// The axes this plot scales. Loops that freeze or release the view go through this list, so an
// axis missing here would keep its old scaling.
const int kPlotAxes[] = {QwtPlot::xBottom, QwtPlot::yLeft, QwtPlot::yRight};

QPen curvePen(const QColor& colour)
{
    // Cosmetic: one device pixel on screen and on paper alike.
    QPen pen(colour, 0, Qt::SolidLine);
    pen.setCosmetic(true);
    return pen;
}

QwtPlotCurve* makeCurve(const QString& title, const QColor& colour, double z)
{
    auto* curve = new QwtPlotCurve(title);
    curve->setPen(curvePen(colour));
    curve->setZ(z);
    return curve;
}

// Reads the divisions as last computed. Callers run updateAxes first, since changed data or
// engines reach the divisions only then.
AxisLimits shownLimits(const QwtPlot& plot, int axis)
{
    const QwtScaleDiv& div = plot.axisScaleDiv(axis);
    return {div.lowerBound(), div.upperBound()};
}

} // namespace

// The order matters: enableCurves places all curves, so they must exist first, and it skips its
// redraw because graphDialog is still null. The overlays and connections come before changeAll, so
// that whatever the dialog emits there reaches a complete plot.
void TracePlot::buildView()
{
    // Qwt 6 keeps its backing store; there is no device clipping or painting
    // outside paint events to switch off any more.
    if (auto* plotCanvas = qobject_cast<QwtPlotCanvas*>(canvas())) {
        plotCanvas->setFrameStyle(QFrame::Box | QFrame::Plain);
        plotCanvas->setLineWidth(1);
    }
    setCanvasBackground(canvasColour());

    grid = new QwtPlotGrid;
    grid->enableXMin(true);
    grid->enableYMin(true);
    QPen majorPen(gridColour(), 0, Qt::DashLine);
    majorPen.setCosmetic(true);
    QPen minorPen(gridColour(), 0, Qt::DotLine);
    minorPen.setCosmetic(true);
    grid->setMajorPen(majorPen);
    grid->setMinorPen(minorPen);
    grid->attach(this);

    const QFont axisFont(QStringLiteral("Helvetica [Cronyx]"), 8);
    for (int axis : kPlotAxes) {
        setAxisFont(axis, axisFont);
        setAxisMaxMajor(axis, 5);
        setAxisMaxMinor(axis, 5);
    }
    // Reserving at least 60 pixels for each vertical scale keeps the canvas from changing width
    // whenever tick labels get a little longer or shorter.
    axisScaleDraw(QwtPlot::yLeft)->setMinimumExtent(60);
    axisScaleDraw(QwtPlot::yRight)->setMinimumExtent(60);

    avgCurveI = makeCurve(QStringLiteral("avg(I)"), currentColour(), avgCurrentZ);
    avgCurvedI = makeCurve(QStringLiteral("avg(dI)"), derivativeColour(), avgDerivativeZ);
    // Index i is the store's slot number throughout: updatePlot gives curvesI[i] and curvesdI[i]
    // the data of trace i, so lower slots are drawn brighter and on top.
    for (int i = 0; i < int(TraceStore::maxSlots); ++i) {
        curvesI[i] = makeCurve(QStringLiteral("I[%1]").arg(i), currentCurveColour(i), currentCurveZ(i));
        curvesdI[i] = makeCurve(QStringLiteral("dI/dV[%1]").arg(i), derivativeCurveColour(i), derivativeCurveZ(i));
    }
    // Curves are attached and detached by enableCurves, so the plot's item
    // list does not own them all; tearDownView deletes them.
    enableCurves(true, true);

    graphDialog = new GraphDialog(this);
    buildOverlays();
    connectGraphDialog();
    graphDialog->changeAll();
}

void TracePlot::buildOverlays()
{
    QWidget* plotCanvas = canvas();
    framePanel = new QWidget(plotCanvas);
    framePanel->setObjectName(QStringLiteral("framePanel"));
    framePanel->hide();

    dispLabel = new QLabel(QStringLiteral("<font color=yellow>Disp:AVG</font>"), plotCanvas);
    dispLabel->setObjectName(QStringLiteral("dispLabel"));
    dispLabel->setMinimumWidth(50);
    // Installed only after framePanel and dispLabel exist, because eventFilter positions both on a
    // canvas resize.
    plotCanvas->installEventFilter(this);

    timeLabel = new QLabel(QStringLiteral("<font color=yellow>T=0[us]</font>"), framePanel);
    timeLabel->setObjectName(QStringLiteral("timeLabel"));
    timeLabel->setMinimumWidth(80);
    timeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    frameScrollBar = new QScrollBar(Qt::Horizontal, framePanel);
    frameScrollBar->setObjectName(QStringLiteral("frameScrollBar"));
    // The bar counts from 1 while the store counts frames from 0, so the minimum stands for frame
    // 0. The maximum of 10 is only a start value; updateFramePanel sets it to the frame count.
    frameScrollBar->setRange(1, 10);
    frameScrollBar->setSingleStep(1);
    frameScrollBar->setPageStep(10);
    frameScrollBar->setValue(frameScrollBar->minimum());
    frameScrollBar->setMinimumSize(80, 20);
    // A child widget without a cursor of its own takes its parent's, so the bar would otherwise
    // show the one used on the canvas.
    frameScrollBar->setCursor(Qt::ArrowCursor);
    frameScrollBar->setFixedHeight(timeLabel->sizeHint().height());

    auto* layout = new QHBoxLayout(framePanel);
    layout->addStretch(10);
    layout->addWidget(timeLabel);
    layout->addWidget(frameScrollBar);
    layout->setContentsMargins(0, 0, 2, 2);
}

void TracePlot::tearDownView()
{
    // Drops every connection from the dialog to this plot, so a signal sent while the dialog is
    // being destroyed cannot run a slot that uses deleted curves.
    if (graphDialog)
        graphDialog->disconnect(this);
    // Deletes attached and detached curves alike. A QwtPlotItem detaches itself when destroyed, so
    // the plot does not delete it a second time. The null pointers then make releaseCurveData and
    // updatePlot return at once.
    auto drop = [](QwtPlotCurve*& curve) {
        delete curve;
        curve = nullptr;
    };
    drop(avgCurveI);
    drop(avgCurvedI);
    for (uint i = 0; i < TraceStore::maxSlots; ++i) {
        drop(curvesI[i]);
        drop(curvesdI[i]);
    }
}

void TracePlot::connectGraphDialog()
{
    // Most of these slots redraw by themselves. setFixedScales is the exception: it stores the
    // limits in any mode but redraws only while fixed scaling is on.
    connect(graphDialog, &GraphDialog::derMethodChanged, this, &TracePlot::setDerivativeMethod);
    connect(graphDialog, &GraphDialog::remPointsChanged, this, &TracePlot::removePoints);
    connect(graphDialog, &GraphDialog::autoScalesChanged, this, &TracePlot::setAutoScaleMode);
    connect(graphDialog, &GraphDialog::scalesChanged, this, &TracePlot::setFixedScales);
    connect(graphDialog, &GraphDialog::scalesTypeChanged, this, &TracePlot::setScalesType);
    connect(graphDialog, &GraphDialog::gridEnChanged, this, &TracePlot::enableGrid);
    connect(graphDialog, &GraphDialog::gridMaxIntChanged, this, &TracePlot::setGridMaxInt);
    connect(graphDialog, &GraphDialog::plotLinesChanged, this, &TracePlot::setPlotStyleLines);
    connect(graphDialog, &GraphDialog::antialiasingChanged, this, &TracePlot::setAntialiasing);
}

// Runs as a store hook, which the constructor installs before buildView, so it can be called with
// no curves yet. Testing avgCurveI is enough for all of them, as they are created and deleted
// together. Nothing is redrawn here; the curves stay empty until updatePlot fills them again.
void TracePlot::releaseCurveData()
{
    // Curves hold raw pointers into the store; they must let go before the
    // store frees or reallocates anything.
    if (!avgCurveI)
        return;
    avgCurveI->setSamples(QVector<QPointF>());
    avgCurvedI->setSamples(QVector<QPointF>());
    for (uint i = 0; i < TraceStore::maxSlots; ++i) {
        curvesI[i]->setSamples(QVector<QPointF>());
        curvesdI[i]->setSamples(QVector<QPointF>());
    }
}

// Acts only on a change between single-frame and time-resolved data. It tests isHidden and not
// isVisible, because a panel that was shown still counts as invisible while the plot's window is
// closed, and the branches would then misjudge its state.
void TracePlot::updateFramePanel()
{
    const uint frames = store.xLength();
    if (frames <= 1 && !framePanel->isHidden()) {
        // The selector goes back to frame 1 too, so the time shown beside it
        // (which follows the selector) is that of frame 0.
        frameScrollBar->setValue(frameScrollBar->minimum());
        setCurrentFrame(0);
        framePanel->hide();
    } else if (frames >= 2 && framePanel->isHidden()) {
        framePanel->show();
    }
    // When the frame count shrinks, say from 20 to 10, Qt pulls a larger scroll bar value down to
    // the new maximum, and whoever listens to the bar is told.
    if (!framePanel->isHidden() && frameScrollBar->maximum() != int(frames))
        frameScrollBar->setMaximum(int(frames));
}

// Points a curve at one frame of a trace without copying, skipping the points left out at the
// start. A missing trace, a missing derivative or no used points empties the curve instead, so it
// never keeps pointers to data that is no longer held.
void TracePlot::setCurveData(QwtPlotCurve* curve, const double* trace, const double* derivative,
                             bool derivativeCurve)
{
    const uint y = store.yLength();
    const uint f = store.currentFrame();
    const uint used = store.usedPoints();
    if (!trace || (derivativeCurve && !derivative) || used == 0) {
        curve->setSamples(QVector<QPointF>());
        return;
    }
    // A trace stores each frame as y voltages followed by y currents, a derivative only y values
    // per frame. With y = 100, frame 2 and 5 points skipped, voltages start at 405, currents at
    // 505 and derivatives at 205. The quint64 cast keeps the product from wrapping at 32 bits.
    const double* voltages = trace + 2 * quint64(y) * f + store.remStart();
    const double* values = derivativeCurve ? derivative + quint64(y) * f + store.remStart() : voltages + y;
    // Raw samples cache their bounding rectangle: hand them over again after
    // every change of the arrays.
    curve->setRawSamples(voltages, values, int(used));
}

// Curves get their data before the axes are scaled, since automatic scaling works from the curves'
// bounding rectangles. Only the curves of the current display mode are refreshed; enableCurves has
// detached the others.
void TracePlot::updatePlot()
{
    if (!avgCurveI)
        return;
    if (dispMode == 0) {
        const bool held = store.holdsTrace(0);
        setCurveData(curvesI[0], held ? store.traces(0) : nullptr, nullptr, false);
        setCurveData(curvesdI[0], held ? store.traces(0) : nullptr, store.dIdV(0), true);
    } else if (dispMode == 1) {
        const bool held = store.holdsTrace(TraceStore::averageIndex);
        setCurveData(avgCurveI, held ? store.avgTrace() : nullptr, nullptr, false);
        setCurveData(avgCurvedI, held ? store.avgTrace() : nullptr, store.avgdIdV(), true);
    } else {
        // Visits every slot, not just the stored ones, so that curves of slots that no longer hold
        // a trace are emptied.
        for (uint s = 0; s < TraceStore::maxSlots; ++s) {
            const bool held = store.holdsTrace(int(s));
            setCurveData(curvesI[s], held ? store.traces(s) : nullptr, nullptr, false);
            setCurveData(curvesdI[s], held ? store.traces(s) : nullptr, store.dIdV(s), true);
        }
    }
    // Fixed limits need no data: the empty plot shows them as well, so the
    // axes agree with the dialog from the start.
    if (!zoomMode && (store.yLength() != 0 || autoScaleMode == 0))
        scaleAxes();
    replot();
}

// Applies the scaling mode in force. Fixed uses the limits set before, automatic leaves them to
// Qwt, and smart takes them from the store's ranges. Automatic and smart also send the limits to
// the dialog; fixed does not, as its limits come from there or from the freeze in
// setAutoScaleMode.
void TracePlot::scaleAxes()
{
    const int iAxis = currentAxis(showI, showdI);
    switch (scalingInForce(autoScaleMode, store.xLength())) {
    case Scaling::fixed:
        setAxisScale(QwtPlot::xBottom, fixedScales.min_U, fixedScales.max_U);
        if (showdI) {
            setAxisScale(QwtPlot::yLeft, fixedScales.min_dI, fixedScales.max_dI);
            if (showI)
                setAxisScale(QwtPlot::yRight, fixedScales.min_I, fixedScales.max_I);
        } else {
            setAxisScale(QwtPlot::yLeft, fixedScales.min_I, fixedScales.max_I);
        }
        return;
    case Scaling::automatic:
        // setAxisScale switches automatic scaling off for its axis, so fixed or smart scaling or a
        // zoom may have left some axes frozen. One such axis is enough to release all three.
        for (int axis : kPlotAxes) {
            if (!axisAutoScale(axis)) {
                for (int each : kPlotAxes)
                    setAxisAutoScale(each, true);
                break;
            }
        }
        reportAxisLimits();
        return;
    case Scaling::smart:
        break;
    }

    TraceRanges shown;
    if (dispMode == 0) {
        shown = store.ranges(0);
    } else if (dispMode == 1) {
        shown = store.ranges(TraceStore::averageIndex);
    } else {
        // With every trace on show the limits must enclose them all, so the ranges of the stored
        // slots are merged. With none stored the axes keep their present scale.
        const uint stored = store.stored();
        if (stored == 0)
            return;
        TraceRanges all[TraceStore::maxSlots];
        for (uint s = 0; s < stored; ++s)
            all[s] = store.ranges(int(s));
        shown = mergeRanges(all, stored);
    }
    setAxisScale(QwtPlot::xBottom, shown.min_U, shown.max_U);
    if (showdI) {
        setAxisScale(QwtPlot::yLeft, shown.min_dI, shown.max_dI);
        if (showI)
            setAxisScale(iAxis, shown.min_I, shown.max_I);
    } else {
        setAxisScale(QwtPlot::yLeft, shown.min_I, shown.max_I);
    }
    graphDialog->setScales(shown.min_U, shown.max_U, shown.min_I, shown.max_I, shown.min_dI, shown.max_dI);
}

void TracePlot::reportAxisLimits()
{
    // Automatic scaling computes its divisions only when asked (a replot
    // does it too late for us): compute those of this redraw now, so the
    // dialog, and the settings and data files written from it, hold the
    // limits the axes are about to show.
    updateAxes();
    const AxisLimits u = shownLimits(*this, QwtPlot::xBottom);
    const AxisLimits left = shownLimits(*this, QwtPlot::yLeft);
    const AxisLimits right = shownLimits(*this, QwtPlot::yRight);
    // Mirrors currentAxis: whenever derivatives are shown they own the left axis and currents
    // belong to the right. For a family that is not shown, the dialog receives the limits of the
    // axis left over.
    const AxisLimits i = showdI ? right : left;
    const AxisLimits dI = showdI ? left : right;
    graphDialog->setScales(u.min, u.max, i.min, i.max, dI.min, dI.max);
}

void TracePlot::setAutoScaleMode(char mode)
{
    // Freezes the view only on the change into fixed mode. Choosing fixed again while it is
    // already on must not overwrite limits entered since.
    if (mode == 0 && autoScaleMode != 0) {
        // Before the first redraw the axes hold no divisions yet (0 to 0);
        // freeze what the next redraw would show instead.
        updateAxes();
        captureFixedScales(fixedScales, showI, showdI, shownLimits(*this, QwtPlot::xBottom),
                           shownLimits(*this, QwtPlot::yLeft), shownLimits(*this, QwtPlot::yRight));
        // The old mode is still set here, so if the dialog answers with scalesChanged,
        // setFixedScales stores the limits without redrawing.
        graphDialog->setScales(fixedScales.min_U, fixedScales.max_U, fixedScales.min_I, fixedScales.max_I,
                               fixedScales.min_dI, fixedScales.max_dI);
    }
    autoScaleMode = mode;
    updatePlot();
}

void TracePlot::setFixedScales(double min_U, double max_U, double min_I, double max_I, double min_dI,
                               double max_dI)
{
    // Kept in every mode, but the redraw is needed only when these limits are the ones on the
    // axes.
    fixedScales = {min_U, max_U, min_I, max_I, min_dI, max_dI};
    if (autoScaleMode == 0)
        updatePlot();
}

void TracePlot::setScalesType(bool logU, bool logI, bool logdI)
{
    log_U = logU;
    log_I = logI;
    log_dI = logdI;
    // The log flags take effect through new scale engines, which enableCurves creates before it
    // redraws.
    enableCurves(showI, showdI);
}

void TracePlot::setZoomMode(bool on)
{
    zoomMode = on;
    if (on) {
        // Brings the divisions up to date, then sets each axis to the limits it already has. That
        // ends automatic scaling without moving the view, and updatePlot leaves the axes alone
        // while zoomMode is set, so new data cannot shift them.
        updateAxes();
        for (int axis : kPlotAxes) {
            const AxisLimits shown = shownLimits(*this, axis);
            setAxisScale(axis, shown.min, shown.max);
        }
    } else {
        updatePlot();
    }
}

// Brings titles, axes, scale engines and curve attachment in line with the two flags and dispMode.
// Anything that changes one of these has to come through here, or a curve may stay attached to the
// wrong axis.
void TracePlot::enableCurves(bool currents, bool derivatives)
{
    showI = currents;
    showdI = derivatives;

    const AxisTitles titles = axisTitles(showI, showdI);
    if (titles.bottomChanged)
        setAxisTitle(QwtPlot::xBottom, titles.bottom);
    if (titles.leftEnabled)
        setAxisTitle(QwtPlot::yLeft, titles.left);
    if (titles.rightEnabled)
        setAxisTitle(QwtPlot::yRight, titles.right);
    enableAxis(QwtPlot::yLeft, titles.leftEnabled);
    enableAxis(QwtPlot::yRight, titles.rightEnabled);

    const LogAxes logs = logAxes(showI, showdI, log_U, log_I, log_dI);
    // The plot takes ownership of an engine and deletes the one it replaces, so each axis needs a
    // new object of its own.
    auto engine = [](bool log) -> QwtScaleEngine* {
        if (log)
            return new QwtLogScaleEngine;
        return new QwtLinearScaleEngine;
    };
    setAxisScaleEngine(QwtPlot::yLeft, engine(logs.left));
    setAxisScaleEngine(QwtPlot::yRight, engine(logs.right));
    setAxisScaleEngine(QwtPlot::xBottom, engine(logs.bottom));

    // Mode 0 attaches slot 0 only, mode 1 no slot because the average curves take over, and any
    // other mode all slots up to the capacity: with 10, slots 0 to 9.
    const uint shownSlots = dispMode == 0 ? 1 : dispMode == 1 ? 0 : store.capacity();
    const int iAxis = currentAxis(showI, showdI);
    auto place = [this](QwtPlotCurve* curve, bool attached, int yAxis) {
        curve->setAxes(QwtPlot::xBottom, yAxis);
        if (attached)
            curve->attach(this);
        else
            curve->detach();
    };
    place(avgCurveI, dispMode == 1 && showI, iAxis);
    place(avgCurvedI, dispMode == 1 && showdI, derivativeAxis());
    // Goes through all slots, so those left over from an earlier mode or a larger capacity are
    // detached.
    for (uint i = 0; i < TraceStore::maxSlots; ++i) {
        place(curvesI[i], showI && i < shownSlots, iAxis);
        place(curvesdI[i], showdI && i < shownSlots, derivativeAxis());
    }

    // Null only during buildView, when scaleAxes has no dialog to report limits to yet.
    if (graphDialog)
        updatePlot();
}

void TracePlot::setDispMode(int mode)
{
    // Set before enableCurves, which reads it to decide which curves to attach.
    dispMode = mode;
    const char* text = mode == 0 ? "Disp:NRM" : mode == 1 ? "Disp:AVG" : "Disp:ENV";
    dispLabel->setText(QStringLiteral("<font color=yellow>%1</font>").arg(QLatin1String(text)));
    enableCurves(showI, showdI);
    updatePlot();
}

void TracePlot::enableGrid(bool xMaj, bool xMin, bool yMaj, bool yMin)
{
    grid->enableX(xMaj);
    grid->enableXMin(xMin);
    grid->enableY(yMaj);
    grid->enableYMin(yMin);
    replot();
}

// Qwt takes these numbers as upper limits, not exact counts, and picks round steps within them.
// The replot recomputes the divisions.
void TracePlot::setGridMaxInt(int bottomMaj, int bottomMin, int leftMaj, int leftMin, int rightMaj, int rightMin)
{
    setAxisMaxMajor(QwtPlot::xBottom, bottomMaj);
    setAxisMaxMinor(QwtPlot::xBottom, bottomMin);
    setAxisMaxMajor(QwtPlot::yLeft, leftMaj);
    setAxisMaxMinor(QwtPlot::yLeft, leftMin);
    setAxisMaxMajor(QwtPlot::yRight, rightMaj);
    setAxisMaxMinor(QwtPlot::yRight, rightMin);
    replot();
}

void TracePlot::setPlotStyleLines(QPen& pen_I, int symbol_I, QSize size_I, bool fit_I, QPen& pen_dI,
                                  int symbol_dI, QSize size_dI, bool fit_dI)
{
    // The dialog's pens carry width, style, cap and join; the colour stays
    // the curve's own. Width 0 is the cosmetic hairline; a wider line keeps
    // its width when the plot is printed.
    auto restyle = [](QwtPlotCurve* curve, const QPen& dialogPen, int symbol, QSize size, bool fit) {
        QPen pen = dialogPen;
        // The brush carries the colour, so each slot keeps its own faded tone although all curves
        // of a family share one dialog pen.
        pen.setBrush(curve->pen().brush());
        curve->setPen(pen);
        const QColor colour = pen.color();
        // The curve owns its symbol and deletes the previous one, so a symbol object cannot be
        // shared between curves.
        curve->setSymbol(new QwtSymbol(static_cast<QwtSymbol::Style>(symbolStyle(symbol)),
                                       QBrush(colour, Qt::SolidPattern), pen, size));
        curve->setCurveAttribute(QwtPlotCurve::Fitted, fit);
    };
    restyle(avgCurveI, pen_I, symbol_I, size_I, fit_I);
    restyle(avgCurvedI, pen_dI, symbol_dI, size_dI, fit_dI);
    for (uint i = 0; i < TraceStore::maxSlots; ++i) {
        restyle(curvesI[i], pen_I, symbol_I, size_I, fit_I);
        restyle(curvesdI[i], pen_dI, symbol_dI, size_dI, fit_dI);
    }
    replot();
}

// Detached curves get the hint too, so the setting still holds when a change of display mode
// attaches them.
void TracePlot::setAntialiasing(bool on)
{
    avgCurveI->setRenderHint(QwtPlotItem::RenderAntialiased, on);
    avgCurvedI->setRenderHint(QwtPlotItem::RenderAntialiased, on);
    for (uint i = 0; i < TraceStore::maxSlots; ++i) {
        curvesI[i]->setRenderHint(QwtPlotItem::RenderAntialiased, on);
        curvesdI[i]->setRenderHint(QwtPlotItem::RenderAntialiased, on);
    }
    replot();
}

void TracePlot::openGraphDialog()
{
    graphDialog->show();
}

void TracePlot::writeGraphSettings(QString fileName)
{
    graphDialog->writeSettings(fileName);
}

void TracePlot::writeGraphSettings(QSettings& settings)
{
    graphDialog->writeSettings(settings);
}

void TracePlot::readGraphSettings(QString fileName)
{
    graphDialog->readSettings(fileName);
}

void TracePlot::setGraphDialogWritesOnDestruction(bool on)
{
    graphDialog->setWritesOnDestruction(on);
}

// Keeps the overlays in place as the canvas is resized: the frame panel along the bottom, the mode
// label at the top right. For a contents rectangle at (1, 1) sized 400 by 300, right and bottom
// are 400 and 300, so a panel 20 high starts at y = 280 and a label 50 wide at x = 348.
bool TracePlot::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == canvas() && event->type() == QEvent::Resize && framePanel) {
        const QRect r = canvas()->contentsRect();
        const int panelHeight = framePanel->sizeHint().height();
        framePanel->setGeometry(r.left(), r.bottom() - panelHeight, r.width(), panelHeight);
        const QSize label = dispLabel->sizeHint();
        dispLabel->setGeometry(r.right() - 2 - label.width(), r.top() + 2, label.width(), label.height());
    }
    // QwtPlot watches its canvas through this same filter, so the event must be passed on even
    // after it was handled here.
    return QwtPlot::eventFilter(watched, event);
}
