/*
 * Turns text, numbers, date-times and table rows into JSON bytes. Each writer method asks room()
 * for a pointer with enough space, writes bytes there in place and calls advance() to record how
 * far it got. When room() runs out, grow() first hands the bytes to the device, if there is one,
 * and then enlarges the buffer if needed. Without a device, the bytes collect until take().
 * writeDocument drives one device-backed Writer through the batch tool's whole document and
 * reports success only through the final flush().
 */
#include "JsonWriter.h"

#include "store/Field.h"
#include "store/Sqlite.h"
#include "store/Table.h"

#include <QIODevice>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <vector>

namespace lx::json {
namespace {

// A small buffer handed over often: every fresh page of memory costs a fault.
constexpr qsizetype kChunk = 16 * 1024;

// Writes v as exactly two digits, so v must be 0 to 99; 7 gives "07".
char* two(char* p, int v)
{
    *p++ = char('0' + v / 10);
    *p++ = char('0' + v % 10);
    return p;
}

}  // namespace

Writer::Writer(QIODevice* device) : m_device(device)
{
    if (m_device) {
        // The buffer is a chunk plus spare bytes, so right after a flush, a request of up to
        // kChunk + 1024 bytes fits without reallocating.
        m_buf.resize(kChunk + 1024);
        m_data = m_buf.data();
        m_limit = kChunk;
    }
}

Writer::~Writer() = default;

// With a device, flushing first brings m_used back to 0. Otherwise the buffer at least doubles:
// with 250 of 256 bytes used and n = 20, it becomes max(270, 512, 256) = 512.
char* Writer::grow(qsizetype n)
{
    if (m_device && m_used > 0)
        flush();
    if (m_used + n > m_buf.size()) {
        m_buf.resize(std::max({m_used + n, 2 * m_buf.size(), qsizetype(256)}));
        m_data = m_buf.data();
    }
    // With a device, the buffer is handed over once it holds a chunk.
    m_limit = m_device ? std::max(kChunk, m_used + n) : m_buf.size();
    return m_data + m_used;
}

void Writer::string(QStringView s)
{
    static const char hex[] = "0123456789abcdef";
    // Each UTF-16 unit is sized separately, which is why a surrogate pair costs two escapes.
    char* p = room(6 * s.size() + 2);  // no character takes more than "\uXXXX"
    *p++ = '"';
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x80) {
            if (u == u'"' || u == u'\\')
                *p++ = '\\';
            *p++ = char(u);
        } else if (u < 0x20 || (u >= 0xD800 && u <= 0xDFFF)) {
            *p++ = '\\';
            switch (u) {
            case u'\n': *p++ = 'n'; break;
            case u'\r': *p++ = 'r'; break;
            case u'\t': *p++ = 't'; break;
            default:
                *p++ = 'u';
                *p++ = hex[(u >> 12) & 0xF];
                *p++ = hex[(u >> 8) & 0xF];
                *p++ = hex[(u >> 4) & 0xF];
                *p++ = hex[u & 0xF];
            }
        } else if (u < 0x800) {
            *p++ = char(0xC0 | (u >> 6));
            *p++ = char(0x80 | (u & 0x3F));
        } else {
            *p++ = char(0xE0 | (u >> 12));
            *p++ = char(0x80 | ((u >> 6) & 0x3F));
            *p++ = char(0x80 | (u & 0x3F));
        }
    }
    *p++ = '"';
    advance(p);
}

void Writer::number(double v)
{
    char* p = room(32);
    advance(std::to_chars(p, p + 32, v).ptr);
}

void Writer::integer(qint64 v)
{
    char* p = room(24);
    advance(std::to_chars(p, p + 24, v).ptr);
}

void Writer::dateTime(const lx::DateTime& dt)
{
    const int y = dt.date.year(), mo = dt.date.month(), d = dt.date.day();
    const int h = dt.time.hour(), mi = dt.time.minute(), s = dt.time.second();
    char* p = room(64);
    // The fast path covers years 0 to 9999; year 987 is written as two(9) then two(87), giving
    // "0987".
    if (y >= 0 && y <= 9999 && mo >= 0 && d >= 0 && h >= 0 && mi >= 0 && s >= 0) {
        *p++ = '"';
        p = two(p, y / 100);
        p = two(p, y % 100);
        *p++ = '-';
        p = two(p, mo);
        *p++ = '-';
        p = two(p, d);
        *p++ = 'T';
        p = two(p, h);
        *p++ = ':';
        p = two(p, mi);
        *p++ = ':';
        p = two(p, s);
        *p++ = '"';
    } else {
        // Years before 0 or past 9999, and the parts of an invalid time (-1), as printf has them.
        p += std::snprintf(p, 64, "\"%04d-%02d-%02dT%02d:%02d:%02d\"", y, mo, d, h, mi, s);
    }
    advance(p);
}

