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

#include <QtGlobal>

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

public slots:
    int addData(double* data, uint xLength, uint yLength, bool redraw);
    int addData(double* data, uint xLength, uint yLength);
    void setAvgEnv(int value);
    void clearData();
    void removePoints(int start, int end);
    void setDerivativeMethod(int method);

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

    TraceStore store;
};
