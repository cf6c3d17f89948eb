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
#include <QStringList>
#include <QWidget>

#include "autosavepreferences.h"
#include "datablock.h"
#include "nativefilewriter.h"

class QAction;
class QComboBox;
class QDateTime;
class QLabel;
class QPrinter;
class QScrollBar;
class QSettings;
class QShortcut;
class QwtPlotPanner;
class QwtPlotPicker;
class TracePlot;
class TraceZoomer;
class Ui_MainWinClass;
class IniPartFile;
struct DataFileLocation;

class TracePlotter : public QWidget
{
    Q_OBJECT

public:
    TracePlotter(QWidget* parent, Ui_MainWinClass* ui, const AutoSavePreferences* autoSavePreferences);
    ~TracePlotter() override;

    // Takes one acquisition buffer (copied before returning) with its time
    // base [us]. Returns the result of autosave: true when autosave is off or
    // the file was written.
    int addData(double* data, uint xLength, uint yLength, double timeRes, uint acqStart);
    // The same for the scan loop: a failed autosave's messages are handed
    // back in `heldMessages` instead of shown, so that the loop can stop the
    // unit before the user reads them.
    int addData(double* data, uint xLength, uint yLength, double timeRes, uint acqStart,
                QStringList& heldMessages);
    uint avgCount() const;
    // Whether the page holds a trace, whatever its acquisition count says
    // (a file may hold traces under a count of 0).
    bool holdsTraces() const;
    // The data set's voltages and currents in the trace store's layout: its
    // average, or its newest trace while it holds no average; null when it
    // holds no trace.
    const double* dataSetTrace(uint& frames, uint& points) const;
    QString sessionName() const;
    bool isModified() const { return modified; }
    // Restarts the plot's average, which empties the ring: the page then
    // holds a new session, as after clearData.
    void setAvgEnv(int value);
    void setRemPoints(int start, int end);
    void setFluxIonConstant(double value);
    // The constant the flux is computed with.
    double fluxIonConstant() const;

    // The group "TracePlotter" into `fileName`, or into the settings file
    // when the name is empty. True when the file was written without error.
    bool writeSettings(QString fileName);
    void writeSettings(QSettings& settings);
    // The graph dialog's group into `settings`, for the window's close,
    // which writes every group of the settings file in one step; the dialog
    // then no longer writes its own as it is destroyed.
    void writeGraphSettings(QSettings& settings);
    void setGraphDialogWritesOnDestruction(bool on);
    // Reads the group from `fileName` (the settings file when empty). The
    // zoom switch and the four directories come only from the settings file.
    // Returns whether a data block of `version` carries an average.
    bool readSettings(int version, QString fileName);

    // The main window's save: `leadingGroups` (the main window's "Header"
    // and "MainWin", the export dialog's "ExportOptions"), then this page's
    // "TracePlotter" and the graph dialog's "GraphDialog" go into one
    // settings object on a temporary INI file, which is checked; then the
    // INI part and the data block replace the target in one commit. The
    // target is not emptied first: a failed save leaves the earlier file as
    // it was, keeps the modified flag and says why.
    bool writeNative(QString& fileName, const IniGroupsWriter& leadingGroups);

    // The open command's readers over the bytes it loaded and checked once.
    // A native file's block at `location` with its staged INI part; the
    // block is checked whole before anything on screen changes.
    bool openV13(QString& fileName, const char* data, qint64 size, const DataFileLocation& location,
                 const IniPartFile& ini);
    // An all-binary file of version 10 or 11, checked whole the same way.
    int open(const QString& fileName, const char* data, qint64 size);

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
    // The page's own groups and the data block, as an autosave file holds
    // them; written whole or not at all.
    bool writeNative(QString& fileName);
    // Exports replace the target only when complete.
    bool writeSpreadSheet(QString& fileName, QString& header, bool iedf, bool iv, bool results, bool average,
                          QString sep);
    bool writeMatlab(QString& fileName, bool average);
    // A native file of version 12 or 13; `offset` is the first byte after
    // its version word. The file is checked whole before anything on screen
    // changes; traces keep their order.
    bool openV13(QString& fileName, int offset, int version);
    // An all-binary file of version 10 or 11, checked whole the same way; a
    // null name asks for one.
    int open(QString fileName);
    int open();

public slots:
    // The display mode of the checked display action to the plot: the
    // actions' own slot, and the step after readSettings, which only checks
    // the actions.
    void setDispMode();

private slots:
    void enableCurves();
    void setTimeBase();
    void printPrinter();
    void printPDF();
    void printSVG();
    void changeDispMode();
    void enableZoomMode(bool on);
    void moved(QPoint point);
    void selected(QPolygon polygon);

protected:
    // A critical message box titled APP_TITLE with the button OK.
    virtual void showCritical(const QString& text);
    // The local time that names an autosave file.
    virtual QDateTime autoSaveTime() const;

private:
    void buildView();
    void makeConnections();
    void markNewSession();
    // The ring emptied without a file read: a new session, nothing to save.
    void markCleared();
    // showCritical, or into the held messages while addData holds them.
    void report(const QString& text);
    // Clears the modified flag and shows the file's name.
    void markSaved(const QString& fileName);
    // Puts a checked data block into the plot, which the caller has cleared.
    bool installBlock(const DataBlock& block);
    // Selects the frame stored in a file once the traces are in.
    void showStoredFrame(quint32 frame);
    // The bad-format message of the open command; false for the caller.
    bool refuseFormat(const QString& fileName);
    // The message for a data block the readers refused; the announced
    // sizes name the bytes of one trace when they are too large.
    void reportRefusedBlock(const QString& fileName, DataBlockError error, quint32 yLength, quint32 xLength);
    // Writes the autosave file of the acquisition just added.
    bool autoSaveData();
    // The page's own groups, as an autosave file holds them.
    IniGroupsWriter pageGroups(const IniGroupsWriter& leadingGroups);
    // The message for a native file that was not written, or the file's
    // name shown as saved; the result's verdict.
    bool reportNativeWrite(const QString& fileName, const NativeFileResult& result);
    // Asks for the name of a PDF or SVG file, `suffix` added to a name
    // without one; an existing file is replaced only after the question.
    // Null when cancelled or declined.
    QString printFileName(const QString& caption, const QString& filter, const QString& suffix);

    TracePlot* plot = nullptr;
    const AutoSavePreferences* autoSavePreferences = nullptr;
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
    QStringList* heldMessages = nullptr; // set only inside addData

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
