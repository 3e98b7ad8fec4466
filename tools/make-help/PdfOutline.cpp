/*
 * Adds bookmarks and links to a finished PDF as an incremental update. PdfReader follows the
 * classic cross-reference sections and the trailer to find each object's offset, and collectPages
 * turns the page tree into page references in reading order. Writer appends new outline items,
 * link annotations, rewritten page dictionaries and a rewritten catalog to a copy of the bytes,
 * recording where each object starts. Its Xref must come after every add, and the new trailer
 * names that section and points /Prev at the old one. New object numbers start at the old
 * trailer's /Size.
 */
#include "PdfOutline.h"

#include "HelpBook.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include <memory>

namespace lxhelp {
namespace {

// An indirect reference; text() gives the "n g R" form used inside dictionaries and arrays.
struct Ref {
    int number = 0;
    int generation = 0;
    QByteArray text() const { return QByteArray::number(number) + ' ' + QByteArray::number(generation) + " R"; }
};

// Two decimals with trailing zeros and a bare point trimmed: 12.50 gives "12.5", 100.00 gives
// "100", and -0.001 goes "-0.00" to "-0." to "-0", which is then written "0".
QByteArray Number(double value)
{
    QByteArray text = QByteArray::number(value, 'f', 2);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text == "-0" ? QByteArray("0") : text;
}

// The six white-space characters of the PDF syntax.
bool isPdfSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

// The parts of a finished PDF that the update needs: where each object is, and the trailer.
class PdfReader {
public:
    // Starts from the last "startxref", so the newest section is read first, then follows each
    // trailer's /Prev to older sections.
    explicit PdfReader(const QByteArray& bytes) : bytes_(bytes)
    {
        const qsizetype at = bytes_.lastIndexOf("startxref");
        if (at < 0)
            throw Failure(QStringLiteral("the PDF has no startxref"));
        bool ok = false;
        // 9 is the length of "startxref"; the offset is the next token after it.
        lastXref_ = token(at + 9).toLongLong(&ok);
        if (!ok)
            throw Failure(QStringLiteral("the PDF's startxref is unreadable"));
        qint64 xref = lastXref_;
        // At most 100 sections, so a /Prev chain that loops cannot run forever.
        for (int sections = 0; sections < 100; ++sections) {
            const QString trailer = readXref(xref);
            // Only the first trailer read, the newest, is kept; /Size, /Root, /Info and /ID come
            // from it.
            if (trailer_.isEmpty())
                trailer_ = trailer;
            // Looks in the trailer just read, not in trailer_, so each older section is followed
            // in turn.
            const QRegularExpressionMatch prev = QRegularExpression(QStringLiteral("/Prev\\s+(\\d+)")).match(trailer);
            if (!prev.hasMatch())
                break;
            xref = prev.captured(1).toLongLong();
        }
        const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(trailer_);
        if (!size.hasMatch())
            throw Failure(QStringLiteral("the PDF's trailer has no /Size"));
        // /Size is one past the highest object number, so it is the first free number for new
        // objects.
        size_ = size.captured(1).toInt();
    }

    qint64 lastXref() const { return lastXref_; }
    int size() const { return size_; }
    const QString& trailer() const { return trailer_; }

    // The object's content between "n g obj" and "endobj", trimmed.
    QString Object(const Ref& ref) const
    {
        // The table's offset must point exactly at "n g obj" with the same generation; the content
        // ends at the first "endobj" after it.
        const auto entry = offsets_.constFind(ref.number);
        if (entry == offsets_.cend())
            throw Failure(QStringLiteral("the PDF has no object %1").arg(ref.number));
        const QByteArray head = QByteArray::number(ref.number) + ' ' + QByteArray::number(ref.generation) + " obj";
        qsizetype at = entry.value();
        if (bytes_.mid(at, head.size()) != head)
            throw Failure(QStringLiteral("object %1 is not where the cross-reference table says").arg(ref.number));
        at += head.size();
        const qsizetype end = bytes_.indexOf("endobj", at);
        if (end < 0)
            throw Failure(QStringLiteral("object %1 has no end").arg(ref.number));
        return QString::fromLatin1(bytes_.mid(at, end - at)).trimmed();
    }

private:
    // Skips white space, then takes everything up to the next white space; at is left just past
    // the token.
    QByteArray token(qsizetype& at) const
    {
        while (at < bytes_.size() && isPdfSpace(bytes_.at(at)))
            ++at;
        const qsizetype start = at;
        while (at < bytes_.size() && !isPdfSpace(bytes_.at(at)))
            ++at;
        return bytes_.mid(start, at - start);
    }
    // Lets a temporary position be passed, as in token(at + 9).
    QByteArray token(qsizetype&& at) const { return token(at); }

