#include "traceplot.h"

#include "appconstants.h"
#include "graphdialog.h"

#include <QMessageBox>
#include <QString>

#include <algorithm>

TracePlot::TracePlot(QWidget* parent)
    : QwtPlot(parent)
{
    store.setHooks({
        [this] { releaseCurveData(); },
        [this](double value) { emit ionFluxDensityChanged(value); },
        // The store has emptied itself: the canvas must not go on showing
        // the lost traces behind the message.
        [this](quint64 bytes) {
            replot();
            reportAllocationFailure(bytes);
        },
    });
    buildView();
    // The plot redraws only where this class asks for it.
    setAutoReplot(false);
}

TracePlot::~TracePlot()
{
    // Curves die with the plot; none may read an array after the store is gone.
    releaseCurveData();
    tearDownView();
    store.setHooks({});
}

int TracePlot::addData(double* data, uint xLength, uint yLength, bool redraw)
{
    if (!store.addData(data, xLength, yLength))
        return 0;
    updateFramePanel();
    if (redraw)
        updatePlot();
    return 1;
}

int TracePlot::addData(double* data, uint xLength, uint yLength)
{
    return addData(data, xLength, yLength, true);
}

void TracePlot::setAvgEnv(int value)
{
    store.setAvgEnv(value);
    replot();
}

void TracePlot::clearData()
{
    store.clearData();
    replot();
}

void TracePlot::removePoints(int start, int end)
{
    store.removePoints(start, end);
    updatePlot();
}

void TracePlot::setRemPoints(int start, int end)
{
    // The graph dialog's spin boxes clamp to 0 to 100 and send the values
    // back through removePoints, so dialog and plot agree.
    graphDialog->setRemPoints(start, end);
}

void TracePlot::setAverageFromFile(double* data, uint count, uint avgCount)
{
    if (store.setAverageFromFile(data, count, avgCount))
        updatePlot();
}

void TracePlot::setCurrentFrame(uint frame)
{
    if (store.setCurrentFrame(frame))
        updatePlot();
}

void TracePlot::setDerivativeMethod(int method)
{
    store.setDerivativeMethod(method);
    updatePlot();
}

void TracePlot::setFluxIonConstant(double value)
{
    store.setFluxIonConstant(value);
}

void TracePlot::getData(double**& traces, double**& dIdV, double*& avgTrace, double*& avgdIdV, uint& yLength,
                        uint& xLength, uint& stored, bool& cumulative, uint& avgCount) const
{
    store.getData(traces, dIdV, avgTrace, avgdIdV, yLength, xLength, stored, cumulative, avgCount);
}

void TracePlot::getRemPoints(uint& start, uint& end) const
{
    store.getRemPoints(start, end);
}

void TracePlot::getFlux(double*& flux, uint& fluxSize) const
{
    store.getFlux(flux, fluxSize);
}

int TracePlot::allocateBuffers()
{
    return store.allocateBuffers();
}

void TracePlot::reportAllocationFailure(quint64 bytes)
{
    QMessageBox::critical(this, QString::fromLatin1(APP_TITLE),
                          QStringLiteral("Failed to allocate dynamic memory of %1 Bytes").arg(bytes),
                          QMessageBox::Ok);
}
