// The logic of the results list and the details pane.

#include "support/StoreFixture.h"
#include "views/BlockLineIndex.h"
#include "views/ResultDetails.h"
#include "views/ResultList.h"
#include "views/ResultListModel.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace lx;
using namespace lx::testing;
using namespace Qt::Literals::StringLiterals;

TEST(Views, PadTextPadsButNeverCuts)
{
    EXPECT_EQ(views::padText(u"ab"_s, 1, 5), u"   ab");
    EXPECT_EQ(views::padText(u"ab"_s, 2, 5), u"ab   ");
    EXPECT_EQ(views::padText(u"ab"_s, 3, 5), u"ab");
    EXPECT_EQ(views::padText(u"abcdef"_s, 2, 5), u"abcdef");
    EXPECT_EQ(views::padText(u"Wire Center:"_s, 2, 29) + u"NORTH"_s, u"Wire Center:                 NORTH");
}

TEST(Views, CaptionsFollowTheCountAndTheTestType)
{
    EXPECT_EQ(views::resultListCaption(0), u"No Test Results Found");
    EXPECT_EQ(views::resultListCaption(1), u"1 Saved Test Result");
    EXPECT_EQ(views::resultListCaption(25), u"25 Saved Test Results");
    EXPECT_EQ(views::resultListCaption(12, 25), u"12 of 25 Saved Test Results");
    EXPECT_EQ(views::resultListCaption(0, 1), u"0 of 1 Saved Test Result");
    EXPECT_EQ(views::resultListCaption(0, 0), u"No Test Results Found");
    EXPECT_EQ(views::detailsCaption(u"POTS"_s, u"x"_s), u"POTS Test Results");
    EXPECT_EQ(views::detailsCaption(u"DSL"_s, u"x"_s), u"DSL Test Results");
    EXPECT_EQ(views::detailsCaption(u"VF-AT"_s, u"x"_s), u"VF-Auto Test Results");
    // Any other kind names itself (the comparison is exact: "pots" is not "POTS"); a test
    // without a name keeps the caption.
    EXPECT_EQ(views::detailsCaption(u"Volt Meter"_s, u"DSL Test Results"_s), u"Volt Meter Test Results");
    EXPECT_EQ(views::detailsCaption(u"pots"_s, u"DSL Test Results"_s), u"pots Test Results");
    EXPECT_EQ(views::detailsCaption(QString(), u"DSL Test Results"_s), u"DSL Test Results");
}

TEST(Views, MeasurementLinesTakeTheTwoColumns)
{
    struct Case {
        const char16_t* sent;
        const char16_t* shown;
    };
    const Case cases[] = {
        {u"Tone: 712 Hz", u"Tone:                        712 Hz"},
        {u"T-G  1.00 VDC", u"T-G                          1.00 VDC"},
        {u"T-G -0.94 VDC", u"T-G                          -0.94 VDC"},
        {u"*Nm: 28 dBrnC", u"*Nm:                         28 dBrnC"},  // the failure mark stays
        {u"*R-G  331 KOHM", u"*R-G                         331 KOHM"},
        {u"Tip-Ring: >999 MOHM", u"Tip-Ring:                    >999 MOHM"},
        {u"Loop Ext. / REG: OK", u"Loop Ext. / REG:             OK"},  // blanks before the ": "
        {u"Test Set: LX2E", u"Test Set:                    LX2E"},
        {u"[0.58 VAC]", u"                             [0.58 VAC]"},
        {u"*[0.58 VAC]", u"                             *[0.58 VAC]"},
        {u"Job#4728", u"Job#4728"},                    // nothing to split at: whole
        {u"Event Open", u"Event                        Open"},  // one blank splits too
        {u"  Peak: 196 KHz ", u"Peak:                        196 KHz"},
        {u"Tone:", u"Tone:"},                          // a colon without a blank after it
        {u"A label of thirty characters: 5", u"A label of thirty characters: 5"},  // one blank at least
    };
    for (const Case& c : cases)
        EXPECT_EQ(views::measurementLine(QStringView(c.sent)), QString::fromUtf16(c.shown)) << QString::fromUtf16(c.sent).toStdString();
}

