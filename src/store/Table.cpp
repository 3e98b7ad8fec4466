#include "store/Table.h"

#include "core/Errors.h"

#include <sqlite3.h>

namespace lx::store {

Table::Table(Database& db, QString tableName) : m_db(db), m_name(std::move(tableName)) { m_db.registerOwner(this); }

Table::~Table() { m_db.unregisterOwner(this); }

void Table::setTableName(const QString& name)
{
    // The fields, the name cache and the INSERT statement all depend on the name, so each is
    // dropped here and rebuilt on next use.
    close();
    m_name = name;
    m_fields.clear();
    m_index.clear();
    forgetNames();
    m_insert.finalize();
}

void Table::requireActive() const
{
    // Browse and Insert both count as active; only Inactive throws.
    if (m_state == State::Inactive)
        throw StoreError(QStringLiteral("Cannot perform this operation on a closed dataset (%1)").arg(m_name));
}

void Table::loadFields()
{
    // Loaded once per name; setTableName() clears the list to force a reload.
    if (!m_fields.isEmpty())
        return;
    // table_info returns one row per column: the name in column 1, the declared type in column 2,
    // and the not-null flag in column 3, which becomes the field's required flag.
    Statement info = m_db.prepare(QStringLiteral("PRAGMA table_info(\"%1\")").arg(m_name));
    // cid, name, type, notnull, dflt_value, pk
    while (info.step())
        m_fields.append(fieldFromDecl(info.columnText(1), info.columnText(2), info.columnInt(3) != 0));
    // No rows means the name matches no table.
    if (m_fields.isEmpty())
        throw StoreError(QStringLiteral("Table '%1' does not exist").arg(m_name));
    forgetNames();
    m_checkOnPost = false;
    for (int i = 0; i < m_fields.size(); ++i) {
        // post() checks fields only when some field is a counter or required; otherwise its loop
        // is skipped.
        m_checkOnPost = m_checkOnPost || m_fields[i].kind == FieldKind::AutoInc || m_fields[i].required;
        // Labels are looked up by lower-case name; a field without one is labelled with its own
        // name.
        m_fields[i].label = m_labels.value(m_fields[i].name.toLower(), m_fields[i].name);
        m_index.insert(m_fields[i].name, i);
        // Both the exact and the lower-case name are indexed, so an exact-case lookup needs no
        // lowering.
        m_index.insert(m_fields[i].name.toLower(), i);
    }
}

void Table::open()
{
    if (active())
        return;
    if (!m_db.isOpen())
        throw StoreError(QStringLiteral("Database is not open"));
    loadFields();
    m_state = State::Browse;
    // first() leaves the first row in m_row, or, on an empty table, a row of nulls with eof set.
    first();
}

void Table::close()
{
    m_browse.finalize();
    m_row.clear();
    m_modified = false;
    m_eof = true;
    // The counter is re-read from the table on the next post after reopening.
    m_nextAutoInc = -1;
    m_state = State::Inactive;
}

void Table::releaseStatements()
{
    close();
    m_insert.finalize();
}

void Table::emptyTable()
{
    const bool wasActive = active();
    // An unfinished insert is dropped, not posted.
    if (m_state == State::Insert)
        cancel();
    // The browse read is finalized before the DELETE, so no read of the table is open while its
    // rows go.
    m_browse.finalize();
    loadFields();
    m_db.exec(QStringLiteral("DELETE FROM \"%1\"").arg(m_name));
    // With the rows gone, the counter is re-read on the next post, and MAX on the empty table
    // makes it start at 1.
    m_nextAutoInc = -1;
    if (wasActive)
        first();
    notifyChanged();
}

const QList<FieldDef>& Table::fields()
{
    loadFields();
    return m_fields;
}

int Table::fieldIndex(const QString& name) const
{
    // A small cache keyed by the address of the string's data: shifting the 64-bit product right
    // by 58 keeps six bits, so the slot is 0 to 63. The stored name is compared as well, so a
    // different string landing in the same slot just falls through to the lookups below.
    NameSlot& slot = m_nameSlots[std::size_t((quint64(quintptr(name.constData())) * 0x9E3779B97F4A7C15ull) >> 58)];
    if (slot.index >= 0 && slot.name == name)
        return slot.index;
    int index = -1;
    // The exact name is tried first, then its lower-case form. An unknown name gives -1 and is not
    // cached.
    if (const auto it = m_index.constFind(name); it != m_index.cend())
        index = it.value();
    else
        index = m_index.value(name.toLower(), -1);
    if (index >= 0)
        slot = {name, index};
    return index;
}

void Table::insert()
{
    requireActive();
    // Calling insert() while already inserting posts the buffered row if any field was set, and
    // otherwise drops it.
    if (m_state == State::Insert) {
        if (m_modified)
            post();
        else
            cancel();
    }
    // Browsing ends here; first() prepares the read again.
    m_browse.finalize();
    if (m_row.size() == m_fields.size())
        std::fill(m_row.begin(), m_row.end(), Value());  // reuses the row's storage
    else
        m_row = QList<Value>(m_fields.size());
    m_modified = false;
    m_state = State::Insert;
}

void Table::setValue(const QString& field, Value v)
{
    const int i = fieldIndex(field);
    if (i < 0)
        throw StoreError(QStringLiteral("%1: Field '%2' not found").arg(m_name, field));
    setValue(i, std::move(v));
}

void Table::setValue(int index, Value v)
{
    if (m_state != State::Insert)
        throw StoreError(QStringLiteral("Dataset not in edit or insert mode (%1)").arg(m_name));
    if (index < 0 || index >= m_fields.size())
        throw StoreError(QStringLiteral("%1: no field number %2").arg(m_name).arg(index));
    const FieldDef& f = m_fields[index];
    if (v.isText() && (f.kind == FieldKind::Text || f.kind == FieldKind::Memo)) {
        // The common case, without a copy: text into a text column, cut to its width.
        QString& text = v.text();
        // Only a Text field longer than its size is cut, to the length of cutToWidth's result;
        // Memo text is kept whole.
        if (f.kind == FieldKind::Text && text.size() > f.size)
            text.truncate(cutToWidth(text, f.size).size());
        m_row[index] = std::move(v);
    } else {
        // Any other pairing is converted to the field's kind with the database's format settings.
        m_row[index] = coerce(f, v, m_db.formatSettings());
    }
    m_modified = true;
}

void Table::post()
{
    if (m_state != State::Insert)
        throw StoreError(QStringLiteral("Dataset not in edit or insert mode (%1)").arg(m_name));
    // Only a table with a counter or a required field has anything to settle before the row goes.
    for (int i = 0; m_checkOnPost && i < m_fields.size(); ++i) {
        if (m_fields[i].kind == FieldKind::AutoInc && m_row[i].isNull()) {
            // The first counter of a run is MAX + 1: MAX 41 gives 42, and the next post 43. On an
            // empty table MAX is NULL, which reads as 0, so the counter starts at 1.
            if (m_nextAutoInc < 0) {
                Statement mx = m_db.prepare(QStringLiteral("SELECT MAX(\"%1\") FROM \"%2\"").arg(m_fields[i].name, m_name));
                m_nextAutoInc = mx.step() ? mx.columnInt(0) + 1 : 1;
            }
            m_row[i] = Value(m_nextAutoInc++);
        }
        // A required field still null, after any counter has been filled, stops the post before
        // anything is written.
        if (m_fields[i].required && m_row[i].isNull())
            throw StoreError(QStringLiteral("Field '%1' must have a value").arg(m_fields[i].name));
    }
    // Built once for the field list: for fields A and B of table T the text is INSERT INTO "T"
    // ("A", "B") VALUES (?, ?).
    if (!m_insert.valid()) {
        QString cols, params;
        for (int i = 0; i < m_fields.size(); ++i) {
            if (i) {
                cols += u", ";
                params += u", ";
            }
            cols += u'"' + m_fields[i].name + u'"';
            params += u'?';
        }
        m_insert = m_db.prepare(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(m_name, cols, params));
        m_insert.clearBindings();
    }
    const FieldDef* const fields = m_fields.constData();
    const Value* const row = std::as_const(m_row).constData();
    for (int i = 0; i < m_fields.size(); ++i)
        if (!row[i].isNull())  // the bindings were cleared after the last row: null already
            bindValue(m_insert, i + 1, fields[i], row[i]);
    try {
        m_insert.step();
    } catch (...) {
        // On a failed step the statement is reset and unbound before the error goes on, so the
        // next post starts from no bindings. The state stays Insert and the row is kept for
        // another try.
        m_insert.reset();
        m_insert.clearBindings();
        throw;
    }
    // Read right after the step, before any later statement on the connection can insert.
    m_lastRowId = sqlite3_last_insert_rowid(m_db.handle());
    m_insert.reset();
    m_insert.clearBindings();  // no pointer into this row's texts survives it
    // After a post the table is in Browse, but m_row still holds the posted values, and next()
    // does nothing until first() prepares the read again.
    m_state = State::Browse;
    m_modified = false;
    notifyChanged();
}

void Table::cancel()
{
    if (m_state == State::Insert) {
        m_state = State::Browse;
        m_row.clear();
        m_modified = false;
        // A cancelled insert leaves no current row: m_row is empty and eof is set.
        m_eof = true;
    }
}

void Table::first()
{
    requireActive();
    if (m_state == State::Insert)
        cancel();
    // The browse statement is prepared on first use and then rewound on each call.
    if (!m_browse.valid())
        m_browse = m_db.prepare(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(m_name));
    m_browse.reset();
    m_eof = !m_browse.step();
    readCurrentRow();
}

void Table::next()
{
    requireActive();
    // next() does nothing past the end, or when insert() has ended browsing.
    if (m_eof || !m_browse.valid())
        return;
    m_eof = !m_browse.step();
    readCurrentRow();
}

void Table::readCurrentRow()
{
    // One slot per field; at the end they all stay null.
    m_row = QList<Value>(m_fields.size());
    if (m_eof) {
        m_browse.reset();  // releases the read so the table can be changed
        return;
    }
    for (int i = 0; i < m_fields.size(); ++i)
        m_row[i] = readValue(m_browse, i, m_fields[i]);
}

int Table::recordCount()
{
    requireActive();
    // Counted afresh on each call, whereas Query keeps its count until closed.
    Statement st = m_db.prepare(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(m_name));
    return st.step() ? int(st.columnInt(0)) : 0;
}

Value Table::value(int index) const
{
    // An out-of-range index gives a null value, whereas the by-name overload throws for an unknown
    // name.
    if (index < 0 || index >= m_row.size())
        return {};
    return m_row[index];
}

Value Table::value(const QString& field) const
{
    const int i = fieldIndex(field);
    if (i < 0)
        throw StoreError(QStringLiteral("%1: Field '%2' not found").arg(m_name, field));
    return value(i);
}

QString Table::asText(const QString& field) const
{
    const int i = fieldIndex(field);
    if (i < 0)
        throw StoreError(QStringLiteral("%1: Field '%2' not found").arg(m_name, field));
    return asText(i);
}

QString Table::asText(int index) const
{
    if (index < 0 || index >= m_fields.size())
        return {};
    return valueAsText(m_fields[index], value(index), m_db.formatSettings());
}

void Table::enableControls()
{
    // Disabling nests: only the call that brings the count back to zero fires the listener, and
    // only once, however many changes were held.
    if (m_controlsDisabled > 0 && --m_controlsDisabled == 0 && m_changedWhileDisabled) {
        m_changedWhileDisabled = false;
        if (m_listener)
            m_listener();
    }
}

void Table::notifyChanged()
{
    // While controls are disabled the change is only remembered, for enableControls() to report.
    if (m_controlsDisabled > 0) {
        m_changedWhileDisabled = true;
        return;
    }
    if (m_listener)
        m_listener();
}

}  // namespace lx::store