    // Reads one classic cross-reference section; entries already known from a later section
    // win. Returns the trailer dictionary that follows it.
    QString readXref(qint64 offset)
    {
        // Each subsection is "start count" followed by count entries, until the word "trailer".
        qsizetype at = offset;
        if (token(at) != "xref")
            throw Failure(QStringLiteral("no cross-reference table at byte %1 of the PDF").arg(offset));
        for (;;) {
            const QByteArray first = token(at);
            if (first == "trailer")
                break;
            bool ok1 = false, ok2 = false;
            const int start = first.toInt(&ok1);
            const int count = token(at).toInt(&ok2);
            if (!ok1 || !ok2 || count < 0)
                throw Failure(QStringLiteral("the PDF's cross-reference table is unreadable"));
            for (int i = 0; i < count; ++i) {
                // An entry is three tokens: offset, generation, and "n" for in use or "f" for
                // free.
                const qint64 position = token(at).toLongLong();
                token(at);  // generation
                const QByteArray kind = token(at);
                if (kind != "n" && kind != "f")
                    throw Failure(QStringLiteral("the PDF's cross-reference table is unreadable"));
                // Sections are read newest first, so an object number already seen keeps its newer
                // offset.
                if (kind == "n" && !offsets_.contains(start + i))
                    offsets_.insert(start + i, position);
            }
        }
        // The trailer text is what lies between "trailer" and the next "startxref".
        const qsizetype end = bytes_.indexOf("startxref", at);
        if (end < 0)
            throw Failure(QStringLiteral("the PDF's trailer has no end"));
        return QString::fromLatin1(bytes_.mid(at, end - at)).trimmed();
    }

