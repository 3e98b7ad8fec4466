#pragma once
// A table object: bound by name to one table of the database, it inserts rows one at a time
// (insert, set columns by name, post) and walks the stored rows in their stored order.

#include "store/Database.h"
#include "store/Field.h"

#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <functional>

namespace lx::store {

class Table : public StatementOwner {
public:
    enum class State { Inactive, Browse, Insert };

    Table(Database& db, QString tableName = {});
    ~Table() override;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Binds the object to a table by name; its fields are read from the database when it opens.
    void setTableName(const QString& name);
    const QString& tableName() const { return m_name; }
    Database& database() const { return m_db; }

    void open();
    // Closing while a row is being inserted discards that row.
    void close();
    bool active() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    // True while a row is being inserted or edited.
    bool isEditing() const { return m_state == State::Insert; }

    // Removes every row. Works on an open or a closed table and leaves the state as it was.
    void emptyTable();

    // Starts a new row with every column null; a row still being inserted is stored first.
    void insert();
    // Setting a column of the row being inserted, by name (in any letter case). The value is
    // converted as the column's kind requires; text is cut to the column's width.
    void setValue(const QString& field, Value v);
    void setValue(int index, Value v);
    void setText(const QString& field, const QString& v) { setValue(field, Value(v)); }
    void setInteger(const QString& field, int v) { setValue(field, Value(v)); }
    void setFloat(const QString& field, double v) { setValue(field, Value(v)); }
    void setDateTime(const QString& field, const lx::DateTime& v) { setValue(field, Value(v)); }
    void setNull(const QString& field) { setValue(field, Value()); }
    // Stores the row being inserted.
    void post();
    // The rowid the last post() gave its row; -1 before the first.
    qint64 lastPostedRowId() const { return m_lastRowId; }
    // Drops the row being inserted.
    void cancel();

    // Walking the stored rows.
    void first();
    void next();
    bool eof() const { return m_eof; }
    int recordCount();

    const QList<FieldDef>& fields();
    // A display label other than the field's name (the export's column headers).
    void setLabel(const QString& field, const QString& label) { m_labels.insert(field.toLower(), label); }
    int fieldIndex(const QString& name) const;  // -1 when absent
    // A column of the current row (of the row being inserted while inserting).
    Value value(const QString& field) const;
    Value value(int index) const;
    QString asText(const QString& field) const;
    QString asText(int index) const;

    // Displays bound to the table (the Thresholds grid) follow its changes unless suspended.
    void setChangeListener(std::function<void()> listener) { m_listener = std::move(listener); }
    void disableControls() { ++m_controlsDisabled; }
    void enableControls();

    void releaseStatements() override;

private:
    void requireActive() const;
    void loadFields();
    void readCurrentRow();
    void notifyChanged();

    Database& m_db;
    QString m_name;
    State m_state = State::Inactive;
    QList<FieldDef> m_fields;
    bool m_checkOnPost = false;    // a field is a counter or required
    QHash<QString, int> m_index;  // name as created, and in lower case -> position
    // The names looked up last, by where their characters lie: the parsers name the same few
    // fields, as literals, row after row. A slot answers only for a name equal to its own.
    struct NameSlot {
        QString name;
        int index = -1;
    };
    static constexpr std::size_t kNameSlots = 64;  // 2^6: see fieldIndex
    mutable std::array<NameSlot, kNameSlots> m_nameSlots;
    void forgetNames() { m_nameSlots.fill(NameSlot{}); }
    QHash<QString, QString> m_labels;  // lower-case name -> label
    QList<Value> m_row;            // row being inserted, or current row while browsing
    bool m_modified = false;
    Statement m_insert;
    Statement m_browse;
    bool m_eof = true;
    qint64 m_nextAutoInc = -1;
    qint64 m_lastRowId = -1;
    int m_controlsDisabled = 0;
    bool m_changedWhileDisabled = false;
    std::function<void()> m_listener;
};

}  // namespace lx::store
