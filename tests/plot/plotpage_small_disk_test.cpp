// Every file the page writes, on a disk that fills part of the way through
// the write: one page left, as a disk that is nearly full leaves it. Each
// write gives its message with the disk's reason, the old file keeps its
// bytes and nothing else is left on the disk.
#include "plotpage_fixture.h"

#include "small_disk.h"
#include "stray_files.h"

#include <QPrinter>

#include <cstdio>

namespace {

TEST_F(PlotPageTest, OnADiskWithOnePageLeftEveryFileIsWrittenWholeOrNotAtAll)
{
    struct Case {
        const char* what;
        const char* name; // the file written over; empty for an autosave
        unsigned points;  // of one trace
        std::function<bool(RecordingPlotter&, QString)> write;
        const char* message;
    };
    // The data sets are too large for the page; the drawings of a small one
    // do not fit either.
    const Case cases[] = {
        {"Save As", "keep.vdf", 1000, [](RecordingPlotter& page, QString name) { return page.writeNative(name); },
         "Failed to writeNative data\nError code: Cannot close file 'keep.vdf' (%1)\n"},
        {"autosave", "", 10,
         [](RecordingPlotter& page, QString) {
             std::vector<double> data = rampScan(1, 1000);
             return page.addData(data.data(), 1, 1000, 1.0, 0) != 0;
         },
         "Failed to writeNative data\nError code: Cannot close file 'auto/run"},
        {"Print to SVG", "keep.svg", 10, [](RecordingPlotter& page, QString name) { return page.printToSvg(name); },
         "Failed to printSVG data\nError code: Cannot write file 'keep.svg' (%1)\n"},
        {"Print to PDF", "keep.pdf", 10, [](RecordingPlotter& page, QString name) { return page.printToPdf(name); },
         "Failed to printPDF data\nError code: Cannot write file 'keep.pdf' (%1)\n"},
        {"Print to a file through the printer", "keep.pdf", 10,
         [](RecordingPlotter& page, QString name) {
             QPrinter printer(QPrinter::ScreenResolution);
             printer.setOutputFormat(QPrinter::PdfFormat);
             printer.setOutputFileName(name);
             return page.printToPrinter(printer);
         },
         "Failed to printPrinter data\nError code: Cannot print to 'keep.pdf'\n"},
        {"spreadsheet export", "keep.csv", 1000,
         [](RecordingPlotter& page, QString name) {
             QString none;
             return page.writeSpreadSheet(name, none, true, true, true, false, QStringLiteral("\t"));
         },
         "Failed to writeSpreadSheet data\nError code: Cannot close file 'keep.csv' (%1)\n"},
        {"MAT export", "keep.mat", 1000,
         [](RecordingPlotter& page, QString name) { return page.writeMatlab(name, false); },
         "Failed to writeMatlab data\nError code: Cannot close file 'keep.mat' (%1)\n"},
    };
    const QByteArray old = "an earlier file, kept byte for byte";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QString::fromLatin1(c.name);
        const bool autoSave = name.isEmpty();
        build(autoSave);
        if (autoSave) {
            autoSaveDirEdit()->setText(QStringLiteral("auto"));
            autoSavePrefixEdit()->setText(QStringLiteral("run"));
        } else {
            add(1, c.points);
        }
        const int code = SmallDisk::inChild(QStringLiteral("disk"), [&](SmallDisk& disk) {
            if ((!autoSave && !writeBytes(name, old)) || !disk.leaveRoom(4096))
                return 64;
            int failed = c.write(*page, name) ? 1 : 0;
            // An autosave's message names the file it reserved, then the
            // reason; the printer's message carries no reason.
            QString message = QString::fromLatin1(c.message);
            if (message.contains(QLatin1String("%1")))
                message = message.arg(noSpaceReason());
            const bool told = page->messages.size() == 1 &&
                              (autoSave ? page->messages[0].startsWith(message) &&
                                              page->messages[0].endsWith(QStringLiteral(" (%1)\n").arg(noSpaceReason()))
                                        : page->messages[0] == message);
            if (!told)
                failed |= 2;
            if (!autoSave && fileBytes(name) != old)
                failed |= 4;
            if (!strayFiles(QStringLiteral("."), {name, QString::fromLatin1(SmallDisk::kFiller)}).isEmpty())
                failed |= 8;
            if (failed)
                for (const QString& text : page->messages)
                    std::fprintf(stderr, "told: %s\n", qPrintable(text));
            return failed;
        });
        TearDown();
        if (code == SmallDisk::kNotMounted)
            GTEST_SKIP() << "no small disk can be mounted here";
        EXPECT_EQ(code, 0) << "1: reported written, 2: wrong message, 4: the old file changed, 8: a stray file, "
                              "64: no disk";
    }
}

} // namespace
