/*
 * Turns a Markdown file into a styled, numbered QTextDocument that is ready to be paginated.
 * load() runs the stages in a fixed order, and each one edits the shared document in place. Stages
 * collect positions or formats in a first pass and edit in a second wherever an edit would disturb
 * the walk. Problems gather in one list, and load() succeeds only if it stays empty. Headings and
 * their numbers are recorded on the way, for links in the text and for the table of contents.
 * keepWithNext() is asked after load() and recognises figures and captions by the same tests as
 * the styling.
 */
#include "guidedocument.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

namespace {

// Lengths in the text formats are pixels at 96 dpi; the layout scales them
// to the paint device. 1 pt = 4/3 px.
constexpr qreal kPt = 96.0 / 72.0;

const QColor kHeadingColour(0x1f, 0x3a, 0x5f);
const QColor kRuleColour(0xa8, 0xb4, 0xc2);
const QColor kTableHead(0xe6, 0xec, 0xf3);
const QColor kNoteFill(0xfd, 0xf6, 0xe3);
const QColor kCodeFill(0xf2, 0xf2, 0xf2);
const QColor kCaptionColour(0x55, 0x55, 0x55);

// font() in guidepdf.cpp names the same family for the cover, the contents and the page header;
// change both together or the body will no longer match them.
const QString kBodyFamily = QStringLiteral("DejaVu Sans");
const QString kMonoFamily = QStringLiteral("DejaVu Sans Mono");

// An empty or invalid block has no fragments and gives false, so callers may pass previous() of
// the first block or next() of the last.
bool isImageOnly(const QTextBlock& block)
{
    bool image = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // Tested before the text, because an image fragment's text is a placeholder character that
        // trimming does not remove.
        if (fragment.charFormat().isImageFormat())
            image = true;
        else if (!fragment.text().trimmed().isEmpty())
            return false;
    }
    return image;
}

// A caption is a paragraph set wholly in italics right after a figure.
bool isCaption(const QTextBlock& block)
{
    // Tests only the paragraph itself; that a figure stands before it is for the caller to check.
    // A heading in italics is no caption.
    if (!block.isValid() || block.text().trimmed().isEmpty() || block.blockFormat().headingLevel() > 0)
        return false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // Blank fragments may be upright: the space between two separately emphasised words does
        // not disqualify a caption.
        if (!fragment.text().trimmed().isEmpty() && !fragment.charFormat().fontItalic())
            return false;
    }
    return true;
}

// Each line of a fence is a block of its own, so the first and last lines are found by asking the
// same of previous() and next(). An invalid neighbour counts as not code.
bool isCodeBlock(const QTextBlock& block)
{
    const QTextBlockFormat format = block.blockFormat();
    return format.hasProperty(QTextFormat::BlockCodeFence) || format.hasProperty(QTextFormat::BlockCodeLanguage);
}

void mergeBlockChars(QTextBlock block, const QTextCharFormat& format)
{
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(format);
    // An empty line has no characters to format and takes its height from the block's character
    // format, so that is set as well.
    cursor.mergeBlockCharFormat(format);
}

// Rewrites the character format of every fragment of a block for which
// change() returns true; unlike a merge this can also remove properties.
template <typename Change>
void restyleFragments(QTextDocument& doc, const QTextBlock& block, Change change)
{
    struct Edit {
        int position;
        int length;
        QTextCharFormat format;
    };
    // Positions are taken first: a fragment handle does not survive edits.
    QVector<Edit> edits;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        QTextCharFormat format = it.fragment().charFormat();
        if (change(it.fragment(), format))
            edits.push_back({it.fragment().position(), it.fragment().length(), format});
    }
    // Changing formats moves no text, so the recorded positions hold in any order.
    for (const Edit& edit : edits) {
        QTextCursor cursor(&doc);
        cursor.setPosition(edit.position);
        cursor.setPosition(edit.position + edit.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(edit.format);
    }
}

