#include "guidepdf.h"

#include "guidedocument.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPainter>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

namespace {

// The PDF's user space; high enough that glyph positions are not rounded
// visibly, images keep their own pixels whatever this is.
constexpr int kDpi = 300;
constexpr qreal kMm = kDpi / 25.4;
constexpr qreal kHeaderBand = 10 * kMm; // running header and its rule
constexpr qreal kFooterBand = 9 * kMm;  // rule and page number

const QColor kHeadingColour(0x1f, 0x3a, 0x5f);
const QColor kQuiet(0x66, 0x66, 0x66);
const QColor kRule(0xa8, 0xb4, 0xc2);

QFont font(qreal points, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.05); // no ligatures, as in the body
    return f;
}

// Top of a block's first or last line in document coordinates; blocks in a
// table count from the table, which the layout places as a whole.
qreal lineTop(const QTextDocument& doc, const QTextBlock& block, bool lastLine)
{
    const QTextFrame* frame = doc.frameAt(block.position());
    if (frame && frame != doc.rootFrame()) {
        while (frame->parentFrame() != doc.rootFrame())
            frame = frame->parentFrame();
        return doc.documentLayout()->frameBoundingRect(const_cast<QTextFrame*>(frame)).top();
    }
    const QTextLayout* layout = block.layout();
    doc.documentLayout()->blockBoundingRect(block); // lays the block out
    if (!layout || layout->lineCount() == 0)
        return doc.documentLayout()->blockBoundingRect(block).top();
    const QTextLine line = layout->lineAt(lastLine ? layout->lineCount() - 1 : 0);
    return layout->position().y() + line.position().y();
}

// The page that holds the point y. A line that opens a page lies at the
// page's start only to the layout's fixed-point precision, so y is taken a
// pixel further on; every caller asks about the top of a line.
int pageAt(const QTextDocument& doc, qreal y)
{
    return int((y + 1) / doc.pageSize().height());
}

// True when a line of the block hangs over the end of a page. The layout
// checks the fit of a line before it adds the gap between paragraphs, so a
// line can end up across the page's end and be cut in two by the printer.
bool hangsOver(const QTextDocument& doc, const QTextBlock& block)
{
    if (doc.frameAt(block.position()) != doc.rootFrame())
        return false;
    const QTextLayout* layout = block.layout();
    doc.documentLayout()->blockBoundingRect(block); // lays the block out
    for (int i = 0; layout && i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        const qreal top = layout->position().y() + line.position().y();
        if (pageAt(doc, top) != pageAt(doc, top + line.height() - 2))
            return true;
    }
    return false;
}

// True when a paragraph is split over two pages with a single line on one
// of them.
bool leavesLoneLine(const QTextDocument& doc, const QTextBlock& block)
{
    const QTextLayout* layout = block.layout();
    if (doc.frameAt(block.position()) != doc.rootFrame() || !layout || layout->lineCount() < 2)
        return false;
    const qreal origin = layout->position().y();
    const int firstPage = pageAt(doc, origin + layout->lineAt(0).position().y());
    int onFirst = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        if (pageAt(doc, origin + layout->lineAt(i).position().y()) == firstPage)
            ++onFirst;
    }
    const int onLast = layout->lineCount() - onFirst;
    return onLast > 0 && (onFirst == 1 || onLast == 1);
}

// Moves to the next page what would otherwise be cut by a page's end, be
// split leaving a lone line, or be parted from what follows it (headings, and figures from their captions).
// Blocks are settled in document order; each move shifts only what comes
// after it. A move goes to the first of a run of blocks that belong to their
// successors (a heading over a figure over its caption), so that no earlier
// decision is undone.
void paginate(GuideDocument& body)
{
    QTextDocument& doc = body.document();
    const QVector<QTextBlock> keep = body.keepWithNext();
    auto kept = [&](const QTextBlock& block) { return block.isValid() && keep.contains(block); };
    const qreal pageHeight = doc.pageSize().height();

    // Puts a page break before the first block of the run that ends with
    // `block`, or before `table` when the run ends there; false when that
    // already opens a page.
    auto breakBefore = [&](QTextBlock block, QTextFrame* table) {
        while (kept(block.previous())) {
            block = block.previous();
            table = nullptr;
        }
        if (table) {
            QTextFrameFormat format = table->frameFormat();
            if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                return;
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            table->setFrameFormat(format);
            return;
        }
        QTextBlockFormat format = block.blockFormat();
        if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            return; // the run already opens a page: it is longer than one
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(block).setBlockFormat(format);
    };

    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextFrame* frame = doc.frameAt(block.position());
        if (frame != doc.rootFrame()) {
            // A table shorter than 60 % of a page is not split: it moves on
            // whole, with what introduces it.
            auto* table = qobject_cast<QTextTable*>(frame);
            if (!table || table->parentFrame() != doc.rootFrame() || block.position() != table->firstPosition())
                continue;
            doc.pageCount();
            const QRectF box = doc.documentLayout()->frameBoundingRect(table);
            if (box.height() < 0.6 * pageHeight && pageAt(doc, box.top()) != pageAt(doc, box.bottom() - 2))
                breakBefore(block, table);
            continue;
        }
        bool move = hangsOver(doc, block) || leavesLoneLine(doc, block);
        if (!move && kept(block) && block.next().isValid())
            move = pageAt(doc, lineTop(doc, block.next(), false)) > pageAt(doc, lineTop(doc, block, true));
        if (move)
            breakBefore(block, nullptr);
    }
}

