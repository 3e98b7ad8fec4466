// lx_make_help: renders the user manual, written in Markdown, into the help document
// "LXReporter.pdf" that "Help > Contents" opens.
//
//   lx_make_help INPUT.md OUTPUT.pdf
//
// Runs without a display: the platform is "offscreen" unless QT_QPA_PLATFORM says otherwise.
// The document is laid out on A4 pages and drawn one page at a time, so every page gets a
// footer with the document's title and "Page n of N". Any failure (unreadable input, no
// usable fonts, a character the fonts cannot draw, text left off the pages, a PDF that could
// not be written or came out incomplete) prints a message and ends with exit status 1; wrong
// usage gives status 2. The PDF is replaced only when everything succeeded.

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr int kResolution = 600;  // dots per inch of the PDF's drawing surface

// Page geometry, millimetres.
constexpr double kMarginLeft = 20.0;
constexpr double kMarginRight = 20.0;
constexpr double kMarginTop = 18.0;
constexpr double kMarginBottom = 22.0;
constexpr double kFooterGap = 8.0;  // from the bottom of the text to the footer's baseline

// Type sizes, points.
constexpr double kBodySize = 10.0;
constexpr double kCodeSize = 8.5;
constexpr double kFooterSize = 8.0;
constexpr double kHeadingSizes[] = {20.0, 14.0, 11.5, 10.5, 10.0, 10.0};

const QColor kHeadingColour(0x1f, 0x3a, 0x5f);
const QColor kRuleColour(0x9a, 0xa5, 0xb1);
const QColor kTableHeaderFill(0xe4, 0xea, 0xf1);
const QColor kCodeFill(0xf2, 0xf2, 0xf2);

struct Failure : std::runtime_error {
    explicit Failure(const QString& message) : std::runtime_error(message.toStdString()) {}
};

double MmToDots(double mm) { return mm / 25.4 * kResolution; }

QString ReadMarkdown(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const QString text = QString::fromUtf8(file.readAll());
    if (text.trimmed().isEmpty())
        throw Failure(QStringLiteral("%1 is empty").arg(path));
    return text;
}

// The family to use for a role: the preferred one when it is installed, else the platform's
// choice for that role. With no fonts at all nothing could be drawn, so that is a failure.
QString PickFamily(const QString& preferred, QFontDatabase::SystemFont role)
{
    const QStringList families = QFontDatabase::families();
    if (families.isEmpty())
        throw Failure(QStringLiteral("no fonts are installed; the PDF would have no text "
                                     "(install fonts-dejavu-core and fontconfig)"));
    if (families.contains(preferred))
        return preferred;
    const QString fallback = QFontDatabase::systemFont(role).family();
    std::fprintf(stderr, "lx_make_help: font \"%s\" not found, using \"%s\"\n",
                 qPrintable(preferred), qPrintable(fallback));
    return fallback;
}

bool IsCodeBlock(const QTextBlockFormat& f)
{
    return f.hasProperty(QTextFormat::BlockCodeFence) || f.hasProperty(QTextFormat::BlockCodeLanguage);
}

// Gives every run of text its final font (family and size by role, weight and slant as the
// Markdown gave them), colours the headings and spaces the blocks.
void StyleText(QTextDocument& doc, const QString& bodyFamily, const QString& monoFamily)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        QTextBlockFormat bf = block.blockFormat();
        const int level = bf.headingLevel();
        const bool code = IsCodeBlock(bf);
        if (level > 0) {
            bf.setTopMargin(level == 1 ? 0.0 : 14.0);
            bf.setBottomMargin(level == 1 ? 10.0 : 5.0);
        } else if (code) {
            // One block per line: space the first and the last line off the text around them.
            bf.setBackground(kCodeFill);
            bf.setTopMargin(IsCodeBlock(block.previous().blockFormat()) ? 0.0 : 4.0);
            bf.setBottomMargin(IsCodeBlock(block.next().blockFormat()) ? 0.0 : 6.0);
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

void CollectTables(QTextFrame* frame, QList<QTextTable*>& tables)
{
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child))
            tables.append(table);
        CollectTables(child, tables);
    }
}

