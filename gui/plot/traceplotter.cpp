// The plot page: construction, the bindings to the main window's actions,
// display modes and curve families, zoom, the time base and the data on
// screen.
#include "traceplotter.h"

#include "appconstants.h"
#include "frametimetext.h"
#include "ui_mainwin.h"
#include "traceplot.h"
#include "tracezoomer.h"

#include <qwt_picker_machine.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_picker.h>

#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char* const kNewSession = "New Session";

} // namespace

// The steps depend on each other. buildView creates the plot, whose scroll bar and time label are
// taken over below, and the picker. makeConnections dereferences all of these and the actions
// copied from `ui`. Only then are the settings read, so that actions they change already reach
// their slots.
TracePlotter::TracePlotter(QWidget* parent, Ui_MainWinClass* ui, const AutoSavePreferences* autoSavePreferences)
    : QWidget(parent), autoSavePreferences(autoSavePreferences)
{
    buildView();

    actionTo_Printer = ui->actionTo_Printer;
    actionTo_PDF = ui->actionTo_PDF;
    actionTo_SVG = ui->actionTo_SVG;
    actionZoom = ui->actionZoom;
    actionIV_Trace = ui->actionIV_Trace;
    actionIEDF_Trace = ui->actionIEDF_Trace;
    actionNormal = ui->actionNormal;
    actionAverage = ui->actionAverage;
    actionEnvelope = ui->actionEnvelope;
    actionErase_Data = ui->actionErase_Data;
    actionSettings = ui->actionSettings;
    traceAvgBox = ui->traceAvgBox;
    dispModeShortcut = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_D), this);
    dispModeShortcut->setObjectName(QStringLiteral("dispModeShortcut"));
    dispModeShortcut->setContext(Qt::WindowShortcut);
    frameScrollBar = plot->frameScrollBar;
    timeLabel = plot->timeLabel;

    makeConnections();

    // An empty name reads the settings file rather than a data file.
    readSettings(13, QString());
    // Called outright because toggled fires only on a change: an action left in the state it
    // already had would never reach the plot. The same holds for enableCurves below.
    enableZoomMode(actionZoom->isChecked());
    enableCurves();
    // Cumulative average until the main window chooses another.
    plot->setAvgEnv(0);
    // Checking an action from code emits no triggered signal, so the mode must be handed to the
    // plot here.
    setDispMode();
    modified = false;
}

TracePlotter::~TracePlotter() = default;

void TracePlotter::buildView()
{
    plot = new TracePlot(this);
    plot->setContentsMargins(0, 0, 0, 0);

    sessionLabel = new QLabel(QString::fromLatin1(kNewSession), this);
    sessionLabel->setObjectName(QStringLiteral("sessionLabel"));
    sessionLabel->setAlignment(Qt::AlignHCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sessionLabel, 0);
    layout->addWidget(plot, 0);
    setContextMenuPolicy(Qt::NoContextMenu);

    QWidget* canvas = plot->canvas();
    // One zoomer for each pair of axes, so that the curves on the top and right axes can be zoomed
    // as well as those on the bottom and left.
    zoomerBottomLeft = new TraceZoomer(QwtPlot::xBottom, QwtPlot::yLeft, canvas);
    zoomerTopRight = new TraceZoomer(QwtPlot::xTop, QwtPlot::yRight, canvas);

    panner = new QwtPlotPanner(canvas);
    panner->setMouseButton(Qt::MiddleButton, Qt::NoModifier);

    picker = new QwtPlotPicker(QwtPlot::xBottom, QwtPlot::yLeft, QwtPicker::CrossRubberBand,
                               QwtPicker::ActiveOnly, canvas);
    // The picker owns the state machine and deletes it. With this one a single click selects a
    // point.
    picker->setStateMachine(new QwtPickerClickPointMachine);
    picker->setRubberBandPen(QPen(Qt::red));
    picker->setTrackerPen(QPen(Qt::white));
}