TEST(Views, SortStateFollowsClicks)
{
    Session s;  // column 2, ascending
    views::updateSortState(s, 2);
    EXPECT_EQ(s.sortOrder, Qt::DescendingOrder);  // the pair column is already the sort column
    views::updateSortState(s, 2);
    EXPECT_EQ(s.sortOrder, Qt::AscendingOrder);
    views::updateSortState(s, 0);
    EXPECT_EQ(s.sortColumn, 0);
    EXPECT_EQ(s.sortOrder, Qt::AscendingOrder);
    s.sortOrder = Qt::DescendingOrder;
    views::updateSortState(s, 1);  // another column starts ascending
    EXPECT_EQ(s.sortColumn, 1);
    EXPECT_EQ(s.sortOrder, Qt::AscendingOrder);
}

TEST(Views, TheDirectionAppliesToTheFirstKeyOnly)
{
    EXPECT_EQ(views::resultListSql(2, Qt::DescendingOrder),
              u"SELECT rowid, WC, Cable, Pair, TestType, Failed, JobNum, TestDate FROM Results\nORDER BY Pair DESC, Cable");
    EXPECT_EQ(views::resultListSql(6, Qt::AscendingOrder).section(u'\n', 1), u"ORDER BY TestDate ASC, Cable, Pair");
    EXPECT_EQ(views::resultListSql(9, Qt::AscendingOrder).section(u'\n', 1), u"ORDER BY WC ASC, Cable, Pair");
}

namespace {

class ViewsStoreTest : public StoreFixture {
protected:
    void refill()
    {
        store::Store::refill(dm->results);
        store::Store::refill(dm->dataLines);
    }
    QStringList pairs(int column, Qt::SortOrder order)
    {
        QStringList out;
        for (const auto& r : views::loadResultRows(*dm, column, order))
            out << r.cells[0] + u'/' + r.cells[1] + u'/' + r.cells[2];
        return out;
    }
};

}  // namespace

TEST_F(ViewsStoreTest, PairsSortAsNumbersCablesAsText)
{
    openLog("h\r\n"
            "WC:B Ca:10 Pr:2, 1/14/2015, 8:00 AM, Tone, , a\r\n"
            "WC:A Ca:9 Pr:10, 1/14/2015, 8:00 AM, Tone, , a\r\n"
            "WC:A Ca:9 Pr:2, 1/14/2015, 8:00 AM, Tone, , a\r\n");
    EXPECT_EQ(pairs(2, Qt::AscendingOrder), (QStringList{u"B/10/2"_s, u"A/9/2"_s, u"A/9/10"_s}));
    EXPECT_EQ(pairs(2, Qt::DescendingOrder), (QStringList{u"A/9/10"_s, u"B/10/2"_s, u"A/9/2"_s}));
    EXPECT_EQ(pairs(1, Qt::AscendingOrder), (QStringList{u"B/10/2"_s, u"A/9/2"_s, u"A/9/10"_s}));
    EXPECT_EQ(pairs(0, Qt::DescendingOrder), (QStringList{u"B/10/2"_s, u"A/9/2"_s, u"A/9/10"_s}));
}