// The Markdown reader puts an empty paragraph into the first cell of a table that follows a
// code block; drop empty paragraphs at the start of a cell that holds other text.
void DropLeadingEmptyBlocks(QTextTable* table)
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

// Tables whose text needs more than a line's width share the width out by the square root of
// each column's average text length, so short labels get a narrow column and explanations a
// wide one; narrower tables keep their natural widths.
void SpreadColumns(QTextTable* table, QTextTableFormat& tf)
{
    constexpr int kLineChars = 95;  // characters of body text across the page, roughly
    QList<double> average(table->columns(), 0.0);
    int widest = 0;
    for (int column = 0; column < table->columns(); ++column) {
        int longest = 0;
        for (int row = 0; row < table->rows(); ++row) {
            QTextCursor cursor(table->cellAt(row, column).firstCursorPosition());
            cursor.setPosition(table->cellAt(row, column).lastPosition(), QTextCursor::KeepAnchor);
            const int length = int(cursor.selectedText().size());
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
void StyleTables(QTextDocument& doc)
{
    QList<QTextTable*> tables;
    CollectTables(doc.rootFrame(), tables);
    for (QTextTable* table : std::as_const(tables)) {
        DropLeadingEmptyBlocks(table);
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
        SpreadColumns(table, tf);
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

// A heading that would stand in the last few lines of a page moves to the next page, so a
// heading is never cut off from the text it introduces.
void KeepHeadingsWithText(QTextDocument& doc, const QFont& bodyFont)
{
    const double pageHeight = doc.pageSize().height();
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        if (format.headingLevel() == 0 || format.pageBreakPolicy() != QTextFormat::PageBreak_Auto)
            continue;
        const QRectF box = layout->blockBoundingRect(block);
        const QFontMetricsF metrics(bodyFont, layout->paintDevice());
        const double roomBelow = std::floor(box.top() / pageHeight + 1.0) * pageHeight - box.bottom();
        if (box.top() > 0.0 && roomBelow < 4.0 * metrics.lineSpacing()) {
            QTextBlockFormat moved = format;
            moved.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(block).setBlockFormat(moved);
            // The layout's own update after a format change can leave later blocks unplaced;
            // lay the whole document out afresh before the next heading is measured.
            doc.markContentsDirty(0, doc.characterCount());
        }
    }
}

// Every character of the text must be drawable by the font that carries it; a missing glyph
// would come out as an empty box in the PDF.
void CheckGlyphs(const QTextDocument& doc, const QFont& body, const QFont& mono)
{
    const QFontMetricsF bodyMetrics(body), monoMetrics(mono);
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
                          .arg(body.family(), mono.family(), list));
    }
}

// Every block with text must have been placed on a page; a block without lines would simply
// be missing from the PDF.
void CheckLayout(const QTextDocument& doc)
{
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.text().trimmed().isEmpty())
            continue;
        if (!block.layout() || block.layout()->lineCount() == 0 || layout->blockBoundingRect(block).isEmpty())
            throw Failure(QStringLiteral("the text \"%1\" was not placed on any page").arg(block.text().left(60)));
    }
}

QString TitleOf(const QTextDocument& doc, const QString& fallback)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        if (block.blockFormat().headingLevel() == 1)
            return block.text().trimmed();
    return fallback;
}

void CheckPdf(const QString& path)
{
    QFile pdf(path);
    if (!pdf.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("cannot read back %1: %2").arg(path, pdf.errorString()));
    const QByteArray bytes = pdf.readAll();
    if (bytes.isEmpty())
        throw Failure(QStringLiteral("%1 was written empty").arg(path));
    if (!bytes.startsWith("%PDF-") || !bytes.trimmed().endsWith("%%EOF"))
        throw Failure(QStringLiteral("%1 is not a complete PDF file").arg(path));
}

