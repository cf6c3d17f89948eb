// Renders the user guide from its Markdown source to PDF:
//   veltor_guide --out <file.pdf> [--title T] [--subtitle S] [--version V]
//                [--logo image] <guide.md>
// Images are named in the source relative to its folder; a missing image
// fails the run, so the build never ships a guide with holes in it.
#include "guidedocument.h"
#include "guidepdf.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

// Qt 5's offscreen platform plugin never frees its screen and the objects
// hanging off it; only those allocations are exempt from leak checking when
// the build runs under AddressSanitizer.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QScreen::QScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n";
}

int main(int argc, char** argv)
{
    // The build runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption out("out", "PDF file to write.", "file");
    const QCommandLineOption title("title", "Title on the cover and in the PDF.", "text",
                                   "Installation and User Guide");
    const QCommandLineOption subtitle("subtitle", "Line under the title.", "text");
    const QCommandLineOption version("version", "Software version the guide describes.", "text");
    const QCommandLineOption logo("logo", "Image on the cover.", "file");
    parser.addOptions({out, title, subtitle, version, logo});
    parser.addPositionalArgument("source", "The guide's Markdown source.");
    parser.process(app);
    if (parser.positionalArguments().size() != 1 || !parser.isSet(out)) {
        std::fprintf(stderr, "%s", qPrintable(parser.helpText()));
        return 2;
    }

    GuideCover cover;
    cover.title = parser.value(title);
    cover.subtitle = parser.value(subtitle);
    cover.version = parser.value(version);
    if (parser.isSet(logo)) {
        cover.logo = QImage(parser.value(logo));
        if (cover.logo.isNull()) {
            std::fprintf(stderr, "veltor_guide: cannot read the cover image %s\n", qPrintable(parser.value(logo)));
            return 1;
        }
    }

    // Written beside the target and renamed over it at the end, so an
    // interrupted run leaves the previous guide, not half a file.
    const QString target = parser.value(out);
    const QString partial = target + QStringLiteral(".part");
    bool written = false;
    int pages = 0;
    {
        GuidePdf pdf(partial);
        GuideDocument body(pdf.columnWidth());
        if (!body.load(parser.positionalArguments().first())) {
            for (const QString& problem : body.errors())
                std::fprintf(stderr, "veltor_guide: %s\n", qPrintable(problem));
            QFile::remove(partial);
            return 1;
        }
        written = pdf.write(body, cover);
        pages = pdf.pageCount();
    }
    if (!written || (QFile::exists(target) && !QFile::remove(target)) || !QFile::rename(partial, target)) {
        std::fprintf(stderr, "veltor_guide: cannot write %s\n", qPrintable(target));
        QFile::remove(partial);
        return 1;
    }
    std::printf("veltor_guide: %s, %d pages\n", qPrintable(target), pages);
    return 0;
}
