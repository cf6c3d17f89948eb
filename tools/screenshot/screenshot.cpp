// Renders the trace plot and the graph dialog's pages to PNG files for the
// user guide, fed with synthetic two-population scans:
//   veltor_screenshot <output directory>
// Run it under the offscreen platform in a scratch directory: the dialog
// stores its settings in the working directory when it closes.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>

#include <cstdio>
#include <vector>

#include "graphdialog.h"
#include "synthetic_traces.h"
#include "traceplot.h"

namespace {

bool save(QWidget& widget, const QDir& dir, const char* name)
{
    widget.show();
    QApplication::processEvents();
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (!widget.grab().save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

void feed(TracePlot& plot, SyntheticScan scan, int scans)
{
    for (int i = 0; i < scans; ++i) {
        scan.seed = 17u + 31u * unsigned(i);
        std::vector<double> buffer = makeScan(scan);
        plot.addData(buffer.data(), scan.frames, scan.points);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.exists() && !QDir().mkpath(dir.path()))
        return 1;
    bool ok = true;

    // A time-averaged run: the average of a dozen noisy sweeps.
    {
        TracePlot plot(nullptr);
        plot.setAvgEnv(0);
        plot.setDispMode(1);
        plot.resize(900, 560);
        SyntheticScan scan;
        scan.noiseA = 1.5e-8;
        feed(plot, scan, 12);
        ok &= save(plot, dir, "plot-average.png");
        plot.setDispMode(0);
        plot.enableCurves(false, true);
        ok &= save(plot, dir, "plot-iedf-newest.png");
    }

    // A time-resolved run of a pulsed plasma: the peaks move over the period.
    {
        TracePlot plot(nullptr);
        plot.setAvgEnv(0);
        plot.setDispMode(2);
        plot.resize(900, 560);
        SyntheticScan scan;
        scan.frames = 10;
        scan.noiseA = 1.0e-8;
        feed(plot, scan, 6);
        plot.frameScrollBar->setValue(4);
        plot.setCurrentFrame(3);
        plot.timeLabel->setText(QStringLiteral("<font color=yellow>T=30[us]</font>"));
        ok &= save(plot, dir, "plot-envelope-time-resolved.png");
    }

    {
        GraphDialog dialog(nullptr);
        auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("dialogTab"));
        const char* const pages[] = {"graphdialog-scale.png", "graphdialog-grid.png", "graphdialog-line.png",
                                     "graphdialog-advanced.png"};
        for (int i = 0; i < 4 && tabs; ++i) {
            tabs->setCurrentIndex(i);
            ok &= save(dialog, dir, pages[i]);
        }
        ok &= tabs != nullptr;
    }
    return ok ? 0 : 1;
}