int Render(const QString& input, const QString& output)
{
    const QString markdown = ReadMarkdown(input);
    const QString bodyFamily = PickFamily(QStringLiteral("DejaVu Sans"), QFontDatabase::GeneralFont);
    const QString monoFamily = PickFamily(QStringLiteral("DejaVu Sans Mono"), QFontDatabase::FixedFont);
    QFont bodyFont(bodyFamily);
    bodyFont.setPointSizeF(kBodySize);
    QFont monoFont(monoFamily);
    monoFont.setPointSizeF(kCodeSize);

    // Written through QSaveFile: an output that fails half way never replaces a good one, and
    // the build sees no fresh file to take for done.
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly))
        throw Failure(QStringLiteral("cannot write %1: %2").arg(output, file.errorString()));

    QPdfWriter writer(&file);
    writer.setResolution(kResolution);
    if (!writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                          QPageLayout::Millimeter)))
        throw Failure(QStringLiteral("the PDF writer refused the A4 page layout"));
    writer.setCreator(QStringLiteral("lx_make_help"));

    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&writer);
    doc.setDefaultFont(bodyFont);
    doc.setDocumentMargin(0.0);
    doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    StyleText(doc, bodyFamily, monoFamily);
    StyleTables(doc);
    CheckGlyphs(doc, bodyFont, monoFont);

    const QRectF paper(QPointF(0, 0), QSizeF(writer.width(), writer.height()));
    const QRectF body = paper.adjusted(MmToDots(kMarginLeft), MmToDots(kMarginTop), -MmToDots(kMarginRight),
                                       -MmToDots(kMarginBottom));
    if (body.width() <= 0 || body.height() <= 0)
        throw Failure(QStringLiteral("the page has no room for text"));
    doc.setPageSize(body.size());
    KeepHeadingsWithText(doc, bodyFont);
    const int pages = doc.pageCount();
    if (pages < 1 || doc.isEmpty())
        throw Failure(QStringLiteral("%1 gave no pages").arg(input));
    CheckLayout(doc);

    const QString title = TitleOf(doc, QFileInfo(input).completeBaseName());
    writer.setTitle(title);

    QPainter painter;
    if (!painter.begin(&writer))
        throw Failure(QStringLiteral("cannot start drawing into %1").arg(output));
    QFont footerFont(bodyFamily);
    footerFont.setPointSizeF(kFooterSize);
    const double footerBaseline = body.bottom() + MmToDots(kFooterGap);
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !writer.newPage())
            throw Failure(QStringLiteral("cannot start page %1 of %2").arg(page + 1).arg(output));

        // The document is one long strip cut into pages of the body's height; draw this page's cut.
        const QRectF view(0, page * body.height(), body.width(), body.height());
        painter.save();
        painter.translate(body.left(), body.top() - view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        doc.documentLayout()->draw(&painter, context);
        painter.restore();

        painter.setPen(QPen(kRuleColour, MmToDots(0.2)));
        painter.drawLine(QPointF(body.left(), footerBaseline - MmToDots(4.0)),
                         QPointF(body.right(), footerBaseline - MmToDots(4.0)));
        painter.setFont(footerFont);
        painter.setPen(Qt::darkGray);
        const QString number = QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages);
        const double numberWidth = QFontMetricsF(footerFont, &writer).horizontalAdvance(number);
        painter.drawText(QPointF(body.left(), footerBaseline), title);
        painter.drawText(QPointF(body.right() - numberWidth, footerBaseline), number);
    }
    if (!painter.end())
        throw Failure(QStringLiteral("drawing into %1 failed").arg(output));
    if (!file.commit())
        throw Failure(QStringLiteral("cannot save %1: %2").arg(output, file.errorString()));

    CheckPdf(output);
    std::printf("lx_make_help: wrote %s (%d pages, %lld bytes)\n", qPrintable(QFileInfo(output).filePath()), pages,
                static_cast<long long>(QFileInfo(output).size()));
    return 0;
}

// Passes Qt's messages on, except the notice about a missing XDG_RUNTIME_DIR, which every
// build without a desktop session would otherwise print.
void FilterMessages(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (!message.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set")))
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char* argv[])
{
    qInstallMessageHandler(FilterMessages);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: lx_make_help INPUT.md OUTPUT.pdf\n");
        return 2;
    }
    try {
        return Render(args.at(1), args.at(2));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lx_make_help: %s\n", e.what());
        return 1;
    }
}
