/*
 * Wraps a SQLite prepared statement in a move-only owner that finalizes it when destroyed or
 * replaced, and turns each failing call into a StoreError carrying SQLite's message. Text goes in
 * and out as UTF-16, with SQLite's byte lengths converted to and from counts of char16_t.
 */
#include "store/Sqlite.h"

#include "core/Errors.h"

#include <sqlite3.h>
#include <utility>

namespace lx::store {

Statement::Statement(sqlite3* db, QStringView sql) : m_db(db)
{
    // The length is given in bytes, two per UTF-16 unit: a 10-character text passes 20.
    const int rc = sqlite3_prepare16_v3(db, sql.utf16(), int(sql.size() * sizeof(char16_t)),
                                        SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // The message is taken before the failed statement is finalized and the error thrown.
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw StoreError(why);
    }
}

Statement::~Statement() { finalize(); }

// The moved-from object is left with null handles, so its destructor finalizes nothing.
Statement::Statement(Statement&& o) noexcept
    : m_db(std::exchange(o.m_db, nullptr)), m_stmt(std::exchange(o.m_stmt, nullptr))
{
}

Statement& Statement::operator=(Statement&& o) noexcept
{
    if (this != &o) {
        // The statement held before is finalized before the other's is taken over.
        finalize();
        m_db = std::exchange(o.m_db, nullptr);
        m_stmt = std::exchange(o.m_stmt, nullptr);
    }
    return *this;
}

void Statement::finalize()
{
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

void Statement::fail() const { throw StoreError(QString::fromUtf8(sqlite3_errmsg(m_db))); }

void Statement::bindNull(int i)
{
    if (sqlite3_bind_null(m_stmt, i) != SQLITE_OK)
        fail();
}

void Statement::bindInt(int i, qint64 v)
{
    if (sqlite3_bind_int64(m_stmt, i, v) != SQLITE_OK)
        fail();
}

void Statement::bindDouble(int i, double v)
{
    if (sqlite3_bind_double(m_stmt, i, v) != SQLITE_OK)
        fail();
}

void Statement::bindText(int i, QStringView v)
{
    // SQLITE_TRANSIENT: SQLite copies the text, so the view may die after the call.
    static const char16_t empty = 0;
    // An empty view gets a pointer to a zero character rather than null, since SQLite binds a null
    // pointer as SQL NULL; empty text thus stays empty text.
    const void* data = v.isEmpty() ? static_cast<const void*>(&empty) : static_cast<const void*>(v.utf16());
    if (sqlite3_bind_text16(m_stmt, i, data, int(v.size() * sizeof(char16_t)), SQLITE_TRANSIENT) != SQLITE_OK)
        fail();
}

void Statement::bindTextStatic(int i, QStringView v)
{
    static const char16_t empty = 0;
    const void* data = v.isEmpty() ? static_cast<const void*>(&empty) : static_cast<const void*>(v.utf16());
    if (sqlite3_bind_text16(m_stmt, i, data, int(v.size() * sizeof(char16_t)), SQLITE_STATIC) != SQLITE_OK)
        fail();
}

int Statement::parameterIndex(const QString& name) const
{
    // SQLite matches the name together with its prefix, so callers pass ":WC", not "WC".
    return sqlite3_bind_parameter_index(m_stmt, name.toUtf8().constData());
}

int Statement::parameterCount() const { return sqlite3_bind_parameter_count(m_stmt); }

void Statement::clearBindings() { sqlite3_clear_bindings(m_stmt); }

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString why = QString::fromUtf8(sqlite3_errmsg(m_db));
    // The message is read first; the reset then lets the statement be stepped again after the
    // error.
    sqlite3_reset(m_stmt);
    throw StoreError(why);
}

void Statement::reset() { sqlite3_reset(m_stmt); }

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

QString Statement::columnName(int i) const
{
    return QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_name16(m_stmt, i)));
}

QString Statement::columnDeclType(int i) const
{
    const void* t = sqlite3_column_decltype16(m_stmt, i);
    return t ? QString::fromUtf16(static_cast<const char16_t*>(t)) : QString();
}

int Statement::columnType(int i) const { return sqlite3_column_type(m_stmt, i); }
qint64 Statement::columnInt(int i) const { return sqlite3_column_int64(m_stmt, i); }
double Statement::columnDouble(int i) const { return sqlite3_column_double(m_stmt, i); }

QString Statement::columnText(int i) const
{
    const auto* p = static_cast<const char16_t*>(sqlite3_column_text16(m_stmt, i));
    const int bytes = sqlite3_column_bytes16(m_stmt, i);
    // bytes / 2 gives the length in UTF-16 units. A NULL column yields a null pointer and so a
    // null QString.
    return p ? QString::fromUtf16(p, bytes / 2) : QString();
}

QStringView Statement::columnTextView(int i) const
{
    const auto* p = static_cast<const char16_t*>(sqlite3_column_text16(m_stmt, i));
    const int bytes = sqlite3_column_bytes16(m_stmt, i);
    return p ? QStringView(p, bytes / 2) : QStringView();
}

}  // namespace lx::store
