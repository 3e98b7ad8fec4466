#include "HelpBook.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

#include <cmath>
#include <cstdio>

namespace lxhelp {
namespace {

// Type sizes, points.
constexpr double kBodySize = 10.0;
constexpr double kCodeSize = 8.5;
constexpr double kHeadingSizes[] = {20.0, 14.0, 11.5, 10.5, 10.0, 10.0};

const QColor kHeadingColour(0x1f, 0x3a, 0x5f);
const QColor kRuleColour(0x9a, 0xa5, 0xb1);
const QColor kTableHeaderFill(0xe4, 0xea, 0xf1);
const QColor kCodeFill(0xf2, 0xf2, 0xf2);

// Marks on the blocks of the table of contents, which are no headings of their own.
constexpr int kContentsCaption = QTextFormat::UserProperty + 1;  // the caption "Contents"
constexpr int kContentsEntry = QTextFormat::UserProperty + 2;    // index of the heading named

const QString kContentsTitle = QStringLiteral("Contents");

// Rounds of layout the page numbers of the contents get to settle.
constexpr int kContentsRounds = 4;

QString pickFamily(const QStringList& families, const QString& preferred, QFontDatabase::SystemFont role)
{
    if (families.contains(preferred))
        return preferred;
    const QString fallback = QFontDatabase::systemFont(role).family();
    std::fprintf(stderr, "lx_make_help: font \"%s\" not found, using \"%s\"\n", qPrintable(preferred),
                 qPrintable(fallback));
    return fallback;
}

bool isCodeBlock(const QTextBlockFormat& f)
{
    return f.hasProperty(QTextFormat::BlockCodeFence) || f.hasProperty(QTextFormat::BlockCodeLanguage);
}

bool isHeading(const QTextBlock& block) { return block.blockFormat().headingLevel() > 1; }

// A thematic break ("---" on a line of its own) in the manual's source starts a new page: the
// rule's empty block goes, and what follows it begins the next page.
void breakPagesAtRules(QTextDocument& doc)
{
    for (QTextBlock block = doc.begin(); block.isValid();) {
        const QTextBlock next = block.next();
        if (!block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
            block = next;
            continue;
        }
        if (!next.isValid() || doc.frameAt(next.position()) != doc.frameAt(block.position()))
            throw Failure(QStringLiteral("a rule (---) must be followed by text, which then starts a new page"));
        // The rule's empty block is merged with the next one, which then starts a page.
        QTextBlockFormat format = next.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        const QTextCharFormat charFormat = next.charFormat();
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.deleteChar();
        cursor.setBlockFormat(format);
        cursor.setBlockCharFormat(charFormat);
        block = cursor.block().next();
    }
}

// Gives every run of text its final font (family and size by role, weight and slant as the
// Markdown gave them), colours the headings and spaces the blocks.
void styleText(QTextDocument& doc, const Fonts& fonts)
{
    const QString bodyFamily = fonts.body.family();
    const QString monoFamily = fonts.mono.family();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        QTextBlockFormat bf = block.blockFormat();
        const int level = bf.headingLevel();
        const bool code = isCodeBlock(bf);
        if (level > 0) {
            bf.setTopMargin(level == 1 ? 0.0 : 14.0);
            bf.setBottomMargin(level == 1 ? 10.0 : 5.0);
        } else if (code) {
            // One block per line: space the first and the last line off the text around them.
            bf.setBackground(kCodeFill);
            bf.setTopMargin(isCodeBlock(block.previous().blockFormat()) ? 0.0 : 4.0);
            bf.setBottomMargin(isCodeBlock(block.next().blockFormat()) ? 0.0 : 6.0);
        } else if (bf.topMargin() > 0.0 || bf.bottomMargin() > 0.0) {
            bf.setTopMargin(bf.hasProperty(QTextFormat::BlockMarker) || block.textList() ? 1.5 : 4.0);
            bf.setBottomMargin(bf.hasProperty(QTextFormat::BlockMarker) || block.textList() ? 1.5 : 4.0);
        }
        cursor.setBlockFormat(bf);

        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat cf = fragment.charFormat();
            const bool mono = code || cf.fontFixedPitch() ||
                              cf.fontFamilies().toStringList().contains(QStringLiteral("monospace"));
            cf.clearProperty(QTextFormat::FontSizeAdjustment);
            cf.setFontFamilies({mono ? monoFamily : bodyFamily});
            if (level > 0) {
                cf.setFontPointSize(kHeadingSizes[qMin(level, 6) - 1]);
                cf.setFontWeight(QFont::Bold);
                cf.setForeground(kHeadingColour);
            } else {
                cf.setFontPointSize(mono ? (code ? kCodeSize : kBodySize - 0.5) : kBodySize);
            }
            QTextCursor run(&doc);
            run.setPosition(fragment.position());
            run.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            run.setCharFormat(cf);
        }
    }
}

