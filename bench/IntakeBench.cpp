// Intake of a full result dump, from the reply's bytes to stored Results rows, and "Open Log"
// of its results log, beside a bare bulk insert of the same DataLines rows into SQLite in one
// transaction: the floor that any intake storing those rows must pay. (The whole-process
// comparison of `lintrex convert` with such a floor is bench/intake/intake_bench.py.)
//
// 400 tests are about 450 KB, what the test set's 38400-baud line delivers in the 120-second
// reply window.

#include "core/RecordingUserInterface.h"
#include "core/Session.h"
#include "link/ReplyText.h"
#include "parsing/ResultIntake.h"
#include "parsing/ResultLines.h"
#include "store/Store.h"
#include "DumpBuilder.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

const QByteArray& dump400()
{
    static const QByteArray dump = lx::sample::DumpBuilder::realistic(400, 11).dump();
    return dump;
}

// One intake, as "Get Results" and the reply handler do it. Kept out of line so that
// instruction counts (valgrind --tool=callgrind --toggle-collect=*RunIntakeOnce*) can be
// taken for it alone.
[[gnu::noinline]] void RunIntakeOnce(lx::Session& session, lx::store::Store& dm, lx::ResultIntake& intake,
                                     const QByteArray& dump)
{
    session.replyLines.clear();
    lx::store::Store::refill(dm.results);
    lx::store::Store::refill(dm.dataLines);
    intake.handleResultsReply(lx::prepareReply(dump));
}

void BM_Intake(benchmark::State& state)
{
    QTemporaryDir dir;
    lx::Session session;
    lx::store::Store dm(session.fmt);
    lx::RecordingUserInterface ui;
    dm.startDatabase(dir.path(), ui);
    lx::ResultIntake intake(session, dm, ui);
    const QByteArray& dump = dump400();
    for (auto _ : state)
        RunIntakeOnce(session, dm, intake, dump);
    dm.results.open();
    state.counters["tests"] = dm.results.recordCount();
    state.counters["bytes"] = double(dump.size());
    dm.closeDatabase(false);
}
BENCHMARK(BM_Intake)->Unit(benchmark::kMillisecond);

void BM_OpenLog(benchmark::State& state)
{
    QTemporaryDir dir;
    lx::Session session;
    lx::store::Store dm(session.fmt);
    lx::RecordingUserInterface ui;
    dm.startDatabase(dir.path(), ui);
    lx::ResultIntake intake(session, dm, ui);
    const QString log = dir.filePath(QStringLiteral("log.csv"));
    {
        QFile f(log);
        f.open(QIODevice::WriteOnly);
        f.write(lx::sample::DumpBuilder::realistic(400, 11).log());
    }
    for (auto _ : state)
        intake.openLogFile(log);
    dm.results.close();
    dm.results.open();
    state.counters["tests"] = dm.results.recordCount();
    dm.closeDatabase(false);
}
BENCHMARK(BM_OpenLog)->Unit(benchmark::kMillisecond);

struct LineRow {
    int testNum;
    std::string info, date, time, test, fail, measurement;
};

// The DataLines rows of the dump, ready to insert.
std::vector<LineRow> dumpRows()
{
    std::vector<LineRow> rows;
    const QStringList lines = lx::cleanResultLines(lx::prepareReply(dump400()));
    int testNum = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QStringView f[6];
        if (lx::splitTrimmedFields(lines[i], u',', f, 6) != 6)
            continue;
        if (!f[3].isEmpty())
            ++testNum;
        rows.push_back({testNum, f[0].toUtf8().toStdString(), "2015-11-05", "08:08:44", f[3].toUtf8().toStdString(),
                        f[4].toUtf8().toStdString(), f[5].toUtf8().toStdString()});
    }
    return rows;
}

[[gnu::noinline]] void RunBareInsertOnce(sqlite3* db, sqlite3_stmt* ins, const std::vector<LineRow>& rows)
{
    sqlite3_exec(db, "DELETE FROM DataLines; BEGIN", nullptr, nullptr, nullptr);
    for (const LineRow& r : rows) {
        sqlite3_bind_int(ins, 1, r.testNum);
        sqlite3_bind_text(ins, 2, r.info.data(), int(r.info.size()), SQLITE_STATIC);
        sqlite3_bind_text(ins, 3, r.date.data(), int(r.date.size()), SQLITE_STATIC);
        sqlite3_bind_text(ins, 4, r.time.data(), int(r.time.size()), SQLITE_STATIC);
        sqlite3_bind_text(ins, 5, r.test.data(), int(r.test.size()), SQLITE_STATIC);
        sqlite3_bind_text(ins, 6, r.fail.data(), int(r.fail.size()), SQLITE_STATIC);
        sqlite3_bind_text(ins, 7, r.measurement.data(), int(r.measurement.size()), SQLITE_STATIC);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_BareInsert(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::vector<LineRow> rows = dumpRows();
    sqlite3* db = nullptr;
    sqlite3_open(dir.filePath(QStringLiteral("bare.db")).toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY;", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE DataLines (TestNum INTEGER, Info VARCHAR(30), tstDate DATE, tstTime TIME, "
                 "Test VARCHAR(20), Fail VARCHAR(5), Measurement VARCHAR(30))",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO DataLines VALUES (?,?,?,?,?,?,?)", -1, &ins, nullptr);
    for (auto _ : state)
        RunBareInsertOnce(db, ins, rows);
    state.counters["rows"] = double(rows.size());
    sqlite3_finalize(ins);
    sqlite3_close(db);
}
BENCHMARK(BM_BareInsert)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
