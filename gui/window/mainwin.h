#pragma once
// The program's one top-level window: it owns the controller object for the
// whole run, the acquisition thread, the plot page and the two dialogs, and
// turns the state of its controls into controller calls. The members are
// spread over files by family: construction and wiring (mainwin.cpp), the
// scan loop (mainwinscan.cpp), the controller settings (mainwincontroller.cpp),
// connecting (mainwinconnect.cpp), the status bar (mainwinstatus.cpp), the
// settings store (mainwinsettings.cpp), data sets and the close
// (mainwinfiles.cpp), the export command (mainwinexport.cpp), layouts and
// modes (mainwinlayout.cpp), help and about (mainwinhelp.cpp), the console
// page (mainwinconsole.cpp) and the flux display (mainwinflux.cpp).

#include <QByteArray>
#include <QMainWindow>
#include <QString>

#include "RaftonCntrl.h"
#include "consolelogfollower.h"
#include "ui_mainwin.h"
#include "sweepsettings.h"
#include "transactionthread.h"

#include <array>
#include <memory>
#include <optional>

class ExportFileDialog;
class FluxConstantValidator;
class QAction;
class QAbstractButton;
class QCloseEvent;
class QLabel;
class QSettings;
class QTimer;
class SettingsDialog;
class TracePlotter;

class MainWin : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWin(QWidget* parent = nullptr);
    ~MainWin() override;

protected:
    // The window's close handling; it starts with deferClose.
    void closeEvent(QCloseEvent* event) override;

    void makeConnections();
    void setupStatusBar();

protected slots:
    // scan loop
    void startScan();
    void updateMeasuredData();

    // controller settings
    void setScanVoltages();
    void setScanType();
    void setSyncScanParameters();
    void getSyncFreq(bool resynchronize);
    void setMRange();
    void setDefVoltages();
    void setAutoDelays();
    void setSettlingDelays();
    void setMeasureVoltageChannel();
    void setSweepAverage();
    void setAverageHW();
    void setLogging(bool useSeparateFiles);
    void setMaxIonEnergyRange();
    void setScanParameters();

    // the unit
    void connectRafton(bool on);
    void calibrateRafton();

    // status bar
    void updateStatusBar();
    void updateProgressBar();

    // settings store
    void writeSettings(QString fileName);
    void writeSettings();
    void readSettings(QString fileName);
    void readSettings();
    void loadDefConf();

    // data sets
    void openData();
    void save(QString fileName);
    void save();
    void saveAs();

    // export
    void exportData();

    // layouts and modes
    void setAdvancedMode();
    void setProficientControls();
    void setBottomFrame();
    void setLayout();
    void setFullScreen();

    // help, about, console, flux
    void setIonFluxDensity(double value);
    void setFluxIonConstant();
    void updateConsoleEdit();
    void help();
    void about();

