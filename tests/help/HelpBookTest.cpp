// The help document's typesetting: table rows kept whole on their pages, the table of contents
// with the right page numbers, and the bookmarks added to a finished PDF.

#include "HelpBook.h"
#include "PdfOutline.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

#include <memory>

namespace {

using lxhelp::Book;
using lxhelp::RowPages;
using lxhelp::Tables;

// A document laid out on A4 pages at 600 dpi with 2 cm margins, as the help document is.
struct Typeset {
    QBuffer sink;
    std::unique_ptr<QPdfWriter> writer;
    QTextDocument doc;
    Book book;

    explicit Typeset(const QString& markdown)
    {
        sink.open(QIODevice::WriteOnly);
        writer = std::make_unique<QPdfWriter>(&sink);
        writer->setResolution(600);
        writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(),
                                          QPageLayout::Millimeter));
        const double margin = 20.0 / 25.4 * 600;
        const QSizeF body(writer->width() - 2 * margin, writer->height() - 2 * margin);
        book = lxhelp::Typeset(doc, writer.get(), markdown, lxhelp::pickFonts(), body);
    }

    double PageHeight() const { return doc.pageSize().height(); }
};

// A long two-column table whose rows have one to four lines of text, after some paragraphs.
QString longTable(int rows, const QString& intro)
{
    QString md = QStringLiteral("# Manual\n\n## 1. Chapter\n\n") + intro + QStringLiteral("\n\n| Key | Meaning |\n|---|---|\n");
    const QString words = QStringLiteral("the value the set stores for this item when the test runs ");
    for (int row = 0; row < rows; ++row)
        md += QStringLiteral("| row %1 | %2 |\n").arg(row + 1).arg(words.repeated(1 + (row * 7) % 11));
    return md;
}

QString cellText(QTextTable* table, int row, int column)
{
    const QTextTableCell cell = table->cellAt(row, column);
    QTextCursor cursor(cell.firstCursorPosition());
    cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

TEST(HelpBook, NoTableRowIsSplitAcrossPages)
{
    // Several paragraph lengths before the table, so the page ends fall at different places.
    for (int lead = 0; lead < 3; ++lead) {
        SCOPED_TRACE(lead);
        Typeset t(longTable(70, QStringLiteral("Some words before the table. ").repeated(1 + 40 * lead)));
        const QList<QTextTable*> tables = Tables(t.doc);
        QSet<int> pages;
        for (QTextTable* table : tables) {
            const QList<lxhelp::RowSpan> spans = RowPages(t.doc, table);
            ASSERT_EQ(spans.size(), table->rows());
            for (int r = 0; r < spans.size(); ++r) {
                EXPECT_GE(spans[r].firstPage, 0);
                EXPECT_EQ(spans[r].firstPage, spans[r].lastPage) << "row " << r << " is split across pages";
                pages << spans[r].firstPage;
            }
        }
        EXPECT_GT(pages.size(), 1) << "the table should run over more than one page";

        // It does so as one table per page, each under the header, with every row there once.
        int row = 0;
        for (QTextTable* table : tables) {
            const QList<lxhelp::RowSpan> spans = RowPages(t.doc, table);
            EXPECT_EQ(cellText(table, 0, 0), QStringLiteral("Key"));
            for (int r = 0; r < spans.size(); ++r)
                EXPECT_EQ(spans[r].firstPage, spans[0].firstPage) << "a part runs over a page end at row " << r;
            for (int r = 1; r < table->rows(); ++r)
                EXPECT_EQ(cellText(table, r, 0), QStringLiteral("row %1").arg(++row));
        }
        EXPECT_EQ(row, 70);
    }
}

// The pages (from 0) on which some text stands.
QSet<int> pagesWithText(const QTextDocument& doc)
{
    const double pageHeight = doc.pageSize().height();
    QSet<int> pages;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.text().trimmed().isEmpty())
            continue;
        const QRectF box = doc.documentLayout()->blockBoundingRect(block);
        for (int page = int(box.top() / pageHeight); page <= int((box.bottom() - 1.0) / pageHeight); ++page)
            pages << page;
    }
    return pages;
}

