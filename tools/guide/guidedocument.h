// The user guide's body: Markdown read into a QTextDocument, its images
// resolved from disk and sized to the text column, its headings numbered and
// its paragraphs, tables, notes and code given the guide's typography.
#ifndef VELTOR_GUIDEDOCUMENT_H
#define VELTOR_GUIDEDOCUMENT_H

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QVector>

struct GuideHeading {
    int level = 0;    // 1 chapter, 2 section
    QString number;   // "3" or "3.2"
    QString text;     // without the number
    QTextBlock block; // the heading's block in the body document
};

class GuideDocument {
public:
    // columnWidth: width of the text column in the units images are sized
    // in (pixels at 96 dpi, which the layout scales to the paint device).
    explicit GuideDocument(qreal columnWidth);

    // Reads the Markdown file; images are named relative to its folder.
    // A link to a heading ("[5](#running-scans)") is printed as that
    // heading's number. Returns false with the reasons in errors() when the
    // file cannot be read, an image is missing or a link names no heading:
    // a guide with a hole in it must not build.
    bool load(const QString& markdownPath);

    QTextDocument& document() { return doc; }
    const QVector<GuideHeading>& headings() const { return heads; }
    const QStringList& errors() const { return problems; }

    // Blocks that must stay on the page of the block after them: headings,
    // figures followed by their caption, and paragraphs ending in a colon.
    QVector<QTextBlock> keepWithNext() const;

private:
    bool resolveImages(const QString& baseDir);
    void dropEmptyFenceEnds();
    void styleBlocks();
    void styleTables();
    void numberHeadings();
    void resolveReferences();

    QTextDocument doc;
    qreal column;
    QVector<GuideHeading> heads;
    QHash<QString, QString> numberOfAnchor;
    QStringList problems;
    int imageCount = 0;
};

#endif
