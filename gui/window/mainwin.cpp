// The main window's construction, its wiring and its end.
#include "mainwin.h"

#include "appconstants.h"
#include "exportfiledialog.h"
#include "fluxconstantvalidator.h"
#include "mirrorpairs.h"
#include "settingsdialog.h"
#include "traceplotter.h"
#include "windowshortcutfilter.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QShortcut>
#include <QTimer>

// The order matters: the form comes first, then the dialogs and the plotter that uses one of them,
// then the restored settings, then the connections, and last a single push to the controller.
MainWin::MainWin(QWidget* parent) : QMainWindow(parent, Qt::WindowFlags())
{
    // Every settings file is opened by its explicit name, so no
    // organisation domain is needed.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrane"));
    QCoreApplication::setApplicationName(QStringLiteral("Veltor"));

    thread = std::make_unique<TransactionThread>(cntrl);

    ui.setupUi(this);

    // The mirror box shows its number right-aligned like the main one.
    ui.traceAvgBox_2->setEditable(true);
    // Making the box editable gives it a line edit whose alignment can be set; read-only keeps the
    // user to the listed entries.
    ui.traceAvgBox_2->lineEdit()->setReadOnly(true);
    ui.traceAvgBox_2->lineEdit()->setAlignment(Qt::AlignRight);
    // The line edit's alignment does not reach the drop-down list, so each entry gets its own.
    for (int i = 0; i < ui.traceAvgBox_2->count(); ++i)
        ui.traceAvgBox_2->setItemData(i, int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);

    auto* layoutGroup = new QActionGroup(this);
    layoutGroup->setExclusive(true);
    layoutGroup->addAction(ui.actionStandard);
    layoutGroup->addAction(ui.actionAdvanced);
    auto* displayGroup = new QActionGroup(this);
    displayGroup->setExclusive(true);
    displayGroup->addAction(ui.actionAverage);
    displayGroup->addAction(ui.actionEnvelope);
    displayGroup->addAction(ui.actionNormal);

    // Scanning needs a connected unit.
    ui.runScanButton->setEnabled(false);
    ui.actionScan->setEnabled(false);
    ui.plotTabBarFrame->hide();

    exportDialog = new ExportFileDialog(this);
    // The dialog is a child of the window, so its destructor, with the settings write in it, runs
    // after the body of the window's destructor.
    settingsDialog = new SettingsDialog(this);
    // The dialog restored its choice while being constructed, before loggingChanged had a receiver
    // here, so the choice is fetched once by hand.
    setLogging(settingsDialog->logSeparateFile());

    tracePlotter = new TracePlotter(this, &ui, settingsDialog);
    ui.plotStackedWidget->addWidget(tracePlotter);
    ui.plotStackedWidget->setCurrentWidget(tracePlotter);

    // Iterates over the addresses of the members, because the loop creates the objects and stores
    // them in the pointers.
    for (QAction** action : {&actionAdvancedMode, &actionProficientControls}) {
        *action = new QAction(this);
        (*action)->setCheckable(true);
        (*action)->setChecked(false);
        (*action)->setVisible(false);
    }
    actionAdvancedMode->setObjectName(QStringLiteral("actionAdvancedMode"));
    actionProficientControls->setObjectName(QStringLiteral("actionProficientControls"));

    setupStatusBar();

    // Single-shot timers fire once per start: whoever wants another tick a second later must start
    // the timer again.
    for (QTimer** timer : {&statusTimer, &progressTimer}) {
        *timer = new QTimer(this);
        (*timer)->setInterval(1000);
        (*timer)->setSingleShot(true);
    }
    setupConsole();

    // One validator for both fields: it also keeps the text in force.
    fluxConstantValidator = new FluxConstantValidator(this);
    ui.fluxIonConstant->setValidator(fluxConstantValidator);
    ui.fluxIonConstant_2->setValidator(fluxConstantValidator);

    scanCount = 0;
    scanning = false;

    // Before the connections exist: restoring runs no slot through them.
    readSettings(QString());

    makeConnections();

    ui.actionOpen->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_O));
    ui.actionSave->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_S));
    ui.actionExportData->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_E));
    ui.actionExit->setShortcut(QKeySequence(Qt::ALT + Qt::Key_F4));
    ui.actionMaximize_Graph->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_F11));
    ui.actionFull_Screen->setShortcut(QKeySequence(Qt::Key_F11));
    ui.actionSettings->setShortcut(QKeySequence(Qt::Key_F7));
    ui.actionConnect_VCU->setShortcut(QKeySequence(Qt::Key_F5));
    ui.actionScan->setShortcut(QKeySequence(Qt::Key_F9));
    ui.actionPreferences->setShortcut(QKeySequence(Qt::Key_F8));
    // On X11 desktops the number fields keep Ctrl+E for themselves (end of
    // line) unless told otherwise; the window's shortcuts come first.
    new WindowShortcutFilter(this);

    // The restored settings, once, in the order of a connect; with no unit
    // connected the controller only stores them.
    pushControllerSettings();
    settingsPushReady = true;

    // The console's first look at the log, once the window is up.
    consoleTimer->start(10);
}

