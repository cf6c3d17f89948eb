// The status bar: what the window is doing, and what a scan costs.
#include "mainwin.h"

#include "statustexts.h"
#include "traceplotter.h"

#include <QLabel>
#include <QStatusBar>
#include <QTimer>

void MainWin::setupStatusBar()
{
    QLabel probe(QStringLiteral("XXXXXXXXXXXXXXXXXXXXX"));
    QSize reference = probe.sizeHint();
    reference.rheight() += 4;
    QLabel narrowProbe(QStringLiteral("XXXXXXXXXXXXXXX"));
    const int connectionWidth = narrowProbe.sizeHint().width();

    const auto make = [](const QString& text, const char* name) {
        auto* label = new QLabel(text);
        label->setObjectName(QString::fromLatin1(name));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setIndent(5);
        return label;
    };
    stateLabel = make(statustexts::IDLE, "stateLabel");
    stateLabel->setMinimumSize(reference);
    statusBar()->addWidget(stateLabel, 1);

    scanNoLabel = make(statustexts::SCAN_NO_INITIAL, "scanNoLabel");
    memoryLabel = make(statustexts::MEMORY_UNKNOWN, "memoryLabel");
    tscanLabel = make(statustexts::TSCAN_UNKNOWN, "tscanLabel");
    fsweepLabel = make(statustexts::FSWEEP_UNKNOWN, "fsweepLabel");
    fsyncLabel = make(statustexts::FSYNC_UNKNOWN, "fsyncLabel");
    for (QLabel* label : {scanNoLabel, memoryLabel, tscanLabel, fsweepLabel, fsyncLabel}) {
        label->setFixedSize(reference);
        statusBar()->addPermanentWidget(label, 0);
    }

    connectionLabel = make(statustexts::NOT_CONNECTED, "connectionLabel");
    connectionLabel->setAlignment(Qt::AlignCenter);
    connectionLabel->setFixedWidth(connectionWidth);
    connectionLabel->setFixedHeight(reference.height());
    statusBar()->addPermanentWidget(connectionLabel, 0);
}

void MainWin::updateStatusBar()
{
    double sweepFreq = -1.0, scanTime = -1.0, syncFreq = -1.0;
    long samples = -1;
    cntrl.getScanResources(sweepFreq, scanTime, syncFreq, samples);
    memoryLabel->setText(statustexts::memory(samples));
    tscanLabel->setText(statustexts::scanTime(scanTime, ui.runScanSpin->value()));
    fsweepLabel->setText(statustexts::sweepFrequency(sweepFreq));
    fsyncLabel->setText(statustexts::syncFrequency(syncFreq));
    // The sync frequency changes by itself: keep it current in that mode.
    if (ui.syncScanEnButton->isChecked())
        statusTimer->start();
}

void MainWin::updateProgressBar()
{
    if (!scanning) {
        stateLabel->setText(statustexts::IDLE);
        progressTimer->stop();
    } else {
        int percent = 0, elapsed = 0;
        double scanTime = 0.0;
        cntrl.getScanProgress(percent, scanTime, elapsed);
        const statustexts::ProgressView view =
            statustexts::progress(true, percent, scanTime, elapsed, scanCount, ui.runScanSpin->value());
        stateLabel->setText(view.state);
        if (view.countdown)
            progressTimer->start();
    }
    scanNoLabel->setText(statustexts::scanNumber(int(tracePlotter->avgCount())));
}
