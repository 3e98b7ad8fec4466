#include "parsing/ResultIntake.h"

#include "core/Convert.h"
#include "core/Errors.h"
#include "store/Field.h"
#include "core/Text.h"
#include "core/uConstants.h"
#include "parsing/ResultLines.h"
#include "store/DataLines.h"

#include <QDir>
#include <QFileInfo>

namespace lx {

namespace {

// A line whose first non-blank character is "*" reports a failed measurement.
bool IsFailedMeasurement(QStringView line)
{
    const QStringView l = TrimLeftView(line);
    return !l.isEmpty() && l[0] == u'*';
}

}  // namespace

ResultIntake::ResultIntake(Session& session, store::TdmMain& dm, IUserInterface& ui) : m_s(session), m_dm(dm), m_ui(ui) {}

void ResultIntake::HandleResultsReply(const QStringList& replyLines)
{
    m_s.rxResults = false;
    m_s.slResults += CleanResultLines(replyLines);

    // A copy that cannot be written must not cost the download: the tests are stored and
    // shown first, and a warning naming the file comes after.
    QStringList unwritten;
    auto writeCopy = [&](const QString& path, QStringView what) {
        try {
            WriteLinesFile(path, m_s.slResults);
        } catch (const LxError& e) {
            unwritten.append(QStringLiteral("The results were stored, but ") + what.toString()
                             + QStringLiteral(" could not be written.\r\n") + e.message());
        }
    };
    if (m_s.DeBugging)
        writeCopy(QFileInfo(QStringLiteral("slResults.txt")).absoluteFilePath(), u"their debug copy");
    if (m_s.Logging)
        writeCopy(m_s.LXRLog, u"the results log");
    auto warn = [&] {
        for (const QString& text : std::as_const(unwritten))
            m_ui.showMessage(MsgKind::Warning, text);
    };

    try {
        if (m_s.slResults.isEmpty()) {
            m_ui.showMessage(MsgKind::Information, msg::NoTestResults.toString());
        } else {
            ProcessResultLines();
            m_ui.loadResultList(2);
            UpdateExportCommand();
        }
    } catch (...) {
        warn();
        throw;
    }
    warn();
}

namespace {

bool HasDataLines(store::Database& db)
{
    store::Statement st = db.prepare(u"SELECT EXISTS (SELECT 1 FROM DataLines)");
    return st.step() && st.columnInt(0) != 0;
}

}  // namespace

// Phase 1 of the grouping: every line that splits into six fields becomes a DataLines row,
// numbered by test block. Lines are taken one at a time, so a results log can stream through.
class ResultIntake::LineStorer {
public:
    LineStorer(store::TdmMain& dm, const FormatSettings& fmt) : m_writer(dm.tblLines), m_fmt(fmt) {}