void buildContents(QTextDocument& toc, const QVector<GuideHeading>& heads, const QVector<int>& pageNumbers)
{
    toc.clear();
    QTextCursor cursor(&toc);
    QTextBlockFormat title;
    title.setBottomMargin(14 * 96.0 / 72.0);
    QTextCharFormat titleChars;
    titleChars.setFont(font(20, true));
    titleChars.setForeground(kHeadingColour);
    cursor.setBlockFormat(title);
    cursor.insertText(QStringLiteral("Contents"), titleChars);

    QTextTableFormat tableFormat;
    tableFormat.setBorder(0);
    tableFormat.setCellSpacing(0);
    tableFormat.setCellPadding(1.5);
    tableFormat.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    tableFormat.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 8),
                                           QTextLength(QTextLength::PercentageLength, 84),
                                           QTextLength(QTextLength::PercentageLength, 8)});
    QTextTable* table = cursor.insertTable(heads.size(), 3, tableFormat);
    for (int i = 0; i < heads.size(); ++i) {
        const GuideHeading& head = heads[i];
        const bool chapter = head.level == 1;
        QTextCharFormat chars;
        chars.setFont(font(chapter ? 10.5 : 9.5, chapter));
        QTextBlockFormat row;
        row.setTopMargin(chapter && i > 0 ? 7 : 0);
        const QString number = chapter ? head.number : QString();
        const QString text = chapter ? head.text : head.number + QStringLiteral("   ") + head.text;
        const QString page = QString::number(pageNumbers.value(i));
        const QString cells[] = {number, text, page};
        for (int col = 0; col < 3; ++col) {
            QTextCursor cell = table->cellAt(i, col).firstCursorPosition();
            QTextBlockFormat format = row;
            format.setAlignment(col == 2 ? Qt::AlignRight : Qt::AlignLeft);
            cell.setBlockFormat(format);
            cell.insertText(cells[col], chars);
        }
    }
}

class PagePainter {
public:
    PagePainter(QPainter& p, QPdfWriter& w, const QString& title, int total)
        : painter(p), writer(w), guideTitle(title), pages(total)
    {
    }

    QRectF area() const { return QRectF(QPointF(0, 0), writer.pageLayout().paintRectPixels(kDpi).size()); }

    void frame(int page, const QString& chapter)
    {
        const QRectF r = area();
        painter.save();
        painter.setPen(QPen(kRule, 0.3 * kMm));
        painter.drawLine(QPointF(r.left(), kHeaderBand - 3 * kMm), QPointF(r.right(), kHeaderBand - 3 * kMm));
        painter.drawLine(QPointF(r.left(), r.bottom() - kFooterBand + 3 * kMm),
                         QPointF(r.right(), r.bottom() - kFooterBand + 3 * kMm));
        painter.setPen(kQuiet);
        painter.setFont(font(8));
        const QRectF head(r.left(), 0, r.width(), kHeaderBand - 4.5 * kMm);
        painter.drawText(head, Qt::AlignLeft | Qt::AlignBottom, guideTitle);
        painter.drawText(head, Qt::AlignRight | Qt::AlignBottom, chapter);
        const QRectF foot(r.left(), r.bottom() - kFooterBand + 4.5 * kMm, r.width(), kFooterBand - 4.5 * kMm);
        painter.drawText(foot, Qt::AlignRight | Qt::AlignTop,
                         QStringLiteral("Page %1 of %2").arg(page).arg(pages));
        painter.restore();
    }

    // Draws page `index` of a paginated document into the body area.
    void documentPage(QTextDocument& doc, int index)
    {
        const qreal height = doc.pageSize().height();
        painter.save();
        painter.translate(0, kHeaderBand - index * height);
        // Content that opens the next page may start a fraction of a pixel
        // early (the layout's fixed-point precision); the clip stops short
        // of the page's end so that no sliver of it shows here.
        doc.drawContents(&painter, QRectF(0, index * height, doc.pageSize().width(), height - 2));
        painter.restore();
    }

private:
    QPainter& painter;
    QPdfWriter& writer;
    QString guideTitle;
    int pages;
};

