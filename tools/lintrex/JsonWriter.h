#pragma once
// JSON output of the batch tool. A Writer fills one growing buffer in place (no text is built
// a character at a time) and, given a device, hands the buffer to it whenever it passes a
// chunk's size, so a document of any length takes a chunk of memory.

#include "core/DateTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstring>
#include <utility>

class QIODevice;

namespace lx::store {
class Table;
}

namespace lx::json {

class Writer {
public:
    // Without a device the output collects until take().
    explicit Writer(QIODevice* device = nullptr);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Bytes as they are (punctuation, or JSON already written).
    void raw(QByteArrayView bytes)
    {
        char* p = room(bytes.size());
        std::memcpy(p, bytes.data(), std::size_t(bytes.size()));
        m_used += bytes.size();
    }
    // A JSON string literal, quotes included. Control characters and surrogates (paired or
    // not) are escaped, so the output stays valid UTF-8 whatever the text holds.
    void string(QStringView s);
    // The shortest decimal form that reads back to exactly the same double.
    void number(double v);
    void integer(qint64 v);
    // "yyyy-MM-ddTHH:mm:ss", quotes included.
    void dateTime(const lx::DateTime& dt);
    // Every row of the table in stored order, as an array of objects with all columns in
    // schema order: text as strings, integers and floating point as numbers, date-times as
    // dateTime() writes them, null as null.
    void tableRows(store::Table& table);

    // Hands what was written to the device. False when the device refused some of it.
    bool flush();
    // Without a device: everything written, and the writer starts again empty.
    QByteArray take();

private:
    // Space for n more bytes; advance() says how many were used.
    char* room(qsizetype n) { return m_used + n <= m_limit ? m_data + m_used : grow(n); }
    char* grow(qsizetype n);
    void advance(char* end) { m_used = end - m_data; }

    QIODevice* m_device;
    QByteArray m_buf;
    char* m_data = nullptr;  // m_buf's bytes
    qsizetype m_limit = 0;   // how far room() may fill without growing or handing over
    qsizetype m_used = 0;
    bool m_ok = true;
};

// A JSON string literal, quotes included.
QByteArray stringText(QStringView s);
// The shortest decimal form that reads back to exactly the same double.
QByteArray numberText(double v);
// The table's rows as Writer::tableRows writes them.
QByteArray tableRowsJson(store::Table& table);

// The document the batch tool prints: {"results": [...], "reports": [...], then the extra
// members in their order, and "error" when there is one}. False when out refused some of it.
bool writeDocument(QIODevice& out, store::Table& results, const QStringList& reports,
                   const QList<std::pair<QByteArray, QByteArray>>& extra, const QString& error);

}  // namespace lx::json