void collectTables(QTextFrame* frame, QList<QTextTable*>& tables)
{
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child))
            tables.append(table);
        collectTables(child, tables);
    }
}

// The Markdown reader puts an empty paragraph into the first cell of a table that follows a
// code block; drop empty paragraphs at the start of a cell that holds other text.
void dropLeadingEmptyBlocks(QTextTable* table)
{
    for (int row = 0; row < table->rows(); ++row) {
        for (int column = 0; column < table->columns(); ++column) {
            for (;;) {
                const QTextTableCell cell = table->cellAt(row, column);
                const QTextBlock first = cell.begin().currentBlock();
                const QTextBlock second = first.next();
                if (!first.text().isEmpty() || !second.isValid() || second.position() > cell.lastPosition())
                    break;
                const QTextBlockFormat format = second.blockFormat();
                QTextCursor cursor(second);
                cursor.deletePreviousChar();
                cursor.setBlockFormat(format);
            }
        }
    }
}

QString cellText(const QTextTableCell& cell)
{
    QTextCursor cursor(cell.firstCursorPosition());
    cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// Tables whose text needs more than a line's width share the width out by the square root of
// each column's average text length, so short labels get a narrow column and explanations a
// wide one; narrower tables keep their natural widths.
void spreadColumns(QTextTable* table, QTextTableFormat& tf)
{
    constexpr int kLineChars = 95;  // characters of body text across the page, roughly
    QList<double> average(table->columns(), 0.0);
    int widest = 0;
    for (int column = 0; column < table->columns(); ++column) {
        int longest = 0;
        for (int row = 0; row < table->rows(); ++row) {
            const int length = int(cellText(table->cellAt(row, column)).size());
            average[column] += double(length) / table->rows();
            longest = qMax(longest, length);
        }
        widest += longest + 2;
    }
    if (widest <= kLineChars)
        return;
    double total = 0.0;
    for (double& a : average)
        total += (a = std::sqrt(qMax(a, 4.0)));
    QList<QTextLength> widths;
    for (double a : std::as_const(average))
        widths << QTextLength(QTextLength::PercentageLength, 100.0 * a / total);
    tf.setColumnWidthConstraints(widths);
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100.0));
}

// Thin grid lines, some padding, and a shaded header row that repeats when a table runs onto
// the next page.
void styleTables(QTextDocument& doc)
{
    for (QTextTable* table : Tables(doc)) {
        dropLeadingEmptyBlocks(table);
        QTextTableFormat tf = table->format();
        tf.setBorder(0.75);
        tf.setBorderBrush(kRuleColour);
        tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        tf.setBorderCollapse(true);
        tf.setCellSpacing(0.0);
        tf.setCellPadding(3.0);
        tf.setHeaderRowCount(1);
        tf.setTopMargin(4.0);
        tf.setBottomMargin(6.0);
        spreadColumns(table, tf);
        table->setFormat(tf);
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                QTextTableCellFormat cf = cell.format().toTableCellFormat();
                cf.setBorder(0.75);
                cf.setBorderBrush(kRuleColour);
                cf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                cell.setFormat(cf);
                if (row == 0) {
                    cf.setBackground(kTableHeaderFill);
                    cell.setFormat(cf);
                    QTextCursor text = cell.firstCursorPosition();
                    text.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
                    QTextCharFormat bold;
                    bold.setFontWeight(QFont::Bold);
                    text.mergeCharFormat(bold);
                }
            }
        }
    }
}

