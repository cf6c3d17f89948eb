// Printing the plot page: the PDF and SVG slots with their file dialogs and
// the question about an existing file, the printer output rendered into a
// PDF printer, the files checked by independent readers (pdfinfo, pdftoppm,
// an XML parser), and an old file kept when an output fails.
#include "file_size_limit.h"
#include "modal_dialogs.h"
#include "plotpage_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTimer>
#include <QXmlStreamReader>

#include <qwt_text.h>

#include <map>

namespace {

// Each "Key: value" line of the tool's output becomes one map entry. On failure the test is marked
// failed and the map is empty, so a caller's lookup yields an empty string instead of stopping the
// test.
std::map<QString, QString> pdfInfo(const QString& file)
{
    QProcess process;
    process.start("pdfinfo", {file});
    std::map<QString, QString> info;
    // The wait also returns false when the program cannot be started or needs more than 60
    // seconds, so a machine without the tool gets a failure here, not an empty result that passes
    // unnoticed.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "pdfinfo " << file.toStdString() << ": " << process.readAllStandardError().toStdString();
        return info;
    }
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
        // Only the first colon separates, so a value that holds colons itself, such as a time of
        // day, stays whole. The empty piece after the last newline has no colon and is skipped.
        const int colon = line.indexOf(':');
        if (colon > 0)
            info[line.left(colon)] = line.mid(colon + 1).trimmed();
    }
    return info;
}

// "842 x 595 pts (A4)" -> width and height in points.
QSizeF pageSize(const QString& text)
{
    // The example splits into "842", "x", "595", "pts", "(A4)", so the numbers are parts 0 and 2.
    // With fewer than three parts the default QSizeF has -1 for both sides, and a check for width
    // greater than height fails.
    const QStringList parts = text.split(' ');
    return parts.size() >= 3 ? QSizeF(parts[0].toDouble(), parts[2].toDouble()) : QSizeF();
}

// Mean brightness (0 to 255) of the middle fifth of the first page.
double centreBrightness(const QString& pdf)
{
    // At 30 dots per inch an 842 x 595 point page becomes about 351 x 248 pixels, enough for a
    // mean. With -singlefile no page number is added to the name, so the output is page.pgm in the
    // current folder, overwritten by each call.
    QProcess process;
    process.start("pdftoppm", {"-r", "30", "-singlefile", "-gray", pdf, "page"});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        // The failure is recorded before returning because -1 alone would satisfy a check for a
        // dark page.
        ADD_FAILURE() << "pdftoppm failed";
        return -1;
    }
    QFile image("page.pgm");
    if (!image.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no page.pgm";
        return -1;
    }
    const QByteArray bytes = image.readAll();
    // "P5\n<w> <h>\n255\n" then one byte per pixel.
    const QList<QByteArray> head = bytes.left(64).split('\n');
    // value() gives an empty array for a missing piece and toInt() then gives 0, so a malformed
    // header ends in the size check below instead of an index out of range.
    const QList<QByteArray> dims = head.value(1).split(' ');
    const int w = dims.value(0).toInt();
    const int h = dims.value(1).toInt();
    // The three header lines plus their three newlines: for "P5", "351 248" and "255" this is 2 +
    // 7 + 3 + 3 = 15, the index of the first pixel.
    const int offset = head.value(0).size() + head.value(1).size() + head.value(2).size() + 3;
    // Checked before any pixel is read, since the loop indexes the array directly and a shortened
    // file would take it past the end.
    if (w <= 0 || h <= 0 || bytes.size() < offset + w * h) {
        ADD_FAILURE() << "bad PGM";
        return -1;
    }
    // For 351 x 248 the loop covers rows 99 to 147 and columns 140 to 209, 3430 pixels. Each byte
    // is read as unsigned, because a plain char may be signed and would turn values above 127
    // negative.
    double sum = 0;
    int n = 0;
    for (int y = 2 * h / 5; y < 3 * h / 5; ++y)
        for (int x = 2 * w / 5; x < 3 * w / 5; ++x, ++n)
            sum += static_cast<unsigned char>(bytes[offset + y * w + x]);
    return sum / n;
}

// Whether `file` is a whole XML document whose root is an SVG drawing.
bool parsesAsSvg(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The reader pulls from the open file as it parses, so `in` has to outlive it.
    QXmlStreamReader xml(&in);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("svg"))
        return false;
    // Errors show up only as the reader reaches them, so the whole file is read after the root has
    // matched. A file cut off in the middle ends the loop too, but with hasError() set.
    while (!xml.atEnd())
        xml.readNext();
    return !xml.hasError();
}