TEST_F(ViewsStoreTest, DetailsListEveryStoredFieldOfTheChosenTest)
{
    openLog("h\r\n"
            "WC:N1 Ca:12 Pr:7, 1/14/2015, 10:23:45 AM, POTS Auto, , Serial Number:  0012345\r\n"
            "WC:N1 Ca:12 Pr:7, 1/14/2015, 10:23:45 AM, , , Nm: 11 dBrnC\r\n"
            "WC:N1 Ca:12 Pr:7, 1/14/2015, 11:00:00 AM, POTS Auto, , Nm: 30 dBrnC\r\n");
    const auto rows = views::loadResultRows(*dm, 2, Qt::AscendingOrder);
    ASSERT_EQ(rows.size(), 2);
    views::DetailsKey key{u"N1"_s, u"12"_s, u"7"_s, u"POTS"_s, rows[1].rowId};
    const QStringList second = views::showResultDetails(*dm, key);
    EXPECT_EQ(second, (QStringList{u"Test Date:                   1/14/2015 11:00:00 AM"_s,
                                   u"Test Type:                   POTS"_s, u"Wire Center:                 N1"_s,
                                   u"Cable:                       12"_s, u"Pair:                        7"_s,
                                   u"Metallic Noise:              30 dBrnC"_s}));
    // Without the row's identity the first of the two tests answers (the cells alone).
    key.rowId = 0;
    const QStringList first = views::showResultDetails(*dm, key);
    EXPECT_EQ(first.value(1), u"Test Engine Serial #:        0012345");  // trimmed on show
    key.pair = u"x"_s;
    EXPECT_TRUE(views::showResultDetails(*dm, key).isEmpty());
}

TEST_F(ViewsStoreTest, OtherTestsShowTheLinesTheSetSent)
{
    openLog("h\r\n"
            "WC:N Ca:1 Pr:1, 1/14/2015, 8:00 AM, Volt Meter, , Test Set: LX2E\r\n"
            "WC:N Ca:1 Pr:1, 1/14/2015, 8:00 AM, , , Serial Number: 0012345\r\n"
            "WC:N Ca:1 Pr:1, 1/14/2015, 8:00 AM, , , T-G  -0.94 VDC\r\n"
            "WC:N Ca:1 Pr:2, 1/14/2015, 8:01 AM, POTS Auto, , Nm: 11 dBrnC\r\n"
            "WC:N Ca:1 Pr:3, 1/14/2015, 8:02 AM, Noise, , Test Set: LX2E\r\n"
            "WC:N Ca:1 Pr:3, 1/14/2015, 8:02 AM, , *, Nm: 38 dBrnC\r\n");
    views::ResultListModel list;
    ASSERT_EQ(views::loadResultList(list, *dm, 2, Qt::AscendingOrder), 3);
    const views::MeasurementSource sent = [this](qint64 rowId) {
        const int block = intake->testNumOfResult(rowId);
        return block < 0 ? QStringList() : dm->blockLines(block);
    };
    const views::ResultRowView volts = views::showResultRow(*dm, list, 1, u"Test Results"_s, sent);
    EXPECT_EQ(volts.caption, u"Volt Meter Test Results");
    EXPECT_EQ(volts.lines, (QStringList{u"Test Date:                   1/14/2015 8:00:00 AM"_s,
                                        u"Test Type:                   Volt Meter"_s,
                                        u"Wire Center:                 N"_s, u"Cable:                       1"_s,
                                        u"Pair:                        1"_s, u"Test Set:                    LX2E"_s,
                                        u"Serial Number:               0012345"_s,
                                        u"T-G                          -0.94 VDC"_s}));
    // A POTS test stores its readings in fields of their own: nothing more is added.
    const views::ResultRowView pots = views::showResultRow(*dm, list, 2, volts.caption, sent);
    EXPECT_EQ(pots.caption, u"POTS Test Results");
    EXPECT_FALSE(pots.lines.join(u'\n').contains(u"Nm:"));
    const views::ResultRowView noise = views::showResultRow(*dm, list, 3, pots.caption, sent);
    EXPECT_EQ(noise.caption, u"Noise Test Results");
    EXPECT_EQ(noise.lines.mid(5), (QStringList{u"Test Set:                    LX2E"_s,
                                               u"*Nm:                         38 dBrnC"_s}));
    // Without a source, or for a row the grouping did not make, the fields alone.
    EXPECT_EQ(views::showResultRow(*dm, list, 3, pots.caption).lines.size(), 5);
    EXPECT_EQ(views::showResultRow(*dm, list, 3, pots.caption, [](qint64) { return QStringList(); }).lines.size(), 5);
}

// Which lines of a test's details show a reading that carries the set's failure mark.
struct MarkedCase {
    const char* name;
    QByteArray log;      // empty: the 25 tests of the sample log
    const char* pair;    // the test's pair
    QStringList marked;  // its failed lines, blanks collapsed
};