QTextCharFormat bodyCharFormat(const Fonts& fonts, bool bold)
{
    QTextCharFormat cf;
    cf.setFontFamilies({fonts.body.family()});
    cf.setFontPointSize(kBodySize);
    cf.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    return cf;
}

// The headings below the title, in reading order.
QList<QTextBlock> headingBlocks(const QTextDocument& doc)
{
    QList<QTextBlock> blocks;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        if (isHeading(block))
            blocks << block;
    return blocks;
}

QList<QTextBlock> contentsBlocks(const QTextDocument& doc)
{
    QList<QTextBlock> blocks;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        if (block.blockFormat().hasProperty(kContentsEntry))
            blocks << block;
    return blocks;
}

QTextBlock contentsCaption(const QTextDocument& doc)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        if (block.blockFormat().boolProperty(kContentsCaption))
            return block;
    return {};
}

// The table of contents goes between the title and the first chapter, which then starts a new
// page: a caption, then one line per heading, its title on the left and its page number at the
// right margin, sections indented below their chapter. The numbers are placeholders until the
// pages are known.
void insertContents(QTextDocument& doc, const Fonts& fonts, const QList<QTextBlock>& headings, double tabWidth)
{
    if (headings.isEmpty())
        return;
    const QTextBlock first = headings.first();
    if (!first.previous().isValid()) {
        // Nothing stands before the first heading: give the contents a block of their own to follow.
        QTextCursor(first).insertBlock();
        QTextCursor(doc.begin()).setBlockFormat(QTextBlockFormat());
    }
    const QTextBlock chapter = headingBlocks(doc).first();
    QTextBlockFormat startsPage = chapter.blockFormat();
    startsPage.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor(chapter).setBlockFormat(startsPage);

    QTextCursor cursor(chapter.previous());
    cursor.movePosition(QTextCursor::EndOfBlock);

    QTextBlockFormat caption = chapter.blockFormat();
    caption.setHeadingLevel(0);
    caption.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    caption.setTopMargin(18.0);
    caption.setBottomMargin(8.0);
    caption.setProperty(kContentsCaption, true);
    QTextCharFormat captionText = chapter.begin().fragment().charFormat();
    captionText.setFontPointSize(kHeadingSizes[1]);
    cursor.insertBlock(caption, captionText);
    cursor.insertText(kContentsTitle);

    const int topLevel = headings.first().blockFormat().headingLevel();
    for (int i = 0; i < headings.size(); ++i) {
        const int level = headings.at(i).blockFormat().headingLevel();
        QTextBlockFormat line;
        line.setProperty(kContentsEntry, i);
        const int indent = qMax(0, level - topLevel);
        line.setIndent(indent);
        line.setTopMargin(level == topLevel ? 5.0 : 1.0);
        line.setBottomMargin(1.0);
        // Tab positions count from the indented start of the line.
        line.setTabPositions({QTextOption::Tab(tabWidth - indent * doc.indentWidth(), QTextOption::RightTab)});
        const QTextCharFormat text = bodyCharFormat(fonts, level == topLevel);
        cursor.insertBlock(line, text);
        cursor.insertText(headings.at(i).text().trimmed() + QLatin1Char('\t') + QStringLiteral("00"), text);
    }
}