    const QByteArray& bytes_;
    QHash<int, qint64> offsets_;
    qint64 lastXref_ = 0;
    int size_ = 0;
    QString trailer_;
};

// Finds "/Key n g R" in the text; a key that is missing or has no reference value throws.
Ref refOf(const QString& dictionary, const QString& key)
{
    const QRegularExpression pattern(QStringLiteral("/%1\\s+(\\d+)\\s+(\\d+)\\s+R").arg(key));
    const QRegularExpressionMatch match = pattern.match(dictionary);
    if (!match.hasMatch())
        throw Failure(QStringLiteral("no /%1 in \"%2\"").arg(key, dictionary.left(80)));
    return {match.captured(1).toInt(), match.captured(2).toInt()};
}

QList<Ref> refsIn(const QString& text)
{
    QList<Ref> refs;
    // The word boundary stops "R" from matching the start of a longer name.
    static const QRegularExpression pattern(QStringLiteral("(\\d+)\\s+(\\d+)\\s+R\\b"));
    for (const QRegularExpressionMatch& match : pattern.globalMatch(text))
        refs << Ref{match.captured(1).toInt(), match.captured(2).toInt()};
    return refs;
}

// The pages in order, walking the page tree from its root.
void collectPages(const PdfReader& pdf, const Ref& node, QList<Ref>& pages, int depth)
{
    // A depth limit, so a page tree that refers back to itself ends in an error, not a stack
    // overflow.
    if (depth > 32)
        throw Failure(QStringLiteral("the PDF's page tree is too deep"));
    const QString object = pdf.Object(node);
    static const QRegularExpression pagesType(QStringLiteral("/Type\\s*/Pages\\b"));
    // Any node not typed /Pages counts as a page.
    if (!pagesType.match(object).hasMatch()) {
        pages << node;
        return;
    }
    static const QRegularExpression kids(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]"));
    const QRegularExpressionMatch match = kids.match(object);
    if (!match.hasMatch())
        throw Failure(QStringLiteral("a node of the PDF's page tree has no /Kids"));
    for (const Ref& kid : refsIn(match.captured(1)))
        collectPages(pdf, kid, pages, depth + 1);
}

// A dictionary with its entries for the given keys taken out, and the new entries added.
QString rewrite(QString dictionary, const QStringList& dropped, const QByteArray& added)
{
    if (!dictionary.startsWith(QLatin1String("<<")) || !dictionary.endsWith(QLatin1String(">>")))
        throw Failure(QStringLiteral("\"%1\" is no dictionary").arg(dictionary.left(80)));
    for (const QString& key : dropped) {
        // A key's value here is a reference, a name, a number or an array without nesting.
        const QRegularExpression entry(
            QStringLiteral("/%1\\s*(\\d+\\s+\\d+\\s+R|/[^\\s/<>\\[\\]()]+|[-+.\\d]+|\\[[^\\]]*\\])").arg(key));
        dictionary.remove(entry);
    }
    // Drops the closing ">>" and puts the added entries before a new one, e.g. "<< /Type /Catalog
    // /Pages 2 0 R >>" with the outline added ends "/Pages 2 0 R \n/Outlines 40 0 R\n/PageMode
    // /UseOutlines\n>>".
    dictionary.chop(2);
    return dictionary + QString::fromLatin1(added) + QStringLiteral("\n>>");
}

// One outline item: number is its object number, descendants the count of all items beneath it.
struct Node {
    const Bookmark* bookmark = nullptr;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    int number = 0;
    int descendants = 0;
};

// Numbers in preorder. With top, A holding A1, and B, from 50: top 50, A 51, A1 52, B 53; A gets 1
// descendant, top 3.
int Number(Node& node, int& next)
{
    node.number = next++;
    node.descendants = 0;
    for (auto& child : node.children)
        node.descendants += 1 + Number(*child, next);
    return node.descendants;
}

class Writer {
public:
    Writer(QByteArray& out) : out_(out) {}

    void add(int number, int generation, const QByteArray& body)
    {
        // The offset is taken before appending, so it is where "n g obj" starts, as the
        // cross-reference entry needs.
        entries_.insert(number, {out_.size(), generation});
        out_ += QByteArray::number(number) + ' ' + QByteArray::number(generation) + " obj\n" + body + "\nendobj\n";
    }