void Writer::tableRows(store::Table& table)
{
    const QList<store::FieldDef>& fields = table.fields();
    // Each column's key with what stands before it: {"ACVRG": , "ACVTG": ...
    std::vector<QByteArray> keys;
    keys.reserve(std::size_t(fields.size()));
    // Each key, with its separator, is built once per table in a scratch Writer, so every row only
    // copies bytes.
    for (int i = 0; i < fields.size(); ++i) {
        Writer key;
        key.raw(i ? ", " : "{");
        key.string(fields[i].name);
        key.raw(": ");
        keys.push_back(key.take());
    }
    table.close();  // a row still being inserted is not part of the table
    table.open();
    store::Statement rows =
        table.database().prepare(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table.tableName()));
    bool firstRow = true;
    raw("[");
    while (rows.step()) {
        // The first row has no comma before it; an empty table gives "[]".
        raw(firstRow ? "\n  " : ",\n  ");
        firstRow = false;
        for (int i = 0; i < fields.size(); ++i) {
            raw(keys[std::size_t(i)]);
            const store::FieldDef& f = fields[i];
            const int type = rows.columnType(i);
            // NULL is checked before the field kind, so a null in a column of any kind is written
            // as null.
            if (type == SQLITE_NULL) {
                raw("null");
                continue;
            }
            // As the table reads its values (store::readValue), without making them.
            switch (f.kind) {
            case store::FieldKind::Text:
            case store::FieldKind::Memo: string(rows.columnTextView(i)); break;
            case store::FieldKind::Integer:
            case store::FieldKind::AutoInc: integer(rows.columnInt(i)); break;
            case store::FieldKind::Float: number(rows.columnDouble(i)); break;
            case store::FieldKind::Date:
            case store::FieldKind::Time:
            case store::FieldKind::DateTime:
                // Date kinds may be stored as text, parsed by readValue, or as a serial number,
                // converted by fromSerial.
                dateTime(type == SQLITE_TEXT ? store::readValue(rows, i, f).dateTime()
                                             : lx::fromSerial(rows.columnDouble(i)));
                break;
            }
        }
        raw("}");
    }
    raw(firstRow ? "]" : "\n]");
}

bool Writer::flush()
{
    if (m_device && m_used > 0) {
        // A short write is remembered in m_ok, which never resets, while the bytes are dropped
        // anyway. A failure during grow() therefore still shows in the final flush().
        if (m_device->write(m_buf.constData(), m_used) != m_used)
            m_ok = false;
        m_used = 0;
    }
    return m_ok;
}

QByteArray Writer::take()
{
    // With m_data null and the limit at 0, the next room() call goes through grow() and starts a
    // new buffer.
    m_buf.truncate(m_used);
    m_used = 0;
    m_data = nullptr;
    m_limit = 0;
    return std::exchange(m_buf, QByteArray());
}

QByteArray stringText(QStringView s)
{
    Writer w;
    w.string(s);
    return w.take();
}

QByteArray numberText(double v)
{
    Writer w;
    w.number(v);
    return w.take();
}

QByteArray tableRowsJson(store::Table& table)
{
    Writer w;
    w.tableRows(table);
    return w.take();
}

bool writeDocument(QIODevice& out, store::Table& results, const QStringList& reports,
                   const QList<std::pair<QByteArray, QByteArray>>& extra, const QString& error)
{
    Writer w(&out);
    w.raw("{\"results\": ");
    w.tableRows(results);
    w.raw(",\n\"reports\": [");
    for (qsizetype i = 0; i < reports.size(); ++i) {
        w.raw(i ? ",\n  " : "\n  ");
        w.string(reports[i]);
    }
    w.raw(reports.isEmpty() ? "]" : "\n]");
    // Extra values are copied as they are, so each one must already be valid JSON.
    for (const auto& [name, value] : extra) {
        w.raw(",\n\"");
        w.raw(name);
        w.raw("\": ");
        w.raw(value);
    }
    if (!error.isEmpty()) {
        w.raw(",\n\"error\": ");
        w.string(error);
    }
    w.raw("}\n");
    return w.flush();
}

}  // namespace lx::json
