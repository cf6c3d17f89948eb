// Printing the plot: to a printer, to a PDF file and to an SVG file, each
// slot a dialog in front of a function that renders.
#include "traceplotter.h"

#include "completednamequestion.h"
#include "printfilenames.h"
#include "traceplot.h"
#include "wholefile.h"

#include <qwt_plot_renderer.h>
#include <qwt_text.h>

#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSvgGenerator>
#include <QTemporaryFile>

#include <functional>

namespace {

const char* const kCreator = "Veltor data";
// The plot as an SVG drawing, in pixels.
const QSize kSvgSize(800, 600);

// The whole plot into the device's area, as tall as its width allows.
bool renderPlot(QwtPlot* plot, QPaintDevice& device, const QwtPlotRenderer& renderer)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    QRectF area(0, 0, device.width(), device.height());
    const double aspect = area.width() / area.height();
    if (aspect < 1.0)
        area.setHeight(aspect * area.width());
    renderer.render(plot, &painter, area);
    return painter.end();
}

// The drawing is made in memory and goes to the file whole: neither
// writer checks each of its writes, and the SVG generator's text stream
// takes a short write (a disk full part of the way through) as done and
// drops the rest, which would put a cut drawing in the target's place.
// False with the file system's reason, empty when the drawing itself failed.
bool writeDrawing(const QString& fileName, const std::function<bool(QIODevice&)>& draw, QString* reason)
{
    QByteArray drawing;
    QBuffer buffer(&drawing);
    buffer.open(QIODevice::WriteOnly);
    if (!draw(buffer))
        return false;
    buffer.close();
    return writeWholeFile(fileName, drawing, reason);
}

// A printer that prints into a file writes straight over the target and
// checks none of its writes: a disk full part of the way through leaves a
// cut document, reported as printed, in the old one's place. The document
// is printed into a file of its own beside the target instead, and only one
// that reached its trailer goes to the target, whole. The printer keeps its
// output file and format whatever happens.
bool printDocumentWhole(QwtPlot* plot, QPrinter& printer, const QwtPlotRenderer& renderer)
{
    const QString target = printer.outputFileName();
    const QPrinter::OutputFormat format = printer.outputFormat();
    // A short name fits wherever the target's name does.
    QTemporaryFile staged(QFileInfo(target).absolutePath() + QStringLiteral("/.veltor-print-XXXXXX.pdf"));
    // An empty name would switch the printer to the system's printer.
    const QString stagedName = staged.open() ? staged.fileName() : QString();
    if (stagedName.isEmpty())
        return false;
    staged.close();
    printer.setOutputFileName(stagedName);
    const bool printed = renderPlot(plot, printer, renderer) && printer.printerState() != QPrinter::Error;
    printer.setOutputFileName(target);
    printer.setOutputFormat(format);
    QFile document(stagedName);
    const QByteArray bytes = printed && document.open(QIODevice::ReadOnly) ? document.readAll() : QByteArray();
    document.close();
    // Its room goes back to the disk before the target takes the bytes.
    staged.remove();
    return bytes.trimmed().endsWith("%%EOF") && writeWholeFile(target, bytes, nullptr);
}

} // namespace

void TracePlotter::preparePrinter(QPrinter& printer) const
{
    const QString title = plot->title().text();
    if (!title.isEmpty()) {
        // One line in the print queue: every line break, of whichever
        // convention, becomes a dash pair.
        QString name = title;
        name.replace(QLatin1String("\r\n"), QLatin1String(" -- "));
        name.replace(QLatin1Char('\n'), QLatin1String(" -- "));
        name.replace(QLatin1Char('\r'), QLatin1String(" -- "));
        printer.setDocName(name);
    }
    printer.setCreator(QString::fromLatin1(kCreator));
    printer.setPageOrientation(QPageLayout::Landscape);
}

void TracePlotter::printPrinter()
{
    QPrinter printer(QPrinter::ScreenResolution);
    preparePrinter(printer);
    QPrintDialog dialog(&printer);
    if (dialog.exec() != QDialog::Accepted)
        return;
    printToPrinter(printer);
}