TEST_F(PlotPageTest, PdfAndSvgSlotsAskForANameAndAddTheSuffix)
{
    build();
    add(1, 40);
    // The action is a pointer to a member of the form, so that one table can name actions and each
    // row is applied to the fixture's own `ui`.
    struct Case {
        QAction* Ui_MainWinClass::*action;
        const char* typed;
        const char* written;
    };
    // The rows cover a missing suffix, one already there, a trailing dot that must not become two,
    // and a suffix in capitals that is kept as typed.
    const Case cases[] = {
        {&Ui_MainWinClass::actionTo_PDF, "plain", "plain.pdf"},
        {&Ui_MainWinClass::actionTo_PDF, "named.pdf", "named.pdf"},
        {&Ui_MainWinClass::actionTo_PDF, "dotted.", "dotted.pdf"},
        {&Ui_MainWinClass::actionTo_PDF, "other.PDF", "other.PDF"},
        {&Ui_MainWinClass::actionTo_SVG, "drawing", "drawing.svg"},
        {&Ui_MainWinClass::actionTo_SVG, "kept.svg", "kept.svg"},
    };
    DialogScript script;
    for (const Case& c : cases) {
        const bool pdf = c.action == &Ui_MainWinClass::actionTo_PDF;
        QString caption, filter;
        // The answer is queued before the action is triggered: the dialog is modal, so trigger()
        // returns only once it has closed. The caption and filter are filled in during that call.
        script.then(answerFileDialog(QDir::currentPath() + "/" + c.typed, &caption, &filter));
        (ui.*c.action)->trigger();
        // A step left over means that no dialog came up. It would otherwise answer the dialog of
        // the next row.
        EXPECT_EQ(script.stepsLeft(), 0u) << "no modal dialog";
        EXPECT_EQ(caption, pdf ? "PDF Export File Name" : "SVG Export File Name");
        EXPECT_EQ(filter, pdf ? "PDF Documents (*.pdf)" : "SVG Documents (*.svg)");
        EXPECT_TRUE(QFileInfo::exists(c.written)) << c.typed;
        // After a successful export this member holds the full path of the written file, not just
        // its folder; the next dialog starts from it.
        EXPECT_EQ(page->printDirName, QFileInfo(c.written).absoluteFilePath());
        if (pdf) {
            EXPECT_EQ(pdfInfo(c.written)["Creator"], "Veltor data") << c.typed;
        }
    }
    EXPECT_TRUE(page->messages.isEmpty());

    // Cancelling writes nothing and keeps the start location.
    const QString before = page->printDirName;
    // Taken after the exports above, so the comparison below sees only what the two cancelled
    // dialogs might add.
    const QStringList files = QDir().entryList(QDir::Files);
    // A null name makes the scripted answer reject the dialog.
    script.then(answerFileDialog(QString()));
    ui.actionTo_PDF->trigger();
    script.then(answerFileDialog(QString()));
    ui.actionTo_SVG->trigger();
    EXPECT_EQ(script.stepsLeft(), 0u) << "no modal dialog";
    EXPECT_EQ(page->printDirName, before);
    EXPECT_EQ(QDir().entryList(QDir::Files), files);
    EXPECT_TRUE(page->messages.isEmpty());
}