void TracePlotter::makeConnections()
{
    connect(plot, &TracePlot::ionFluxDensityChanged, this, &TracePlotter::ionFluxDensityChanged);
    connect(actionIV_Trace, &QAction::toggled, this, &TracePlotter::enableCurves);
    connect(actionIEDF_Trace, &QAction::toggled, this, &TracePlotter::enableCurves);
    // valueChanged is silent when the value stays the same, so code that changes only timeRes or
    // acqStart must call setTimeBase itself.
    connect(frameScrollBar, &QScrollBar::valueChanged, this, &TracePlotter::setTimeBase);
    // triggered, not toggled: code that checks several of these actions in turn would otherwise
    // run setDispMode while the set is half changed. Such code calls setDispMode once at its end.
    for (QAction* action : {actionNormal, actionAverage, actionEnvelope})
        connect(action, &QAction::triggered, this, &TracePlotter::setDispMode);
    connect(dispModeShortcut, &QShortcut::activated, this, &TracePlotter::changeDispMode);
    connect(actionTo_Printer, &QAction::triggered, this, &TracePlotter::printPrinter);
    connect(actionTo_PDF, &QAction::triggered, this, &TracePlotter::printPDF);
    connect(actionTo_SVG, &QAction::triggered, this, &TracePlotter::printSVG);
    connect(actionZoom, &QAction::toggled, this, &TracePlotter::enableZoomMode);
    connect(picker, qOverload<const QPoint&>(&QwtPicker::moved), this, &TracePlotter::moved);
    connect(picker, qOverload<const QPolygon&>(&QwtPicker::selected), this, &TracePlotter::selected);
    connect(actionErase_Data, &QAction::triggered, this, &TracePlotter::clearData);
    connect(actionSettings, &QAction::triggered, plot, &TracePlot::openGraphDialog);
}

// Zooming and picking exclude each other: the zoomers and the panner work while `on` is true, the
// picker while it is false.
void TracePlotter::enableZoomMode(bool on)
{
    plot->setZoomMode(on);
    // Brings the axis scales up to date before the zoomers take them as their base.
    plot->replot();
    panner->setEnabled(on);
    for (TraceZoomer* zoomer : {zoomerBottomLeft, zoomerTopRight}) {
        zoomer->setEnabled(on);
        // Zooming starts from the view shown now.
        zoomer->setZoomBase(true);
        // Offset 0 goes to the base of the zoom stack, the view just recorded.
        zoomer->zoom(0);
    }
    picker->setEnabled(!on);
}

// Translates the checked action into the plot's number: 0 normal, 1 average, 2 envelope. Normal is
// tested first and wins if several are checked. With none checked, average is checked, so the
// actions again show the mode in use.
void TracePlotter::setDispMode()
{
    int mode = 1;
    if (actionNormal->isChecked()) {
        mode = 0;
    } else if (actionEnvelope->isChecked()) {
        mode = 2;
    } else if (!actionAverage->isChecked()) {
        actionAverage->setChecked(true);
    }
    plot->setDispMode(mode);
}

void TracePlotter::changeDispMode()
{
    // Average, envelope, normal, and round again.
    const bool fromAverage = actionAverage->isChecked();
    // Both flags are read before any action changes, since the calls below overwrite what they are
    // read from. At most one flag is true, so exactly one of the three calls passes true: from
    // envelope they pass false, false, true and normal follows. From normal, or with nothing
    // checked, average follows.
    const bool fromEnvelope = !fromAverage && actionEnvelope->isChecked();
    actionAverage->setChecked(!fromAverage && !fromEnvelope);
    actionEnvelope->setChecked(fromAverage);
    actionNormal->setChecked(fromEnvelope);
    setDispMode();
}

void TracePlotter::enableCurves()
{
    // One of the two families is always shown: unchecking the last one
    // brings the IEDF back, whose toggle runs this again.
    if (!actionIV_Trace->isChecked() && !actionIEDF_Trace->isChecked()) {
        actionIEDF_Trace->setChecked(true);
        // The nested run, made directly inside setChecked, has already given the plot its
        // families.
        return;
    }
    plot->enableCurves(actionIV_Trace->isChecked(), actionIEDF_Trace->isChecked());
}

