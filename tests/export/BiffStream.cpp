/*
 * Splits a BIFF workbook stream into records, each a 2-byte id and a 2-byte length followed by its
 * body. A depth count rises on BOF and falls on EOF; each time it returns to zero a substream
 * closes, the first becoming globals and each later one a sheet.
 */
#include "BiffStream.h"

#include "export/bytes/LittleEndian.h"

#include <stdexcept>

namespace lx::xls::test {

using namespace lx::bytes;

namespace {

constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;

}  // namespace

BiffStream BiffStream::parse(const QByteArray& s)
{
    BiffStream out;
    QList<BiffRecord> current;
    int depth = 0;
    bool inGlobals = true;
    qsizetype pos = 0;
    while (pos + 4 <= s.size()) {
        BiffRecord r{getU16(s.constData() + pos), {}};
        const quint16 length = getU16(s.constData() + pos + 2);
        // A zero id with zero length between substreams ends the walk.
        if (depth == 0 && r.id == 0 && length == 0)
            break;  // padding after the last substream
        if (pos + 4 + length > s.size())
            throw std::runtime_error("record runs past the end of the stream");
        r.body = s.mid(pos + 4, length);
        pos += 4 + length;
        depth += r.id == kBof ? 1 : r.id == kEof ? -1 : 0;
        current.append(r);
        if (depth == 0) {
            if (inGlobals)
                out.globals = current;
            else
                out.sheets.append(current);
            inGlobals = false;
            current.clear();
        }
    }
    return out;
}

qsizetype BiffStream::find(const QList<BiffRecord>& records, quint16 id, qsizetype from)
{
    for (qsizetype i = from; i < records.size(); ++i)
        if (records[i].id == id)
            return i;
    return -1;
}

}  // namespace lx::xls::test
