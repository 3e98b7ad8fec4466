/*
 * Runs a statement text with named parameters as a lazily stepped forward cursor over its rows.
 * open() prepares the text, binds the parameters and maps each exposed field to a statement
 * column. If the text is unchanged, it instead takes back the statement kept by the last close().
 * The first row is stepped only when eof(), a move or a read asks for it. Rows are read into m_row
 * as values, or, after the Unread moves, left in the statement until value() or fieldText() needs
 * them. Every change of text closes the query, and the object is registered with the Database as a
 * statement owner for its whole life.
 */
#include "store/Query.h"

#include "core/Errors.h"

namespace lx::store {

Query::Query(Database& db) : m_db(db) { m_db.registerOwner(this); }

Query::Query(Database& db, QList<ViewField> fixedFields) : m_db(db), m_fixed(std::move(fixedFields))
{
    m_db.registerOwner(this);
}

Query::~Query() { m_db.unregisterOwner(this); }

void Query::clearSql()
{
    close();
    m_lines.clear();
}

void Query::addSql(const QString& line)
{
    close();
    m_lines.append(line);
}

void Query::setSql(const QString& text)
{
    close();
    m_lines = QStringList{text};
}

void Query::setParam(const QString& name, const Value& v)
{
    // A leading colon is dropped, so ":WC" and "WC" name one parameter, stored as "WC".
    const QStringView key = name.startsWith(u':') ? QStringView(name).mid(1) : QStringView(name);
    for (auto& [known, value] : m_params)
        if (known == key) {
            value = v;
            return;
        }
    // When no colon was cut, the name itself is stored rather than a new string built from the
    // view.
    m_params.emplaceBack(key.size() == name.size() ? name : key.toString(), v);
}

void Query::bindParams(Statement& st) const
{
    for (const auto& [name, v] : m_params) {
        // Stored names have no colon, so it is put back for the lookup. A name the statement does
        // not use gives 0 and is skipped, so one parameter list can serve texts that use only some
        // of it.
        const int idx = st.parameterIndex(u':' + name);
        if (idx <= 0)
            continue;
        if (v.isText()) {
            st.bindText(idx, v.text());  // a copy: the parameter may change before the query steps
            continue;
        }
        FieldDef f;
        f.kind = FieldKind::DateTime;
        bindValue(st, idx, f, v);
    }
}

void Query::open()
{
    if (active())
        return;
    const QString text = sql();
    // Reuse keeps m_fields and m_columnOf from the open that prepared this text, since the same
    // text gives the same columns.
    if (m_spare.valid() && text == m_spareSql) {
        // The same text as the last time: its statement and its fields serve again.
        m_stmt = std::move(m_spare);
        bindParams(m_stmt);
        m_count = -1;
        m_fetched = false;
        return;
    }
    // A different text: the kept statement is dropped, the new text is prepared, and that text is
    // remembered for a later close and reopen.
    m_spare.finalize();
    m_stmt = m_db.prepare(text);
    m_spareSql = text;
    bindParams(m_stmt);
    QList<FieldDef> columns;
    for (int c = 0; c < m_stmt.columnCount(); ++c)
        columns.append(fieldFromDecl(m_stmt.columnName(c), m_stmt.columnDeclType(c)));
    m_fields.clear();
    m_columnOf.clear();
    if (m_fixed.isEmpty()) {
        // Without a fixed list every column becomes a field, field i being column i.
        m_fields = columns;
        for (int c = 0; c < columns.size(); ++c)
            m_columnOf.append(c);
    } else {
        for (const ViewField& vf : std::as_const(m_fixed)) {
            int col = -1;
            for (int c = 0; c < columns.size(); ++c)
                if (columns[c].name.compare(vf.name, Qt::CaseInsensitive) == 0) {
                    col = c;
                    break;
                }
            // A view field whose name matches no column, case ignored, becomes a Memo field mapped
            // to -1, so it reads as null on every row.
            FieldDef f = col >= 0 ? columns[col] : FieldDef{vf.name.toString(), {}, FieldKind::Memo, 0, false};
            f.label = vf.label.toString();
            m_fields.append(f);
            m_columnOf.append(col);
        }
    }
    m_count = -1;
    m_fetched = false;
}

void Query::fetchFirst() const
{
    // Steps to the first row once per open or rewind, and only on a prepared statement. Because
    // eof(), next() and the readers call it, an open that nobody reads never steps.
    if (m_fetched || !m_stmt.valid())
        return;
    m_fetched = true;
    m_eof = !m_stmt.step();
    readRow();
}

void Query::close()
{
    if (m_stmt.valid()) {
        // Kept, reset and unbound, for the next open of the same text.
        m_stmt.reset();
        m_stmt.clearBindings();
        m_spare = std::move(m_stmt);
    }
    // The row, end flag and cached count are cleared even when nothing was open.
    m_row.clear();
    m_eof = true;
    m_fetched = false;
    m_rowUnread = false;
    m_count = -1;
}

void Query::first()
{
    // On a closed query first() is just open(); the first row is stepped later, when asked for.
    if (!active()) {
        open();
        return;
    }
    // The rewind keeps the bindings, so the same parameters apply to the new pass.
    m_stmt.reset();
    m_fetched = true;
    m_eof = !m_stmt.step();
    readRow();
}

void Query::next()
{
    // Takes the first row if it is still pending, so next() right after open() moves from row one
    // to row two.
    fetchFirst();
    if (!active() || m_eof)
        return;
    m_eof = !m_stmt.step();
    readRow();
}

void Query::stepUnread() const
{
    m_eof = !m_stmt.step();
    m_row.clear();
    // m_row is left empty and flagged, so value() reads the row from the statement only if asked.
    m_rowUnread = !m_eof;
}

void Query::firstUnread()
{
    if (!active())
        open();
    else
        m_stmt.reset();
    m_fetched = true;
    stepUnread();
}

void Query::nextUnread()
{
    if (!m_fetched) {
        // As next() does: the first row is taken, then passed.
        if (!active())
            return;
        m_fetched = true;
        stepUnread();
    }
    if (!active() || m_eof)
        return;
    stepUnread();
}

QStringView Query::fieldText(int field, ValueTextReader& reader) const
{
    fetchFirst();
    // An index out of range, a field with no column, or a position past the end gives an empty
    // view.
    if (m_eof || field < 0 || field >= m_fields.size() || m_columnOf[field] < 0)
        return {};
    return reader.read(m_stmt, m_columnOf[field], m_fields[field]);
}

void Query::readRow() const
{
    m_rowUnread = false;
    // One slot per field; past the end they all stay null.
    m_row = QList<Value>(m_fields.size());
    if (m_eof)
        return;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_columnOf[i] >= 0)
            m_row[i] = readValue(m_stmt, m_columnOf[i], m_fields[i]);
}