TEST(HelpBook, NoPageIsLeftWithoutText)
{
    // A short table whose second row does not fit under the first: the rows from there on go
    // to the next page. Lines of code before it move the page's foot a few points at a time,
    // so that the first part ends at every height above the foot, also where its bottom margin
    // reaches past it; the page after it must never be left empty.
    const QString tall = QStringLiteral("the value the set stores for this item when the test runs ").repeated(12);
    for (int lines = 40; lines < 75; ++lines) {
        for (int first = 1; first <= 2; ++first) {
            SCOPED_TRACE(lines * 10 + first);
            const QString md = QStringLiteral("# Manual\n\n## 1. Chapter\n\n```\n") + QStringLiteral("code\n").repeated(lines)
                               + QStringLiteral("```\n\nThe table:\n\n| Key | Meaning |\n|---|---|\n| 0 | ")
                               + QStringLiteral("done ").repeated(first * 18) + QStringLiteral(" |\n| 1 | ") + tall
                               + QStringLiteral(" |\n| 2 | last |\n\n---\n\n## 2. After a rule\n\nText.\n");
            Typeset t(md);
            const QSet<int> pages = pagesWithText(t.doc);
            for (int page = 0; page < t.book.pages; ++page)
                EXPECT_TRUE(pages.contains(page)) << "page " << page + 1 << " of " << t.book.pages << " is blank";
        }
    }
}

TEST(HelpBook, PartsOfASplitTableKeepTheirColumns)
{
    // Short text: the table keeps its natural, narrower width, which both parts must share.
    QString md = QStringLiteral("# Manual\n\n## 1. Chapter\n\n| Name | Value |\n|---|---|\n");
    for (int row = 0; row < 120; ++row)
        md += QStringLiteral("| item %1 | %2 |\n").arg(row).arg(row % 3 ? QStringLiteral("on") : QStringLiteral("switched off"));
    Typeset t(md);
    const QList<QTextTable*> tables = Tables(t.doc);
    ASSERT_GT(tables.size(), 1);
    QAbstractTextDocumentLayout* layout = t.doc.documentLayout();
    const auto edges = [&](QTextTable* table) {
        const QRectF frame = layout->frameBoundingRect(table);
        const double value = layout->blockBoundingRect(table->cellAt(0, 1).firstCursorPosition().block()).left();
        return QList<double>{frame.left(), value, frame.right()};
    };
    const QList<double> first = edges(tables.first());
    EXPECT_LT(first[2] - first[0], t.doc.pageSize().width() * 0.9) << "the table should be narrower than the page";
    for (QTextTable* table : tables) {
        const QList<double> these = edges(table);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(these[i], first[i], 2.0);
    }
}