// Heading anchors as the usual Markdown renderers make them, so that links
// in the source work on a repository's web page as well.
QString slugOf(const QString& heading)
{
    // "Running scans" becomes "running-scans" and "What's new?" becomes "whats-new". Dropped
    // characters leave their spaces behind, so "A & B" gives "a--b" with two hyphens.
    QString slug;
    for (const QChar c : heading.trimmed().toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            slug += c;
        else if (c.isSpace())
            slug += QLatin1Char('-');
    }
    return slug;
}

// Image links outside code fences: ![description](file "title").
int imagesInSource(const QString& markdown)
{
    // An empty description matches too: those are the images the importer drops, and the count has
    // to reveal them.
    static const QRegularExpression image(QStringLiteral("!\\[[^\\]]*\\]\\("));
    int count = 0;
    bool fenced = false;
    for (const QString& line : markdown.split(QLatin1Char('\n'))) {
        // Opening and closing fences look alike here, so each one flips the state; a language name
        // after the backticks does not matter.
        if (line.trimmed().startsWith(QLatin1String("```"))) {
            fenced = !fenced;
            continue;
        }
        if (fenced)
            continue;
        for (auto it = image.globalMatch(line); it.hasNext(); it.next())
            ++count;
    }
    return count;
}

} // namespace

GuideDocument::GuideDocument(qreal columnWidth)
    : column(columnWidth)
{
    QFont body(kBodyFamily);
    body.setPointSizeF(10.0);
    // Any letter spacing turns the shaper's ligatures off, so that "fi" and
    // "fl" stay two letters and searching the PDF for "file" finds it.
    body.setLetterSpacing(QFont::AbsoluteSpacing, 0.05);
    doc.setDefaultFont(body);
    // No margin, so that the page width set later is the text column and an image of full column
    // width fits exactly.
    doc.setDocumentMargin(0);
    doc.setIndentWidth(18 * kPt);
}

// The order matters. Empty fence ends go first, because styleBlocks() gives the gap below a fence
// to its last line. styleTables() follows styleBlocks() to take back the margins it gave to cell
// paragraphs. Numbers copy the styled heading format, and references need all the numbers. Use one
// object per load: headings and problems are appended, not cleared.
bool GuideDocument::load(const QString& markdownPath)
{
    QFile file(markdownPath);
    if (!file.open(QIODevice::ReadOnly)) {
        problems << QStringLiteral("cannot read %1: %2").arg(markdownPath, file.errorString());
        return false;
    }
    const QString markdown = QString::fromUtf8(file.readAll());
    doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    if (!resolveImages(QFileInfo(markdownPath).absolutePath()))
        return false;
    // The importer drops an image whose description is empty without a word.
    const int written = imagesInSource(markdown);
    // A mismatch does not return at once, so the later stages still run and bad links are reported
    // in the same attempt.
    if (written != imageCount)
        problems << QStringLiteral("%1 images in the source, %2 placed: give every image a description, "
                                   "![what it shows](file.png)")
                        .arg(written)
                        .arg(imageCount);
    dropEmptyFenceEnds();
    styleBlocks();
    styleTables();
    numberHeadings();
    resolveReferences();
    return problems.isEmpty();
}

bool GuideDocument::resolveImages(const QString& baseDir)
{
    struct Placed {
        int position;
        int length;
        QTextImageFormat format;
    };
    // Formats are applied after the walk, since changing them would invalidate the fragment
    // iterators. Lengths stay the same, so the positions remain good.
    QVector<Placed> placed;
    static const QRegularExpression percent(QStringLiteral("(\\d+)\\s*%"));

    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QString path = QDir(baseDir).absoluteFilePath(format.name());
            const QImage image(path);
            if (image.isNull()) {
                problems << QStringLiteral("missing or unreadable image %1").arg(path);
                // Goes on to the next image, so that one run reports all the missing ones.
                continue;
            }
            // A private name, so that no relative path has to survive a
            // round trip through QUrl.
            const QString name = QStringLiteral("guide-image-%1").arg(placed.size());
            doc.addResource(QTextDocument::ImageResource, QUrl(name), image);

            // The title may ask for a share of the column ("60%"); otherwise
            // the image keeps its size at 96 dpi, at most the column's width.
            qreal width = std::min<qreal>(image.width(), column);
            // With a column of 600, a 1200 x 800 image without a title becomes 600 x 400, and with
            // "60%" 360 x 240. A share is clamped to 5 to 100, and it may enlarge a small image
            // beyond its own size.
            const auto match = percent.match(format.property(QTextFormat::ImageTitle).toString());
            if (match.hasMatch())
                width = column * std::clamp(match.captured(1).toInt(), 5, 100) / 100.0;
            format.setName(name);
            format.setWidth(width);
            format.setHeight(width * image.height() / image.width());
            placed.push_back({fragment.position(), fragment.length(), format});
        }
    }
    imageCount = placed.size();
    for (const Placed& p : placed) {
        QTextCursor cursor(&doc);
        cursor.setPosition(p.position);
        cursor.setPosition(p.position + p.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(p.format);
    }
    return problems.isEmpty();
}

