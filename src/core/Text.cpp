/*
 * Implements the 1-based position and copy helpers, trimming by codes 0 to 32, the strict split
 * and the line splitter. The view results are slices of their input and stay valid only as long as
 * it does.
 */
#include "core/Text.h"

namespace lx {

QStringView trimView(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isTrimChar(s[b]))
        ++b;
    while (e > b && isTrimChar(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

QString trim(QStringView s) { return trimView(s).toString(); }

QStringView trimLeftView(QStringView s)
{
    qsizetype b = 0;
    while (b < s.size() && isTrimChar(s[b]))
        ++b;
    return s.sliced(b);
}

QStringView copyView(QStringView s, qsizetype a, qsizetype n)
{
    // Example: copy("abcdef", 0, 3) is "abc", since the start moves to 1 while n stays 3.
    if (a < 1)
        a = 1;
    if (n <= 0 || a > s.size())
        return {};
    const qsizetype start = a - 1;
    // The count is clamped to the text, so copy("abc", 2, 10) is "bc".
    return s.sliced(start, std::min(n, s.size() - start));
}

QString copy(QStringView s, qsizetype a, qsizetype n) { return copyView(s, a, n).toString(); }

QString copyToEnd(QStringView s, qsizetype a)
{
    if (a < 1)
        a = 1;
    if (a > s.size())
        return {};
    return s.sliced(a - 1).toString();
}

qsizetype positionOf(QStringView what, QStringView s)
{
    if (what.isEmpty())
        return 0;
    // indexOf gives -1 when absent, so adding 1 yields 0 then and 1 for a match at the start.
    return s.indexOf(what, 0, Qt::CaseSensitive) + 1;
}

QList<QStringView> splitStrict(QStringView s, QChar sep)
{
    QList<QStringView> items;
    if (s.isEmpty())
        return items;
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == sep) {
            items.append(s.sliced(start, i - start));
            start = i + 1;
        }
    }
    items.append(s.sliced(start));
    return items;
}

QStringList splitTextLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.sliced(start, i - start).toString());
            ++i;
            // Example: "a\r\nb\rc\n" gives "a", "b", "c": the pair is one break and the final
            // break adds no line.
            if (c == u'\r' && i < n && text[i] == u'\n')
                ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < n)
        lines.append(text.sliced(start).toString());
    return lines;
}

QString stripQuotes(QString s)
{
    s.remove(u'"');
    s.remove(u'\'');
    return s;
}

}  // namespace lx
