#pragma once
// Lays out the shared string table: an SST record followed by as many CONTINUE records as
// the strings need, each body at most 8224 bytes. A string's character count and flags are
// never separated from its first character; when its characters run past a record, the next
// CONTINUE starts with a fresh flags byte (bit 0: 16-bit characters) and the rest of them.
// Also records where every eighth-or-so string starts, for the EXTSST index.

#include "export/xls/BiffRecords.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace lx::xls {

class SstWriter {
public:
    // `totalReferences` is the number of LABELSST cells pointing into the table.
    SstWriter(const QStringList& strings, quint32 totalReferences);

    // The SST and CONTINUE records.
    const QByteArray& records() const { return m_records; }
    // The EXTSST record for SST records that start at `sstOffset` in the workbook stream.
    QByteArray extSstRecord(quint32 sstOffset) const;

private:
    QByteArray m_records;
    quint16 m_stringsPerBucket = 8;
    QList<biff::ExtSstBucket> m_buckets;  // stream offsets relative to the SST record
};

}  // namespace lx::xls
