#pragma once
// The trace plot: the store of the measured traces (ring, average,
// derivatives, ranges, flux; all arithmetic in TraceStore) and the Qwt plot
// that shows them. GUI thread only.
//
// Curves read the store's arrays directly (setRawSamples). Every operation
// that empties, frees or reallocates those arrays first runs
// releaseCurveData(), so no curve is left pointing into them.

#include "tracestore.h"

#include <qwt_plot.h>

#include <QPen>
#include <QSize>
#include <QString>
#include <QtGlobal>

class GraphDialog;
class QLabel;
class QScrollBar;
class QSettings;
class QwtPlotCurve;
class QwtPlotGrid;

class TracePlot : public QwtPlot
{
    Q_OBJECT

public:
    explicit TracePlot(QWidget* parent = nullptr);
    ~TracePlot() override;

    // Forwards the numbers of sweep points to leave out at both ends; they
    // come back through removePoints.
    void setRemPoints(int start, int end);
    // Installs the cumulative running sum read from a data file and redraws.
    void setAverageFromFile(double* data, uint count, uint avgCount);
    // Selects the time frame shown (clamped to the last frame).
    void setCurrentFrame(uint frame);
    void setFluxIonConstant(double value);

    // The plot's own arrays (not copies); slots 0 to stored-1 are valid until
    // the next addData, setAvgEnv or clearData.
    void getData(double**& traces, double**& dIdV, double*& avgTrace, double*& avgdIdV, uint& yLength,
                 uint& xLength, uint& stored, bool& cumulative, uint& avgCount) const;
    void getRemPoints(uint& start, uint& end) const;
    void getFlux(double*& flux, uint& fluxSize) const;

    // Acquisitions since the average was last restarted; the file readers
    // store the count read from the file.
    uint avgCount() const { return store.avgCount(); }
    void setAvgCount(uint count) { store.setAvgCount(count); }

    const TraceStore& traceStore() const { return store; }

    // Empties the ring for the dimensions held and grows the buffers to them.
    int allocateBuffers();
    // Hands the data of the current frame to the curves and redraws.
    void updatePlot();

    // Shows the current curves, the derivative curves, both or neither, and
    // sets the axis titles and scale engines to match.
    void enableCurves(bool showI, bool showdI);
    // DisplayMode: 0 newest trace, 1 average, 2 every stored trace.
    void setDispMode(int mode);
    void writeGraphSettings(QString fileName);
    void writeGraphSettings(QSettings& settings);
    void readGraphSettings(QString fileName);
    // GraphDialog::setWritesOnDestruction of the graph dialog.
    void setGraphDialogWritesOnDestruction(bool on);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The frame selector and the frame time, placed on the canvas; the plot
    // page drives them (it connects the scroll bar and sets the label text).
    QLabel* timeLabel = nullptr;
    QScrollBar* frameScrollBar = nullptr;

public slots:
    int addData(double* data, uint xLength, uint yLength, bool redraw);
    int addData(double* data, uint xLength, uint yLength);
    void setAvgEnv(int value);
    void clearData();
    void removePoints(int start, int end);
    void setDerivativeMethod(int method);

    // Settings from the graph dialog.
    void setFixedScales(double min_U, double max_U, double min_I, double max_I, double min_dI, double max_dI);
    void setScalesType(bool log_U, bool log_I, bool log_dI);
    void setAutoScaleMode(char mode);
    void enableGrid(bool xMaj, bool xMin, bool yMaj, bool yMin);
    void setGridMaxInt(int bottomMaj, int bottomMin, int leftMaj, int leftMin, int rightMaj, int rightMin);
    void setPlotStyleLines(QPen& pen_I, int symbol_I, QSize size_I, bool fit_I, QPen& pen_dI, int symbol_dI,
                           QSize size_dI, bool fit_dI);
    void setAntialiasing(bool on);

    void openGraphDialog();
    // Freezes the axes at the view shown while the zoomer works.
    void setZoomMode(bool on);

signals:
    void ionFluxDensityChanged(double value);

protected:
    // Tells the user that the trace buffers could not be allocated.
    virtual void reportAllocationFailure(quint64 bytes);

private:
    // Gives every curve an empty data series.
    void releaseCurveData();
    // Shows the frame selector for time-resolved data and hides it otherwise.
    void updateFramePanel();

    // Builds the canvas, grid, axes, curves, overlays and the graph dialog.
    void buildView();
    void buildOverlays();
    // Stops the dialog reaching a plot being destroyed and deletes the curves
    // that are not attached (attached ones the plot deletes itself).
    void tearDownView();
    void connectGraphDialog();
    void scaleAxes();
    void reportAxisLimits();
    void setCurveData(QwtPlotCurve* curve, const double* trace, const double* derivative, bool derivativeCurve);

    TraceStore store;

    int dispMode = 0;
    bool showI = true;
    bool showdI = true;
    bool log_U = false;
    bool log_I = false;
    bool log_dI = false;
    char autoScaleMode = 2;
    bool zoomMode = false;
    // Limits of fixed scaling; first set when fixed scaling is switched on.
    TraceRanges fixedScales;

    QwtPlotGrid* grid = nullptr;
    QwtPlotCurve* avgCurveI = nullptr;
    QwtPlotCurve* avgCurvedI = nullptr;
    QwtPlotCurve* curvesI[TraceStore::maxSlots] = {};
    QwtPlotCurve* curvesdI[TraceStore::maxSlots] = {};
    GraphDialog* graphDialog = nullptr;
    QWidget* framePanel = nullptr;
    QLabel* dispLabel = nullptr;
};