void PrintTo(const MarkedCase& c, std::ostream* os) { *os << c.name; }

// A results log of one test of pair 1: its kind, then its lines; a line that starts with "*"
// carries the failure mark.
QByteArray oneTest(const char* kind, std::initializer_list<const char*> lines)
{
    QByteArray log = "h\r\n";
    QByteArray name = kind;
    for (const char* l : lines) {
        const QByteArray line(l);
        const bool failed = line.startsWith('*');
        log += "WC:N Ca:1 Pr:1, 1/14/2015, 8:00 AM, " + name + (failed ? ", *, " + line.mid(1) : ", , " + line) + "\r\n";
        name.clear();
    }
    return log;
}

class MarkedReadingsTest : public ViewsStoreTest, public ::testing::WithParamInterface<MarkedCase> {};

TEST_P(MarkedReadingsTest, TheDetailsMarkTheFailedReadings)
{
    const MarkedCase& c = GetParam();
    if (c.log.isEmpty()) {
        QFile sample(QStringLiteral(LX_TEST_DATA "/realistic-25.csv"));
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        openLog(sample.readAll());
    } else {
        openLog(c.log);
    }
    views::ResultListModel list;
    views::loadResultList(list, *dm, 2, Qt::AscendingOrder);
    const views::MeasurementSource sent = [this](qint64 rowId) { return dm->blockLines(intake->testNumOfResult(rowId)); };
    int row = 0;
    while (row < list.listCount() && list.cell(row, 2) != QLatin1String(c.pair))
        ++row;
    ASSERT_LT(row, list.listCount());
    const views::ResultRowView shown = views::showResultRow(*dm, list, row + 1, u"Test Results"_s, sent);
    ASSERT_EQ(shown.failed.size(), shown.lines.size());
    QStringList marked;
    for (qsizetype i = 0; i < shown.lines.size(); ++i)
        if (shown.failed[i])
            marked << shown.lines[i].simplified();
    EXPECT_EQ(marked, c.marked) << shown.lines.join(u'\n').toStdString();
    EXPECT_EQ(shown.failedCount(), c.marked.size());
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, MarkedReadingsTest,
    ::testing::Values(
        // The sample log: POTS, DSL and Noise tests failed, one POTS test on two readings.
        MarkedCase{"SamplePots", {}, "100", {u"Load Coils: 3"_s}},
        MarkedCase{"SamplePotsTwice", {}, "110", {u"Load Coils: 1"_s, u"Power Influence: 84 dBrnC"_s}},
        MarkedCase{"SampleDsl", {}, "114", {u"Power Influence: 87 dBrnC"_s}},
        MarkedCase{"SampleNoise", {}, "103", {u"*Nm: 40 dBrnC"_s}},
        MarkedCase{"SamplePassedDsl", {}, "102", {}},
        MarkedCase{"SamplePassedVf", {}, "106", {}},
        MarkedCase{"SampleVoltMeter", {}, "101", {}},
        // A voltage's two readings stand on two lines, each with its own mark.
        MarkedCase{"PotsAcVoltage", oneTest("POTS Auto", {"T-G  -0.51 VDC", "*[29.77 VAC]"}), "1",
                   {u"AC Volts TG: 29.77"_s}},
        MarkedCase{"PotsDcVoltage", oneTest("POTS Auto", {"*R-G  -0.94 VDC", "[0.58 VAC]"}), "1",
                   {u"DC Volts RG: -0.94"_s}},
        MarkedCase{"PotsResistance", oneTest("POTS Manual", {"*T-R  861 KOHM", "Load Coils: 0"}), "1",
                   {u"Resistance TR: 861 KOHM"_s}},
        MarkedCase{"PotsManyCoils", oneTest("POTS Auto", {"*Load Coils: >6", "Long. Balance: 60 dB"}), "1",
                   {u"Load Coils: 6"_s}},
        // A later line's value replaces an earlier one's, and its mark with it.
        MarkedCase{"PotsRemeasured", oneTest("POTS Auto", {"*Nm: 40 dBrnC", "Nm: 20 dBrnC"}), "1", {}},
        MarkedCase{"Vf", oneTest("Term VF Auto", {"Loop Resistance: 944 Ohm", "*Loss: 9.1 dB"}), "1",
                   {u"Loss: 9.1 dB"_s}},
        // DSL values that stand on the line below or above their keyword (a value cut from a
        // line below keeps the line's mark).
        MarkedCase{"DslTemperature", oneTest("DSL A-T Auto", {"26 AWG", "*48 F"}), "1", {u"Temperature: *48 F"_s}},
        MarkedCase{"DslLoss", oneTest("DSL A-T Auto", {"138  KHz", "*-18.7 dB", "196  KHz", "-22.1 dB"}), "1",
                   {u"WB Loss 138: *-18.7 dB"_s}},
        MarkedCase{"DslMargin", oneTest("DSL A-T Auto", {"-22.1 dB", "*HDSL2 Up.  6 dB"}), "1", {u"HDSL2 Up: 6 dB"_s}},
        // Tests that show the set's lines: each line with the mark.
        MarkedCase{"Tdr", oneTest("TDR", {"Test Set: LX2E", "*Event: Short", "Distance: 120 ft"}), "1",
                   {u"*Event: Short"_s}},
        MarkedCase{"VoltMeterAc", oneTest("Volt Meter", {"T-G  1.96 VDC", "*[29.77 VAC]"}), "1", {u"*[29.77 VAC]"_s}}),
    [](const ::testing::TestParamInfo<MarkedCase>& test) { return std::string(test.param.name); });