// Writes the page numbers into the contents; true when any of them changed.
bool fillContents(QTextDocument& doc, const QList<Heading>& headings)
{
    bool changed = false;
    for (const QTextBlock& block : contentsBlocks(doc)) {
        const int index = block.blockFormat().intProperty(kContentsEntry);
        const QString number = QString::number(headings.at(index).page + 1);
        const int tab = int(block.text().lastIndexOf(QLatin1Char('\t')));
        if (block.text().mid(tab + 1) == number)
            continue;
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + tab + 1);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(number);
        changed = true;
    }
    return changed;
}

int pageOf(double y, double pageHeight) { return int(std::floor(y / pageHeight)); }

void relayout(QTextDocument& doc) { doc.markContentsDirty(0, doc.characterCount()); }

// A heading that would stand in the last few lines of a page moves to the next page, so a
// heading is never cut off from the text it introduces. True when it moved.
bool keepHeadingWithText(const QTextBlock& block, const QFontMetricsF& metrics, double pageHeight)
{
    const QTextBlockFormat format = block.blockFormat();
    if (format.headingLevel() == 0 || format.pageBreakPolicy() != QTextFormat::PageBreak_Auto)
        return false;
    const QRectF box = block.document()->documentLayout()->blockBoundingRect(block);
    const double roomBelow = (pageOf(box.top(), pageHeight) + 1) * pageHeight - box.bottom();
    if (box.top() <= 0.0 || roomBelow >= 4.0 * metrics.lineSpacing())
        return false;
    QTextBlockFormat moved = format;
    moved.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor(block).setBlockFormat(moved);
    return true;
}

// Column widths as laid out, as shares of the table's width, from where the cells of the first
// row begin.
QList<QTextLength> laidOutWidths(const QTextDocument& doc, QTextTable* table)
{
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    const QRectF frame = layout->frameBoundingRect(table);
    QList<double> lefts;
    for (int column = 0; column < table->columns(); ++column)
        lefts << layout->blockBoundingRect(table->cellAt(0, column).firstCursorPosition().block()).left();
    const double inset = lefts.first() - frame.left();
    lefts << frame.right() + inset;
    QList<QTextLength> widths;
    for (int column = 0; column < table->columns(); ++column)
        widths << QTextLength(QTextLength::PercentageLength,
                              100.0 * (lefts.at(column + 1) - lefts.at(column)) / (frame.width() + inset));
    return widths;
}

// Moves the rows from `row` on into a table of their own that starts on the next page under a
// copy of the header row. Both tables keep the column widths the whole one had. The copy is
// made in one piece, as each change of the document lays it out again.
void splitTable(QTextDocument& doc, QTextTable* table, int row)
{
    const int rows = table->rows();
    const int columns = table->columns();
    QTextTableFormat format = table->format();
    if (format.columnWidthConstraints().isEmpty()) {
        const double share = doc.documentLayout()->frameBoundingRect(table).width() / doc.pageSize().width();
        format.setColumnWidthConstraints(laidOutWidths(doc, table));
        format.setWidth(QTextLength(QTextLength::PercentageLength, qMin(100.0, 100.0 * share)));
    }
    format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);

    QTextCursor whole(&doc);
    whole.setPosition(table->cellAt(0, 0).firstPosition());
    whole.setPosition(table->cellAt(rows - 1, columns - 1).lastPosition(), QTextCursor::KeepAnchor);
    const QTextDocumentFragment copy = whole.selection();
    QTextCursor after(&doc);
    after.setPosition(table->lastPosition() + 1);
    after.insertFragment(copy);
    QTextTable* rest = after.currentTable();
    if (!rest) {
        after.movePosition(QTextCursor::PreviousCharacter);
        rest = after.currentTable();
    }
    if (!rest || rest == table || rest->rows() != rows || rest->columns() != columns)
        throw Failure(QStringLiteral("a table could not be split between pages"));

    table->removeRows(row, rows - row);
    rest->removeRows(1, row - 1);
    table->setFormat(format);
    QTextTableFormat restFormat = format;
    restFormat.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    rest->setFormat(restFormat);
}