// The importer ends every code fence with an empty line of its own, which
// would print as an empty shaded line.
void GuideDocument::dropEmptyFenceEnds()
{
    QVector<int> positions;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // Length 1 is the block separator alone. The block after must not be code, so blank lines
        // inside a fence stay.
        if (isCodeBlock(block) && block.length() == 1 && isCodeBlock(block.previous()) && !isCodeBlock(block.next()))
            positions.push_back(block.position());
    }
    // From the end, because each deletion shifts everything behind it.
    for (auto it = positions.crbegin(); it != positions.crend(); ++it) {
        QTextCursor cursor(&doc);
        cursor.setPosition(*it);
        // Deletes the separator of the line before, which joins the empty block to it.
        cursor.deletePreviousChar();
    }
}

// The first matching branch styles a block and ends its turn, so the order decides: code inside a
// quote is set as code, and a figure inside a quote as part of the note.
void GuideDocument::styleBlocks()
{
    // Inline code carries no mark of its own that is tested here; it is recognised by this family
    // name alone.
    const QString fixedFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // Works on a copy of the existing format, since setBlockFormat() replaces everything.
        // Heading level, code and quote properties must survive for the neighbour tests and the
        // later stages.
        QTextBlockFormat format = block.blockFormat();
        QTextCursor cursor(block);
        const int level = format.headingLevel();

        // Inline code: the importer gives it the platform's fixed font,
        // which need not be a monospaced face; use ours on a light ground.
        if (!isCodeBlock(block)) {
            restyleFragments(doc, block, [&](const QTextFragment&, QTextCharFormat& chars) {
                if (!chars.hasProperty(QTextFormat::FontFamily) || chars.fontFamily() != fixedFamily)
                    return false;
                chars.setFontFamily(kMonoFamily);
                chars.setFontFixedPitch(true);
                chars.setFontPointSize(level > 0 ? 0.9 * 14.0 : 9.0);
                chars.setBackground(kCodeFill);
                return true;
            });
        }

        if (level > 0) {
            static const qreal sizes[] = {20.0, 14.0, 11.5, 10.5, 10.0, 10.0};
            static const qreal above[] = {0.0, 16.0, 11.0, 8.0, 8.0, 8.0};
            // The importer sizes headings by a relative adjustment, which
            // would override any point size: drop it.
            restyleFragments(doc, block, [&](const QTextFragment&, QTextCharFormat& chars) {
                chars.clearProperty(QTextFormat::FontSizeAdjustment);
                chars.setFontFamily(kBodyFamily);
                chars.setFontPointSize(sizes[std::min(level, 6) - 1]);
                chars.setFontWeight(QFont::Bold);
                chars.setForeground(kHeadingColour);
                return true;
            });
            // Margins are pixels and need kPt, font sizes are points and do not. A level 2 heading
            // gets 16 pt above, which is 21.3 px.
            format.setTopMargin(above[std::min(level, 6) - 1] * kPt);
            format.setBottomMargin((level == 1 ? 12.0 : 5.0) * kPt);
            format.setLineHeight(100, QTextBlockFormat::SingleHeight);
            // The body already starts on a new page, so its first block needs no break. paginate()
            // reads the same policy and leaves a block that has it in place.
            if (level == 1 && block != doc.begin())
                format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            cursor.setBlockFormat(format);
            continue;
        }
        if (isCodeBlock(block)) {
            QTextCharFormat chars;
            chars.setFontFamily(kMonoFamily);
            chars.setFontFixedPitch(true);
            chars.setFontPointSize(8.5);
            mergeBlockChars(block, chars);
            format.setBackground(kCodeFill);
            // Added to the margin already there, so that a fence keeps any indent it has.
            format.setLeftMargin(format.leftMargin() + 6 * kPt);
            format.setRightMargin(6 * kPt);
            // No gap between lines, so that their backgrounds join into one panel; the first and
            // last lines get theirs back below.
            format.setTopMargin(0);
            format.setBottomMargin(0);
            // Long lines are not wrapped, so code in the guide has to fit the column at this size.
            format.setNonBreakableLines(true);
            // Only the last line of a fence keeps a gap below it.
            if (!isCodeBlock(block.next()))
                format.setBottomMargin(6 * kPt);
            if (!isCodeBlock(block.previous()))
                format.setTopMargin(2 * kPt);
            cursor.setBlockFormat(format);
            continue;
        }
        if (format.intProperty(QTextFormat::BlockQuoteLevel) > 0) {
            format.setBackground(kNoteFill);
            format.setLeftMargin(8 * kPt);
            format.setRightMargin(8 * kPt);
            format.setTopMargin(3 * kPt);
            format.setBottomMargin(7 * kPt);
            format.setLineHeight(112, QTextBlockFormat::ProportionalHeight);
            cursor.setBlockFormat(format);
            continue;
        }
        if (isImageOnly(block)) {
            format.setAlignment(Qt::AlignHCenter);
            format.setTopMargin(6 * kPt);
            format.setBottomMargin((isCaption(block.next()) ? 2 : 8) * kPt);
            // A proportional height would scale with the image: at 115 % a figure 400 px high
            // would gain about 60 px of empty space.
            format.setLineHeight(100, QTextBlockFormat::SingleHeight);
            cursor.setBlockFormat(format);
            continue;
        }
        if (isImageOnly(block.previous()) && isCaption(block)) {
            QTextCharFormat chars;
            chars.setFontPointSize(8.5);
            chars.setForeground(kCaptionColour);
            // Merged, not replaced: the italics must stay, because keepWithNext() recognises the
            // caption by them later.
            mergeBlockChars(block, chars);
            format.setAlignment(Qt::AlignHCenter);
            format.setBottomMargin(10 * kPt);
            cursor.setBlockFormat(format);
            continue;
        }
        format.setLineHeight(115, QTextBlockFormat::ProportionalHeight);
        // Items of a list stand closer together than paragraphs.
        if (!block.textList())
            format.setBottomMargin(6 * kPt);
        else
            format.setBottomMargin(2 * kPt);
        cursor.setBlockFormat(format);
    }
}

