// Screenshots of the real main window against the simulated unit, for the
// user guide:
//   veltor_mainwin_screenshot <output directory> start
//       the window as it comes up, no unit connected (mainwin-start.png)
//   veltor_mainwin_screenshot <output directory> first-start
//       connected, a run at the first start's defaults (automatic layout,
//       DC bias 0 V, ion energy range 50 eV, 10 scans, autosave on), taken
//       once a few acquisitions are in the plot (window-scan-first-start.png)
//   veltor_mainwin_screenshot <output directory> time-averaged|synchronised
//       connected, a continuous scan of that type running over a sweep set by
//       hand, taken once a few acquisitions are in the plot
//       (window-scan-<type>.png)
// Run it under a real X server (xvfb-run) in a working directory holding the
// bitstreams, as the program itself runs. The unit is paced like real
// hardware, so the screenshot shows a scan in progress.
#include "mainwin.h"
#include "windowdriving.h"
#include "traceplotter.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(veltor);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output directory> start|first-start|time-averaged|synchronised\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const char* mode = argv[2];

    // A message box would stop the run: note its text and close it.
    QTimer dismiss;
    QObject::connect(&dismiss, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::fprintf(stderr, "message: %s\n", qPrintable(box->text()));
            box->accept();
        }
    });
    dismiss.start(50);

    MainWin window;
    window.resize(1280, 900);
    window.show();
    settle(500);
    if (std::strcmp(mode, "start") == 0)
        return shoot(window, dir, QStringLiteral("mainwin-start.png")) ? 0 : 1;

    const bool firstStart = std::strcmp(mode, "first-start") == 0;
    const bool synchronised = std::strcmp(mode, "synchronised") == 0;
    if (!firstStart && !synchronised && std::strcmp(mode, "time-averaged") != 0) {
        std::fprintf(stderr, "unknown mode %s\n", mode);
        return 2;
    }
    auto* connectButton = child<QAbstractButton>(window, "connectButton");
    connectButton->click();
    if (!connectButton->isChecked()) {
        std::fprintf(stderr, "the unit did not connect\n");
        return 1;
    }
    if (synchronised) {
        child<QAbstractButton>(window, "syncScanEnButton")->setChecked(true);
        // Ten frames over the 500 us period of the simulated TTL signal.
        child<QDoubleSpinBox>(window, "syncResSpin")->setValue(50.0);
    }
    if (!firstStart) {
        // A continuous scan, and no autosave files from a screenshot. The
        // first start keeps its 10 scans and autosave, which names the data
        // set after its file.
        child<QSpinBox>(window, "runScanSpin")->setValue(0);
        child<QCheckBox>(window, "autoSaveBox")->setChecked(false);
        // A manual sweep of grid 2 over both ion peaks of the simulated
        // plasma, the voltage axis from the set voltages.
        window.findChild<QAction*>(QStringLiteral("actionAdvanced"))->setChecked(true);
        child<QAbstractButton>(window, "mVoltageSwitchButton")->setChecked(true);
        child<QDoubleSpinBox>(window, "vaStartSpin")->setValue(0.0);
        child<QDoubleSpinBox>(window, "vaEndSpin")->setValue(100.0);
        child<QDoubleSpinBox>(window, "vaStepSpin")->setValue(0.5);
    }
    auto* plotter = window.findChild<TracePlotter*>();
    child<QAbstractButton>(window, "runScanButton")->click();
    if (!waitFor([&] { return plotter->avgCount() >= 3; }, 120000)) {
        std::fprintf(stderr, "no acquisitions arrived\n");
        return 1;
    }
    if (synchronised) {
        // A frame inside the plasma pulse, whose peaks sit higher than the
        // time-averaged ones.
        if (auto* frames = plotter->findChild<QScrollBar*>())
            frames->setValue(std::min(frames->maximum(), 3));
    }
    settle(300);
    const bool ok = shoot(window, dir,
                          firstStart     ? QStringLiteral("window-scan-first-start.png")
                          : synchronised ? QStringLiteral("window-scan-synchronised.png")
                                         : QStringLiteral("window-scan-time-averaged.png"));
    child<QAbstractButton>(window, "runScanButton")->click();
    connectButton->click();
    return ok ? 0 : 1;
}