void TracePlotter::setTimeBase()
{
    // The scroll bar counts frames from 1.
    const int frame = frameScrollBar->value() - 1;
    // With acqStart 100, timeRes 50 and the scroll bar at 3, frame is 2 and the label shows the
    // text for 200 us.
    const double microseconds = acqStart + frame * timeRes;
    timeLabel->setText(frameTimeText(microseconds));
    // A scroll bar value of 0 gives frame -1, which would turn into a huge unsigned index without
    // the clamp.
    plot->setCurrentFrame(uint(std::max(frame, 0)));
}

int TracePlotter::addData(double* data, uint xLength, uint yLength, double newTimeRes, uint newAcqStart)
{
    // A NaN step never equals the one stored, so it always updates the label.
    if (!(newTimeRes == timeRes) || newAcqStart != acqStart) {
        timeRes = newTimeRes;
        acqStart = newAcqStart;
        // The scroll bar may not move for the new data, so the label is refreshed here, after both
        // members hold the new values.
        setTimeBase();
    }
    // A refused or unallocatable acquisition has been reported by the plot;
    // the page still counts the data set as changed.
    plot->addData(data, xLength, yLength, true);
    // The label and the flag are set before the autosave, because a successful one calls
    // markSaved, which shows the file's name and clears the flag. Set afterwards, they would hide
    // that the data is on disk.
    markNewSession();
    modified = true;
    return autoSaveData();
}

int TracePlotter::addData(double* data, uint xLength, uint yLength, double newTimeRes, uint newAcqStart,
                          QStringList& held)
{
    // From here to the reset below, report appends to the caller's list instead of opening a box.
    // The pointer must not outlive the call, as the list belongs to the caller.
    heldMessages = &held;
    const int result = addData(data, xLength, yLength, newTimeRes, newAcqStart);
    heldMessages = nullptr;
    return result;
}

void TracePlotter::clearData()
{
    plot->clearData();
    markCleared();
}

bool TracePlotter::save()
{
    return false;
}

void TracePlotter::report(const QString& text)
{
    if (heldMessages)
        heldMessages->append(text);
    else
        showCritical(text);
}

// Leaves the modified flag to the caller: addData sets it, markCleared clears it.
void TracePlotter::markNewSession()
{
    sessionLabel->setText(QString::fromLatin1(kNewSession));
}

void TracePlotter::markCleared()
{
    markNewSession();
    modified = false;
    // Emitted last, so that a slot asking for sessionName or isModified sees the cleared state.
    emit dataCleared();
}

void TracePlotter::markSaved(const QString& fileName)
{
    sessionLabel->setText(fileName);
    modified = false;
}

uint TracePlotter::avgCount() const
{
    return plot->avgCount();
}

bool TracePlotter::holdsTraces() const
{
    return plot->traceStore().stored() > 0;
}

const double* TracePlotter::dataSetTrace(uint& frames, uint& points) const
{
    const TraceStore& store = plot->traceStore();
    // Both sizes are set even when null is returned, so a caller must test the pointer, not the
    // sizes.
    frames = store.xLength();
    points = store.yLength();
    if (store.holdsTrace(TraceStore::averageIndex))
        return store.avgTrace();
    return store.holdsTrace(0) ? store.traces(0) : nullptr;
}

QString TracePlotter::sessionName() const
{
    return sessionLabel->text();
}

void TracePlotter::setAvgEnv(int value)
{
    plot->setAvgEnv(value);
    // The ring is empty: the label must not name a file that the next save
    // would overwrite with nothing.
    markCleared();
}

void TracePlotter::setRemPoints(int start, int end)
{
    plot->setRemPoints(start, end);
}

void TracePlotter::setFluxIonConstant(double value)
{
    plot->setFluxIonConstant(value);
}

double TracePlotter::fluxIonConstant() const
{
    return plot->traceStore().fluxIonConstant();
}

void TracePlotter::showCritical(const QString& text)
{
    // Blocks until the user answers, which is why addData for the scan loop holds its messages
    // back.
    QMessageBox::critical(this, QString::fromLatin1(APP_TITLE), text, QMessageBox::Ok);
}

void TracePlotter::moved(QPoint)
{
}

void TracePlotter::selected(QPolygon)
{
}
