// Screenshots of the real main window in its layouts and modes, its console
// page and its About box, for docs/screenshots/:
//   veltor_modes_screenshot <output directory>
// Run it under a real X server (xvfb-run) in a scratch working directory
// holding the bitstreams: the window connects to the simulated unit and
// writes its log and settings there.
#include "mainwin.h"
#include "windowdriving.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(veltor);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));

    MainWin window;
    window.resize(1280, 900);
    window.move(0, 0);
    window.show();
    settle(500);

    auto* standard = child<QAction>(window, "actionStandard");
    auto* manual = child<QAction>(window, "actionAdvanced");
    auto* maximize = child<QAction>(window, "actionMaximize_Graph");
    auto* advancedMode = child<QAction>(window, "actionAdvancedMode");
    auto* proficientControls = child<QAction>(window, "actionProficientControls");
    auto* advancedShortcut = child<QShortcut>(window, "advancedModeShortcut");
    auto* proficientShortcut = child<QShortcut>(window, "proficientControlsShortcut");
    bool ok = true;

    // Every mode applied from a known state, whatever the settings file
    // restored: the plain controls, no advanced mode, the automatic layout.
    maximize->setChecked(false);
    emit proficientShortcut->activated();
    if (proficientControls->isChecked())
        emit proficientShortcut->activated();
    emit advancedShortcut->activated();
    if (advancedMode->isChecked())
        emit advancedShortcut->activated();
    manual->setChecked(true);
    standard->setChecked(true);
    settle(300);
    ok = shoot(window, dir, QStringLiteral("mainwin-layout-automatic.png")) && ok;

    manual->setChecked(true);
    settle(300);
    ok = shoot(window, dir, QStringLiteral("mainwin-layout-manual.png")) && ok;

    emit proficientShortcut->activated();
    settle(300);
    ok = shoot(window, dir, QStringLiteral("mainwin-layout-manual-proficient.png")) && ok;

    maximize->setChecked(true);
    settle(300);
    ok = shoot(window, dir, QStringLiteral("mainwin-layout-maximised-graph.png")) && ok;
    maximize->setChecked(false);

    // Connected to the simulated unit, the console and the About box show
    // a unit; this needs the bitstreams in the working directory.
    // Without a settings file the sweep boxes may hold a sweep the unit
    // refuses; its message is noted and closed, and the window's fallback
    // sweep stays.
    QTimer dismiss;
    dismiss.setInterval(50);
    QObject::connect(&dismiss, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::fprintf(stderr, "message while connecting: %s\n", qPrintable(box->text()));
            box->close();
        }
    });
    dismiss.start();
    auto* connectButton = child<QPushButton>(window, "connectButton");
    connectButton->click();
    dismiss.stop();
    if (!connectButton->isChecked()) {
        std::fprintf(stderr, "the unit did not connect\n");
        return 1;
    }
    settle(300);

    // The console: the advanced mode's third page, with the log of this run.
    child<QPushButton>(window, "bottomStButton_3")->setChecked(true);
    emit advancedShortcut->activated();
    settle(1500);
    ok = shoot(window, dir, QStringLiteral("mainwin-console.png")) && ok;

    // The About box in the advanced mode, with the long description.
    QTimer::singleShot(500, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            ok = shoot(*box, dir, QStringLiteral("mainwin-about.png")) && ok;
            box->close();
        } else {
            std::fprintf(stderr, "no About box\n");
            ok = false;
        }
    });
    child<QAction>(window, "actionAboutVeltor")->trigger();
    connectButton->click();
    return ok ? 0 : 1;
}
