#include "parsing/ResultIntake.h"

#include "core/Convert.h"
#include "core/Errors.h"
#include "store/Field.h"
#include "core/Text.h"
#include "core/Constants.h"
#include "parsing/Readings.h"
#include "parsing/ResultLines.h"
#include "store/DataLines.h"

#include <QDir>
#include <QFileInfo>

namespace lx {

QSet<QString> failedReadingColumns(const QString& testType, const QStringList& lines, const FormatSettings& fmt)
{
    if (testType == u"DSL")
        return failedDslColumns(lines, fmt);
    if (testType == u"POTS")
        return failedVoiceBandColumns(lines, 0, fmt);
    if (testType == u"VF-AT")
        return failedVoiceBandColumns(lines, 1, fmt);
    return {};
}

ResultIntake::ResultIntake(Session& session, store::Store& store, UserInterface& ui) : m_session(session), m_store(store), m_ui(ui) {}

void ResultIntake::handleResultsReply(const QStringList& replyLines)
{
    m_session.replyLines += cleanResultLines(replyLines);

    // A copy that cannot be written must not cost the download: the tests are stored and
    // shown first, and a warning naming the file comes after.
    QStringList unwritten;
    auto writeCopy = [&](const QString& path, QStringView what) {
        try {
            writeLinesFile(path, m_session.replyLines);
        } catch (const LxError& e) {
            unwritten.append(QStringLiteral("The results were stored, but ") + what.toString()
                             + QStringLiteral(" could not be written.\r\n") + e.message());
        }
    };
    if (m_session.debugging)
        writeCopy(QFileInfo(QStringLiteral("slResults.txt")).absoluteFilePath(), u"their debug copy");
    if (m_session.logging)
        writeCopy(m_session.resultsLogPath, u"the results log");
    auto warn = [&] {
        for (const QString& text : std::as_const(unwritten))
            m_ui.showMessage(MsgKind::Warning, text);
    };

    try {
        if (m_session.replyLines.isEmpty()) {
            m_ui.showMessage(MsgKind::Information, msg::kNoTestResults.toString());
        } else {
            processResultLines();
            m_ui.loadResultList(2);
            updateExportCommand();
        }
    } catch (...) {
        warn();
        throw;
    }
    warn();
}

namespace {

bool hasDataLines(store::Database& db)
{
    store::Statement st = db.prepare(u"SELECT EXISTS (SELECT 1 FROM DataLines)");
    return st.step() && st.columnInt(0) != 0;
}

// A DataLines row as the grouping reads it back.
struct StoredLine {
    int testNum = 0;
    bool first = false;  // it carries a test name: the per-test values are read from it
    QString test, info;
    DateTime testDateTime;
    QString rebuilt;
};

// What the grouping needs of the rows phase 1 stored, kept in memory while it stays within a
// budget, so that a log of ordinary size is not read back from the store. Past the budget it
// is dropped, and the grouping reads the rows back: memory stays bounded for a log of any size.
class KeptLines {
public:
    // Room at once for what lines of about textSize characters (or bytes) need, within the
    // budget: a result line is some 70 characters, of which some 14 are kept, so room for lines
    // half as long and for a quarter of the text. Untouched room costs no memory, and the
    // arrays seldom move as they grow; room for the whole budget would lie mostly untouched in
    // the midst of memory already at hand (the batch tool readies its heap), leaving the rows
    // to fresh pages, each a fault.
    KeptLines(qsizetype budgetBytes, qint64 textSize)
        : m_budget(std::clamp<qsizetype>(budgetBytes, 0, qsizetype{256} * 1024 * 1024))
    {
        const auto room = [&](qint64 forText, std::size_t elementSize) {
            return std::size_t(std::min<qint64>(std::max<qint64>(forText, 64), m_budget / qint64(elementSize) + 1));
        };
        m_rows.reserve(room(textSize / 32, sizeof(Row)));
        m_text.reserve(room(textSize / 4, sizeof(char16_t)));
    }

    bool complete() const { return m_complete; }