bool TracePlotter::printToPrinter(QPrinter& printer)
{
    QwtPlotRenderer renderer;
    // On a grey printer the dark canvas would print as a black block.
    if (printer.colorMode() == QPrinter::GrayScale)
        renderer.setDiscardFlag(QwtPlotRenderer::DiscardCanvasBackground);
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    if (toFile ? printDocumentWhole(plot, printer, renderer)
               : renderPlot(plot, printer, renderer) && printer.printerState() != QPrinter::Error)
        return true;
    const QString target = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    showCritical(QStringLiteral("Failed to printPrinter data\nError code: Cannot print to '%1'\n").arg(target));
    return false;
}

QString TracePlotter::printFileName(const QString& caption, const QString& filter, const QString& suffix)
{
    // Both dialogs start from the last file printed to either; each offers
    // it with its own suffix, so Return never puts one kind into the other's
    // file.
    QFileDialog dialog(this, caption, printNameProposal(printDirName, suffix), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added before the dialog asks whether to replace an existing file, so
    // the question is about the file that is written.
    dialog.setDefaultSuffix(suffix);
    QString name = dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    if (name.isEmpty())
        return QString();
    // A name the dialog leaves without one: "name.", or a path through a
    // folder whose name holds a dot.
    if (QFileInfo(name).suffix().isEmpty()) {
        if (!name.endsWith(QLatin1Char('.')))
            name += QLatin1Char('.');
        name += suffix;
    }
    // Declined, nothing is printed and the next dialog starts as before.
    if (!mayWriteCompletedName(dialog, name))
        return QString();
    printDirName = QFileInfo(name).absoluteFilePath();
    return name;
}

void TracePlotter::printPDF()
{
    const QString name = printFileName(QStringLiteral("PDF Export File Name"),
                                       QStringLiteral("PDF Documents (*.pdf)"), QStringLiteral("pdf"));
    if (!name.isEmpty())
        printToPdf(name);
}

void TracePlotter::printSVG()
{
    const QString name = printFileName(QStringLiteral("SVG Export File Name"),
                                       QStringLiteral("SVG Documents (*.svg)"), QStringLiteral("svg"));
    if (!name.isEmpty())
        printToSvg(name);
}

bool TracePlotter::printToPdf(const QString& fileName)
{
    QString reason;
    const bool written = writeDrawing(
        fileName,
        [this](QIODevice& device) {
            // The page and resolution of a printer at screen resolution, so
            // the file matches what printing to a PDF printer gives.
            const QPrinter printer(QPrinter::ScreenResolution);
            QPdfWriter writer(&device);
            writer.setResolution(printer.resolution());
            QPageLayout layout = printer.pageLayout();
            layout.setOrientation(QPageLayout::Landscape);
            writer.setPageLayout(layout);
            writer.setCreator(QString::fromLatin1(kCreator));
            return renderPlot(plot, writer, QwtPlotRenderer());
        },
        &reason);
    if (!written)
        showCritical(QStringLiteral("Failed to printPDF data\nError code: Cannot write file '%1' (%2)\n")
                         .arg(fileName, reason.isEmpty() ? QStringLiteral("PDF output failed") : reason));
    return written;
}

bool TracePlotter::printToSvg(const QString& fileName)
{
    QString reason;
    const bool written = writeDrawing(
        fileName,
        [this](QIODevice& device) {
            QSvgGenerator generator;
            generator.setOutputDevice(&device);
            generator.setSize(kSvgSize);
            // Drawing units are the pixels of the size, whatever the
            // resolution.
            generator.setViewBox(QRect(QPoint(0, 0), kSvgSize));
            return renderPlot(plot, generator, QwtPlotRenderer());
        },
        &reason);
    if (!written)
        showCritical(QStringLiteral("Failed to printSVG data\nError code: Cannot write file '%1' (%2)\n")
                         .arg(fileName, reason.isEmpty() ? QStringLiteral("SVG output failed") : reason));
    return written;
}
