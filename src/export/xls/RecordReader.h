#pragma once
// Reads the fields of one BIFF record whose data may go on in CONTINUE records. Numbers
// read straight across a record boundary; a string's characters that continue in the next
// record are preceded there by a new flags byte, which may switch between 8-bit and 16-bit
// characters. Every read is checked: running past the data throws XlsError.

#include <QByteArray>
#include <QList>
#include <QString>

namespace lx::xls {

class RecordReader {
public:
    // `parts`: the record's body, then the bodies of the CONTINUE records after it.
    RecordReader(quint16 id, QList<QByteArray> parts);

    quint16 id() const { return m_id; }
    qsizetype remaining() const { return m_left; }
    bool atEnd() const { return remaining() == 0; }

    quint8 u8();
    quint16 u16();
    quint32 u32();
    double f64();
    void skip(qsizetype n);

    // XLUnicodeString: 16-bit character count, flags, [rich-text run count], [phonetic size],
    // characters, [runs], [phonetic data]. Runs and phonetic data are skipped.
    QString string16();
    // ShortXLUnicodeString: 8-bit character count, flags, characters.
    QString string8();

private:
    void read(char* out, qsizetype n);
    QString stringBody(quint32 count);
    [[noreturn]] void truncated(qsizetype wanted) const;

    quint16 m_id;
    QList<QByteArray> m_parts;
    qsizetype m_part = 0;
    qsizetype m_pos = 0;
    qsizetype m_left = 0;  // bytes from the read position to the end of the last part
};

}  // namespace lx::xls
