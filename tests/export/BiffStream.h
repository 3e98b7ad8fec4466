#pragma once
// Test helper: a workbook stream split into its records, globals first and then each sheet
// substream, so that tests can look at the records the writer wrote.

#include <QByteArray>
#include <QList>

namespace lx::xls::test {

struct BiffRecord {
    quint16 id = 0;
    QByteArray body;
};

class BiffStream {
public:
    // Splits a stream in which the sheet substreams follow the globals in BOUNDSHEET order
    // (as XlsWriter lays them out). Trailing zero padding is ignored.
    static BiffStream parse(const QByteArray& workbookStream);

    // Position of the first record `id` at or after `from`, -1 when there is none.
    static qsizetype find(const QList<BiffRecord>& records, quint16 id, qsizetype from = 0);

    QList<BiffRecord> globals;
    QList<QList<BiffRecord>> sheets;
};

}  // namespace lx::xls::test
