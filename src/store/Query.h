#pragma once
// A query object on the database: a statement text with named parameters, opened into a
// forward cursor over its rows. A view is a query with a fixed list of fields and labels: it
// exposes exactly those fields, in that order, whatever columns its statement returns.

#include "store/Database.h"
#include "store/Field.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace lx::store {

struct ViewField {
    QStringView name;
    QStringView label;
};

class Query : public StatementOwner {
public:
    explicit Query(Database& db);
    // A view: the fields of the list, with their labels, in this order.
    Query(Database& db, QList<ViewField> fixedFields);
    ~Query() override;
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // The statement text; lines are joined with line breaks. Changing it closes the query.
    void clearSql();
    void addSql(const QString& line);
    void setSql(const QString& text);
    QString sql() const { return m_lines.join(u'\n'); }

    // Binds the named parameter (":WC" or "WC") to a value. Values that come from outside are
    // always passed this way, never spliced into the statement text.
    void setParam(const QString& name, const Value& v);
    void clearParams() { m_params.clear(); }

    // Runs the statement; the first row becomes current. (The rows are read when first asked
    // for, so opening a view whose rows nobody reads costs nothing.)
    void open();
    void close();
    bool active() const { return m_stmt.valid(); }

    void first();
    void next();
    bool eof() const
    {
        fetchFirst();
        return m_eof;
    }
    int recordCount();

    // Moving without reading the row into values, for a reader that takes every field once,
    // as text, through fieldText() (the export): like first() and next(). value(), isNull()
    // and asText() still see the row; they read it from the statement when first asked.
    void firstUnread();
    void nextUnread();
    // The current row's field as text, exactly as asText() gives it, read straight from the
    // statement without keeping the row (see ValueTextReader); empty past the last row. The
    // view is valid until the next move or the next use of `reader`.
    QStringView fieldText(int field, ValueTextReader& reader) const;

    const QList<FieldDef>& fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    int fieldIndex(QStringView name) const;  // -1 when absent

    // The current row's values; a field whose column the statement does not return is null.
    bool isNull(int field) const { return value(field).isNull(); }
    Value value(int field) const;
    QString asText(int field) const;
    qint64 asInteger(int field) const;
    lx::DateTime asDateTime(int field) const;

    void releaseStatements() override
    {
        close();
        m_spare.finalize();
    }

private:
    void bindParams(Statement& st) const;
    void readRow() const;
    void fetchFirst() const;
    void stepUnread() const;

    Database& m_db;
    QList<ViewField> m_fixed;
    QStringList m_lines;
    // The parameters by name: a few, looked through in order. Cleared, the list keeps its room,
    // so the details of one test after another allocate nothing for them.
    QList<std::pair<QString, Value>> m_params;
    mutable Statement m_stmt;
    // The statement of the last open, once closed: an open of the same text (the details of
    // one test after another) takes it again rather than preparing the text anew.
    Statement m_spare;
    QString m_spareSql;
    QList<FieldDef> m_fields;
    QList<int> m_columnOf;  // field -> statement column, -1 when absent
    mutable QList<Value> m_row;
    mutable bool m_eof = true;
    mutable bool m_fetched = false;  // the first row has been read
    mutable bool m_rowUnread = false;  // m_row does not hold the current row yet
    int m_count = -1;
};

}  // namespace lx::store