    void add(const store::DataLine& line)
    {
        if (!m_complete)
            return;
        Row row;
        row.testNum = line.testNum;
        row.at = int(m_text.size());
        const QStringView fail = trimView(line.fail), measurement = trimView(line.measurement);
        row.size = int(fail.size() + measurement.size());
        m_text.insert(m_text.end(), fail.utf16(), fail.utf16() + fail.size());
        m_text.insert(m_text.end(), measurement.utf16(), measurement.utf16() + measurement.size());
        if (!line.test.isEmpty()) {
            row.first = int(m_firsts.size());
            m_firsts.push_back({line.test.toString(), line.info.toString(), DateTime{line.date, line.time}});
            m_bytes += qsizetype(sizeof(First)) + 2 * (line.test.size() + line.info.size());
        }
        m_rows.push_back(row);
        m_bytes += qsizetype(sizeof(Row)) + 2 * qsizetype(row.size);
        if (m_bytes > m_budget) {
            m_complete = false;
            m_rows = {};
            m_text = {};
            m_firsts = {};
        }
    }

    // Row `index` as the grouping reads it; false past the last.
    bool read(std::size_t index, StoredLine& r) const
    {
        if (index >= m_rows.size())
            return false;
        const Row& row = m_rows[index];
        r.testNum = row.testNum;
        r.first = row.first >= 0;
        if (r.first) {
            const First& f = m_firsts[std::size_t(row.first)];
            r.test = f.test;
            r.info = f.info;
            r.testDateTime = f.dateTime;
        }
        r.rebuilt = QString(reinterpret_cast<const QChar*>(m_text.data() + row.at), row.size);
        return true;
    }

private:
    struct Row {  // small: every page of rows costs a fault (the budget keeps the numbers small)
        int testNum = 0;
        int first = -1;  // its test name, place and time in m_firsts; -1 when it has none
        int at = 0;      // its rebuilt line in m_text
        int size = 0;
    };
    struct First {
        QString test, info;
        DateTime dateTime;
    };
    std::vector<Row> m_rows;
    std::vector<char16_t> m_text;
    std::vector<First> m_firsts;
    qsizetype m_budget;
    qsizetype m_bytes = 0;
    bool m_complete = true;
};

}  // namespace

// Phase 1 of the grouping: every line that splits into six fields becomes a DataLines row,
// numbered by test block. Lines are taken one at a time, so a results log can stream through.
class ResultIntake::LineStorer {
public:
    LineStorer(store::Store& store, const FormatSettings& fmt, qsizetype keptBudget, qint64 textSize)
        : m_writer(store.dataLines), m_kept(keptBudget, textSize), m_fmt(fmt)
    {
    }

    // Stores the lines that next(line) gives until it gives false. The rows stored before a
    // failure stay.
    void storeAll(const std::function<bool(QStringView&)>& next)
    {
        try {
            QStringView line;
            while (next(line))
                add(line);
        } catch (...) {
            m_writer.finish();
            throw;
        }
        m_writer.finish();
    }

    const KeptLines& kept() const { return m_kept; }

private:
    void add(QStringView line)
    {
        QStringView f[6];
        if (splitTrimmedFields(trimView(line), u',', f, 6) != 6)
            return;
        if (!f[3].isEmpty())
            ++m_testNum;
        // The lines of one test share its date and time: read each text once.
        if (!m_haveDate || f[1] != m_dateText) {
            m_date = parseDate(f[1], m_fmt);
            m_dateText = f[1].toString();
            m_haveDate = true;
        }
        if (!m_haveTime || f[2] != m_timeText) {
            m_time = parseTime(f[2]);
            m_timeText = f[2].toString();
            m_haveTime = true;
        }
        const store::DataLine row = m_writer.cutToColumns({m_testNum, f[0], m_date, m_time, f[3], f[4], f[5]});
        m_writer.add(row);
        m_kept.add(row);
    }

