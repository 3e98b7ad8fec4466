#include "store/Database.h"

#include "core/Errors.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace lx::store {

namespace {

// The store keeps no count of SQLite's memory, so SQLite takes no lock around every
// allocation. This must come before SQLite starts; later it is refused, harmlessly.
void configureSqlite()
{
    static const int done = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(done);
}

}  // namespace

Database::Database(const lx::FormatSettings& fmt, QString databaseName) : m_fmt(fmt), m_name(std::move(databaseName)) {}

Database::~Database() { close(); }

bool Database::fileExists() const { return !m_fileName.isEmpty() && QFileInfo::exists(m_fileName); }

void Database::openWith(int flags)
{
    if (m_db)
        return;
    if (m_fileName.isEmpty())
        throw StoreError(QStringLiteral("No database file name is set"));
    configureSqlite();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(m_fileName.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(db);
        throw StoreError(QStringLiteral("Cannot open database file \"%1\": %2").arg(m_fileName, why));
    }
    m_db = db;
}

void Database::configure()
{
    exec(u"PRAGMA synchronous = OFF");
    exec(u"PRAGMA journal_mode = MEMORY");
    exec(u"PRAGMA temp_store = MEMORY");
}

void Database::createDatabase()
{
    if (fileExists())
        throw StoreError(QStringLiteral("Database file \"%1\" already exists").arg(m_fileName));
    openWith(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    try {
        exec(u"PRAGMA encoding = 'UTF-16le'");
        // Pages of 16 KiB: a bulk intake writes the file in a quarter of the calls and splits
        // a quarter of the pages that pages of 4 KiB would take.
        exec(u"PRAGMA page_size = 16384");
        configure();
        // Writing the schema cookie makes SQLite create the file now rather than on first use.
        exec(u"PRAGMA user_version = 1");
    } catch (...) {
        close();
        throw;
    }
}

void Database::open()
{
    if (m_db)
        return;
    if (!fileExists())
        throw StoreError(QStringLiteral("Database file \"%1\" does not exist").arg(m_fileName));
    openWith(SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    try {
        configure();
        exec(u"SELECT count(*) FROM sqlite_schema");  // fails on a file that is not a database
    } catch (...) {
        close();
        throw;
    }
}

void Database::close()
{
    if (!m_db)
        return;
    for (StatementOwner* o : std::as_const(m_owners))
        o->releaseStatements();
    if (m_batchDepth > 0)
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    m_batchDepth = 0;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void Database::keepLock() { exec(u"PRAGMA locking_mode = EXCLUSIVE"); }

void Database::exec(QStringView sql)
{
    if (!m_db)
        throw StoreError(QStringLiteral("Database is not open"));
    Statement st(m_db, sql);
    while (st.step()) {
    }
}

Statement Database::prepare(QStringView sql)
{
    if (!m_db)
        throw StoreError(QStringLiteral("Database is not open"));
    return Statement(m_db, sql);
}

Database::Batch::Batch(Database& db) : m_db(db)
{
    if (m_db.m_db && m_db.m_batchDepth == 0 && sqlite3_get_autocommit(m_db.m_db)) {
        m_db.exec(u"BEGIN");
        m_began = true;
    }
    ++m_db.m_batchDepth;
}

Database::Batch::~Batch()
{
    if (m_db.m_batchDepth > 0)
        --m_db.m_batchDepth;
    if (m_began && m_db.m_db && !sqlite3_get_autocommit(m_db.m_db))
        sqlite3_exec(m_db.m_db, "COMMIT", nullptr, nullptr, nullptr);
}

Database::SmallCache::SmallCache(Database& db, int kibibytes) : m_db(db)
{
    if (!m_db.m_db)
        return;
    Statement size = m_db.prepare(u"PRAGMA cache_size");
    m_before = size.step() ? size.columnInt(0) : 0;
    m_db.exec(QStringLiteral("PRAGMA cache_size = %1").arg(-qint64(kibibytes)));
}

Database::SmallCache::~SmallCache()
{
    if (m_db.m_db && m_before != 0)
        sqlite3_exec(m_db.m_db, QStringLiteral("PRAGMA cache_size = %1").arg(m_before).toUtf8().constData(), nullptr,
                     nullptr, nullptr);
}

}  // namespace lx::store
