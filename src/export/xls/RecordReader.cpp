/*
 * Treats a record body and the CONTINUE bodies after it as a single byte stream. It tracks the
 * current part, the position inside that part and the total bytes left. Every numeric read goes
 * through read(), which checks the length before it moves. Strings take a separate path in
 * stringBody() because each continued chunk of characters begins with a new flags byte.
 */
#include "export/xls/RecordReader.h"

#include "export/bytes/LittleEndian.h"
#include "export/xls/XlsError.h"

#include <algorithm>
#include <cstdio>

namespace lx::xls {

using namespace lx::bytes;

RecordReader::RecordReader(quint16 id, QList<QByteArray> parts) : m_id(id), m_parts(std::move(parts))
{
    // An empty list gets one empty part, so m_parts[m_part] can be indexed at position 0. m_left
    // starts as the sum of the sizes of all parts.
    if (m_parts.isEmpty())
        m_parts.append(QByteArray());
    for (const QByteArray& part : m_parts)
        m_left += part.size();
}

void RecordReader::truncated(qsizetype wanted) const
{
    char id[8];
    // Formats the id as four hex digits, for example 0x00FC, for the error message.
    std::snprintf(id, sizeof id, "0x%04X", m_id);
    throw XlsError(std::string("record ") + id + " is truncated: " + std::to_string(wanted) + " more bytes needed, "
                   + std::to_string(remaining()) + " left");
}

void RecordReader::read(char* out, qsizetype n)
{
    // The total is checked before anything moves, so a failing read consumes nothing. When reading
    // 4 bytes with 2 left in part 0, the loop takes 2 bytes, steps to part 1 and takes 2 more.
    // Empty parts are stepped over. With a null out pointer the loop only advances.
    if (n > remaining())
        truncated(n);
    while (n > 0) {
        if (m_pos == m_parts[m_part].size()) {
            ++m_part;
            m_pos = 0;
            continue;
        }
        const qsizetype take = std::min(n, m_parts[m_part].size() - m_pos);
        if (out) {
            std::copy_n(m_parts[m_part].constData() + m_pos, take, out);
            out += take;
        }
        m_pos += take;
        m_left -= take;
        n -= take;
    }
}

quint8 RecordReader::u8()
{
    char b[1];
    read(b, 1);
    return GetU8(b);
}

quint16 RecordReader::u16()
{
    char b[2];
    read(b, 2);
    return GetU16(b);
}

quint32 RecordReader::u32()
{
    char b[4];
    read(b, 4);
    return GetU32(b);
}

double RecordReader::f64()
{
    char b[8];
    read(b, 8);
    return GetF64(b);
}

void RecordReader::skip(qsizetype n)
{
    // A negative count is reported as truncated instead of moving the position backwards.
    if (n < 0)
        truncated(n);
    read(nullptr, n);
}

QString RecordReader::stringBody(quint32 count)
{
    quint8 flags = u8();
    // Flags bit 0x08 adds a 16-bit rich-text run count and bit 0x04 adds a 32-bit phonetic size.
    // Both are read before the characters.
    const quint16 runs = (flags & 0x08) ? u16() : 0;
    const quint32 phonetic = (flags & 0x04) ? u32() : 0;
    QString text;
    // The count comes from the file, so the reservation is capped by the bytes actually left.
    text.reserve(std::min<qsizetype>(count, remaining()));
    quint32 left = count;
    while (left > 0) {
        if (m_pos == m_parts[m_part].size()) {
            // Characters go on in the next CONTINUE, after a flags byte of their own.
            if (m_part + 1 >= m_parts.size())
                truncated(left);
            ++m_part;
            m_pos = 0;
            // The fresh flags byte can switch the character width through bit 0. The run count and
            // phonetic size taken from the first flags byte still apply.
            flags = u8();
        }
        const qsizetype charSize = (flags & 0x01) ? 2 : 1;
        // Counts whole characters in this part. With 16-bit characters and a single byte left, the
        // count is 0.
        const qsizetype here = (m_parts[m_part].size() - m_pos) / charSize;
        if (here == 0)
            throw XlsError("record 0x" + QByteArray::number(m_id, 16).toStdString()
                           + ": a 16-bit character is split between two records");
        const qsizetype take = std::min<qsizetype>(left, here);
        const char* p = m_parts[m_part].constData() + m_pos;
        for (qsizetype i = 0; i < take; ++i)
            text.append(QChar(charSize == 2 ? GetU16(p + 2 * i) : quint16(GetU8(p + i))));
        m_pos += take * charSize;
        m_left -= take * charSize;
        left -= quint32(take);
    }
    // Each run takes 4 bytes, so 3 runs skip 12 bytes. The runs come after all the characters,
    // followed by the phonetic data.
    skip(qsizetype(runs) * 4);
    skip(qsizetype(phonetic));
    return text;
}

QString RecordReader::string16() { return stringBody(u16()); }

QString RecordReader::string8() { return stringBody(u8()); }

}  // namespace lx::xls