    store::DataLinesWriter m_writer;
    KeptLines m_kept;
    const FormatSettings& m_fmt;
    int m_testNum = 0;
    QString m_dateText, m_timeText;
    QDate m_date;
    QTime m_time;
    bool m_haveDate = false, m_haveTime = false;
};

// The stored rows in block order: from memory when phase 1 kept them all, else read back.
class ResultIntake::BlockSource {
public:
    BlockSource(store::Database& db, const KeptLines& kept, bool ordered)
        : m_kept(ordered && kept.complete() ? &kept : nullptr)
    {
        if (!m_kept)
            m_rows = db.prepare(ordered ? u"SELECT TestNum, Info, tstDate, tstTime, Test, Fail, Measurement "
                                          u"FROM DataLines ORDER BY rowid"
                                        : u"SELECT TestNum, Info, tstDate, tstTime, Test, Fail, Measurement "
                                          u"FROM DataLines ORDER BY TestNum, rowid");
    }

    // The next row, read whole, so that nothing is read from the cursor while the parsers write.
    bool next(StoredLine& r)
    {
        if (m_kept)
            return m_kept->read(m_at++, r);
        if (!m_rows.step())
            return false;
        r.testNum = int(m_rows.columnInt(0));
        const QStringView test = m_rows.columnTextView(4);
        r.first = !test.isEmpty();
        if (r.first) {
            static const store::FieldDef date{{}, {}, store::FieldKind::Date, 0, false};
            static const store::FieldDef time{{}, {}, store::FieldKind::Time, 0, false};
            const store::Value d = store::readValue(m_rows, 2, date), t = store::readValue(m_rows, 3, time);
            r.test = test.toString();
            r.info = m_rows.columnTextView(1).toString();
            r.testDateTime = DateTime{d.isDateTime() ? d.dateTime().date : DateTime::zero().date,
                                      t.isDateTime() ? t.dateTime().time : DateTime::zero().time};
        }
        r.rebuilt = store::rebuiltLine(m_rows.columnTextView(5), m_rows.columnTextView(6));
        return true;
    }

private:
    const KeptLines* m_kept;
    std::size_t m_at = 0;
    store::Statement m_rows;
};

void ResultIntake::storeAndGroup(const std::function<bool(QStringView&)>& next, bool ordered, qint64 textSize)
{
    store::Database::SmallCache cache(m_store.database);
    store::Database::Batch batch(m_store.database);
    m_testNumOfResult.clear();
    m_store.dataLines.open();
    LineStorer storer(m_store, m_session.fmt, m_keptBudget, textSize);
    storer.storeAll(next);
    BlockSource rows(m_store.database, storer.kept(), ordered);
    groupTestBlocks(rows);
}

LogOpening ResultIntake::openLogFile(const QString& path)
{
    // A first look, before anything changes: is there a result line to load? It stops at the
    // first one, so a results log is barely read; a file of anything else is read through.
    {
        LogLineReader look(path);
        QStringView line;
        if (!look.next(line)) {
            m_ui.showMessage(MsgKind::Information, msg::kNoTestResults.toString());
            return LogOpening::NothingFound;
        }
        bool found = false;
        while (!found && look.next(line)) {
            QStringView f[6];
            found = splitTrimmedFields(trimView(line), u',', f, 6) == 6;
        }
        if (!found) {
            m_ui.showMessage(MsgKind::Information,
                             QStringLiteral("No test results were found in \"%1\".")
                                 .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
            return LogOpening::NothingFound;
        }
    }
    LogLineReader reader(path);

    m_ui.clearResultList();
    m_ui.clearResultDetails();
    store::Store::refill(m_store.results);
    store::Store::refill(m_store.dataLines);
    m_session.replyLines.clear();
    LogOpening opening = LogOpening::Loaded;
    try {
        QStringView first;
        reader.next(first);  // the first line is never read
        // DataLines was just emptied, so its rows come in block order.
        storeAndGroup([&](QStringView& line) { return reader.next(line); }, true, reader.size());
    } catch (const std::exception&) {
        opening = LogOpening::Failed;
    }
    // The list shows what "Export Data" would write, also when the file failed part way:
    // never the old caption over an empty list.
    m_ui.loadResultList(2);
    updateExportCommand();
    if (opening == LogOpening::Failed)
        m_ui.showMessage(MsgKind::Error, msg::kUnableToParseLog.toString());
    return opening;
}

void ResultIntake::updateExportCommand()
{
    m_store.exportView.close();
    m_store.exportView.open();
    // The export view holds every test of the Results table.
    m_ui.setCommandEnabled(Command::ExportData, m_store.hasResults());
}

void ResultIntake::processResultLines()
{
    // Rows an earlier intake left (none, unless DataLines was not emptied) join the grouping.
    const bool ordered = !hasDataLines(m_store.database);
    qint64 textSize = 0;
    for (const QString& line : std::as_const(m_session.replyLines))
        textSize += line.size() + 2;
    // The first line (the dump's header) is never read.
    qsizetype i = 1;
    storeAndGroup(
        [&](QStringView& line) {
            if (i >= m_session.replyLines.size())
                return false;
            line = m_session.replyLines[i++];
            return true;
        },
        ordered, textSize);
}

void ResultIntake::groupTestBlocks(BlockSource& rows)
{
    // Blocks in ascending test number, the rows of each in the order they were stored.
    // Per-test values live for the whole run: a block whose first line lacks a token keeps
    // what an earlier block set.
    QString testName, wc, cable;
    int pair = 0;
    DateTime testDateTime;

    StoredLine row;
    bool haveRow = rows.next(row);
    while (haveRow) {
        const int block = row.testNum;
        m_session.replyLines.clear();
        do {
            if (row.first) {
                testName = row.test;
                testDateTime = row.testDateTime;
                for (QStringView token : splitStrict(trimView(row.info), u' ')) {
                    if (contains(token, u"WC:"))
                        wc = copy(token, 4, 20);
                    if (contains(token, u"Ca:"))
                        cable = copy(token, 4, 20);
                    if (contains(token, u"Pr:"))
                        pair = parseInt(copyView(token, 4, 20));
                }
            }
            m_session.replyLines.append(std::move(row.rebuilt));
            haveRow = rows.next(row);
        } while (haveRow && row.testNum == block);

        if (contains(testName, u"DSL A-T"))
            parseDslTest(wc, cable, pair, testDateTime);
        else if (contains(testName, u"POTS "))
            parsePotsTest(wc, cable, pair, 0, testDateTime);
        else if (contains(testName, u"Term VF "))
            parsePotsTest(wc, cable, pair, 1, testDateTime);
        else
            storeOtherTest(wc, cable, testName, pair, testDateTime);
        m_testNumOfResult.insert(m_store.results.lastPostedRowId(), block);
    }
}

void ResultIntake::storeOtherTest(const QString& wc, const QString& cable, const QString& testName, int pair,
                                  const DateTime& testDateTime)
{
    startResultsRow(wc, cable, pair, testDateTime, testName);
    for (const QString& line : std::as_const(m_session.replyLines))
        if (parsing::carriesFailureMark(line))
            m_store.results.setText(QStringLiteral("Failed"), QStringLiteral("Y"));
    storeResultsRow();
}

void ResultIntake::startResultsRow(const QString& wc, const QString& cable, int pair, const DateTime& testDateTime,
                                   const QString& testType)
{
    store::Table& t = m_store.results;
    if (t.isEditing())
        t.post();
    t.insert();
    t.setText(QStringLiteral("Cable"), cable);
    t.setInteger(QStringLiteral("Pair"), pair);
    t.setDateTime(QStringLiteral("TestDate"), testDateTime);
    t.setText(QStringLiteral("TestType"), testType);
    t.setText(QStringLiteral("WC"), wc);
}

void ResultIntake::readTestLines(std::span<const parsing::Reading> table, const QString& wc, const QString& cable,
                                 int pair)
{
    parsing::readTest(m_session.replyLines, table, m_store.results, m_session.fmt, [&](const QString& item) {
        m_ui.reportParseFailure(parseFailureText(wc, cable, pair, item));
    });
}

void ResultIntake::storeResultsRow()
{
    if (m_store.results.isEditing())
        m_store.results.post();
}

}  // namespace lx
