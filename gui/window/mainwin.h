#pragma once
// The program's one top-level window: it owns the controller object for the
// whole run, the acquisition thread, the plot page and the two dialogs, and
// turns the state of its controls into controller calls. The members are
// spread over files by family: construction and wiring (mainwin.cpp), the
// scan loop (mainwinscan.cpp), the controller settings (mainwincontroller.cpp),
// connecting (mainwinconnect.cpp), the status bar (mainwinstatus.cpp), the
// layouts and modes (mainwinlayout.cpp), help and about (mainwinhelp.cpp),
// the console page (mainwinconsole.cpp) and the flux display
// (mainwinflux.cpp).

#include <QByteArray>
#include <QMainWindow>
#include <QString>

#include "RaftonCntrl.h"
#include "mainwinform.h"
#include "sweepsettings.h"
#include "transactionthread.h"

#include <memory>

class ExportFileDialog;
class QAction;
class QAbstractButton;
class QCloseEvent;
class QLabel;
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
    RaftonCntrl cntrl;
    // Declared after the controller, so it is destroyed (and its read
    // awaited) before the controller it reads from.
    std::unique_ptr<TransactionThread> thread;
    bool scanning = false;
    Ui_MainWinClass ui;
    QAction* actionAdvancedMode = nullptr;
    QAction* actionProficientControls = nullptr;
    // Log bytes the console shows; -1 while it shows no log.
    qint64 consoleLogSize = 0;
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
    // The pause-apply-resume rule of every slot that changes a scan
    // setting: pauseScan ends a running scan's read and reports whether it
    // did; resumeScan(true) starts the scan again.
    bool pauseScan();
    void resumeScan(bool paused);
    void enterBusy();
    void leaveBusy();

    // controller settings
    sweep::SweepSettings sweepFromWidgets() const;
    // The sweep into the sweep boxes, switches and their mirrors without
    // running their connections.
    void writeSweepWidgets(const sweep::SweepSettings& settings);
    void applySweepSwitchView();
    void sendSweep();
    void readSettlingDelaysBack();

    // layouts and the console
    int checkedRangeButton() const;
    // Creates consoleTimer and keeps a console scrolled to its end there.
    void setupConsole();
    void followConsoleIfShown();
    // The last bytes of the log the console shows, to tell a grown log
    // from one replaced by a longer file.
    QByteArray consoleLogTail;
    // The console was at the log's end at its last update: new lines and
    // a resized page keep it there.
    bool consoleAtEnd = true;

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

    // The read the scan waits for (TransactionThread's generation).
    quint64 readGeneration = 0;
    int busyDepth = 0;
};