TEST(HelpBook, ContentsListEveryHeadingWithItsPage)
{
    QString md = QStringLiteral("# Manual\n\nMaker\n\n");
    for (int chapter = 1; chapter <= 6; ++chapter) {
        md += QStringLiteral("## %1. Chapter %1\n\n").arg(chapter);
        md += QStringLiteral("Text of the chapter. ").repeated(60 * chapter) + QStringLiteral("\n\n");
        md += QStringLiteral("### Section %1.a — Überblick\n\n").arg(chapter);
        md += QStringLiteral("More text. ").repeated(90) + QStringLiteral("\n\n");
    }
    Typeset t(md);
    const Book& book = t.book;
    EXPECT_EQ(book.title, QStringLiteral("Manual"));
    ASSERT_EQ(book.headings.size(), 12);
    ASSERT_EQ(book.contents.size(), 12);
    EXPECT_EQ(book.contentsPage, 0);
    EXPECT_EQ(book.headings[0].page, 1) << "the first chapter starts after the contents";
    EXPECT_EQ(book.headings[1].title, QStringLiteral("Section 1.a — Überblick"));
    EXPECT_EQ(book.headings[1].level, 3);
    EXPECT_GT(book.headings.last().page, 4);

    QMap<int, QString> lines;  // heading index -> text of its contents line
    for (QTextBlock block = t.doc.begin(); block.isValid(); block = block.next())
        if (block.text().contains(QLatin1Char('\t')))
            lines.insert(int(lines.size()), block.text());
    ASSERT_EQ(lines.size(), 12);
    for (int i = 0; i < 12; ++i) {
        const lxhelp::Heading& heading = book.headings[i];
        EXPECT_EQ(lines[i], heading.title + QStringLiteral("\t%1").arg(heading.page + 1));
        const lxhelp::ContentsLine& line = book.contents[i];
        EXPECT_EQ(line.heading, i);
        EXPECT_EQ(line.page, 0);
        // The leader runs from after the title to the number at the right margin.
        EXPECT_GT(line.leaderFrom, line.box.left());
        EXPECT_GT(line.leaderTo - line.leaderFrom, t.doc.pageSize().width() / 3);
        EXPECT_NEAR(line.leaderTo, line.box.right(), t.doc.pageSize().width() / 20);
        EXPECT_GT(line.baseline, line.box.top());
        EXPECT_LT(line.baseline, line.box.bottom());
        // The page the contents name is where the heading's block really is.
        QTextBlock block = t.doc.begin();
        while (block.isValid() && !(block.blockFormat().headingLevel() > 1 && block.text() == heading.title))
            block = block.next();
        ASSERT_TRUE(block.isValid()) << heading.title.toStdString();
        const QRectF box = t.doc.documentLayout()->blockBoundingRect(block);
        EXPECT_EQ(int(box.top() / t.PageHeight()), heading.page);
        EXPECT_NEAR(box.top() - heading.page * t.PageHeight(), heading.top, 0.01);
    }
}

TEST(HelpBook, ARuleStartsANewPage)
{
    Typeset t(QStringLiteral("# Manual\n\n## 1. One\n\nShort text.\n\n---\n\n### Two\n\nMore.\n\n"
                             "---\n\nA paragraph on a page of its own.\n"));
    ASSERT_EQ(t.book.headings.size(), 2);
    EXPECT_EQ(t.book.headings[0].page, 1);
    EXPECT_EQ(t.book.headings[1].page, 2);
    EXPECT_EQ(t.book.pages, 4);
    for (QTextBlock block = t.doc.begin(); block.isValid(); block = block.next())
        EXPECT_FALSE(block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            << "no rule is drawn";
    const QTextBlock last = t.doc.lastBlock();
    EXPECT_EQ(last.text(), QStringLiteral("A paragraph on a page of its own."));
    EXPECT_EQ(int(t.doc.documentLayout()->blockBoundingRect(last).top() / t.PageHeight()), 3);

    EXPECT_THROW(Typeset(QStringLiteral("# Manual\n\n## 1. One\n\nText.\n\n---\n")), lxhelp::Failure);
}

TEST(PdfOutline, TextStrings)
{
    EXPECT_EQ(lxhelp::pdfTextString(QStringLiteral("3. Connecting (the set)\\")),
              QByteArray("(3. Connecting \\(the set\\)\\\\)"));
    EXPECT_EQ(lxhelp::pdfTextString(QStringLiteral("Ü — ok")), QByteArray("<FEFF00DC002020140020006F006B>"));
    EXPECT_EQ(lxhelp::pdfTextString(QString::fromUcs4(U"\U0001D11E")), QByteArray("<FEFFD834DD1E>"));
}

// A small PDF of three pages as QPdfWriter writes it.
QByteArray threePages()
{
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&sink);
        QPainter painter(&writer);
        for (int page = 0; page < 3; ++page) {
            if (page > 0)
                writer.newPage();
            painter.drawText(QPointF(100, 100), QStringLiteral("Page %1").arg(page + 1));
        }
    }
    return sink.data();
}

