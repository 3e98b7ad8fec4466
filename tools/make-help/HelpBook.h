// The typesetting of the help document: the Markdown manual read into a QTextDocument, styled,
// given a table of contents, and cut into A4 pages so that no heading stands alone at the foot
// of a page and no table row is split across two pages.
#pragma once

#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <stdexcept>

class QPaintDevice;
class QTextDocument;
class QTextTable;

namespace lxhelp {

struct Failure : std::runtime_error {
    explicit Failure(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// One chapter or section: its heading's level (2 for a chapter, 3 for a section, and so on),
// its text, and where it stands once laid out: the page (0-based) and the top of the heading on
// that page, in the layout's units measured from the top of the page's text area.
struct Heading {
    int level = 0;
    QString title;
    int page = -1;
    double top = 0.0;
};

// One line of the table of contents, laid out: the heading it names (index into the headings),
// the page it stands on (0-based) and its box on that page, in the layout's units from the top
// left of the page's text area.
struct ContentsLine {
    int heading = -1;
    int page = -1;
    QRectF box;
    double leaderFrom = 0.0;  // the gap between the title and the page number, for a dotted
    double leaderTo = 0.0;    // leader, and the baseline of the line, on the same page
    double baseline = 0.0;
};

struct Book {
    QString title;                 // the level-1 heading, or empty
    QList<Heading> headings;       // every heading below level 1, in reading order
    QList<ContentsLine> contents;  // one per heading; empty when the document has no headings
    int contentsPage = -1;         // where the heading "Contents" stands
    double contentsTop = 0.0;
    int pages = 0;
};

struct Fonts {
    QFont body;
    QFont mono;
};

// The families for body text and code: DejaVu Sans and DejaVu Sans Mono when installed, else
// the platform's choices. Throws when no font is installed at all.
Fonts pickFonts();

// Reads the Markdown into the document, styles it, adds the table of contents after the title,
// and lays it out for the paint device on pages of the given text-area size, in the device's
// units. The document must be new: its layout is made here, once the text is in place. Throws
// Failure when the contents' page numbers do not settle or any text is left off the pages or
// cannot be drawn by the fonts.
Book Typeset(QTextDocument& doc, QPaintDevice* device, const QString& markdown, const Fonts& fonts,
             const QSizeF& pageSize);

// The page (0-based) on which each row of the table starts and ends, as laid out; rows are
// measured by the text of their cells, padding included. For checking the layout.
struct RowSpan {
    int firstPage = -1;
    int lastPage = -1;
};
QList<RowSpan> RowPages(const QTextDocument& doc, QTextTable* table);
QList<QTextTable*> Tables(const QTextDocument& doc);

}  // namespace lxhelp