// Tears down in a fixed order: stop the scan, wait for the read, disconnect the unit, delete the
// thread.
MainWin::~MainWin()
{
    // The close handling normally has disconnected the unit, which stops a
    // scan and awaits its read. On any other way out the unit must not be
    // left sweeping and the controller must not be destroyed under a read.
    if (scanning || thread->isRunning()) {
        scanning = false;
        cntrl.stopScan();
        // Blocks until the thread's run has returned. Without it the disconnect below could
        // overlap a read that still uses the controller.
        thread->wait();
    }
    if (cntrl.connected)
        cntrl.disconnect();
    // The thread was built on cntrl, so it is deleted here explicitly and does not depend on the
    // order in which the members are declared.
    thread.reset();
}

// Needs the thread, timers, dialogs and plotter to exist already, and must run just once per
// window: a second call would double the connections, and each signal would then run its slot
// twice.
void MainWin::makeConnections()
{
    using Spin = QDoubleSpinBox;
    using IntSpin = QSpinBox;
    // Naming the parameter type selects one signal where the Qt version offers several overloads
    // of the same name.
    const auto spinChanged = qOverload<double>(&Spin::valueChanged);
    const auto intSpinChanged = qOverload<int>(&IntSpin::valueChanged);
    const auto indexChanged = qOverload<int>(&QComboBox::currentIndexChanged);

    for (QAbstractButton* button : {ui.bottomStButton_1, ui.bottomStButton_2, ui.bottomStButton_3})
        connect(button, &QAbstractButton::toggled, this, &MainWin::setBottomFrame);
    connect(ui.connectButton, &QAbstractButton::toggled, this, &MainWin::connectRafton);
    // The action clicks the button instead of calling the slot, so the button's checked state
    // stays in step with the command, and a disabled button ignores the shortcut too.
    connect(ui.actionConnect_VCU, &QAction::triggered, ui.connectButton, &QAbstractButton::click);
    connect(ui.runScanSpin, intSpinChanged, this, &MainWin::updateStatusBar);
    for (QAbstractButton* button : {ui.vaSweepEnButton, ui.vbSweepEnButton, ui.vcSweepEnButton})
        connect(button, &QAbstractButton::toggled, this, &MainWin::setScanVoltages);
    // valueChanged also fires when code sets a new value, not just on user input. This is why the
    // settings are restored before these connections are made.
    for (Spin* spin : {ui.vaStartSpin, ui.vaStepSpin, ui.vaEndSpin, ui.vbStartSpin, ui.vbStepSpin, ui.vbEndSpin,
                       ui.vcStartSpin, ui.vcStepSpin, ui.vcEndSpin})
        connect(spin, spinChanged, this, &MainWin::setScanVoltages);
    for (QAbstractButton* button : {ui.doubleScanEnButton, ui.syncScanEnButton})
        connect(button, &QAbstractButton::toggled, this, &MainWin::setScanType);
    connect(ui.resynchronizeButton, &QAbstractButton::toggled, this, &MainWin::getSyncFreq);
    connect(ui.syncEdgeSelectionButton, &QAbstractButton::toggled, this, &MainWin::setSyncScanParameters);
    connect(ui.syncResSpin, spinChanged, this, &MainWin::setSyncScanParameters);
    for (IntSpin* spin : {ui.syncAcqStartSpin, ui.syncAcqEndSpin, ui.syncDelaySpin})
        connect(spin, intSpinChanged, this, &MainWin::setSyncScanParameters);
    // toggled reports a button going up as well as down, so a change of range that flips two
    // buttons runs the slot twice.
    for (QAbstractButton* button : {ui.mRangeButton_0, ui.mRangeButton_1, ui.mRangeButton_2, ui.mRangeButton_3})
        connect(button, &QAbstractButton::toggled, this, &MainWin::setMRange);
    for (Spin* spin : {ui.vaDefSpin, ui.vbDefSpin, ui.vcDefSpin})
        connect(spin, spinChanged, this, &MainWin::setDefVoltages);
    connect(ui.delaysAutoButton, &QAbstractButton::toggled, this, &MainWin::setAutoDelays);
    for (IntSpin* spin : {ui.zsdSpin, ui.fsdSpin, ui.nsdSpin, ui.ivdSpin})
        connect(spin, intSpinChanged, this, &MainWin::setSettlingDelays);
    connect(ui.smplPerStepSpin, intSpinChanged, this, &MainWin::setAverageHW);
    connect(ui.fluxIonConstant, &QLineEdit::textChanged, this, &MainWin::setFluxIonConstant);
    connect(ui.trmAvgEnButton, &QAbstractButton::toggled, this, &MainWin::setSyncScanParameters);
    connect(ui.runScanButton, &QAbstractButton::toggled, this, &MainWin::startScan);
    connect(ui.actionScan, &QAction::triggered, ui.runScanButton, &QAbstractButton::click);
    connect(ui.mVoltageSwitchButton, &QAbstractButton::toggled, this, &MainWin::setMeasureVoltageChannel);
    // finished is emitted from the worker thread. Because the receiver is the window, the call is
    // queued and updateMeasuredData runs in the GUI thread, where widgets may be touched.
    connect(thread.get(), &QThread::finished, this, &MainWin::updateMeasuredData);
    connect(statusTimer, &QTimer::timeout, this, &MainWin::updateStatusBar);
    connect(progressTimer, &QTimer::timeout, this, &MainWin::updateProgressBar);
    connect(ui.traceAvgBox, indexChanged, this, &MainWin::setSweepAverage);
    connect(tracePlotter, &TracePlotter::ionFluxDensityChanged, this, &MainWin::setIonFluxDensity);
    connect(tracePlotter, &TracePlotter::dataCleared, this, &MainWin::updateProgressBar);

    // Two modes no menu shows, switched from any window of the program.
    auto* advancedShortcut = new QShortcut(QKeySequence(QStringLiteral("Shift+Meta+K")), this);
    advancedShortcut->setObjectName(QStringLiteral("advancedModeShortcut"));
    advancedShortcut->setContext(Qt::ApplicationShortcut);
    connect(advancedShortcut, &QShortcut::activated, this, &MainWin::setAdvancedMode);
    // A sequence of two chords: Alt+F7 is pressed and released, then Alt+F3.
    auto* proficientShortcut = new QShortcut(QKeySequence(QStringLiteral("Alt+F7, Alt+F3")), this);
    proficientShortcut->setObjectName(QStringLiteral("proficientControlsShortcut"));
    proficientShortcut->setContext(Qt::ApplicationShortcut);
    connect(proficientShortcut, &QShortcut::activated, this, &MainWin::setProficientControls);

    connect(ui.actionOpen, &QAction::triggered, this, &MainWin::openData);
    // The empty qOverload picks the save that takes no argument; the checked flag that triggered
    // carries is dropped.
    connect(ui.actionSave, &QAction::triggered, this, qOverload<>(&MainWin::save));
    connect(ui.actionSave_As, &QAction::triggered, this, &MainWin::saveAs);
    connect(ui.actionExportData, &QAction::triggered, this, &MainWin::exportData);
    connect(ui.actionExit, &QAction::triggered, this, &QWidget::close);
    // actionStandard shares an exclusive group with actionAdvanced, so it toggles whichever of the
    // two is chosen, and actionAdvanced needs no connection of its own.
    for (QAction* action : {ui.actionStandard, ui.actionMaximize_Graph})
        connect(action, &QAction::toggled, this, &MainWin::setLayout);
    connect(ui.actionFull_Screen, &QAction::toggled, this, &MainWin::setFullScreen);
    connect(ui.actionHelp, &QAction::triggered, this, &MainWin::help);
    connect(ui.actionAboutQt, &QAction::triggered, qApp, &QApplication::aboutQt);
    connect(ui.actionAboutVeltor, &QAction::triggered, this, &MainWin::about);
    connect(ui.actionPreferences, &QAction::triggered, settingsDialog, &QWidget::show);
    connect(settingsDialog, &SettingsDialog::loggingChanged, this, &MainWin::setLogging);
    connect(settingsDialog, &SettingsDialog::loadDefaultSettings, this, &MainWin::loadDefConf);
    connect(ui.dcBiasSpin, spinChanged, this, &MainWin::setMaxIonEnergyRange);
    connect(ui.updateScanButton, &QAbstractButton::clicked, this, &MainWin::setScanParameters);

    // Mirrors of the reduced bottom frame, kept equal in both directions.
    mirrorpairs::keepEqual(ui);
}