void GuideDocument::styleTables()
{
    QVector<QTextFrame*> frames{doc.rootFrame()};
    while (!frames.isEmpty()) {
        QTextFrame* frame = frames.takeLast();
        // Children are queued before the cast, so tables nested in other frames or tables are
        // reached too.
        frames += frame->childFrames().toVector();
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        QTextTableFormat format = table->format();
        format.setBorderCollapse(true);
        format.setBorder(0.75);
        format.setBorderBrush(kRuleColour);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setCellPadding(3.5 * kPt);
        format.setCellSpacing(0);
        // Header rows are repeated when a table runs over a page end, which paginate() allows for
        // tall tables.
        format.setHeaderRowCount(1);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        format.setTopMargin(2 * kPt);
        format.setBottomMargin(9 * kPt);
        format.setAlignment(Qt::AlignLeft);
        table->setFormat(format);
        for (int row = 0; row < table->rows(); ++row) {
            for (int col = 0; col < table->columns(); ++col) {
                QTextTableCell cell = table->cellAt(row, col);
                QTextCharFormat chars;
                chars.setFontPointSize(9.0);
                if (row == 0) {
                    chars.setFontWeight(QFont::Bold);
                    // The fill goes on the cell, not on the text, so that it covers the whole cell
                    // and not just the ground behind the letters.
                    QTextCharFormat fill = cell.format();
                    fill.setBackground(kTableHead);
                    cell.setFormat(fill);
                }
                QTextCursor cursor = cell.firstCursorPosition();
                cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                cursor.mergeCharFormat(chars);
                for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                    QTextBlock block = it.currentBlock();
                    // The iterator also stops at nested frames, which have no current block; a
                    // nested table gets its own turn in the outer loop.
                    if (!block.isValid())
                        continue;
                    QTextBlockFormat blockFormat = block.blockFormat();
                    // Takes back the paragraph margins from styleBlocks(); the cell padding alone
                    // makes the spacing.
                    blockFormat.setTopMargin(0);
                    blockFormat.setBottomMargin(0);
                    blockFormat.setLineHeight(108, QTextBlockFormat::ProportionalHeight);
                    QTextCursor(block).setBlockFormat(blockFormat);
                }
            }
        }
    }
}

