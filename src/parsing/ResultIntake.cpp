#include "parsing/ResultIntake.h"

#include "core/Convert.h"
#include "core/Errors.h"
#include "core/Text.h"
#include "core/uConstants.h"
#include "parsing/ResultLines.h"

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
    m_ui.setCommandEnabled(Command::ExportData, m_dm.qryExport.recordCount() > 0);
}

void ResultIntake::ProcessResultLines()
{
    store::Database::Batch batch(m_dm.dbMain);
    const FormatSettings& fmt = m_s.fmt;

    // Lines to DataLines rows. The first line (the dump's header) is never read.
    store::Table& lines = m_dm.tblLines;
    lines.open();
    const QString kTestNum = QStringLiteral("TestNum"), kInfo = QStringLiteral("Info"),
                  kDate = QStringLiteral("tstDate"), kTime = QStringLiteral("tstTime"),
                  kTest = QStringLiteral("Test"), kFail = QStringLiteral("Fail"),
                  kMeasurement = QStringLiteral("Measurement");
    int testNum = 0;
    for (qsizetype i = 1; i < m_s.slResults.size(); ++i) {
        QStringView f[6];
        if (SplitTrimmedFields(TrimView(m_s.slResults[i]), u',', f, 6) != 6)
            continue;
        if (!f[3].isEmpty())
            ++testNum;
        lines.insert();
        lines.setInteger(kTestNum, testNum);
        lines.setText(kInfo, f[0].toString());
        DateTime d;
        d.date = StrToDate(f[1], fmt);
        lines.setDateTime(kDate, d);
        DateTime t;
        t.time = StrToTime(f[2]);
        lines.setDateTime(kTime, t);
        lines.setText(kTest, f[3].toString());
        lines.setText(kFail, f[4].toString());
        lines.setText(kMeasurement, f[5].toString());
        lines.post();
    }

    // Test blocks to Results rows: blocks in ascending test number, the rows of each in the
    // order they were stored. One ordered pass gives the same blocks as selecting each test
    // number in turn.
    store::Query q(m_dm.dbMain);
    q.setSql(QStringLiteral("SELECT TestNum, Info, tstDate, tstTime, Test, Fail, Measurement FROM DataLines "
                            "ORDER BY TestNum, rowid"));
    q.open();

    // Per-test values live for the whole run: a block whose first line lacks a token keeps
    // what an earlier block set.
    QString testName, wc, cable;
    int pair = 0;
    DateTime testDateTime;

    auto dispatch = [&] {
        if (Contains(testName, u"DSL A-T"))
            ParseDSLTest(wc, cable, pair, testDateTime);
        else if (Contains(testName, u"POTS "))
            ParsePOTSTest(wc, cable, pair, 0, testDateTime);
        else if (Contains(testName, u"Term VF "))
            ParsePOTSTest(wc, cable, pair, 1, testDateTime);
        else
            StoreOtherTest(wc, cable, testName, pair, testDateTime);
    };

    bool inBlock = false;
    qint64 block = 0;
    while (!q.eof()) {
        const qint64 n = q.asInteger(0);
        if (inBlock && n != block)
            dispatch();
        if (!inBlock || n != block) {
            m_s.slResults.clear();
            block = n;
            inBlock = true;
        }
        const store::Value test = q.value(4);
        if (!test.isNull() && !test.text().isEmpty()) {
            testName = test.text();
            testDateTime = DateTime{q.asDateTime(2).date, q.asDateTime(3).time};
            const QString info = Trim(q.asText(1));
            for (QStringView token : SplitStrict(info, u' ')) {
                if (Contains(token, u"WC:"))
                    wc = Copy(token, 4, 20);
                if (Contains(token, u"Ca:"))
                    cable = Copy(token, 4, 20);
                if (Contains(token, u"Pr:"))
                    pair = StrToInt(CopyView(token, 4, 20));
            }
        }
        m_s.slResults.append(Trim(q.asText(5)) + Trim(q.asText(6)));
        q.next();
    }
    if (inBlock)
        dispatch();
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
