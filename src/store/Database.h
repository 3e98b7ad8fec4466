#pragma once
// The database object: one SQLite file, known to tables and queries by the logical name
// "Connector". It is thrown away at close, so it favours speed: no syncing to disk, the
// rollback journal in memory, pages of 16 KiB, UTF-16 text so that Qt strings go in and out
// unconverted.

#include "core/FormatSettings.h"
#include "store/Sqlite.h"

#include <QList>
#include <QString>

struct sqlite3;

namespace lx::store {

// Tables and queries hold prepared statements; the database releases them before it closes.
class StatementOwner {
public:
    virtual ~StatementOwner() = default;
    virtual void releaseStatements() = 0;
};

class Database {
public:
    explicit Database(const lx::FormatSettings& fmt, QString databaseName = QStringLiteral("Connector"));
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& databaseName() const { return m_name; }
    const lx::FormatSettings& formatSettings() const { return m_fmt; }

    void setFileName(const QString& path) { m_fileName = path; }
    const QString& fileName() const { return m_fileName; }
    bool fileExists() const;

    // Creates a new, empty database file and leaves it open. Fails when the file cannot be
    // created (missing folder, no right to write) or already holds a database.
    void createDatabase();
    // Opens the existing file; fails when it is missing or not a database.
    void open();
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // For a database file that no other process opens (the batch tool's, in a folder of its
    // own): the file's lock is taken by the first transaction and kept until close, which
    // spares every later transaction its locking calls and its look for changes made by others.
    void keepLock();

    // Runs one statement text, such as a table creation statement.
    void exec(QStringView sql);
    Statement prepare(QStringView sql);
    sqlite3* handle() const { return m_db; }

    // Groups many insertions into one transaction. Nested scopes join the outer one. What was
    // stored inside the scope is kept however the scope is left, so that the rows stored
    // before a failure stay.
    class Batch {
    public:
        explicit Batch(Database& db);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        Database& m_db;
        bool m_began = false;
    };

    // Keeps SQLite's page cache small for the life of the object: a bulk intake then reuses a
    // few page buffers, written out as they fill, instead of touching fresh memory for every
    // page of the file (each fresh page of memory costs a fault, and the file's pages stay in
    // the system's cache anyway). The size before is restored at the end.
    class SmallCache {
    public:
        explicit SmallCache(Database& db, int kibibytes = 128);
        ~SmallCache();
        SmallCache(const SmallCache&) = delete;
        SmallCache& operator=(const SmallCache&) = delete;

    private:
        Database& m_db;
        qint64 m_before = 0;
    };

    void registerOwner(StatementOwner* o) { m_owners.append(o); }
    void unregisterOwner(StatementOwner* o) { m_owners.removeAll(o); }

private:
    void openWith(int flags);
    void configure();

    const lx::FormatSettings& m_fmt;
    QString m_name;
    QString m_fileName;
    sqlite3* m_db = nullptr;
    int m_batchDepth = 0;
    QList<StatementOwner*> m_owners;
};

}  // namespace lx::store