int Query::recordCount()
{
    if (!active())
        throw StoreError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (m_count < 0) {
        // The count wraps the whole text, e.g. "SELECT * FROM Results\nORDER BY WC, Cable, Pair"
        // becomes "SELECT COUNT(*) FROM (SELECT * FROM Results\nORDER BY WC, Cable, Pair)", with
        // the same parameters bound. The result is kept until the next open or close.
        Statement st = m_db.prepare(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(sql()));
        bindParams(st);
        m_count = st.step() ? int(st.columnInt(0)) : 0;
    }
    return m_count;
}

int Query::fieldIndex(QStringView name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Value Query::value(int field) const
{
    fetchFirst();
    // After an Unread move the row is read from the statement at this point.
    if (m_rowUnread)
        readRow();
    if (field < 0 || field >= m_row.size())
        return {};
    return m_row[field];
}

QString Query::asText(int field) const
{
    if (field < 0 || field >= m_fields.size())
        return {};
    return valueAsText(m_fields[field], value(field), m_db.formatSettings());
}

qint64 Query::asInteger(int field) const
{
    const Value v = value(field);
    // A null field gives 0. Any other non-integer value goes through the Integer coercion with the
    // database's format settings.
    if (v.isNull())
        return 0;
    if (v.isInteger())
        return v.integer();
    FieldDef f;
    f.kind = FieldKind::Integer;
    return coerce(f, v, m_db.formatSettings()).integer();
}

lx::DateTime Query::asDateTime(int field) const
{
    const Value v = value(field);
    if (v.isDateTime())
        return v.dateTime();
    if (v.isNull())
        return {};
    FieldDef f;
    f.kind = FieldKind::DateTime;
    return coerce(f, v, m_db.formatSettings()).dateTime();
}

}  // namespace lx::store