protected:
    ExportFileDialog* exportDialog = nullptr;
    SettingsDialog* settingsDialog = nullptr;
    TracePlotter* tracePlotter = nullptr;
    // Shared by both flux-constant fields; keeps the text in force.
    FluxConstantValidator* fluxConstantValidator = nullptr;
    RaftonCntrl cntrl;
    // Declared after the controller, so it is destroyed (and its read
    // awaited) before the controller it reads from.
    std::unique_ptr<TransactionThread> thread;
    bool scanning = false;
    // The form built by uic from forms/mainwin.ui; its address goes to the
    // plot page, which drives the plot actions and the sweep-average box.
    Ui_MainWinClass ui;
    QAction* actionAdvancedMode = nullptr;
    QAction* actionProficientControls = nullptr;
    // How far the console shows the controller's log.
    ConsoleLogFollower consoleLog;
    int scanCount = 0;
    QTimer* statusTimer = nullptr;
    QTimer* progressTimer = nullptr;
    // The console's one polling timer: single-shot, re-armed by each visible
    // update, so showing the page again never starts a second chain.
    QTimer* consoleTimer = nullptr;
    QLabel* stateLabel = nullptr;
    QLabel* scanNoLabel = nullptr;
    QLabel* memoryLabel = nullptr;
    QLabel* tscanLabel = nullptr;
    QLabel* fsweepLabel = nullptr;
    QLabel* fsyncLabel = nullptr;
    QLabel* connectionLabel = nullptr;
    // The data-set header: filled at each successful scan start, kept in a
    // data file's group "Header" and used by the export header.
    QString deviceName;
    QString date;
    QString softwareVersion;
    QString apiVersion;

    // ---- data sets and export without their dialogs ----
    // Opens a data file by name: the file is checked before anything on
    // screen or on the unit changes; a refused file is reported and leaves
    // both as they were. True when the data set was opened.
    bool openDataFile(const QString& fileName);
    // save(fileName) with its result: true when the data set was written.
    bool saveData(const QString& fileName);
    // The export to `fileName` with the export dialog's options.
    bool exportTo(const QString& fileName);
    // The question about modified data on screen (close, open): true when
    // the caller may go on: nothing modified, discarded, or saved. When
    // `closing`, a running scan ends before the save, so the file holds
    // every acquisition.
    bool settleModifiedData(bool closing);

    // ---- close while busy ----
    // True while a scan is being paused, stopped or restarted (the window
    // then processes queued events, and a close must not tear the
    // controller down under it). closeEvent refuses a close that arrives
    // meanwhile by deferClose; the close is run again when the window is no
    // longer busy.
    bool busyPausing = false;
    bool closePending = false;
    // True (event ignored, close noted) while busy; false otherwise.
    bool deferClose(QCloseEvent* event);
    // Runs a noted close from the event loop, once nothing is busy.
    void runDeferredClose();