// The text that leads into a table and should go with it to a new page: a paragraph that ends
// with a colon right before the table, and the heading right before that paragraph. Invalid when
// there is none or it already starts a page.
QTextBlock leadIn(const QTextDocument& doc, QTextTable* table)
{
    QTextBlock lead = doc.findBlock(table->firstPosition() - 1);
    if (!lead.isValid() || !lead.text().trimmed().endsWith(QLatin1Char(':')) || lead.textList() ||
        lead.blockFormat().headingLevel() > 0 || doc.frameAt(lead.position()) != doc.rootFrame())
        return {};
    if (const QTextBlock heading = lead.previous(); heading.isValid() && heading.blockFormat().headingLevel() > 0)
        lead = heading;
    if (lead.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        return {};
    return lead;
}

// Where a page ends inside a table, the rows from there on move to the next page: a row is
// never split, and no row is stretched to the foot of the page either. A row taller than a
// page cannot be helped and is left to split. True when the document changed.
bool keepRowsWhole(QTextDocument& doc, QTextTable* table)
{
    const QList<RowSpan> rows = RowPages(doc, table);
    const int header = qMax(1, table->format().headerRowCount());
    for (int row = 0; row < rows.size(); ++row) {
        const bool split = rows.at(row).firstPage != rows.at(row).lastPage;
        const bool afterBreak = row > 0 && rows.at(row).firstPage != rows.at(row - 1).lastPage;
        if (!split && !afterBreak)
            continue;
        if (row <= header) {
            // The header or the first row does not fit: the whole table goes to the next page,
            // with the paragraph that leads into it.
            QTextTableFormat format = table->format();
            if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                continue;
            if (QTextBlock lead = leadIn(doc, table); lead.isValid()) {
                QTextBlockFormat moved = lead.blockFormat();
                moved.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                QTextCursor(lead).setBlockFormat(moved);
                return true;
            }
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            table->setFormat(format);
            return true;
        }
        splitTable(doc, table, row);
        return true;
    }
    return false;
}

// A forced page break is taken from wherever the layout stands, and that may already be a
// page further than the text before it: a table whose rows end just above a page's foot can
// reach past it with its bottom margin. Breaking again there would leave a page with nothing
// on it; instead what the break began follows on that page. True when a break went.
bool dropBreakAfterBlankPage(QTextDocument& doc)
{
    const double pageHeight = doc.pageSize().height();
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    double textBottom = -1.0;  // of the last text so far
    const auto takeText = [&](const QTextBlock& block) {
        if (!block.text().trimmed().isEmpty())
            textBottom = qMax(textBottom, layout->blockBoundingRect(block).bottom());
    };
    const auto blankBefore = [&](double top) {
        return textBottom > 0.0 && pageOf(top, pageHeight) > pageOf(textBottom - 1.0, pageHeight) + 1;
    };
    for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* frame = it.currentFrame()) {
            QTextFrameFormat format = frame->frameFormat();
            if ((format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) &&
                blankBefore(layout->frameBoundingRect(frame).top())) {
                format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
                frame->setFrameFormat(format);
                return true;
            }
            for (QTextBlock block = doc.findBlock(frame->firstPosition());
                 block.isValid() && block.position() <= frame->lastPosition(); block = block.next())
                takeText(block);
            continue;
        }
        const QTextBlock block = it.currentBlock();
        QTextBlockFormat format = block.blockFormat();
        if ((format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) &&
            blankBefore(layout->blockBoundingRect(block).top())) {
            format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
            QTextCursor(block).setBlockFormat(format);
            return true;
        }
        takeText(block);
    }
    return false;
}

