// lx_make_help: renders the user manual, written in Markdown, into the help document
// "LXReporter.pdf" that "Help > Contents" opens.
//
//   lx_make_help INPUT.md OUTPUT.pdf
//
// Runs without a display: the platform is "offscreen" unless QT_QPA_PLATFORM says otherwise.
// The document is laid out on A4 pages and drawn one page at a time, so every page gets a
// footer with the document's title and "Page n of N". A table of contents with page numbers
// follows the title; bookmarks for every chapter and section, and links from the contents to
// them, are added to the finished PDF. Any failure (unreadable input, no
// usable fonts, a character the fonts cannot draw, text left off the pages, a PDF that could
// not be written or came out incomplete) prints a message and ends with exit status 1; wrong
// usage gives status 2. The PDF is replaced only when everything succeeded.

#include "HelpBook.h"
#include "PdfOutline.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include <cmath>
#include <cstdio>

namespace {

using lxhelp::Failure;

constexpr int kResolution = 600;  // dots per inch of the PDF's drawing surface

// Page geometry, millimetres.
constexpr double kMarginLeft = 20.0;
constexpr double kMarginRight = 20.0;
constexpr double kMarginTop = 18.0;
constexpr double kMarginBottom = 22.0;
constexpr double kFooterGap = 8.0;  // from the bottom of the text to the footer's baseline

constexpr double kFooterSize = 8.0;  // points
constexpr double kAboveHeading = 6.0;  // points a bookmark shows above the heading it goes to

const QColor kRuleColour(0x9a, 0xa5, 0xb1);

double mmToDots(double mm) { return mm / 25.4 * kResolution; }

QString readMarkdown(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const QString text = QString::fromUtf8(file.readAll());
    if (text.trimmed().isEmpty())
        throw Failure(QStringLiteral("%1 is empty").arg(path));
    return text;
}

void checkPdf(const QByteArray& bytes, const QString& path)
{
    if (bytes.isEmpty())
        throw Failure(QStringLiteral("%1 was written empty").arg(path));
    if (!bytes.startsWith("%PDF-") || !bytes.trimmed().endsWith("%%EOF"))
        throw Failure(QStringLiteral("%1 is not a complete PDF file").arg(path));
}

// Where the layout's places land in the PDF: layout units are the writer's dots, counted from
// the top left of the page's text area; PDF points count from the bottom left of the paper.
struct PageMap {
    QRectF body;          // dots
    double paperHeight;   // points
    double pointsX(double x) const { return (body.left() + x) * 72.0 / kResolution; }
    double pointsY(double y) const { return paperHeight - (body.top() + y) * 72.0 / kResolution; }
};

// The bookmarks: "Contents", then every chapter with its sections beneath it.
QList<lxhelp::Bookmark> Bookmarks(const lxhelp::Book& book, const PageMap& map)
{
    QList<lxhelp::Bookmark> bookmarks;
    if (book.contentsPage >= 0 && !book.headings.isEmpty())
        bookmarks << lxhelp::Bookmark{book.headings.first().level, QStringLiteral("Contents"),
                                      {book.contentsPage, map.pointsY(book.contentsTop) + kAboveHeading}};
    for (const lxhelp::Heading& heading : book.headings)
        bookmarks << lxhelp::Bookmark{heading.level, heading.title,
                                      {heading.page, map.pointsY(heading.top) + kAboveHeading}};
    return bookmarks;
}

// Every line of the contents goes to its heading.
QList<lxhelp::Link> contentsLinks(const lxhelp::Book& book, const PageMap& map)
{
    QList<lxhelp::Link> links;
    for (const lxhelp::ContentsLine& line : book.contents) {
        const lxhelp::Heading& heading = book.headings.at(line.heading);
        const QRectF area(QPointF(map.pointsX(line.box.left()), map.pointsY(line.box.bottom())),
                          QPointF(map.pointsX(line.box.right()), map.pointsY(line.box.top())));
        links << lxhelp::Link{line.page, area, {heading.page, map.pointsY(heading.top) + kAboveHeading}};
    }
    return links;
}

// Dots from each title of the contents to its page number, on a common grid so that they line
// up from line to line.
void drawLeaders(QPainter& painter, const lxhelp::Book& book, int page, const QRectF& body, const QFont& font)
{
    const QFontMetricsF metrics(font, painter.device());
    const double step = metrics.horizontalAdvance(QStringLiteral(". "));
    const double dot = metrics.horizontalAdvance(QLatin1Char('.'));
    painter.setFont(font);
    painter.setPen(Qt::darkGray);
    for (const lxhelp::ContentsLine& line : book.contents) {
        if (line.page != page)
            continue;
        for (double x = std::ceil((line.leaderFrom + step) / step) * step; x + dot + step <= line.leaderTo; x += step)
            painter.drawText(QPointF(body.left() + x, body.top() + line.baseline), QStringLiteral("."));
    }
}

int render(const QString& input, const QString& output)
{
    const QString markdown = readMarkdown(input);
    const lxhelp::Fonts fonts = lxhelp::pickFonts();

    // The PDF is drawn into memory, gets its bookmarks there and is then written through
    // QSaveFile: an output that fails half way never replaces a good one, and the build sees no
    // fresh file to take for done.
    QBuffer drawn;
    drawn.open(QIODevice::WriteOnly);
    QPdfWriter writer(&drawn);
    writer.setResolution(kResolution);
    if (!writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                          QPageLayout::Millimeter)))
        throw Failure(QStringLiteral("the PDF writer refused the A4 page layout"));
    writer.setCreator(QStringLiteral("lx_make_help"));

    const QRectF paper(QPointF(0, 0), QSizeF(writer.width(), writer.height()));
    const QRectF body = paper.adjusted(mmToDots(kMarginLeft), mmToDots(kMarginTop), -mmToDots(kMarginRight),
                                       -mmToDots(kMarginBottom));
    if (body.width() <= 0 || body.height() <= 0)
        throw Failure(QStringLiteral("the page has no room for text"));

    QTextDocument doc;
    const lxhelp::Book book = lxhelp::Typeset(doc, &writer, markdown, fonts, body.size());
    const int pages = book.pages;
    const QString title = book.title.isEmpty() ? QFileInfo(input).completeBaseName() : book.title;
    writer.setTitle(title);

    QPainter painter;
    if (!painter.begin(&writer))
        throw Failure(QStringLiteral("cannot start drawing into %1").arg(output));
    QFont footerFont(fonts.body.family());
    footerFont.setPointSizeF(kFooterSize);
    const double footerBaseline = body.bottom() + mmToDots(kFooterGap);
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

        drawLeaders(painter, book, page, body, fonts.body);

        painter.setPen(QPen(kRuleColour, mmToDots(0.2)));
        painter.drawLine(QPointF(body.left(), footerBaseline - mmToDots(4.0)),
                         QPointF(body.right(), footerBaseline - mmToDots(4.0)));
        painter.setFont(footerFont);
        painter.setPen(Qt::darkGray);
        const QString number = QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages);
        const double numberWidth = QFontMetricsF(footerFont, &writer).horizontalAdvance(number);
        painter.drawText(QPointF(body.left(), footerBaseline), title);
        painter.drawText(QPointF(body.right() - numberWidth, footerBaseline), number);
    }
    if (!painter.end())
        throw Failure(QStringLiteral("drawing into %1 failed").arg(output));
    drawn.close();

    const PageMap map{body, writer.pageLayout().fullRectPoints().height() * 1.0};
    const QByteArray pdf = lxhelp::addOutline(drawn.data(), Bookmarks(book, map), contentsLinks(book, map));
    checkPdf(pdf, output);

    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
        throw Failure(QStringLiteral("cannot save %1: %2").arg(output, file.errorString()));
    std::printf("lx_make_help: wrote %s (%d pages, %lld bytes)\n", qPrintable(QFileInfo(output).filePath()), pages,
                static_cast<long long>(pdf.size()));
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
        return render(args.at(1), args.at(2));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lx_make_help: %s\n", e.what());
        return 1;
    }
}