void drawCover(QPainter& painter, const QRectF& r, const GuideCover& cover)
{
    qreal y = 45 * kMm;
    if (!cover.logo.isNull()) {
        const qreal width = 95 * kMm;
        const qreal height = width * cover.logo.height() / cover.logo.width();
        painter.drawImage(QRectF(r.center().x() - width / 2, y, width, height), cover.logo);
        y += height + 30 * kMm;
    }
    painter.setPen(kHeadingColour);
    painter.setFont(font(28, true));
    painter.drawText(QRectF(r.left(), y, r.width(), 30 * kMm), Qt::AlignHCenter | Qt::TextWordWrap, cover.title);
    y += 22 * kMm;
    painter.setPen(QPen(kRule, 0.5 * kMm));
    painter.drawLine(QPointF(r.center().x() - 40 * kMm, y), QPointF(r.center().x() + 40 * kMm, y));
    y += 8 * kMm;
    painter.setPen(Qt::black);
    painter.setFont(font(14));
    painter.drawText(QRectF(r.left(), y, r.width(), 20 * kMm), Qt::AlignHCenter | Qt::TextWordWrap, cover.subtitle);
    y += 12 * kMm;
    painter.setPen(kQuiet);
    painter.setFont(font(11));
    painter.drawText(QRectF(r.left(), y, r.width(), 10 * kMm), Qt::AlignHCenter,
                     QStringLiteral("Software version %1").arg(cover.version));
    painter.setFont(font(9));
    painter.drawText(QRectF(r.left(), r.bottom() - 20 * kMm, r.width(), 20 * kMm), Qt::AlignHCenter | Qt::AlignBottom,
                     QStringLiteral("The program veltorctl, the controller library rafton2\n"
                                    "and the simulated control unit"));
}

} // namespace

GuidePdf::GuidePdf(const QString& outputPath)
    : writer(outputPath)
{
    writer.setResolution(kDpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(22, 14, 22, 12),
                                     QPageLayout::Millimeter));
    writer.setCreator(QStringLiteral("veltor_guide"));
}

qreal GuidePdf::columnWidth() const
{
    return writer.pageLayout().paintRectPixels(kDpi).width() * 96.0 / kDpi;
}

bool GuidePdf::write(GuideDocument& body, const GuideCover& cover)
{
    writer.setTitle(cover.title);
    const QSizeF paint = writer.pageLayout().paintRectPixels(kDpi).size();
    const QSizeF bodySize(paint.width(), paint.height() - kHeaderBand - kFooterBand);

    QTextDocument& doc = body.document();
    doc.documentLayout()->setPaintDevice(&writer);
    doc.setPageSize(bodySize);
    doc.markContentsDirty(0, doc.characterCount());
    paginate(body);
    const int bodyPages = doc.pageCount();

    const QVector<GuideHeading>& heads = body.headings();
    QVector<int> bodyPage;
    for (const GuideHeading& head : heads)
        bodyPage.push_back(pageAt(doc, lineTop(doc, head.block, false)));

    // The contents come between the cover and the body; their length does
    // not depend on the numbers in them, so one trial layout gives it.
    QTextDocument toc;
    toc.setDocumentMargin(0);
    toc.setDefaultFont(font(10));
    toc.documentLayout()->setPaintDevice(&writer);
    toc.setPageSize(bodySize);
    buildContents(toc, heads, QVector<int>(heads.size(), 999));
    const int tocPages = toc.pageCount();
    const int firstBodyPage = 2 + tocPages; // pages count from 1, the cover first
    QVector<int> numbers;
    for (int page : bodyPage)
        numbers.push_back(firstBodyPage + page);
    buildContents(toc, heads, numbers);
    pages = 1 + toc.pageCount() + bodyPages;

    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    PagePainter pager(painter, writer, cover.title, pages);
    drawCover(painter, pager.area(), cover);

    for (int i = 0; i < toc.pageCount(); ++i) {
        writer.newPage();
        pager.frame(2 + i, QStringLiteral("Contents"));
        pager.documentPage(toc, i);
    }
    for (int i = 0; i < bodyPages; ++i) {
        writer.newPage();
        QString chapter;
        for (int h = 0; h < heads.size(); ++h) {
            if (heads[h].level == 1 && bodyPage[h] <= i)
                chapter = heads[h].number + QStringLiteral("  ") + heads[h].text;
        }
        pager.frame(firstBodyPage + i, chapter);
        pager.documentPage(doc, i);
    }
    return painter.end();
}