// Moves headings and table rows to the next page until every heading has text below it on its
// page and no row is split, and leaves no page blank before a forced break.
void paginate(QTextDocument& doc, const QFontMetricsF& metrics)
{
    const double pageHeight = doc.pageSize().height();
    for (int round = 0;; ++round) {
        if (round > 10000)
            throw Failure(QStringLiteral("the pages did not settle"));
        bool changed = false;
        for (auto it = doc.rootFrame()->begin(); !it.atEnd() && !changed; ++it) {
            if (auto* table = qobject_cast<QTextTable*>(it.currentFrame()))
                changed = keepRowsWhole(doc, table);
            else if (!it.currentFrame())
                changed = keepHeadingWithText(it.currentBlock(), metrics, pageHeight);
        }
        if (!changed && !dropBreakAfterBlankPage(doc))
            return;
        // The layout's own update after a format change can leave later blocks unplaced; lay
        // the whole document out afresh before measuring again.
        relayout(doc);
    }
}

QList<Heading> measureHeadings(const QTextDocument& doc)
{
    const double pageHeight = doc.pageSize().height();
    QList<Heading> headings;
    for (const QTextBlock& block : headingBlocks(doc)) {
        const QRectF box = doc.documentLayout()->blockBoundingRect(block);
        Heading heading;
        heading.level = block.blockFormat().headingLevel();
        heading.title = block.text().trimmed();
        heading.page = pageOf(box.top(), pageHeight);
        heading.top = box.top() - heading.page * pageHeight;
        headings << heading;
    }
    return headings;
}

// Every character of the text must be drawable by the font that carries it; a missing glyph
// would come out as an empty box in the PDF.
void checkGlyphs(const QTextDocument& doc, const Fonts& fonts)
{
    const QFontMetricsF bodyMetrics(fonts.body), monoMetrics(fonts.mono);
    QSet<char32_t> missing;
    const QString text = doc.toRawText();
    for (char32_t c : text.toUcs4()) {
        if (c < 0x20 || c == 0x2028 || c == 0x2029 || c == 0xFFFC || c == 0xFDD0 || c == 0xFDD1)
            continue;  // layout separators and object markers, not drawn
        if (!bodyMetrics.inFontUcs4(c) && !monoMetrics.inFontUcs4(c))
            missing.insert(c);
    }
    if (!missing.isEmpty()) {
        QStringList codes;
        for (char32_t c : std::as_const(missing))
            codes << QStringLiteral("U+%1").arg(quint32(c), 4, 16, QLatin1Char('0')).toUpper();
        codes.sort();
        const qsizetype shown = qMin<qsizetype>(codes.size(), 8);
        QString list = codes.mid(0, shown).join(QStringLiteral(", "));
        if (codes.size() > shown)
            list += QStringLiteral(" and %1 more").arg(codes.size() - shown);
        throw Failure(QStringLiteral("the fonts \"%1\" and \"%2\" have no glyph for %3 "
                                     "(are fonts-dejavu-core and fontconfig installed?)")
                          .arg(fonts.body.family(), fonts.mono.family(), list));
    }
}

// Every block with text must have been placed on a page; a block without lines would simply
// be missing from the PDF.
void checkLayout(const QTextDocument& doc)
{
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.text().trimmed().isEmpty())
            continue;
        if (!block.layout() || block.layout()->lineCount() == 0 || layout->blockBoundingRect(block).isEmpty())
            throw Failure(QStringLiteral("the text \"%1\" was not placed on any page").arg(block.text().left(60)));
    }
}

QString titleOf(const QTextDocument& doc)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        if (block.blockFormat().headingLevel() == 1)
            return block.text().trimmed();
    return {};
}

}  // namespace

Fonts pickFonts()
{
    const QStringList families = QFontDatabase::families();
    if (families.isEmpty())
        throw Failure(QStringLiteral("no fonts are installed; the PDF would have no text "
                                     "(install fonts-dejavu-core and fontconfig)"));
    Fonts fonts;
    fonts.body = QFont(pickFamily(families, QStringLiteral("DejaVu Sans"), QFontDatabase::GeneralFont));
    fonts.body.setPointSizeF(kBodySize);
    fonts.mono = QFont(pickFamily(families, QStringLiteral("DejaVu Sans Mono"), QFontDatabase::FixedFont));
    fonts.mono.setPointSizeF(kCodeSize);
    return fonts;
}