TEST(PdfOutline, AppendsAnIncrementalUpdate)
{
    const QByteArray original = threePages();
    const QList<lxhelp::Bookmark> bookmarks = {
        {2, QStringLiteral("One"), {0, 800}},
        {3, QStringLiteral("One — a"), {1, 400}},
        {3, QStringLiteral("One b"), {1, 200}},
        {2, QStringLiteral("Two"), {2, 700}},
    };
    const QList<lxhelp::Link> links = {{0, QRectF(50, 700, 200, 12), {2, 700}}};
    const QByteArray pdf = lxhelp::addOutline(original, bookmarks, links);
    ASSERT_TRUE(pdf.startsWith(original)) << "the original bytes stay as they were";
    const QByteArray update = pdf.mid(original.size());

    // The new trailer points back to the original cross-reference table.
    const qsizetype oldXref = original.mid(original.lastIndexOf("startxref") + 9).trimmed().split('\n').first().toLongLong();
    EXPECT_TRUE(update.contains("/Prev " + QByteArray::number(oldXref) + "\n"));
    EXPECT_TRUE(update.trimmed().endsWith("%%EOF"));

    // Every entry of the new cross-reference section gives the offset of its object.
    const qsizetype xrefAt = pdf.mid(pdf.lastIndexOf("startxref") + 9).trimmed().split('\n').first().toLongLong();
    ASSERT_TRUE(pdf.mid(xrefAt).startsWith("xref\n"));
    const QList<QByteArray> lines = pdf.mid(xrefAt, pdf.indexOf("trailer", xrefAt) - xrefAt).split('\n');
    int checked = 0;
    for (int i = 1; i < lines.size() && !lines[i].isEmpty();) {
        const QList<QByteArray> head = lines[i].split(' ');
        ASSERT_EQ(head.size(), 2) << lines[i].constData();
        const int first = head[0].toInt(), count = head[1].toInt();
        for (int k = 0; k < count; ++k) {
            const QByteArray entry = lines[i + 1 + k] + '\n';
            ASSERT_EQ(entry.size(), 20) << "cross-reference entries are 20 bytes";
            const qsizetype offset = entry.left(10).toLongLong();
            EXPECT_GE(offset, original.size());
            EXPECT_TRUE(pdf.mid(offset).startsWith(QByteArray::number(first + k) + " 0 obj\n")) << first + k;
            ++checked;
        }
        i += 1 + count;
    }
    EXPECT_EQ(checked, 1 + 4 + 1 + 1 + 1) << "outline root, four items, a link, its page and the catalog";

    // The new catalog names the outline and opens it; the items nest and go to their pages.
    EXPECT_TRUE(update.contains("/Type /Catalog"));
    EXPECT_TRUE(update.contains("/PageMode /UseOutlines"));
    EXPECT_TRUE(update.contains("/Type /Outlines"));
    EXPECT_TRUE(update.contains("/Title <FEFF004F006E00650020201400200061>"));
    EXPECT_EQ(update.count("/Title "), 4);
    EXPECT_TRUE(QString::fromLatin1(update).contains(QRegularExpression(QStringLiteral("/Count 4\\b"))));
    EXPECT_TRUE(QString::fromLatin1(update).contains(QRegularExpression(QStringLiteral("/Count 2\\b"))));
    EXPECT_TRUE(update.contains("/Subtype /Link"));
    EXPECT_TRUE(update.contains("/Rect [50 700 250 712]"));
    EXPECT_TRUE(update.contains("/XYZ null 400 null]"));

    // A bookmark to a page the PDF does not have is refused.
    EXPECT_THROW(lxhelp::addOutline(original, {{2, QStringLiteral("Far"), {3, 10}}}, {}), lxhelp::Failure);
    EXPECT_THROW(lxhelp::addOutline(QByteArray("%PDF-1.4\nnothing\n%%EOF\n"), bookmarks, {}), lxhelp::Failure);
}

}  // namespace