TEST_F(PlotPageTest, AnExistingFileTypedWithoutItsSuffixIsReplacedOnlyAfterTheQuestion)
{
    build();
    add(1, 40);
    struct Case {
        QAction* Ui_MainWinClass::*action;
        const char* existing;
        QMessageBox::StandardButton answer;
        QByteArray written; // how the file starts once replaced
    };
    // Each file kind is first declined and then confirmed. The old content is written anew for
    // each row, so no row depends on the one before.
    const Case cases[] = {
        {&Ui_MainWinClass::actionTo_PDF, "plain.pdf", QMessageBox::No, "%PDF"},
        {&Ui_MainWinClass::actionTo_PDF, "plain.pdf", QMessageBox::Yes, "%PDF"},
        {&Ui_MainWinClass::actionTo_SVG, "plain.svg", QMessageBox::No, "<?xml"},
        {&Ui_MainWinClass::actionTo_SVG, "plain.svg", QMessageBox::Yes, "<?xml"},
    };
    const QByteArray earlier("an earlier drawing");
    // The dialogs start here, where the name is typed.
    page->printDirName = QDir::currentPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.existing) + (c.answer == QMessageBox::Yes ? " replaced" : " kept"));
        ASSERT_TRUE(writeBytes(c.existing, earlier));
        // A guarded pointer, because the second step and the timer use the dialog after the first
        // step has returned, and it becomes null if the dialog is destroyed.
        QPointer<QFileDialog> fileDialog;
        DialogScript script;
        // The steps capture locals by reference. This holds because they run inside trigger(),
        // while this round of the loop is still active.
        script.then([&](QWidget* modal) {
            fileDialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_TRUE(fileDialog);
            acceptFileName(*fileDialog, QStringLiteral("plain"));
        });
        // This question comes while the file dialog is still accepting the name "plain", to which
        // the suffix has been added: the text seen starts with "plain.pdf already exists."
        script.then([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box || !box->button(c.answer))
                return rejectUnexpected(modal, "the question about the existing file");
            // The click only closes the question; the file dialog beneath is still handling the
            // answer. Its rejection is therefore put on a zero timer, to run when control is back
            // in the event loop, and the timer is dropped if the dialog is gone by then.
            box->button(c.answer)->click();
            // Not replaced: the dialog stays open for another name; this
            // user cancels it.
            if (c.answer == QMessageBox::No && fileDialog)
                QTimer::singleShot(0, fileDialog.data(), [&fileDialog] { fileDialog->reject(); });
        });
        (ui.*c.action)->trigger();
        EXPECT_EQ(script.stepsLeft(), 0u) << "no question about the existing file";
        // An assertion, not an expectation, since the next line reads the second entry.
        ASSERT_EQ(script.seen.size(), 2u);
        EXPECT_TRUE(script.seen[1].startsWith(QString::fromLatin1(c.existing) + " already exists."))
            << script.seen[1].toStdString();
        if (c.answer == QMessageBox::No) {
            EXPECT_EQ(fileBytes(c.existing), earlier);
        } else {
            // The first bytes tell the new file from the old text: a PDF starts with "%PDF", the
            // drawing with an XML declaration.
            EXPECT_TRUE(fileBytes(c.existing).startsWith(c.written));
            EXPECT_EQ(page->printDirName, QFileInfo(c.existing).absoluteFilePath());
        }
        EXPECT_FALSE(QFileInfo::exists("plain"));
        EXPECT_TRUE(page->messages.isEmpty());
    }
}

TEST_F(PlotPageTest, AnExistingFileNamedOnlyOnceTheSuffixIsAddedIsReplacedOnlyAfterTheQuestion)
{
    build();
    add(1, 40);
    // Names the dialog passes without its suffix: a path through a folder
    // whose name holds a dot, and a name ending in one.
    struct Case {
        QAction* Ui_MainWinClass::*action;
        const char* typed;
        const char* written;
        QMessageBox::StandardButton answer;
    };
    // "out.2/plain" must become "out.2/plain.pdf" although its path already holds a dot, and
    // "plain." must become "plain.pdf" with a single dot. Both names differ from the existing file
    // until the suffix is added.
    const Case cases[] = {
        {&Ui_MainWinClass::actionTo_PDF, "out.2/plain", "out.2/plain.pdf", QMessageBox::No},
        {&Ui_MainWinClass::actionTo_PDF, "out.2/plain", "out.2/plain.pdf", QMessageBox::Yes},
        {&Ui_MainWinClass::actionTo_PDF, "plain.", "plain.pdf", QMessageBox::No},
        {&Ui_MainWinClass::actionTo_PDF, "plain.", "plain.pdf", QMessageBox::Yes},
        {&Ui_MainWinClass::actionTo_SVG, "out.2/plain", "out.2/plain.svg", QMessageBox::No},
        {&Ui_MainWinClass::actionTo_SVG, "out.2/plain", "out.2/plain.svg", QMessageBox::Yes},
        {&Ui_MainWinClass::actionTo_SVG, "plain.", "plain.svg", QMessageBox::No},
        {&Ui_MainWinClass::actionTo_SVG, "plain.", "plain.svg", QMessageBox::Yes},
    };
    ASSERT_TRUE(QDir().mkpath("out.2"));
    const QByteArray earlier("an earlier drawing");
    for (const Case& c : cases) {
        const bool pdf = c.action == &Ui_MainWinClass::actionTo_PDF;
        SCOPED_TRACE(std::string(c.typed) + (pdf ? " as PDF" : " as SVG") +
                     (c.answer == QMessageBox::Yes ? ", replaced" : ", kept"));
        ASSERT_TRUE(writeBytes(c.written, earlier));
        // The dialogs start here, where the name is typed.
        page->printDirName = QDir::currentPath();
        // A name with a folder is typed as an absolute path; a bare one is typed as it stands and
        // relies on the start folder set above.
        const QString typed = QString::fromLatin1(c.typed).contains('/')
                                  ? QDir::current().absoluteFilePath(QString::fromLatin1(c.typed))
                                  : QString::fromLatin1(c.typed);
        DialogScript script;
        script.typeFile(typed);
        // The question is expected to show the export's caption and the bare file name, so
        // "out.2/plain.pdf" is asked about as "plain.pdf".
        script.then(answerReplaceQuestion(pdf ? "PDF Export File Name" : "SVG Export File Name",
                                          QFileInfo(c.written).fileName(), c.answer));
        (ui.*c.action)->trigger();
        EXPECT_EQ(script.stepsLeft(), 0u) << "no question about the existing file";
        // Exactly two dialogs: the file dialog and one question. A third would mean that the user
        // is asked twice about the same file.
        EXPECT_EQ(script.seen.size(), 2u) << "one question, none from the dialog";
        if (c.answer == QMessageBox::No) {
            EXPECT_EQ(fileBytes(c.written), earlier);
            // As after a cancelled dialog.
            EXPECT_EQ(page->printDirName, QDir::currentPath());
        } else {
            // Success is judged by reading the file back, so a file that was merely truncated or
            // still holds the old text does not pass.
            if (pdf)
                EXPECT_EQ(pdfInfo(c.written)["Pages"], "1");
            else
                EXPECT_TRUE(parsesAsSvg(c.written));
            EXPECT_EQ(page->printDirName, QFileInfo(c.written).absoluteFilePath());
        }
        EXPECT_FALSE(QFileInfo::exists(typed)) << "nothing written under the typed name";
        EXPECT_TRUE(page->messages.isEmpty());
    }
}

