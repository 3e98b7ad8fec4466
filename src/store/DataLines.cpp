#include "store/DataLines.h"

#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/Text.h"
#include "store/Field.h"

namespace lx::store {

DataLinesWriter::DataLinesWriter(Table& lines)
{
    const QList<FieldDef>& fields = lines.fields();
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
    m_insert = lines.database().prepare(
        QStringLiteral("INSERT INTO \"%1\" (TestNum, Info, tstDate, tstTime, Test, Fail, Measurement) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
            .arg(lines.tableName()));
}

DataLinesWriter::~DataLinesWriter()
{
    if (m_insert.valid())
        m_insert.clearBindings();  // no pointer into the caller's lines survives the writer
}

void DataLinesWriter::add(const DataLine& line)
{
    m_insert.bindInt(1, line.testNum);
    m_insert.bindTextStatic(2, CutToWidth(line.info, m_infoWidth));
    // A date keeps only its date, a time only its time of day.
    m_insert.bindDouble(3, lx::ToSerial(lx::DateTime{line.date, QTime(0, 0)}));
    m_insert.bindDouble(4, lx::ToSerial(lx::DateTime{lx::DateTime::zero().date, line.time}));
    m_insert.bindTextStatic(5, CutToWidth(line.test, m_testWidth));
    m_insert.bindTextStatic(6, CutToWidth(line.fail, m_failWidth));
    m_insert.bindTextStatic(7, CutToWidth(line.measurement, m_measurementWidth));
    m_insert.step();  // resets itself when it fails
    m_insert.reset();
}

QString RebuiltLine(QStringView fail, QStringView measurement)
{
    const QStringView f = lx::TrimView(fail), m = lx::TrimView(measurement);
    QString line(f.size() + m.size(), Qt::Uninitialized);
    QChar* out = line.data();
    std::copy(f.begin(), f.end(), out);
    std::copy(m.begin(), m.end(), out + f.size());
    return line;
}

}  // namespace lx::store
