#pragma once
// Result intake: turns a result dump or a results log into DataLines rows, groups them into
// test blocks, and hands each block to the parser of its test kind, which stores one Results
// row per test.

#include "core/DateTime.h"
#include "core/Session.h"
#include "core/UserInterface.h"
#include "store/Store.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <span>

namespace lx {

namespace parsing {
struct Reading;
}

// What "Open Log" did with the tables.
enum class LogOpening {
    NothingFound,  // no result line: the tables, the list and "Export Data" were left as they were
    Loaded,        // the tables hold the file's tests
    Failed,        // the tables hold the tests read before a line that could not be read
};

// The Results columns (in lower case) of a stored DSL, POTS or VF test ("DSL", "POTS", "VF-AT")
// whose values its parser reads from a line that carries the failure mark, given the test's
// lines as stored; none for a test of another type. fmt: as the lines were read.
QSet<QString> failedReadingColumns(const QString& testType, const QStringList& lines, const FormatSettings& fmt);
// The same for each parser.
QSet<QString> failedDslColumns(QStringList lines, const FormatSettings& fmt);
QSet<QString> failedVoiceBandColumns(const QStringList& lines, int mode, const FormatSettings& fmt);

class ResultIntake {
public:
    ResultIntake(Session& session, store::Store& store, UserInterface& ui);

    // The results branch of a reply, given its prepared lines: cleans them into the line
    // buffer, writes the debug copy and the results log, then groups and stores the tests and
    // reloads the list. A debug copy or results log that cannot be written loses nothing: the
    // tests are stored and shown all the same, then a warning names the file. A failure of
    // the grouping (a date that cannot be read) is thrown to the caller's general error report.
    void handleResultsReply(const QStringList& replyLines);

    // "Open Log" once a file has been chosen: reads its lines as they are, empties the
    // tables, groups and stores the tests, and reloads the list. The file is read as it goes,
    // never held whole. An empty file, or one without a single result line, says so and
    // leaves the tables, the list and "Export Data" as they were. A failure of the grouping
    // shows "Unable to parse log file..." once the list shows what was stored before it. A
    // file that cannot be read (missing, not a regular file, far too large) is thrown, naming
    // it, before anything changes.
    LogOpening openLogFile(const QString& path);

    // Stores every six-field line of the line buffer (from its second line on) as a DataLines
    // row numbered by test block, then gives each block to its parser. Leaves the last test's
    // rebuilt lines in the line buffer. Throws ConvertError on a date, time or pair that
    // cannot be read.
    void processResultLines();

    // The TestNum of the DataLines block that the Results row of this rowid was made from,
    // as the last grouping recorded it; -1 for a row it did not make.
    int testNumOfResult(qint64 rowId) const { return m_testNumOfResult.value(rowId, -1); }

    // The grouping keeps what it needs of the stored lines in memory up to this many bytes
    // (an intake of a few thousand tests); past it, it reads the lines back from the store.
    static constexpr qsizetype kDefaultGroupingBudget = 4 * 1024 * 1024;
    void setGroupingBudget(qsizetype bytes) { m_keptBudget = bytes; }

    // The generic record of a test that no parser knows: its identification, and Failed "Y"
    // when one of its lines is a failed measurement.
    void storeOtherTest(const QString& wc, const QString& cable, const QString& testName, int pair,
                        const DateTime& testDateTime);

    // One DSL test from the line buffer into one Results row. Appends one empty line to the
    // buffer so that every real line has a line below it.
    void parseDslTest(const QString& wc, const QString& cable, int pair, const DateTime& testDateTime);

    // One POTS (mode 0) or VF (mode 1) test from the line buffer into one Results row.
    void parsePotsTest(const QString& wc, const QString& cable, int pair, int mode, const DateTime& testDateTime);

    // Closes and opens the export view and enables "Export Data" exactly when it holds a row.
    void updateExportCommand();

private:
    class LineStorer;
    class BlockSource;
    // Phase 1 of the grouping, over the lines that next(line) gives, then phase 2: the
    // DataLines blocks, in ascending test number, to Results rows. `ordered` tells that
    // DataLines held no rows before, so that its rows come in block order. `textSize` is about
    // the size of the lines' text (a log file's size in bytes, a reply's in characters).
    void storeAndGroup(const std::function<bool(QStringView&)>& next, bool ordered, qint64 textSize);
    void groupTestBlocks(BlockSource& rows);

    // Starts the Results row of a test with its identification, storing first a row still
    // being inserted.
    void startResultsRow(const QString& wc, const QString& cable, int pair, const DateTime& testDateTime,
                         const QString& testType);
    // Reads the line buffer into the row with a parser's table; each item that cannot be read
    // gets a parse-failure report.
    void readTestLines(std::span<const parsing::Reading> table, const QString& wc, const QString& cable, int pair);
    // Stores the row if it is still being inserted.
    void storeResultsRow();

    Session& m_session;
    store::Store& m_store;
    UserInterface& m_ui;
    QHash<qint64, int> m_testNumOfResult;
    qsizetype m_keptBudget = kDefaultGroupingBudget;
};

}  // namespace lx