TEST_F(PlotPageTest, EachPrintDialogProposesTheLastNameWithItsOwnSuffix)
{
    build();
    add(1, 40);
    struct Case {
        QAction* Ui_MainWinClass::*first;
        const char* typed;
        QAction* Ui_MainWinClass::*then;
        const char* proposed;
    };
    // Both directions are tried, because the proposal has to swap the suffix of the last output:
    // after "old.pdf" the SVG dialog offers "old.svg", and the reverse.
    const Case cases[] = {
        {&Ui_MainWinClass::actionTo_PDF, "old", &Ui_MainWinClass::actionTo_SVG, "old.svg"},
        {&Ui_MainWinClass::actionTo_SVG, "old", &Ui_MainWinClass::actionTo_PDF, "old.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proposed);
        // Both names are removed first, since a file from the previous row would raise a question
        // that the script does not expect.
        for (const char* name : {"old.pdf", "old.svg"})
            QFile::remove(name);
        page->printDirName = QDir::currentPath();
        DialogScript script;
        script.chooseFile(QString::fromLatin1(c.typed));
        (ui.*c.first)->trigger();
        const QString first = page->printDirName;
        ASSERT_TRUE(QFileInfo::exists(first));
        // Kept to show later that the second export did not write into the first one's file.
        const QByteArray firstBytes = fileBytes(first);

        // The second dialog is accepted as it comes up, as Return does.
        QString proposed;
        script.then([&proposed](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog)
                return rejectUnexpected(w, "a file dialog");
            // Read before accepting, so it is the name the dialog itself preselected and nothing
            // typed by the script.
            proposed = dialog->selectedFiles().value(0);
            // QFileDialog declares accept() protected while QDialog has it public, hence the call
            // through the base class.
            static_cast<QDialog*>(dialog)->accept();
            // Still open when it asked about the proposed name and the
            // script declined.
            if (dialog->isVisible())
                dialog->reject();
        });
        (ui.*c.then)->trigger();
        EXPECT_EQ(script.stepsLeft(), 0u);
        EXPECT_EQ(proposed, QDir::current().absoluteFilePath(QString::fromLatin1(c.proposed)));
        EXPECT_EQ(page->printDirName, QDir::current().absoluteFilePath(QString::fromLatin1(c.proposed)));
        // Each file holds its own kind.
        EXPECT_EQ(fileBytes(first), firstBytes);
        EXPECT_EQ(pdfInfo("old.pdf")["Pages"], "1");
        EXPECT_TRUE(parsesAsSvg("old.svg"));
        EXPECT_TRUE(page->messages.isEmpty());
    }
}