TEST_F(ViewsStoreTest, EveryFailedTestOfTheSampleMarksAReadingAndNoOtherDoes)
{
    QFile sample(QStringLiteral(LX_TEST_DATA "/realistic-25.csv"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    openLog(sample.readAll());
    views::ResultListModel list;
    ASSERT_EQ(views::loadResultList(list, *dm, 2, Qt::AscendingOrder), 25);
    const views::MeasurementSource sent = [this](qint64 rowId) { return dm->blockLines(intake->testNumOfResult(rowId)); };
    for (int row = 1; row <= list.listCount(); ++row)
        EXPECT_EQ(views::showResultRow(*dm, list, row, {}, sent).failedCount() > 0,
                  views::ResultListModel::isFailed(list.row(row - 1)))
            << list.cell(row - 1, 2).toStdString();
}

TEST_F(ViewsStoreTest, TheBlockIndexReadsWhatTheBlockQueryReads)
{
    // Two groupings into DataLines without emptying it between them: blocks 1 and 2 of the
    // second come after the first's, so each number has two runs of rows.
    const QStringList first = {u"h"_s,
                               u"WC:N Ca:1 Pr:1, 1/14/2015, 8:00 AM, Tone, , Tone: 577 Hz"_s,
                               u"WC:N Ca:1 Pr:1, 1/14/2015, 8:00 AM, , , Serial Number: 1"_s,
                               u"WC:N Ca:1 Pr:2, 1/14/2015, 8:01 AM, Noise, *, Nm: 40 dBrnC"_s};
    const QStringList second = {u"h"_s,
                                u"WC:S Ca:2 Pr:3, 1/14/2015, 9:00 AM, Volt Meter, , T-G  1.00 VDC"_s,
                                u"WC:S Ca:2 Pr:4, 1/14/2015, 9:01 AM, Open Meter, , Tip: 5581 ft"_s,
                                u"WC:S Ca:2 Pr:4, 1/14/2015, 9:01 AM, , , Ring: 5563 ft"_s};
    refill();
    setBuffer(first);
    intake->processResultLines();
    views::BlockLineIndex index(*dm);
    EXPECT_EQ(index.blockLines(1), (QStringList{u"Tone: 577 Hz"_s, u"Serial Number: 1"_s}));
    setBuffer(second);
    intake->processResultLines();
    index.invalidate();
    for (int block = 0; block <= 3; ++block)
        EXPECT_EQ(index.blockLines(block), dm->blockLines(block)) << block;
    EXPECT_EQ(index.blockLines(2), (QStringList{u"*Nm: 40 dBrnC"_s, u"Tip: 5581 ft"_s, u"Ring: 5563 ft"_s}));
    EXPECT_TRUE(index.blockLines(7).isEmpty());
    // A new intake, told: the lines are the new ones.
    openLog("h\r\nWC:W Ca:3 Pr:5, 1/14/2015, 10:00 AM, Spectral, , Peak: 196 KHz\r\n");
    index.invalidate();
    EXPECT_EQ(index.blockLines(1), QStringList{u"Peak: 196 KHz"_s});
    EXPECT_TRUE(index.blockLines(2).isEmpty());
}

TEST_F(ViewsStoreTest, TheListHoldsTheLoadedRowsAndNoBlankOnes)
{
    openLog("h\r\n"
            "WC:B Ca:10 Pr:2, 1/14/2015, 8:00 AM, Tone, , a\r\n"
            "WC:A Ca:9 Pr:10, 1/14/2015, 12:00 AM, Tone, , a\r\n"
            "WC:CENTRAL Ca:9 Pr:2, 1/15/2015, 8:30:15 PM, Tone, , a\r\n");
    views::ResultListModel list;
    EXPECT_EQ(list.rowCount(), 0);  // the header alone
    EXPECT_TRUE(list.isEmptyList());
    EXPECT_EQ(views::loadResultList(list, *dm, 0, Qt::AscendingOrder), 3);
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_FALSE(list.isEmptyList());
    EXPECT_EQ(list.cell(0, 0), u"A");
    EXPECT_EQ(list.cell(0, 6), u"1/14/2015");  // midnight: the date alone
    EXPECT_EQ(list.cell(2, 6), u"1/15/2015 8:30:15 PM");
    EXPECT_EQ(list.headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), u"Test Date");
    EXPECT_EQ(list.longestTexts(0), QStringList{u"CENTRAL"_s});
    EXPECT_EQ(list.longestTexts(6), (QStringList{u"1/14/2015 8:00:00 AM"_s, u"1/15/2015 8:30:15 PM"_s}));

    list.clear();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_TRUE(list.isEmptyList());
    EXPECT_TRUE(list.longestTexts(0).isEmpty());
    EXPECT_EQ(views::loadResultList(list, *dm, 2, Qt::AscendingOrder), 3);
    refill();
    EXPECT_EQ(views::loadResultList(list, *dm, 2, Qt::AscendingOrder), 0);  // nothing found: no rows either
    EXPECT_EQ(list.rowCount(), 0);
}

TEST(ResultListModelTest, TheLongestTextsAreTheSameInEveryOrderOfTheRows)
{
    // More texts near the longest than are measured: dates of 21 and 22 characters, morning
    // and afternoon, and wire centers of six letters with one of seven last.
    QList<views::ResultListRow> rows;
    for (int day = 1; day <= 28; ++day) {
        views::ResultListRow r;
        r.cells[0] = day == 28 ? u"CENTRAL"_s : QString(6, QChar(u'A' + day % 20));
        r.cells[6] = day <= 13 ? u"11/%1/2015 12:%2:00 PM"_s.arg(day).arg(day + 10) : u"11/%1/2015 11:%2:00 AM"_s.arg(day).arg(day + 10);
        r.rowId = day;
        rows.append(r);
    }
    const auto shapes = [](QStringList texts) {
        for (QString& t : texts)
            t.replace(QRegularExpression(u"\\d"_s), u"0"_s);
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    views::ResultListModel list;
    for (const bool reversed : {false, true}) {
        if (reversed)
            std::reverse(rows.begin(), rows.end());
        list.setRows(rows);
        EXPECT_EQ(list.longestTexts(0).first(), u"CENTRAL") << reversed;
        EXPECT_EQ(shapes(list.longestTexts(6)),
                  (QStringList{u"00/0/0000 00:00:00 PM"_s, u"00/00/0000 00:00:00 AM"_s, u"00/00/0000 00:00:00 PM"_s}))
            << reversed;
    }
}

TEST(ResultListModelTest, TheFilterShowsWhatItLetsThroughInTheListsOrderAcrossSortsAndLoads)
{
    // Wire center, cable, pair, test type, failed; the row identity is the list index + 1.
    const auto rows = [](std::initializer_list<std::array<const char16_t*, 5>> cells) {
        QList<views::ResultListRow> out;
        for (const auto& c : cells) {
            views::ResultListRow r;
            for (int i = 0; i < 5; ++i)
                r.cells[size_t(i)] = QString::fromUtf16(c[size_t(i)]);
            r.rowId = out.size() + 1;
            out.append(r);
        }
        return out;
    };
    views::ResultListModel list;
    list.setRows(rows({{u"NORTH", u"10", u"1", u"Tone", u""},
                       {u"NORTH", u"10", u"2", u"Noise", u"Y"},
                       {u"SOUTH", u"20", u"3", u"Volt Meter", u""},
                       {u"SOUTH", u"20", u"4", u"Noise", u"Y"},
                       {u"WEST", u"120", u"5", u"Open Meter", u""}}));
    const auto shownPairs = [&list] {
        QStringList out;
        for (int i = 0; i < list.rowCount(); ++i) {
            out << list.data(list.index(i, 2), Qt::DisplayRole).toString();
            EXPECT_EQ(list.shownIndex(list.listIndex(i)), i);
            EXPECT_EQ(list.row(list.listIndex(i)).cells[2], out.last());
        }
        return out;
    };
    struct Case {
        const char16_t* text;
        bool failedOnly;
        QStringList pairs;
    };
    const Case cases[] = {
        {u"south", false, {u"3"_s, u"4"_s}},
        {u" 20 ", false, {u"3"_s, u"4"_s, u"5"_s}},
        {u"noise", true, {u"2"_s, u"4"_s}},
        {u"", true, {u"2"_s, u"4"_s}},
        {u"nothing", false, {}},
        {u"", false, {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        list.setFilter(QString::fromUtf16(c.text), c.failedOnly);
        EXPECT_EQ(shownPairs(), c.pairs);
        EXPECT_EQ(list.listCount(), 5);  // the list itself keeps every test
    }
    // A hidden row has no shown place; a row beyond either end has none either.
    list.setFilter(u"noise"_s, false);
    EXPECT_EQ(list.shownIndex(0), -1);
    EXPECT_EQ(list.shownIndex(3), 1);
    EXPECT_EQ(list.shownIndex(5), -1);
    EXPECT_EQ(list.listIndex(2), -1);
    EXPECT_EQ(list.listIndex(-1), -1);
    EXPECT_FALSE(list.data(list.index(2, 0), Qt::DisplayRole).isValid());
    // A new sort keeps the filter and shows the rows it lets through in the new order.
    list.setRows(rows({{u"SOUTH", u"20", u"4", u"Noise", u"Y"},
                       {u"WEST", u"120", u"5", u"Open Meter", u""},
                       {u"NORTH", u"10", u"1", u"Tone", u""},
                       {u"NORTH", u"10", u"2", u"Noise", u"Y"},
                       {u"SOUTH", u"20", u"3", u"Volt Meter", u""}}));
    EXPECT_EQ(shownPairs(), (QStringList{u"4"_s, u"2"_s}));
    EXPECT_EQ(list.listIndex(1), 3);  // pair 2 comes fourth in the whole list now
    // So does a load of other tests.
    list.setRows(rows({{u"EAST", u"1", u"9", u"Noise", u""}, {u"EAST", u"1", u"8", u"Tone", u""}}));
    EXPECT_EQ(shownPairs(), QStringList{u"9"_s});
}

TEST_F(ViewsStoreTest, ASortAfterTheStoreOrTheDateFormatChangedReadsTheTextsAgain)
{
    openLog("h\r\n"
            "WC:B Ca:10 Pr:2, 1/14/2015, 8:00 AM, Tone, , a\r\n"
            "WC:A Ca:9 Pr:10, 1/15/2015, 8:00 AM, Tone, , a\r\n");
    views::ResultListModel list;
    ASSERT_EQ(views::loadResultList(list, *dm, 0, Qt::AscendingOrder), 2);
    // Another log of as many tests: the same row identities, other texts.
    openLog("h\r\n"
            "WC:NORTH Ca:1 Pr:7, 2/3/2016, 9:00 AM, Open Meter, , a\r\n"
            "WC:SOUTH Ca:2 Pr:8, 2/4/2016, 9:00 AM, Tone, , a\r\n");
    ASSERT_EQ(views::loadResultList(list, *dm, 0, Qt::DescendingOrder), 2);
    EXPECT_EQ(list.cell(0, 0), u"SOUTH");
    EXPECT_EQ(list.cell(1, 3), u"Open Meter");
    EXPECT_EQ(list.longestTexts(3), QStringList{u"Open Meter"_s});
    // A test changed in place.
    dm->database.exec(u"UPDATE Results SET Cable = '99' WHERE WC = 'NORTH'");
    ASSERT_EQ(views::loadResultList(list, *dm, 0, Qt::AscendingOrder), 2);
    EXPECT_EQ(list.cell(0, 1), u"99");
    // The dates in the format chosen since.
    session.fmt.shortDateFormat = u"d/M/yyyy"_s;
    ASSERT_EQ(views::loadResultList(list, *dm, 0, Qt::DescendingOrder), 2);
    EXPECT_EQ(list.cell(1, 6), u"3/2/2016 9:00:00 AM");
    // Emptied: no rows, and the next load reads afresh.
    store::Store::refill(dm->results);
    EXPECT_EQ(views::loadResultList(list, *dm, 0, Qt::AscendingOrder), 0);
    EXPECT_EQ(list.rowCount(), 0);
}

TEST_F(ViewsStoreTest, ASortMovesTheLoadedRowsIntoTheOrderOfTheListQuery)
{
    // Ties on every first key, a retest of one pair, a failure, a job number, a midnight test.
    openLog("h\r\n"
            "WC:B Ca:10 Pr:2, 1/14/2015, 8:00 AM, Tone, , a\r\n"
            "WC:A Ca:9 Pr:10, 1/15/2015, 12:00 AM, Noise, *, Job#77\r\n"
            "WC:A Ca:9 Pr:2, 1/14/2015, 9:30 PM, Tone, , a\r\n"
            "WC:B Ca:10 Pr:2, 1/16/2015, 8:00 AM, Volt Meter, *, a\r\n"
            "WC:C Ca:100 Pr:1, 1/14/2015, 8:00 AM, Noise, , Job#5\r\n");
    views::ResultListModel list;
    ASSERT_EQ(views::loadResultList(list, *dm, 0, Qt::AscendingOrder), 5);
    const auto rowsOf = [](const views::ResultListModel& m) {
        QList<std::pair<qint64, QStringList>> out;
        for (int i = 0; i < m.listCount(); ++i)
            out.append({m.row(i).rowId, QStringList(m.row(i).cells.begin(), m.row(i).cells.end())});
        return out;
    };
    for (int column = 0; column < views::kResultColumns; ++column) {
        for (const Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
            ASSERT_EQ(views::sortResultList(list, *dm, column, order), 5);
            views::ResultListModel loaded;
            views::loadResultList(loaded, *dm, column, order);
            EXPECT_EQ(rowsOf(list), rowsOf(loaded)) << "column " << column << ", order " << order;
        }
    }
    // The dates follow a date format chosen since the load.
    session.fmt.shortDateFormat = u"d/M/yyyy"_s;
    ASSERT_EQ(views::sortResultList(list, *dm, 6, Qt::AscendingOrder), 5);
    EXPECT_EQ(list.cell(0, 6), u"14/1/2015 8:00:00 AM");
    // A store that holds other tests than the list: loaded anew.
    dm->database.exec(u"DELETE FROM Results WHERE WC = 'C'");
    ASSERT_EQ(views::sortResultList(list, *dm, 0, Qt::DescendingOrder), 4);
    EXPECT_EQ(list.cell(0, 0), u"B");
}
