// Bookmarks (the document outline) and in-document links for a finished PDF, added as an
// incremental update: the original bytes stay as they are, and new objects, a new catalog that
// names the outline, a cross-reference section and a trailer pointing back to the previous one
// are appended after them.
#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>

namespace lxhelp {

// A place in the document: a page (0-based) and a height on it, in PDF points from the bottom
// of the page.
struct Destination {
    int page = 0;
    double top = 0.0;
};

// One bookmark. Levels nest: an entry belongs under the nearest entry before it of a lower
// level. Entries are shown opened.
struct Bookmark {
    int level = 1;
    QString title;
    Destination target;
};

// A clickable area on a page, in PDF points from the bottom left of the page, that goes to a
// place in the document.
struct Link {
    int page = 0;
    QRectF area;
    Destination target;
};

// The PDF with the bookmarks and links added. Throws Failure when the PDF's structure cannot
// be read (no cross-reference table, no catalog, no page tree) or a destination names a page
// the PDF does not have.
QByteArray addOutline(const QByteArray& pdf, const QList<Bookmark>& bookmarks, const QList<Link>& links);

// A PDF text string for the text: a literal string when it is printable ASCII, otherwise a
// hexadecimal string of its UTF-16BE code units after the byte order mark FE FF.
QByteArray pdfTextString(const QString& text);

}  // namespace lxhelp