TEST_F(PlotPageTest, PdfFileIsOneLandscapePageByVeltorData)
{
    build();
    add(1, 40);
    // Called directly, without the action, so no file dialog is involved and the name is used as
    // given.
    ASSERT_TRUE(page->printToPdf("plot.pdf"));
    auto info = pdfInfo("plot.pdf");
    EXPECT_EQ(info["Pages"], "1");
    EXPECT_EQ(info["Creator"], "Veltor data");
    const QSizeF size = pageSize(info["Page size"]);
    EXPECT_GT(size.width(), size.height()) << info["Page size"].toStdString();
    // The canvas is printed with its dark background.
    EXPECT_LT(centreBrightness("plot.pdf"), 128);
}

TEST_F(PlotPageTest, PrinterOutputNamesTheDocumentAndDropsTheCanvasInGrey)
{
    build();
    add(1, 40);
    // The title mixes the three kinds of line break. Each becomes one " -- ", and "\r\n" counts as
    // a single break, so no doubled separator appears after "Run 7".
    plot()->setTitle("Run 7\r\nchamber B\nlow power\rend");
    struct Case {
        QPrinter::ColorMode mode;
        const char* file;
        bool darkCanvas;
    };
    const Case cases[] = {{QPrinter::Color, "colour.pdf", true}, {QPrinter::GrayScale, "grey.pdf", false}};
    for (const Case& c : cases) {
        QPrinter printer(QPrinter::ScreenResolution);
        // Run before the output format and file are set, so the name, creator and orientation
        // checked next come from the page and have to survive the switch to PDF.
        page->preparePrinter(printer);
        EXPECT_EQ(printer.docName(), "Run 7 -- chamber B -- low power -- end");
        EXPECT_EQ(printer.creator(), "Veltor data");
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(c.file);
        printer.setColorMode(c.mode);
        ASSERT_TRUE(page->printToPrinter(printer));
        auto info = pdfInfo(c.file);
        EXPECT_EQ(info["Title"], "Run 7 -- chamber B -- low power -- end");
        EXPECT_EQ(info["Creator"], "Veltor data");
        EXPECT_EQ(info["Pages"], "1");
        const QSizeF size = pageSize(info["Page size"]);
        EXPECT_GT(size.width(), size.height());
        // The limits leave a gap on purpose: below 128 the dark canvas was printed, above 200 the
        // middle is nearly white paper with curves. A mean in between fits neither mode.
        const double brightness = centreBrightness(c.file);
        if (c.darkCanvas)
            EXPECT_LT(brightness, 128) << c.file;
        else
            EXPECT_GT(brightness, 200) << c.file;
    }
    // An untitled plot leaves the printer's own document name.
    plot()->setTitle(QString());
    // A name is set beforehand so that an untouched name can be told from one replaced by an empty
    // title.
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setDocName("unchanged");
    page->preparePrinter(printer);
    EXPECT_EQ(printer.docName(), "unchanged");
}