void GuideDocument::numberHeadings()
{
    int chapter = 0;
    int section = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        // Deeper headings stay unnumbered and get no anchor, so a link to one is reported as a
        // problem.
        if (level < 1 || level > 2)
            continue;
        QString number;
        if (level == 1) {
            ++chapter;
            // Sections restart with each chapter: after 2.3 the next chapter is 3 and its first
            // section 3.1.
            section = 0;
            number = QString::number(chapter);
        } else {
            ++section;
            number = QStringLiteral("%1.%2").arg(chapter).arg(section);
        }
        // Taken before the number is inserted, since both the anchor and the contents entry need
        // the bare heading.
        const QString text = block.text().trimmed();
        // When two headings give the same anchor, the later number replaces the earlier one.
        numberOfAnchor.insert(slugOf(text), number);
        QTextCursor cursor(block);
        cursor.insertText(number + QStringLiteral("   "), block.begin().fragment().charFormat());
        // The block handle lets the PDF writer look up the heading's page once pagination has
        // settled.
        heads.push_back({level, number, text, block});
    }
}

// Runs once all headings are numbered, so a link may point forward as well as back. Links that do
// not start with "#" are left as they are.
void GuideDocument::resolveReferences()
{
    struct Reference {
        int position;
        int length;
        QString number;
        QTextCharFormat format;
    };
    QVector<Reference> references;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            const QString href = format.anchorHref();
            if (!format.isAnchor() || !href.startsWith(QLatin1Char('#')))
                continue;
            const auto found = numberOfAnchor.constFind(href.mid(1));
            if (found == numberOfAnchor.constEnd()) {
                problems << QStringLiteral("link to %1 names no chapter or section").arg(href);
                continue;
            }
            // Printed as plain text: a PDF reader's link would lead nowhere.
            format.setAnchor(false);
            format.clearProperty(QTextFormat::AnchorHref);
            format.clearForeground();
            format.setFontUnderline(false);
            references.push_back({fragment.position(), fragment.length(), *found, format});
        }
    }
    // From the end, so that earlier positions stay valid.
    for (auto it = references.crbegin(); it != references.crend(); ++it) {
        QTextCursor cursor(&doc);
        cursor.setPosition(it->position);
        cursor.setPosition(it->position + it->length, QTextCursor::KeepAnchor);
        // Replaces the selected link text, and the number may differ in length: "5" turning into
        // "3.2" adds two characters.
        cursor.insertText(it->number, it->format);
    }
}

// Returned in document order. paginate() climbs through consecutive members to find where a run
// starts, and changes only formats, so the handles stay valid.
QVector<QTextBlock> GuideDocument::keepWithNext() const
{
    QVector<QTextBlock> blocks;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // Text in tables is left out: paginate() moves a short table as a whole.
        if (doc.frameAt(block.position()) != doc.rootFrame())
            continue;
        const bool heading = block.blockFormat().headingLevel() > 0;
        const bool figure = isImageOnly(block) && isCaption(block.next());
        // A paragraph that ends in a colon introduces what follows it.
        const bool introduction = block.text().trimmed().endsWith(QLatin1Char(':')) && !block.textList();
        if (heading || figure || introduction)
            blocks.push_back(block);
    }
    return blocks;
}
