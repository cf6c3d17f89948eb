#pragma once
// The plot page of the main window: the session label above the trace plot,
// two zoomers, a panner and a picker on the plot's canvas, and the main
// window's graph actions and sweep-average box bound to the plot. The page
// keeps the time base of the acquisition on screen, the modified flag of the
// data set, the four directories the file dialogs start from and the
// settings group "TracePlotter"; it prints the plot and carries the data-file
// and export members. GUI thread only.
//
// The display mode has no copy here: the checked one of actionNormal,
// actionAverage and actionEnvelope is the state.

#include <QPoint>
#include <QPolygon>
#include <QString>
#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QPrinter;
class QScrollBar;
class QSettings;
class QShortcut;
class QwtPlotPanner;
class QwtPlotPicker;
class SettingsDialog;
class TracePlot;
class TraceZoomer;
class Ui_MainWinClass;

class TracePlotter : public QWidget
{
    Q_OBJECT

public:
    TracePlotter(QWidget* parent, Ui_MainWinClass* ui, SettingsDialog* settingsDialog);
    ~TracePlotter() override;

    // Takes one acquisition buffer (copied before returning) with its time
    // base [us]. Returns the result of autosave: true when autosave is off or
    // the file was written.
    int addData(double* data, uint xLength, uint yLength, double timeRes, uint acqStart);
    uint avgCount() const;
    QString sessionName() const;
    bool isModified() const { return modified; }
    void setAvgEnv(int value);
    void setRemPoints(int start, int end);
    void setFluxIonConstant(double value);

    // The group "TracePlotter" into `fileName`, or into the settings file
    // when the name is empty. True when the file was written without error.
    bool writeSettings(QString fileName);
    void writeSettings(QSettings& settings);
    // Reads the group from `fileName` (the settings file when empty). The
    // zoom switch and the four directories come only from the settings file.
    // Returns whether a data block of `version` carries an average.
    bool readSettings(int version, QString fileName);

    // The print slots without their dialogs. preparePrinter gives a printer
    // the document name, creator and orientation of the printer output; the
    // others print the plot and report a failure themselves. PDF and SVG
    // files are written whole or not at all.
    void preparePrinter(QPrinter& printer) const;
    bool printToPrinter(QPrinter& printer);
    bool printToPdf(const QString& fileName);
    bool printToSvg(const QString& fileName);

    TracePlot* tracePlot() const { return plot; }

    // Start locations of the file dialogs; the main window reads and writes
    // them directly.
    QString printDirName;
    QString saveDirName;
    QString exportDirName;
    QString openDirName;

signals:
    void ionFluxDensityChanged(double value);
    void dataCleared();

public slots:
    void clearData();
    // Stores nothing; the main window saves through writeNative.
    bool save();

private slots:
    void enableCurves();
    void setTimeBase();
    void printPrinter();
    void printPDF();
    void printSVG();
    void setDispMode();
    void changeDispMode();
    void enableZoomMode(bool on);
    void moved(QPoint point);
    void selected(QPolygon polygon);

protected:
    // A critical message box titled APP_TITLE with the button OK.
    virtual void showCritical(const QString& text);

private:
    void buildView();
    void makeConnections();
    void markNewSession();
    // Asks for the name of a PDF or SVG file; adds `suffix` when the name
    // has none. Null when cancelled.
    QString printFileName(const QString& caption, const QString& filter, const QString& suffix);

    TracePlot* plot = nullptr;
    SettingsDialog* settingsDialog = nullptr;
    TraceZoomer* zoomerBottomLeft = nullptr;
    TraceZoomer* zoomerTopRight = nullptr;
    QwtPlotPicker* picker = nullptr;
    QwtPlotPanner* panner = nullptr;
    QScrollBar* frameScrollBar = nullptr;
    QLabel* timeLabel = nullptr;
    QLabel* sessionLabel = nullptr;
    QShortcut* dispModeShortcut = nullptr;

    double timeRes = 1.0;  // frame step [us]
    uint acqStart = 0;     // start of frame 0 [us]
    bool modified = false;

    QAction* actionTo_Printer = nullptr;
    QAction* actionTo_PDF = nullptr;
    QAction* actionTo_SVG = nullptr;
    QAction* actionZoom = nullptr;
    QAction* actionIV_Trace = nullptr;
    QAction* actionIEDF_Trace = nullptr;
    QAction* actionNormal = nullptr;
    QAction* actionAverage = nullptr;
    QAction* actionEnvelope = nullptr;
    QAction* actionErase_Data = nullptr;
    QAction* actionSettings = nullptr;
    QComboBox* traceAvgBox = nullptr;
};