TEST_F(PlotPageTest, APrintToAFileWithALongNameKeepsThePrintersOutputName)
{
    // 250 bytes: the document printed beside the target needs a name that
    // fits as well. Printed or not, the printer keeps its file and format;
    // an empty name would send the next print to the system's printer.
    build();
    add(1, 40);
    // 246 letters plus ".pdf" make the 250. With the usual limit of 255 bytes for a file name only
    // five are left, so a temporary name made by lengthening this one would hardly fit.
    const QString longName = QString(246, QLatin1Char('p')) + QStringLiteral(".pdf");
    struct Case {
        const char* what;
        QString name;
        bool printed;
    };
    const Case cases[] = {{"into a folder", longName, true},
                          {"into a missing folder", QStringLiteral("missing/") + longName, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(c.name);
        EXPECT_EQ(page->printToPrinter(printer), c.printed);
        // Checked for both outcomes, as the caller's printer must come back unchanged after a
        // failed print too.
        EXPECT_EQ(printer.outputFileName(), c.name);
        EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
        if (c.printed) {
            EXPECT_EQ(page->messages, QStringList());
            EXPECT_EQ(pdfInfo(c.name)["Pages"], "1");
        } else {
            EXPECT_EQ(
                page->messages,
                QStringList{
                    QStringLiteral("Failed to printPrinter data\nError code: Cannot print to '%1'\n").arg(c.name)});
        }
        // Cleared for the next row, which compares the whole list.
        page->messages.clear();
        QFile::remove(c.name);
        // The pattern and the Hidden flag are both needed to list names that start with a dot; the
        // Files flag leaves out "." and "..".
        EXPECT_EQ(QDir().entryList({".*"}, QDir::Files | QDir::Hidden), QStringList()) << "no temporary file left";
    }
}

TEST_F(PlotPageTest, CancelledPrintDialogPrintsNothing)
{
    build();
    bool shown = false;
    DialogScript script;
    // The type is noted before rejecting, so the test also fails if some other dialog came up or
    // none did.
    script.then([&shown](QWidget* modal) {
        shown = qobject_cast<QPrintDialog*>(modal) != nullptr;
        static_cast<QDialog*>(modal)->reject();
    });
    ui.actionTo_Printer->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(page->messages.isEmpty());
}

TEST_F(PlotPageTest, SvgIsAnEightHundredBySixHundredDrawing)
{
    build();
    add(1, 40);
    ASSERT_TRUE(page->printToSvg("plot.svg"));
    QFile file("plot.svg");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    ASSERT_TRUE(xml.readNextStartElement());
    EXPECT_EQ(xml.name(), QLatin1String("svg"));
    EXPECT_EQ(xml.attributes().value("viewBox"), QLatin1String("0 0 800 600"));
    const QString width = xml.attributes().value("width").toString();
    const QString height = xml.attributes().value("height").toString();
    // The last two characters of each size are its unit and are cut off before the division. The
    // ratio is compared, not the sizes, with a tolerance for rounding in the written numbers.
    EXPECT_NEAR(width.chopped(2).toDouble() / height.chopped(2).toDouble(), 800.0 / 600.0, 1e-3)
        << width.toStdString() << " " << height.toStdString();
    int paths = 0;
    // Character data is gathered from the whole document, since the reader may deliver it in
    // several pieces.
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && (xml.name() == QLatin1String("path") || xml.name() == QLatin1String("polyline")))
            ++paths;
        if (xml.isCharacters())
            text += xml.text();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_GT(paths, 2) << "curves and grid drawn";
    EXPECT_TRUE(text.contains("IEDF")) << "axis titles drawn";
}

TEST_F(PlotPageTest, UnwritablePrintTargetIsReportedAndLeavesNoFile)
{
    build();
    EXPECT_FALSE(page->printToPdf("missing/plot.pdf"));
    EXPECT_FALSE(page->printToSvg("missing/plot.svg"));
    ASSERT_EQ(page->messages.size(), 2);
    // Compared only up to the opening bracket, because the reason that follows is worded by the
    // system.
    EXPECT_TRUE(
        page->messages[0].startsWith("Failed to printPDF data\nError code: Cannot write file 'missing/plot.pdf' ("));
    EXPECT_TRUE(
        page->messages[1].startsWith("Failed to printSVG data\nError code: Cannot write file 'missing/plot.svg' ("));
    // The missing folder must not be created as a side effect of the failed export.
    EXPECT_FALSE(QFileInfo::exists("missing"));
}

TEST_F(PlotPageTest, AnOutputWhoseLastBytesFindTheDiskFullKeepsTheOldFile)
{
    build();
    add(1, 40);
    struct Case {
        const char* name;
        bool pdf;
        const char* message;
    };
    const Case cases[] = {
        {"plot.pdf", true, "Failed to printPDF data\nError code: Cannot write file 'plot.pdf' ("},
        {"plot.svg", false, "Failed to printSVG data\nError code: Cannot write file 'plot.svg' ("},
    };
    const QByteArray old("an earlier drawing");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Wraps both exports in one signature, so the helper below can run either of them with a
        // name of its choice.
        const auto print = [&](const QString& name) { return c.pdf ? page->printToPdf(name) : page->printToSvg(name); };
        ASSERT_TRUE(writeBytes(c.name, old));
        EXPECT_FALSE(writeWithTheLastByteMissing(QString::fromLatin1(c.name), print));
        // The message names the disk's refusal, whichever write met it.
        ASSERT_EQ(page->messages.size(), 1);
        // Here the whole message is compared, reason included, so a failure from another cause
        // does not pass as a full disk.
        EXPECT_EQ(page->messages[0], QString::fromLatin1(c.message) + fullDiskReason() + QStringLiteral(")\n"));
        page->messages.clear();
        // The old bytes can survive only if the new output replaces the file after it has been
        // written completely.
        EXPECT_EQ(fileBytes(c.name), old);
        EXPECT_EQ(QDir().entryList({".*"}, QDir::Files | QDir::Hidden), QStringList()) << "no temporary file left";
    }
}

} // namespace
