// The main window after a restart with a saved data set opened, for the
// user guide (window-reopened.png): the program is started, connected to
// the simulated unit, runs three scans, saves them through "Save As", is
// closed, started again, and opens the file through "Open". Run it under a
// real X server (xvfb-run) in a working directory holding the bitstreams.
#include "mainwin.h"
#include "windowdriving.h"
#include "traceplotter.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QSpinBox>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>


int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(veltor);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const QString dataFile = QDir::current().absoluteFilePath(QStringLiteral("session.vdf"));

    // The file dialogs get the data file's name as a user types it; a
    // message box is noted and closed.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&dataFile] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(dataFile);
            static_cast<QDialog*>(dialog)->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            std::fprintf(stderr, "message: %s\n", qPrintable(box->text()));
            box->accept();
        }
    });
    answer.start(200);

    {
        MainWin window;
        window.resize(1280, 900);
        window.show();
        settle(300);
        child<QAbstractButton>(window, "connectButton")->click();
        if (!window.findChild<QAbstractButton*>(QStringLiteral("connectButton"))->isChecked()) {
            std::fprintf(stderr, "the unit did not connect\n");
            return 1;
        }
        // A manual sweep of grid 2 over both ion peaks of the simulated
        // plasma, three scans, no autosave files.
        window.findChild<QAction*>(QStringLiteral("actionAdvanced"))->setChecked(true);
        child<QCheckBox>(window, "autoSaveBox")->setChecked(false);
        child<QDoubleSpinBox>(window, "vaStartSpin")->setValue(0.0);
        child<QDoubleSpinBox>(window, "vaEndSpin")->setValue(100.0);
        child<QDoubleSpinBox>(window, "vaStepSpin")->setValue(0.5);
        child<QSpinBox>(window, "runScanSpin")->setValue(3);
        auto* run = child<QAbstractButton>(window, "runScanButton");
        run->click();
        if (!waitFor([run] { return !run->isChecked(); }, 180000)) {
            std::fprintf(stderr, "the scans did not end\n");
            return 1;
        }
        window.findChild<QAction*>(QStringLiteral("actionSave_As"))->trigger();
        if (!QFile::exists(dataFile)) {
            std::fprintf(stderr, "nothing saved\n");
            return 1;
        }
        window.close();
    }

    MainWin window;
    window.show();
    settle(300);
    window.findChild<QAction*>(QStringLiteral("actionOpen"))->trigger();
    auto* plotter = window.findChild<TracePlotter*>();
    if (plotter->sessionName() != dataFile) {
        std::fprintf(stderr, "the file did not open\n");
        return 1;
    }
    settle(500);
    return shoot(window, dir, QStringLiteral("window-reopened.png")) ? 0 : 1;
}
