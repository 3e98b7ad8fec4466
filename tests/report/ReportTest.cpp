// The test report, read back from its PDF as a reader sees it: the title block, the summary,
// every test the list shows in its order, the marked readings, the page numbers, and a
// cancelled report that writes nothing.

#include "report/Report.h"

#include "control/SessionController.h"
#include "core/Clock.h"
#include "core/RecordingUserInterface.h"
#include "support/PdfText.h"
#include "views/ResultListModel.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lx;
using namespace Qt::Literals::StringLiterals;

namespace {

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LX_SKIP_WITHOUT_PDFTOTEXT();
        ctl.startStore(dir.path(), true);
        ctl.openLog(sample);
        ASSERT_EQ(ctl.loadResultList(list, 2), 25);
    }
    void TearDown() override { ctl.closeDown(); }

    // The report of what the list shows, saved and read back.
    QString reportText(const settings::ReportDetails& people = {})
    {
        const QString pdf = dir.filePath(u"report.pdf"_s);
        const report::Report r = report::collectReport(ctl, list, people, u"12/18/2026 4:10 AM"_s);
        EXPECT_TRUE(report::saveReportPdf(pdf, r, QPageSize(QPageSize::A4)));
        return lx::testing::PdfText(pdf);
    }
    // The tests' headings in the order the report gives them: "3. DSL Test Results – Wire
    // Center CO12, Cable 0010, Pair 102".
    static QStringList testHeadings(const QString& text)
    {
        static const QRegularExpression heading(u"(\\d+)\\. (.+?) \u2013 Wire Center (\\S+), Cable (\\S+), Pair (\\d+)"_s);
        QStringList out;
        for (auto m = heading.globalMatch(text); m.hasNext();) {
            const auto found = m.next();
            out << found.captured(1) + u' ' + found.captured(2) + u' ' + found.captured(4) + u'/' + found.captured(5);
        }
        return out;
    }
    // The same, from the list as it shows the tests.
    QStringList shownHeadings() const
    {
        QStringList out;
        for (int i = 0; i < list.rowCount(); ++i) {
            const auto& cells = list.row(list.listIndex(i)).cells;
            out << QString::number(i + 1) + u' ' + views::detailsCaption(cells[3], {}) + u' ' + cells[1] + u'/' + cells[2];
        }
        return out;
    }

    const QString sample = QStringLiteral(LX_TEST_DATA "/realistic-25.csv");
    QTemporaryDir dir;
    RecordingUserInterface ui;
    SystemClock clock;
    control::SessionController ctl{ui, clock};
    views::ResultListModel list;
};

// Whitespace of a layout reduced to single blanks, for lines of a table.
QString squeezed(const QString& text) { return QString(text).replace(QRegularExpression(u"[ \\t]+"_s), u" "_s); }

}  // namespace

TEST_F(ReportTest, TheSampleGivesItsTitleBlockSummaryEveryTestInOrderAndPageNumbers)
{
    const QString text = reportText({u"J. Smith"_s, u"Northline Cabling"_s});
    const QString lines = squeezed(text);
    // The title block.
    for (const QString& expected : {u"Test Report"_s, u"Program: Lintrex Reporter 2.6"_s, u"Written: 12/18/2026 4:10 AM"_s,
                                    u"Tests from: "_s + QDir::toNativeSeparators(QFileInfo(sample).absoluteFilePath()),
                                    u"Technician: J. Smith"_s, u"Company: Northline Cabling"_s,
                                    u"Tests shown: all 25 tests"_s})
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(lines.contains(u"Test set:"_s));  // no set connected
    // The summary: in all, per cable, per job number (12 tests have none).
    for (const QString& expected : {u"Tests: 25 Failed: 10"_s, u"Cable Tests Failed\n0010 20 8\n0011 5 2\n"_s,
                                    u"Job Number Tests Failed\n(none) 12 6\n4700 1 1\n4702 1 0\n"_s, u"4724 1 0\n"_s})
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << "\n" << lines.toStdString();
    // Every test, in the list's order, with its readings.
    EXPECT_EQ(testHeadings(text), shownHeadings());
    EXPECT_TRUE(lines.contains(u"Load Coils: 3\n"_s));
    EXPECT_TRUE(lines.contains(u"WB Noise G: "_s));
    // Each page: the short title block above, "Page n of m" below.
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_GT(pages.size(), 2);
    for (int p = 0; p < pages.size(); ++p) {
        const QString page = squeezed(pages[p]);
        EXPECT_TRUE(page.contains(u"Lintrex Reporter 2.6 \u2013 Test Report \u2013 realistic-25.csv"_s)) << p;
        EXPECT_TRUE(page.contains(u"12/18/2026 4:10 AM, J. Smith, Northline Cabling"_s)) << p;
        EXPECT_TRUE(page.contains(u"Page %1 of %2"_s.arg(p + 1).arg(pages.size()))) << p;
    }
}

