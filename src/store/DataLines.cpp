/*
 * Gathers result-line rows and stores them through prepared INSERT statements on the table's seven
 * columns. add() keeps each row's numbers in m_pending and copies its cut texts into the one
 * shared buffer m_texts. When 32 rows are waiting, a single multi-row statement stores them all.
 * finish() stores any smaller remainder one row at a time. Texts are bound without a copy, so both
 * vectors are cleared only after the statements have stepped.
 */
#include "store/DataLines.h"

#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/Text.h"
#include "store/Field.h"

#include <QScopeGuard>

namespace lx::store {

DataLinesWriter::DataLinesWriter(Table& lines) : m_db(lines.database())
{
    const QList<FieldDef>& fields = lines.fields();
    // Gives the column's width for a Text field and 0 for any other kind, which cutToWidth treats
    // as no limit. It throws when the column is missing, so the lookups below only check that the
    // other three columns exist.
    auto width = [&](QStringView name) {
        const int i = lines.fieldIndex(name.toString());
        if (i < 0)
            throw StoreError(QStringLiteral("%1: Field '%2' not found").arg(lines.tableName(), name));
        return fields[i].kind == FieldKind::Text ? fields[i].size : 0;
    };
    m_infoWidth = width(u"Info");
    m_testWidth = width(u"Test");
    m_failWidth = width(u"Fail");
    m_measurementWidth = width(u"Measurement");
    for (QStringView other : {u"TestNum", u"tstDate", u"tstTime"})
        width(other);
    m_insertSql = QStringLiteral("INSERT INTO \"%1\" (TestNum, Info, tstDate, tstTime, Test, Fail, Measurement) VALUES ")
                      .arg(lines.tableName());
    m_pending.reserve(kBatchRows);
}

void DataLinesWriter::prepare()
{
    // Prepared when the first rows are stored: a writer that stores none costs no statements.
    if (m_insert.valid())
        return;
    const QString row = QStringLiteral("(?, ?, ?, ?, ?, ?, ?)");
    QString rows = row;
    // With kBatchRows at 32, the batch statement holds 32 groups of seven placeholders, 224
    // parameters in all.
    for (int i = 1; i < kBatchRows; ++i)
        rows += QStringLiteral(", ") + row;
    m_insertBatch = m_db.prepare(m_insertSql + rows);
    m_insert = m_db.prepare(m_insertSql + row);
}

DataLinesWriter::~DataLinesWriter()
{
    // No pointer into the gathered texts survives the writer.
    for (Statement* st : {&m_insert, &m_insertBatch})
        if (st->valid())
            st->clearBindings();
}

DataLine DataLinesWriter::cutToColumns(const DataLine& line) const
{
    DataLine cut = line;
    cut.info = cutToWidth(line.info, m_infoWidth);
    cut.test = cutToWidth(line.test, m_testWidth);
    cut.fail = cutToWidth(line.fail, m_failWidth);
    cut.measurement = cutToWidth(line.measurement, m_measurementWidth);
    return cut;
}

void DataLinesWriter::add(const DataLine& line)
{
    Pending row;
    row.testNum = line.testNum;
    // A date keeps only its date, a time only its time of day.
    row.date = lx::toSerial(lx::DateTime{line.date, QTime(0, 0)});
    row.time = lx::toSerial(lx::DateTime{lx::DateTime::zero().date, line.time});
    const QStringView texts[4] = {cutToWidth(line.info, m_infoWidth), cutToWidth(line.test, m_testWidth),
                                  cutToWidth(line.fail, m_failWidth), cutToWidth(line.measurement, m_measurementWidth)};
    for (int k = 0; k < 4; ++k) {
        // Offsets are kept rather than pointers because m_texts may reallocate as later rows are
        // appended. Views are formed only in bindRow, after all rows are in.
        row.text[k] = qsizetype(m_texts.size());
        row.size[k] = texts[k].size();
        m_texts.insert(m_texts.end(), texts[k].utf16(), texts[k].utf16() + texts[k].size());
    }
    m_pending.push_back(row);
    // The 32nd row triggers finish(), which stores the batch and empties both vectors, so
    // m_pending never grows past kBatchRows.
    if (int(m_pending.size()) == kBatchRows)
        finish();
}

void DataLinesWriter::bindRow(Statement& st, int first, const Pending& row)
{
    st.bindInt(first, row.testNum);
    st.bindDouble(first + 2, row.date);
    st.bindDouble(first + 3, row.time);
    // Placeholder offsets from first follow the INSERT's column order: TestNum 0, Info 1, date 2,
    // time 3, Test 4, Fail 5, Measurement 6. For example, row 2 of a batch starts at 7*2+1 = 15,
    // so its Fail text goes to parameter 20.
    const int columns[4] = {1, 4, 5, 6};  // Info, Test, Fail, Measurement
    for (int k = 0; k < 4; ++k)
        st.bindTextStatic(first + columns[k], QStringView(m_texts.data() + row.text[k], row.size[k]));
}

void DataLinesWriter::finish()
{
    // The guard empties the rows however finish() is left, an exception included, so rows that
    // failed to store are dropped rather than stored again by a later call.
    const auto clear = qScopeGuard([this] {
        m_pending.clear();
        m_texts.clear();
    });
    if (m_pending.empty())
        return;
    prepare();
    if (int(m_pending.size()) == kBatchRows) {
        for (int r = 0; r < kBatchRows; ++r)
            bindRow(m_insertBatch, 7 * r + 1, m_pending[std::size_t(r)]);
        m_insertBatch.step();  // resets itself when it fails
        m_insertBatch.reset();
        return;
    }
    for (const Pending& row : m_pending) {
        bindRow(m_insert, 1, row);
        m_insert.step();
        m_insert.reset();
    }
}

// For example, fail " 12 " and measurement "V" give "12V". The string is made at the summed length
// and both copies fill it completely.
QString rebuiltLine(QStringView fail, QStringView measurement)
{
    const QStringView f = lx::trimView(fail), m = lx::trimView(measurement);
    QString line(f.size() + m.size(), Qt::Uninitialized);
    QChar* out = line.data();
    std::copy(f.begin(), f.end(), out);
    std::copy(m.begin(), m.end(), out + f.size());
    return line;
}

}  // namespace lx::store