    // The cross-reference section for the objects added, one subsection per run of numbers.
    qint64 Xref()
    {
        // QMap keeps keys ascending, so consecutive numbers form one subsection: objects 7, 50, 51
        // and 52 give "7 1" and "50 3".
        const qint64 at = out_.size();
        out_ += "xref\n";
        auto it = entries_.cbegin();
        while (it != entries_.cend()) {
            auto end = it;
            int count = 0;
            while (end != entries_.cend() && end.key() == it.key() + count) {
                ++end;
                ++count;
            }
            out_ += QByteArray::number(it.key()) + ' ' + QByteArray::number(count) + '\n';
            for (; it != end; ++it)
                out_ += QByteArray::number(it.value().first).rightJustified(10, '0') + ' ' +
                        QByteArray::number(it.value().second).rightJustified(5, '0') + " n\r\n";
        }
        return at;
    }

private:
    QByteArray& out_;
    QMap<int, QPair<qint64, int>> entries_;
};

QByteArray destinationArray(const QList<Ref>& pages, const Destination& target)
{
    // target.page is 0-based; the message shows it 1-based.
    if (target.page < 0 || target.page >= pages.size())
        throw Failure(QStringLiteral("a bookmark or link goes to page %1, but the PDF has %2 pages")
                          .arg(target.page + 1)
                          .arg(pages.size()));
    // null left and zoom in /XYZ leave those as the viewer has them; only the height is set.
    return '[' + pages.at(target.page).text() + " /XYZ null " + Number(target.top) + " null]";
}

}  // namespace

QByteArray pdfTextString(const QString& text)
{
    bool plain = true;
    for (QChar c : text)
        plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (plain) {
        QByteArray literal = "(";
        for (QChar c : text) {
            const char ascii = char(c.unicode());
            // Parentheses and backslash are the characters a literal string must escape.
            if (ascii == '(' || ascii == ')' || ascii == '\\')
                literal += '\\';
            literal += ascii;
        }
        return literal + ')';
    }
    QByteArray hex = "<FEFF";
    // Each UTF-16 code unit becomes four hex digits, e.g. "Über" gives <FEFF00DC006200650072>.
    for (QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

QByteArray addOutline(const QByteArray& pdf, const QList<Bookmark>& bookmarks, const QList<Link>& links)
{
    const PdfReader reader(pdf);
    const Ref root = refOf(reader.trailer(), QStringLiteral("Root"));
    const QString catalog = reader.Object(root);
    QList<Ref> pages;
    collectPages(reader, refOf(catalog, QStringLiteral("Pages")), pages, 0);

    // The appended objects must start on a fresh line after the old "%%EOF".
    QByteArray out = pdf;
    if (!out.endsWith('\n'))
        out += '\n';
    Writer writer(out);
    int next = reader.size();

    // The bookmarks as a tree under the outline's root.
    Node top;
    // Stacks of open items and their levels. For levels 2, 3, 3, 2: the first 3 goes under the 2,
    // the second 3 pops the first and goes under the same 2, and the last 2 pops both and goes
    // under top.
    std::vector<Node*> open{&top};
    std::vector<int> levels{0};
    for (const Bookmark& bookmark : bookmarks) {
        while (levels.size() > 1 && levels.back() >= bookmark.level) {
            levels.pop_back();
            open.pop_back();
        }
        auto node = std::make_unique<Node>();
        // Points into bookmarks, which outlives the tree since the tree ends with this call.
        node->bookmark = &bookmark;
        node->parent = open.back();
        Node* added = node.get();
        open.back()->children.push_back(std::move(node));
        open.push_back(added);
        levels.push_back(bookmark.level);
    }
    // The outline's root takes the first free number, its items those after it.
    Number(top, next);

    QByteArray catalogAdded;
    // With no bookmarks no outline objects are written and catalogAdded stays empty, so the
    // catalog only loses any old /Outlines and /PageMode.
    if (!top.children.empty()) {
        // Depth-first with a stack; the order objects are written in does not matter, as Xref
        // sorts by number.
        std::vector<const Node*> pending{&top};
        while (!pending.empty()) {
            const Node* node = pending.back();
            pending.pop_back();
            QByteArray body = "<<\n";
            if (node == &top) {
                body += "/Type /Outlines\n";
            } else {
                body += "/Title " + pdfTextString(node->bookmark->title) + '\n';
                body += "/Parent " + QByteArray::number(node->parent->number) + " 0 R\n";
                const auto& siblings = node->parent->children;
                // Finds the item among its siblings to name its neighbours as /Prev and /Next.
                for (size_t i = 0; i < siblings.size(); ++i) {
                    if (siblings[i].get() != node)
                        continue;
                    if (i > 0)
                        body += "/Prev " + QByteArray::number(siblings[i - 1]->number) + " 0 R\n";
                    if (i + 1 < siblings.size())
                        body += "/Next " + QByteArray::number(siblings[i + 1]->number) + " 0 R\n";
                }
                body += "/Dest " + destinationArray(pages, node->bookmark->target) + '\n';
            }
            if (!node->children.empty()) {
                body += "/First " + QByteArray::number(node->children.front()->number) + " 0 R\n";
                body += "/Last " + QByteArray::number(node->children.back()->number) + " 0 R\n";
                // A positive /Count of all descendants shows the item opened.
                body += "/Count " + QByteArray::number(node->descendants) + '\n';
            }
            writer.add(node->number, 0, body + ">>");
            for (const auto& child : node->children)
                pending.push_back(child.get());
        }
        catalogAdded = "\n/Outlines " + QByteArray::number(top.number) + " 0 R\n/PageMode /UseOutlines";
    }

    // The links: new annotations added to the /Annots of their pages.
    QMap<int, QList<int>> annotationsOf;
    for (const Link& link : links) {
        if (link.page < 0 || link.page >= pages.size())
            throw Failure(QStringLiteral("a link stands on page %1, but the PDF has %2 pages")
                              .arg(link.page + 1)
                              .arg(pages.size()));
        // After normalizing, top() is the smaller y, which in PDF points is the lower edge, so
        // /Rect gets lower-left then upper-right.
        const QRectF a = link.area.normalized();
        const int number = next++;
        writer.add(number, 0,
                   "<<\n/Type /Annot\n/Subtype /Link\n/Rect [" + Number(a.left()) + ' ' + Number(a.top()) + ' ' +
                       Number(a.right()) + ' ' + Number(a.bottom()) + "]\n/Border [0 0 0]\n/P " +
                       pages.at(link.page).text() + "\n/Dest " + destinationArray(pages, link.target) + "\n>>");
        annotationsOf[link.page] << number;
    }
    for (auto it = annotationsOf.cbegin(); it != annotationsOf.cend(); ++it) {
        // The page is written again under its own number and generation; the new cross-reference
        // entry supersedes the old offset.
        const Ref page = pages.at(it.key());
        const QString object = reader.Object(page);
        QString existing;
        static const QRegularExpression byRef(QStringLiteral("/Annots\\s+(\\d+)\\s+(\\d+)\\s+R"));
        static const QRegularExpression inline_(QStringLiteral("/Annots\\s*\\[([^\\]]*)\\]"));
        // /Annots may be a reference to an array object or an inline array; either way its entries
        // stay in front of the new ones.
        if (const QRegularExpressionMatch match = byRef.match(object); match.hasMatch()) {
            const QString array = reader.Object({match.captured(1).toInt(), match.captured(2).toInt()});
            if (!array.startsWith(QLatin1Char('[')) || !array.endsWith(QLatin1Char(']')))
                throw Failure(QStringLiteral("the /Annots of page %1 is no array").arg(it.key() + 1));
            existing = array.mid(1, array.size() - 2).trimmed();
        } else if (const QRegularExpressionMatch inlined = inline_.match(object); inlined.hasMatch()) {
            existing = inlined.captured(1).trimmed();
        }
        QByteArray annots = "\n/Annots [";
        if (!existing.isEmpty())
            annots += existing.toLatin1() + ' ';
        for (int number : it.value())
            annots += QByteArray::number(number) + " 0 R ";
        // Drops the space after the last reference; with no links at all the map is empty and this
        // loop never runs.
        annots.chop(1);
        annots += ']';
        writer.add(page.number, page.generation,
                   rewrite(object, {QStringLiteral("Annots")}, annots).toLatin1());
    }

    // The catalog is always rewritten, with or without an outline.
    writer.add(root.number, root.generation,
               rewrite(catalog, {QStringLiteral("Outlines"), QStringLiteral("PageMode")}, catalogAdded).toLatin1());

    const qint64 xref = writer.Xref();
    // /Size is next, one past the highest number handed out.
    QByteArray trailer = "trailer\n<<\n/Size " + QByteArray::number(next) + "\n/Root " + root.text() + '\n';
    static const QRegularExpression info(QStringLiteral("/Info\\s+\\d+\\s+\\d+\\s+R"));
    static const QRegularExpression id(QStringLiteral("/ID\\s*\\[[^\\]]*\\]"));
    // /Info and /ID are carried over from the previous trailer.
    if (const QRegularExpressionMatch match = info.match(reader.trailer()); match.hasMatch())
        trailer += match.captured(0).toLatin1() + '\n';
    if (const QRegularExpressionMatch match = id.match(reader.trailer()); match.hasMatch())
        trailer += match.captured(0).toLatin1() + '\n';
    // /Prev links this section to the previous one, so readers still find the untouched objects.
    trailer += "/Prev " + QByteArray::number(reader.lastXref()) + "\n>>\nstartxref\n" + QByteArray::number(xref) +
               "\n%%EOF\n";
    out += trailer;
    return out;
}

}  // namespace lxhelp
