// The status bar: what the window is doing, and what a scan costs.
#include "mainwin.h"

#include "statustexts.h"
#include "traceplotter.h"

#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace {

// The width `label` needs to show the widest of `texts` whole.
int widthOfWidest(QLabel* label, const QStringList& texts)
{
    const QString initial = label->text();
    int width = 0;
    for (const QString& text : texts) {
        label->setText(text);
        width = std::max(width, label->sizeHint().width());
    }
    label->setText(initial);
    return width;
}

// A fixed label is as wide as the widest of the texts it shows in daily use
// (counts up to 99999, sizes and frequencies up to 999 of their unit,
// durations up to a day, the lock states), so the state label, which
// stretches, keeps the rest of the bar for a scan's progress and time left.
// A rarer, wider text widens its label rather than being cut.
void fitToTexts(QLabel* label, const QStringList& texts, int height)
{
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    label->setMinimumWidth(widthOfWidest(label, texts));
    label->setFixedHeight(height);
}

} // namespace

void MainWin::setupStatusBar()
{
    QLabel probe(QStringLiteral("XXXXXXXXXXXXXXXXXXXXX"));
    QSize reference = probe.sizeHint();
    reference.rheight() += 4;

    const auto make = [](const QString& text, const char* name) {
        auto* label = new QLabel(text);
        label->setObjectName(QString::fromLatin1(name));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setIndent(5);
        return label;
    };
    using namespace statustexts;
    stateLabel = make(IDLE, "stateLabel");
    // Never narrower than a running scan's whole text with its progress and
    // time left: the window's smallest size, and so the size it takes at its
    // first start, shows it.
    const QString runningScan = progress(true, 100, 359999.0, 0, 0, 0).state;
    stateLabel->setMinimumSize(std::max(reference.width(), widthOfWidest(stateLabel, {runningScan})),
                               reference.height());
    statusBar()->addWidget(stateLabel, 1);

    scanNoLabel = make(SCAN_NO_INITIAL, "scanNoLabel");
    fitToTexts(scanNoLabel, {SCAN_NO_INITIAL, scanNumber(99999)}, reference.height());
    memoryLabel = make(MEMORY_UNKNOWN, "memoryLabel");
    fitToTexts(memoryLabel, {MEMORY_UNKNOWN, memory(999L * 128), memory(999L * 128 * 1024)}, reference.height());
    tscanLabel = make(TSCAN_UNKNOWN, "tscanLabel");
    fitToTexts(tscanLabel, {TSCAN_UNKNOWN, scanTime(86399.0, 0), scanTime(3599.0, 0), scanTime(0.1234567, 0)},
               reference.height());
    fsweepLabel = make(FSWEEP_UNKNOWN, "fsweepLabel");
    fitToTexts(fsweepLabel, {FSWEEP_UNKNOWN, sweepFrequency(999999.0), sweepFrequency(0.0000123)}, reference.height());
    fsyncLabel = make(FSYNC_UNKNOWN, "fsyncLabel");
    fitToTexts(fsyncLabel,
               {FSYNC_UNKNOWN, syncFrequency(999999.0), syncFrequency(-2.0), syncFrequency(-3.0), syncFrequency(-4.0)},
               reference.height());
    for (QLabel* label : {scanNoLabel, memoryLabel, tscanLabel, fsweepLabel, fsyncLabel})
        statusBar()->addPermanentWidget(label, 0);

    connectionLabel = make(NOT_CONNECTED, "connectionLabel");
    connectionLabel->setAlignment(Qt::AlignCenter);
    fitToTexts(connectionLabel, {NOT_CONNECTED, CONNECTED}, reference.height());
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