// Refuses a close while a busy section runs and remembers it for runDeferredClose. On true the
// event is already ignored, and the caller must not go on to tear anything down.
bool MainWin::deferClose(QCloseEvent* event)
{
    if (!busyPausing)
        return false;
    event->ignore();
    closePending = true;
    return true;
}

void MainWin::runDeferredClose()
{
    if (!closePending || busyPausing)
        return;
    // Cleared before the close is scheduled, so one remembered request leads to one close.
    closePending = false;
    // The zero timer lets the code that just left its busy section return to the event loop first;
    // closing directly would run the close handling in the middle of it.
    QTimer::singleShot(0, this, &QWidget::close);
}

// Busy sections may nest, so they are counted, and each call needs its leaveBusy on every way out.
// After two enters, the first leave brings the depth to 1 and the window stays busy; the second
// brings it to 0 and lets a waiting close go ahead.
void MainWin::enterBusy()
{
    ++busyDepth;
    busyPausing = true;
}

void MainWin::leaveBusy()
{
    if (--busyDepth > 0)
        return;
    // Resets the count after an unmatched leave. Left at -1, two nested enters would reach just 1,
    // and the inner leave would end the busy state too early.
    busyDepth = 0;
    busyPausing = false;
    runDeferredClose();
}

// The box is modal and runs its own event loop, so the call returns only after it is dismissed,
// while timers and queued slots keep running.
void MainWin::showCritical(const QString& text)
{
    QMessageBox::critical(this, QString::fromLatin1(APP_TITLE), text, QMessageBox::Ok);
}

// For "Open" and 5 the result is "Open" with "Error Code: 5" on the line below. The operation must
// not contain a place marker such as %1, as the second arg would fill that one instead.
QString MainWin::errorText(const char* operation, int code)
{
    return QStringLiteral("%1\nError Code: %2").arg(QString::fromLatin1(operation)).arg(code);
}

// Unchecks a button without running the given slot, for instance to show that an action did not
// take place. Just this one connection is lifted: other receivers of toggled still hear the
// change, which blocking the button's signals would prevent.
void MainWin::uncheckSilently(QAbstractButton* button, void (MainWin::*slot)())
{
    disconnect(button, &QAbstractButton::toggled, this, slot);
    button->setChecked(false);
    connect(button, &QAbstractButton::toggled, this, slot);
}

// The same for slots that take the new state. The final connect is made whether or not the slot
// was connected before, so pass a button and slot that makeConnections has paired.
void MainWin::uncheckSilently(QAbstractButton* button, void (MainWin::*slot)(bool))
{
    disconnect(button, &QAbstractButton::toggled, this, slot);
    button->setChecked(false);
    connect(button, &QAbstractButton::toggled, this, slot);
}
