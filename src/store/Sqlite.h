#pragma once
// RAII wrappers of the SQLite C API: a connection and a prepared statement. Every failure
// throws StoreError with SQLite's own description.

#include <QString>
#include <QStringView>

struct sqlite3;
struct sqlite3_stmt;

namespace lx::store {

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, QStringView sql);
    ~Statement();
    Statement(Statement&& o) noexcept;
    Statement& operator=(Statement&& o) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool valid() const { return m_stmt != nullptr; }
    sqlite3_stmt* handle() const { return m_stmt; }

    // Binding; indices count from 1.
    void bindNull(int i);
    void bindInt(int i, qint64 v);
    void bindDouble(int i, double v);
    void bindText(int i, QStringView v);        // SQLite copies the text
    void bindTextStatic(int i, QStringView v);  // the text must outlive the next step
    int parameterIndex(const QString& name) const;  // 0 when the statement has no such parameter
    int parameterCount() const;
    void clearBindings();

    // Runs one step: true when a row is available, false when done.
    bool step();
    void reset();
    void finalize();

    int columnCount() const;
    QString columnName(int i) const;
    QString columnDeclType(int i) const;  // empty for an expression
    int columnType(int i) const;          // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
    qint64 columnInt(int i) const;
    double columnDouble(int i) const;
    QString columnText(int i) const;
    // The text of a column without a copy; valid until the next step, reset or finalize.
    QStringView columnTextView(int i) const;

private:
    [[noreturn]] void fail() const;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

}  // namespace lx::store