    void add(QStringView line)
    {
        QStringView f[6];
        if (SplitTrimmedFields(TrimView(line), u',', f, 6) != 6)
            return;
        if (!f[3].isEmpty())
            ++m_testNum;
        // The lines of one test share its date and time: read each text once.
        if (!m_haveDate || f[1] != m_dateText) {
            m_date = StrToDate(f[1], m_fmt);
            m_dateText = f[1].toString();
            m_haveDate = true;
        }
        if (!m_haveTime || f[2] != m_timeText) {
            m_time = StrToTime(f[2]);
            m_timeText = f[2].toString();
            m_haveTime = true;
        }
        m_writer.add({m_testNum, f[0], m_date, m_time, f[3], f[4], f[5]});
    }

private:
    store::DataLinesWriter m_writer;
    const FormatSettings& m_fmt;
    int m_testNum = 0;
    QString m_dateText, m_timeText;
    QDate m_date;
    QTime m_time;
    bool m_haveDate = false, m_haveTime = false;
};

void ResultIntake::OpenLogFile(const QString& path)
{
    // A first look, before anything changes: is there a result line to load? It stops at the
    // first one, so a results log is barely read; a file of anything else is read through.
    {
        LogLineReader look(path);
        QStringView line;
        if (!look.next(line)) {
            m_ui.showMessage(MsgKind::Information, msg::NoTestResults.toString());
            return;
        }
        bool found = false;
        while (!found && look.next(line)) {
            QStringView f[6];
            found = SplitTrimmedFields(TrimView(line), u',', f, 6) == 6;
        }
        if (!found) {
            m_ui.showMessage(MsgKind::Information,
                             QStringLiteral("No test results were found in \"%1\".")
                                 .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
            return;
        }
    }
    LogLineReader reader(path);

    m_ui.clearResultList();
    m_ui.clearResultDetails();
    store::TdmMain::Refill(m_dm.tblResults);
    store::TdmMain::Refill(m_dm.tblLines);
    m_s.slResults.clear();
    try {
        store::Database::Batch batch(m_dm.dbMain);
        m_testNumOfResult.clear();
        m_dm.tblLines.open();
        {
            LineStorer storer(m_dm, m_s.fmt);
            QStringView line;
            reader.next(line);  // the first line is never read
            while (reader.next(line))
                storer.add(line);
        }
        GroupTestBlocks(true);  // DataLines was empty, so its rows come in block order
        m_ui.loadResultList(2);
    } catch (const std::exception&) {
        m_ui.showMessage(MsgKind::Error, msg::UnableToParseLog.toString());
    }
    UpdateExportCommand();
}

void ResultIntake::UpdateExportCommand()
{
    m_dm.qryExport.close();
    m_dm.qryExport.open();
    // The export view holds every test of the Results table.
    m_ui.setCommandEnabled(Command::ExportData, m_dm.HasResults());
}

void ResultIntake::ProcessResultLines()
{
    store::Database::Batch batch(m_dm.dbMain);
    m_testNumOfResult.clear();
    m_dm.tblLines.open();
    // Rows an earlier intake left (none, unless DataLines was not emptied) join the grouping.
    const bool ordered = !HasDataLines(m_dm.dbMain);
    {
        LineStorer storer(m_dm, m_s.fmt);
        // The first line (the dump's header) is never read.
        for (qsizetype i = 1; i < m_s.slResults.size(); ++i)
            storer.add(m_s.slResults[i]);
    }
    GroupTestBlocks(ordered);
}

namespace {

// A DataLines row as the grouping reads it back.
struct StoredLine {
    int testNum = 0;
    bool first = false;  // it carries a test name: the per-test values are read from it
    QString test, info;
    DateTime testDateTime;
    QString rebuilt;
};

bool ReadStoredLine(store::Statement& rows, StoredLine& r)
{
    if (!rows.step())
        return false;
    r.testNum = int(rows.columnInt(0));
    const QStringView test = rows.columnTextView(4);
    r.first = !test.isEmpty();
    if (r.first) {
        static const store::FieldDef date{{}, {}, store::FieldKind::Date, 0, false};
        static const store::FieldDef time{{}, {}, store::FieldKind::Time, 0, false};
        const store::Value d = store::ReadValue(rows, 2, date), t = store::ReadValue(rows, 3, time);
        r.test = test.toString();
        r.info = rows.columnTextView(1).toString();
        r.testDateTime = DateTime{d.isDateTime() ? d.dateTime().date : DateTime::zero().date,
                                  t.isDateTime() ? t.dateTime().time : DateTime::zero().time};
    }
    r.rebuilt = store::RebuiltLine(rows.columnTextView(5), rows.columnTextView(6));
    return true;
}

}  // namespace

void ResultIntake::GroupTestBlocks(bool ordered)
{
    // Blocks in ascending test number, the rows of each in the order they were stored. Each
    // row is read whole before a parser runs, so nothing is read from the cursor while the
    // parsers write.
    store::Statement rows = m_dm.dbMain.prepare(
        ordered ? u"SELECT TestNum, Info, tstDate, tstTime, Test, Fail, Measurement FROM DataLines ORDER BY rowid"
                : u"SELECT TestNum, Info, tstDate, tstTime, Test, Fail, Measurement FROM DataLines "
                  u"ORDER BY TestNum, rowid");

    // Per-test values live for the whole run: a block whose first line lacks a token keeps
    // what an earlier block set.
    QString testName, wc, cable;
    int pair = 0;
    DateTime testDateTime;

    StoredLine row;
    bool haveRow = ReadStoredLine(rows, row);
    while (haveRow) {
        const int block = row.testNum;
        m_s.slResults.clear();
        do {
            if (row.first) {
                testName = row.test;
                testDateTime = row.testDateTime;
                for (QStringView token : SplitStrict(TrimView(row.info), u' ')) {
                    if (Contains(token, u"WC:"))
                        wc = Copy(token, 4, 20);
                    if (Contains(token, u"Ca:"))
                        cable = Copy(token, 4, 20);
                    if (Contains(token, u"Pr:"))
                        pair = StrToInt(CopyView(token, 4, 20));
                }
            }
            m_s.slResults.append(std::move(row.rebuilt));
            haveRow = ReadStoredLine(rows, row);
        } while (haveRow && row.testNum == block);

        if (Contains(testName, u"DSL A-T"))
            ParseDSLTest(wc, cable, pair, testDateTime);
        else if (Contains(testName, u"POTS "))
            ParsePOTSTest(wc, cable, pair, 0, testDateTime);
        else if (Contains(testName, u"Term VF "))
            ParsePOTSTest(wc, cable, pair, 1, testDateTime);
        else
            StoreOtherTest(wc, cable, testName, pair, testDateTime);
        m_testNumOfResult.insert(m_dm.tblResults.lastPostedRowId(), block);
    }
}

void ResultIntake::StoreOtherTest(const QString& wc, const QString& cable, const QString& testName, int pair,
                                  const DateTime& testDateTime)
{
    store::Table& t = m_dm.tblResults;
    if (t.isEditing())
        t.post();
    t.insert();
    t.setText(QStringLiteral("Cable"), cable);
    t.setInteger(QStringLiteral("Pair"), pair);
    t.setDateTime(QStringLiteral("TestDate"), testDateTime);
    t.setText(QStringLiteral("TestType"), testName);
    t.setText(QStringLiteral("WC"), wc);
    for (const QString& line : std::as_const(m_s.slResults))
        if (IsFailedMeasurement(line))
            t.setText(QStringLiteral("Failed"), QStringLiteral("Y"));
    if (t.isEditing())
        t.post();
}

}  // namespace lx