// The filter applies: what the list shows, in its order, and the title block says so.
TEST_F(ReportTest, AFilteredListGivesTheTestsItShows)
{
    list.setFilter(u"0010"_s, true);
    ASSERT_EQ(list.rowCount(), 8);
    const QString text = reportText();
    EXPECT_TRUE(squeezed(text).contains(u"Tests shown: 8 of 25 tests (filter \"0010\", failed only)"_s)) << text.toStdString();
    EXPECT_TRUE(squeezed(text).contains(u"Tests: 8 Failed: 8"_s));
    EXPECT_EQ(testHeadings(text), shownHeadings());
    EXPECT_FALSE(text.contains(u"Pair 120"_s));
    EXPECT_FALSE(text.contains(u"Technician:"_s));  // none given
}

// A failed reading carries the mark before it; the test's heading counts them.
TEST_F(ReportTest, FailedReadingsAreMarked)
{
    report::Report r;
    r.heading = {u"Lintrex Reporter 2.6"_s, u"1/14/2015 8:00 AM"_s, u"LX2E, serial number 0012345"_s, {}, u"all 1 tests"_s, {}};
    report::ReportTest t;
    t.cells = {u"CO12"_s, u"0070"_s, u"7"_s, u"POTS"_s, u"Y"_s, u"4728"_s, u"1/14/2015 8:00:00 AM"_s};
    t.details.caption = u"POTS Test Results"_s;
    t.details.lines = {u"Load Coils:                  4"_s, u"Nm:                          40 dBrnC"_s,
                       u"P.I.:                        87 dBrnC"_s};
    t.details.failed = {true, false, true};
    r.tests = {t};
    const QString pdf = dir.filePath(u"marked.pdf"_s);
    ASSERT_TRUE(report::saveReportPdf(pdf, r, QPageSize(QPageSize::Letter)));
    const QString text = lx::testing::PdfText(pdf);
    EXPECT_TRUE(squeezed(text).contains(u"Test set: LX2E, serial number 0012345"_s));
    EXPECT_TRUE(text.contains(u"\u2716 Failed (2 readings)"_s)) << text.toStdString();
    const QString mark = report::failedReadingMark();
    for (const auto& [label, marked] : {std::pair{u"Load Coils:"_s, true}, std::pair{u"Nm:"_s, false}, std::pair{u"P.I.:"_s, true}}) {
        const QRegularExpression line(u"^(.*)"_s + QRegularExpression::escape(label), QRegularExpression::MultilineOption);
        const auto m = line.match(text);
        ASSERT_TRUE(m.hasMatch()) << label.toStdString();
        EXPECT_EQ(m.captured(1).contains(mark), marked) << label.toStdString();
    }
}

// Stopped partway, the report writes nothing: a file of that name stays as it was.
TEST_F(ReportTest, ACancelledReportLeavesTheFileAsItWas)
{
    const QString pdf = dir.filePath(u"kept.pdf"_s);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("the report of yesterday");
    f.close();
    QList<int> told;
    const report::Report r = report::collectReport(ctl, list, {}, u"now"_s);
    EXPECT_FALSE(report::saveReportPdf(pdf, r, QPageSize(QPageSize::A4), [&](int done, int total) {
        told << done;
        EXPECT_EQ(total, 25);
        return done < 3;
    }));
    EXPECT_EQ(told, (QList<int>{1, 2, 3}));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "the report of yesterday");
    EXPECT_EQ(QDir(dir.path()).entryList({u"*.pdf*"_s}, QDir::Files | QDir::Hidden), QStringList{u"kept.pdf"_s});
}