QList<QTextTable*> Tables(const QTextDocument& doc)
{
    QList<QTextTable*> tables;
    collectTables(doc.rootFrame(), tables);
    return tables;
}

QList<RowSpan> RowPages(const QTextDocument& doc, QTextTable* table)
{
    const double pageHeight = doc.pageSize().height();
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    QList<RowSpan> rows;
    for (int row = 0; row < table->rows(); ++row) {
        double top = 0.0, bottom = 0.0;
        bool any = false;
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            if (cell.row() != row || cell.column() != column)
                continue;  // a spanned position, measured with its cell
            for (QTextBlock block = cell.firstCursorPosition().block();
                 block.isValid() && block.position() <= cell.lastPosition(); block = block.next()) {
                const QRectF box = layout->blockBoundingRect(block);
                if (box.isEmpty())
                    continue;
                top = any ? qMin(top, box.top()) : box.top();
                bottom = any ? qMax(bottom, box.bottom()) : box.bottom();
                any = true;
            }
        }
        RowSpan span;
        if (any) {
            span.firstPage = pageOf(top, pageHeight);
            span.lastPage = pageOf(qMax(top, bottom - 1.0), pageHeight);
        }
        rows << span;
    }
    return rows;
}

Book Typeset(QTextDocument& doc, QPaintDevice* device, const QString& markdown, const Fonts& fonts,
             const QSizeF& pageSize)
{
    // Built and styled before the document has a layout: with one, every change would be laid
    // out at once.
    doc.setDefaultFont(fonts.body);
    doc.setDocumentMargin(0.0);
    doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    breakPagesAtRules(doc);
    styleText(doc, fonts);
    styleTables(doc);
    // Tab positions count in pixels of 96 to the inch.
    insertContents(doc, fonts, headingBlocks(doc), pageSize.width() * 96.0 / device->logicalDpiX());
    checkGlyphs(doc, fonts);
    doc.documentLayout()->setPaintDevice(device);
    doc.setPageSize(pageSize);

    const QFontMetricsF metrics(fonts.body, device);
    Book book;
    book.title = titleOf(doc);
    for (int round = 0;; ++round) {
        paginate(doc, metrics);
        book.headings = measureHeadings(doc);
        if (!fillContents(doc, book.headings))
            break;
        if (round == kContentsRounds)
            throw Failure(QStringLiteral("the page numbers of the contents did not settle"));
        relayout(doc);
    }

    const double pageHeight = doc.pageSize().height();
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    for (const QTextBlock& block : contentsBlocks(doc)) {
        const QRectF box = layout->blockBoundingRect(block);
        ContentsLine line;
        line.heading = block.blockFormat().intProperty(kContentsEntry);
        line.page = pageOf(box.top(), pageHeight);
        line.box = box.translated(0.0, -line.page * pageHeight);
        const int tab = int(block.text().lastIndexOf(QLatin1Char('\t')));
        const QTextLayout* text = block.layout();
        const QTextLine last = text->lineForTextPosition(tab);
        line.leaderFrom = text->position().x() + last.cursorToX(tab);
        line.leaderTo = text->position().x() + last.cursorToX(tab + 1);
        line.baseline = text->position().y() + last.y() + last.ascent() - line.page * pageHeight;
        book.contents << line;
    }
    if (const QTextBlock caption = contentsCaption(doc); caption.isValid()) {
        const QRectF box = layout->blockBoundingRect(caption);
        book.contentsPage = pageOf(box.top(), pageHeight);
        book.contentsTop = box.top() - book.contentsPage * pageHeight;
    }
    book.pages = doc.pageCount();
    if (book.pages < 1 || doc.isEmpty())
        throw Failure(QStringLiteral("the document gave no pages"));
    checkLayout(doc);
    return book;
}

}  // namespace lxhelp
