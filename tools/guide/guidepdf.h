// Prints the guide to PDF: a cover, the contents with page numbers, and the
// body paginated on A4 with a running header and "Page n of N" footers.
#ifndef VELTOR_GUIDEPDF_H
#define VELTOR_GUIDEPDF_H

#include <QImage>
#include <QPdfWriter>
#include <QString>

class GuideDocument;

struct GuideCover {
    QString title;    // also the PDF's title
    QString subtitle; // the system's name
    QString version;  // software version the guide describes
    QImage logo;      // may be null
};

class GuidePdf {
public:
    explicit GuidePdf(const QString& outputPath);

    // Width of the text column in pixels at 96 dpi (the unit in which the
    // body's images and margins are given).
    qreal columnWidth() const;

    // Lays the body out on the page (the body must not have been laid out
    // against another device), then writes the whole file. False when the
    // file cannot be written.
    bool write(GuideDocument& body, const GuideCover& cover);

    int pageCount() const { return pages; }

private:
    QPdfWriter writer;
    int pages = 0;
};

#endif