private:
    friend class MainWinTestAccess;

    // scan loop
    void startBranch();
    void stopBranch();
    // Starts the acquisition thread for the next read and remembers which
    // read the scan waits for.
    void startRead();
    void setMirrorsEnabled(bool enabled);
    void setRunButtonOff();
    // Starts the plot's average again, as a new sweep average does, when an
    // acquisition of `sweep` would join traces of another sweep or of a
    // sweep not known. `result` is the acquisition, its DC bias subtracted.
    void keepAverageToOneSweep(const sweepsettings::AcquiredSweep& sweep, const ScanResult& result);
    // Whether that acquisition may join the average on screen, which holds
    // at least one acquisition.
    bool joinsAverage(const sweepsettings::AcquiredSweep& sweep, const ScanResult& result) const;
    // Whether the controls are the sweep of the traces on screen, as a save
    // tells its file: the sweep of the last acquisition, or of an opened
    // file that named it, is the controls' sweep. True while no trace is
    // held.
    bool controlsDescribeDataSet() const;
    // pauseScan ends a running scan's read and reports whether it did;
    // resumeScan(true) starts the scan again. Callers use ScanPause.
    bool pauseScan();
    void resumeScan(bool paused);
    // The pause-apply-resume rule of every slot that changes a scan
    // setting: a running scan is paused while the guard lives and started
    // again when it goes, whatever the apply came to.
    class ScanPause {
    public:
        explicit ScanPause(MainWin& window) : window(window), paused(window.pauseScan()) {}
        ~ScanPause() { window.resumeScan(paused); }
        ScanPause(const ScanPause&) = delete;
        ScanPause& operator=(const ScanPause&) = delete;

    private:
        MainWin& window;
        const bool paused;
    };
    void enterBusy();
    void leaveBusy();

    // controller settings
    sweepsettings::SweepSettings sweepFromWidgets() const;
    // The sweep into the sweep boxes, switches and their mirrors without
    // running their connections.
    void writeSweepWidgets(const sweepsettings::SweepSettings& settings);
    void applySweepSwitchView();
    // The sweep boxes to the controller; notes in unitSweep what it took.
    void sendSweep();
    // The sweep the controls describe, in window order as sendSweep notes
    // it, over the DC bias they hold.
    sweepsettings::AcquiredSweep controlsSweep() const;
    // Every controller setting of the window, in the order of a connect; a
    // connect and every restore send the set through here. The idle
    // voltages wait while a scan is paused: its stop sends them.
    void sendControllerSettings();
    // Idle voltages in the window's channel order (grid 2, collector,
    // grid 1) to the controller; a refusal is reported.
    void sendIdleVoltages(const std::array<double, 3>& voltages);
    // The sweep average of the box to the controller; the plot's average
    // goes on.
    void sendSweepAverage();
    void readSettlingDelaysBack();

    // layouts and the console
    int checkedRangeButton() const;
    // Creates consoleTimer and keeps a console scrolled to its end there.
    void setupConsole();
    void followConsoleIfShown();

    // connection
    void applyConnectLimits();
    void showProgressText(const QString& text);
    void connectionEnd();

    // Unchecks a checkable button without running `slot`, its toggled
    // connection to this window.
    void uncheckSilently(QAbstractButton* button, void (MainWin::*slot)());
    void uncheckSilently(QAbstractButton* button, void (MainWin::*slot)(bool));
    void showCritical(const QString& text);
    static QString errorText(const char* operation, int code);

    // settings store
    // "Header" and "MainWin" from `settings`, which stands at its top level:
    // the widgets are set with their signals blocked, the mirrors copied,
    // the window's own steps run, then the controller receives the whole
    // set once, within one pause of a running scan.
    void restoreSettings(QSettings& settings, bool settingsFile);
    // sendControllerSettings, then the status bar.
    void pushControllerSettings();
    void writeWindowGroups(QSettings& settings, bool dataFile);
    // Every group of the settings file, the dialogs' included, in one write
    // at the close: a failure leaves the old file whole and is told in one
    // message box. The dialogs then write nothing more as they are destroyed.
    void writeSettingsAtClose();
    // Logs what failed and tells the file system's reason (or, without one,
    // what failed) in a message box.
    void reportSettingsFailure(const QString& target, const QString& error, const QString& reason);

    // data sets
    // The file a save writes: `fileName`, the name the data on screen was
    // last saved under, or the save dialog's answer; null when cancelled.
    QString saveTarget(const QString& fileName);
    // Asks for a data file to save, ".vdf" added to a name without a suffix;
    // null when cancelled, or when the name so completed exists and the user
    // declines to replace it.
    QString askSaveName(const QString& caption);
    // The data set with the window's groups and the export options, in one
    // piece.
    bool writeDataFile(const QString& fileName);

    // False until the constructor has pushed the settings it restored; a
    // restore before that sends nothing.
    bool settingsPushReady = false;
    // While set, setScanVoltages shows the sweep without sending it: a
    // restore sends it once, with everything else.
    bool holdSweep = false;
    // The sweep the unit runs: the arguments of the last scan-voltage call
    // it took, as the window passed them, in window order.
    sweepsettings::ScanVoltageArguments unitSweep;
    // The sweep of the traces in the plot's average: the last acquisition's,
    // or the controls of an opened file that holds them; empty before any.
    std::optional<sweepsettings::AcquiredSweep> averagedSweep;
    // Where the data set on screen came from, until the first acquisition
    // after an open: a file whose controls are taken as the sweep of its
    // traces (the acquisition must also lie on the file's voltage axis), or
    // a file that holds no controls (autosave, versions 10 and 11), whose
    // sweep is not known and never joins a new acquisition.
    enum class OpenedSweep { None, FromControls, Unknown };
    OpenedSweep openedSweep = OpenedSweep::None;
    bool closeQuestionOpen = false;

    // The read the scan waits for (TransactionThread's generation).
    quint64 readGeneration = 0;
    int busyDepth = 0;
};
