#include "JsonWriter.h"

#include "store/Table.h"

#include <charconv>

namespace lx::json {

QByteArray String(QStringView s)
{
    QByteArray out;
    out.reserve(s.size() + 2);
    out += '"';
    static const char hex[] = "0123456789abcdef";
    for (QChar c : s) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"': out += "\\\""; break;
        case u'\\': out += "\\\\"; break;
        case u'\n': out += "\\n"; break;
        case u'\r': out += "\\r"; break;
        case u'\t': out += "\\t"; break;
        default:
            if (u < 0x20 || (u >= 0xD800 && u <= 0xDFFF)) {
                // Control characters, and surrogates (paired or not), as escapes: the output
                // stays valid UTF-8 whatever the text holds.
                out += "\\u";
                out += hex[(u >> 12) & 0xF];
                out += hex[(u >> 8) & 0xF];
                out += hex[(u >> 4) & 0xF];
                out += hex[u & 0xF];
            } else if (u < 0x80) {
                out += char(u);
            } else {
                out += QString(c).toUtf8();
            }
        }
    }
    out += '"';
    return out;
}

QByteArray Number(double v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QByteArray(buf, r.ptr - buf);
}

namespace {

QByteArray IsoDateTime(const lx::DateTime& dt)
{
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", dt.date.year(), dt.date.month(), dt.date.day(),
                             dt.time.hour(), dt.time.minute(), dt.time.second())
        .toLatin1();
}

}  // namespace

QByteArray TableRows(store::Table& table)
{
    const QList<store::FieldDef>& fields = table.fields();
    QByteArray out = "[";
    bool firstRow = true;
    table.close();
    table.open();
    for (table.first(); !table.eof(); table.next()) {
        out += firstRow ? "\n  {" : ",\n  {";
        firstRow = false;
        for (int i = 0; i < fields.size(); ++i) {
            if (i)
                out += ", ";
            out += String(fields[i].name);
            out += ": ";
            const store::Value v = table.value(i);
            if (v.isNull())
                out += "null";
            else if (v.isText())
                out += String(v.text());
            else if (v.isInteger())
                out += QByteArray::number(v.integer());
            else if (v.isFloat())
                out += Number(v.floating());
            else
                out += '"' + IsoDateTime(v.dateTime()) + '"';
        }
        out += '}';
    }
    out += firstRow ? "]" : "\n]";
    return out;
}

}  // namespace lx::json
