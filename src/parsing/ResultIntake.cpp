#include "parsing/ResultIntake.h"

#include "core/Convert.h"
#include "core/Errors.h"
#include "store/Field.h"
#include "core/Text.h"
#include "core/uConstants.h"
#include "parsing/ResultLines.h"

#include <algorithm>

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
    m_s.slResults += CleanResultLines(replyLines);
    if (m_s.DeBugging)
        WriteLinesFile(QStringLiteral("slResults.txt"), m_s.slResults);
    if (m_s.Logging)
        WriteLinesFile(m_s.LXRLog, m_s.slResults);
    if (m_s.slResults.isEmpty()) {
        m_ui.showMessage(MsgKind::Information, msg::NoTestResults.toString());
        return;
    }
    ProcessResultLines();
    m_ui.loadResultList(2);
    UpdateExportCommand();
}

void ResultIntake::OpenLogFile(const QString& path)
{
    m_s.slResults = ReadLogFile(path);
    if (m_s.slResults.isEmpty()) {
        m_ui.showMessage(MsgKind::Information, msg::NoTestResults.toString());
        return;
    }
    m_ui.clearResultList();
    m_ui.clearResultDetails();
    store::TdmMain::Refill(m_dm.tblResults);
    store::TdmMain::Refill(m_dm.tblLines);
    try {
        ProcessResultLines();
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

namespace {

// A stored DataLines row as the grouping reads it back: the texts as their columns keep them.
struct StoredLine {
    int testNum = 0;
    QStringView info, test, fail, measurement;
    QDate date;
    QTime time;
};

// Reads the rows DataLines already holds (none, unless an earlier intake was not emptied
// away), keeping their texts alive in `texts`.
QList<StoredLine> ReadStoredLines(store::TdmMain& dm, QStringList& texts)
{
    QList<StoredLine> rows;
    store::Query q(dm.dbMain);
    q.setSql(QStringLiteral("SELECT TestNum, Info, tstDate, tstTime, Test, Fail, Measurement FROM DataLines ORDER BY rowid"));
    for (q.open(); !q.eof(); q.next()) {
        StoredLine r;
        r.testNum = int(q.asInteger(0));
        QStringView* views[] = {&r.info, &r.test, &r.fail, &r.measurement};
        const int columns[] = {1, 4, 5, 6};
        for (int k = 0; k < 4; ++k) {
            texts.append(q.asText(columns[k]));
            *views[k] = texts.constLast();
        }
        r.date = q.asDateTime(2).date;
        r.time = q.asDateTime(3).time;
        rows.append(r);
    }
    return rows;
}

}  // namespace

void ResultIntake::ProcessResultLines()
{
    store::Database::Batch batch(m_dm.dbMain);
    const FormatSettings& fmt = m_s.fmt;
    store::Table& lines = m_dm.tblLines;
    lines.open();

    // The grouping reads back what DataLines holds: the rows stored before this run, then the
    // rows this run stores. Both are kept here as the store keeps them (texts cut to their
    // columns), so the blocks need not be read back from the database.
    QStringList storedTexts;
    QList<StoredLine> stored = ReadStoredLines(m_dm, storedTexts);
    const QStringList source = m_s.slResults;  // shares the lines; the views below point into them
    stored.reserve(stored.size() + source.size());

    const auto& fields = lines.fields();
    auto column = [&](const char16_t* name) {
        const int i = lines.fieldIndex(QString::fromUtf16(name));
        if (i < 0)
            throw StoreError(QStringLiteral("DataLines: Field '%1' not found").arg(QString::fromUtf16(name)));
        return i;
    };
    const int cTestNum = column(u"TestNum"), cInfo = column(u"Info"), cDate = column(u"tstDate"),
              cTime = column(u"tstTime"), cTest = column(u"Test"), cFail = column(u"Fail"),
              cMeasurement = column(u"Measurement");
    auto cut = [&](QStringView v, int c) { return store::CutToWidth(v, fields[c].size); };

    // Lines to DataLines rows. The first line (the dump's header) is never read.
    int testNum = 0;
    QStringView lastDateText, lastTimeText;
    QDate lastDate;
    QTime lastTime;
    bool haveDate = false, haveTime = false;
    for (qsizetype i = 1; i < source.size(); ++i) {
        QStringView f[6];
        if (SplitTrimmedFields(TrimView(source[i]), u',', f, 6) != 6)
            continue;
        if (!f[3].isEmpty())
            ++testNum;
        StoredLine r;
        r.testNum = testNum;
        r.info = cut(f[0], cInfo);
        r.test = cut(f[3], cTest);
        r.fail = cut(f[4], cFail);
        r.measurement = cut(f[5], cMeasurement);
        lines.insert();
        lines.setValue(cTestNum, store::Value(testNum));
        lines.setValue(cInfo, store::Value(r.info.toString()));
        // The lines of one test share its date and time: read each text once.
        if (!haveDate || f[1] != lastDateText) {
            lastDate = StrToDate(f[1], fmt);
            lastDateText = f[1];
            haveDate = true;
        }
        r.date = lastDate;
        lines.setValue(cDate, store::Value(DateTime{r.date, QTime(0, 0)}));
        if (!haveTime || f[2] != lastTimeText) {
            lastTime = StrToTime(f[2]);
            lastTimeText = f[2];
            haveTime = true;
        }
        r.time = lastTime;
        lines.setValue(cTime, store::Value(DateTime{DateTime::zero().date, r.time}));
        lines.setValue(cTest, store::Value(r.test.toString()));
        lines.setValue(cFail, store::Value(r.fail.toString()));
        lines.setValue(cMeasurement, store::Value(r.measurement.toString()));
        lines.post();
        stored.append(r);
    }

    // Test blocks to Results rows: blocks in ascending test number, the rows of each in the
    // order they were stored.
    if (!std::is_sorted(stored.cbegin(), stored.cend(), [](const StoredLine& a, const StoredLine& b) {
            return a.testNum < b.testNum;
        }))
        std::stable_sort(stored.begin(), stored.end(),
                         [](const StoredLine& a, const StoredLine& b) { return a.testNum < b.testNum; });

    // Per-test values live for the whole run: a block whose first line lacks a token keeps
    // what an earlier block set.
    QString testName, wc, cable;
    int pair = 0;
    DateTime testDateTime;

    for (qsizetype b = 0; b < stored.size();) {
        qsizetype e = b;
        m_s.slResults.clear();
        for (; e < stored.size() && stored[e].testNum == stored[b].testNum; ++e) {
            const StoredLine& r = stored[e];
            if (!r.test.isEmpty()) {
                testName = r.test.toString();
                testDateTime = DateTime{r.date, r.time};
                for (QStringView token : SplitStrict(TrimView(r.info), u' ')) {
                    if (Contains(token, u"WC:"))
                        wc = Copy(token, 4, 20);
                    if (Contains(token, u"Ca:"))
                        cable = Copy(token, 4, 20);
                    if (Contains(token, u"Pr:"))
                        pair = StrToInt(CopyView(token, 4, 20));
                }
            }
            const QStringView fail = TrimView(r.fail), measurement = TrimView(r.measurement);
            QString rebuilt;
            rebuilt.reserve(fail.size() + measurement.size());
            rebuilt.append(fail).append(measurement);
            m_s.slResults.append(std::move(rebuilt));
        }
        b = e;

        if (Contains(testName, u"DSL A-T"))
            ParseDSLTest(wc, cable, pair, testDateTime);
        else if (Contains(testName, u"POTS "))
            ParsePOTSTest(wc, cable, pair, 0, testDateTime);
        else if (Contains(testName, u"Term VF "))
            ParsePOTSTest(wc, cable, pair, 1, testDateTime);
        else
            StoreOtherTest(wc, cable, testName, pair, testDateTime);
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
