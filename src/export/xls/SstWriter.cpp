/*
 * Lays out the whole table in the constructor, keeping the finished SST and CONTINUE records and
 * the bucket starts. extSstRecord() only shifts those starts once the caller knows where the SST
 * lands in the stream.
 */
#include "export/xls/SstWriter.h"

#include "export/bytes/LittleEndian.h"
#include "export/xls/RecordIds.h"

#include <algorithm>

namespace lx::xls {

using namespace lx::bytes;

SstWriter::SstWriter(const QStringList& strings, quint32 totalReferences)
{
    // For example, 2000 strings give (2000 + 127) / 128 = 16 strings per bucket, while 100 strings
    // give 1, which is raised to 8.
    const qsizetype n = strings.size();
    // Excel keeps at most 128 buckets of at least 8 strings each.
    m_stringsPerBucket = quint16(std::max<qsizetype>(8, (n + 127) / 128));

    QList<QByteArray> bodies;
    QByteArray body;
    body.reserve(rid::kMaxRecordData);
    putU32(body, totalReferences);
    putU32(body, quint32(n));
    auto room = [&body] { return rid::kMaxRecordData - body.size(); };
    qsizetype finished = 0;  // bytes of the records before the current one
    // Closes the current body. finished grows by its 4-byte header plus the body, so later bucket
    // offsets stay relative to the SST header.
    auto startContinue = [&] {
        finished += 4 + body.size();
        bodies.append(body);
        body = QByteArray();
        body.reserve(rid::kMaxRecordData);
    };
    // Offset of the current record from the SST record's start, header included.
    auto recordStart = [&finished] { return finished; };

    for (qsizetype i = 0; i < n; ++i) {
        const QString& s = strings[i];
        const bool wide = biff::needsWideChars(s);
        const qsizetype charSize = wide ? 2 : 1;
        // The count, the flags byte and the first character must fit in the same record; an empty
        // string needs only the 3 header bytes. The check comes before the bucket entry, so the
        // bucket points at where the string really starts.
        if (room() < 3 + (s.isEmpty() ? 0 : charSize))
            startContinue();
        if (i % m_stringsPerBucket == 0) {
            const qsizetype inRecord = 4 + body.size();
            m_buckets.append({quint32(recordStart() + inRecord), quint16(inRecord)});
        }
        putU16(body, quint16(s.size()));
        putU8(body, wide ? 0x01 : 0x00);
        qsizetype pos = 0;
        while (pos < s.size()) {
            if (room() < charSize) {
                startContinue();
                putU8(body, wide ? 0x01 : 0x00);
            }
            // With 16-bit characters and an odd room, one byte stays unused and the next pass
            // opens a CONTINUE.
            const qsizetype take = std::min(s.size() - pos, room() / charSize);
            const qsizetype at = body.size();
            body.resize(at + take * charSize);
            char* p = body.data() + at;
            for (qsizetype k = pos; k < pos + take; ++k) {
                const char16_t c = s[k].unicode();
                if (wide) {
                    p = writeU16(p, c);
                } else {
                    *p++ = char(quint8(c));
                }
            }
            pos += take;
        }
    }
    bodies.append(body);

    for (qsizetype i = 0; i < bodies.size(); ++i)
        m_records.append(biff::record(i == 0 ? rid::kSst : rid::kContinue, bodies[i]));
}

QByteArray SstWriter::extSstRecord(quint32 sstOffset) const
{
    // Works on a copy, so repeated calls with different offsets do not add up.
    QList<biff::ExtSstBucket> buckets = m_buckets;
    for (biff::ExtSstBucket& b : buckets)
        b.streamOffset += sstOffset;
    return biff::extSstRecord(m_stringsPerBucket, buckets);
}

}  // namespace lx::xls
