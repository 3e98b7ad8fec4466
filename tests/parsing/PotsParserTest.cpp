// Black-box tests of the POTS and VF test parser: the lines of one voice-band test in the line
// buffer, one Results row out, and a parse-failure report for every item that cannot be read.
//
// Every item stands on its keyword's line at a fixed distance from the keyword, except the AC
// voltage of a tip-to-ground, ring-to-ground or tip-to-ring reading, which stands on the line
// below, starting at the keyword's column. A VF test ("Term VF ") reads seven more items.

#include "support/StoreFixture.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace lx;
using namespace Qt::Literals::StringLiterals;
using lx::testing::Row;
using lx::testing::Text;

namespace {

constexpr int kPots = 0;
constexpr int kVf = 1;

// The identification every case is parsed with.
const QString kWc = u"CO12"_s;
const QString kCable = u"0070"_s;
constexpr int kPair = 100;
const DateTime kWhen{QDate(2015, 11, 5), QTime(8, 8, 44)};

const QStringList kVfColumns = {u"LoopRes"_s, u"TipRes"_s, u"RingRes"_s, u"GndRes"_s,
                                u"ResUnbal"_s, u"Freq"_s,   u"Loss"_s};

using Columns = std::vector<std::pair<QString, QString>>;  // column -> value as text

// The report the user sees when an item of a test of kWc/kCable/kPair cannot be read.
QString Report(const QString& item)
{
    return u"Unable to parse data item: \r\nWire Center: CO12\r\nCable: 0070\r\nPair: 100\r\nTest: "_s + item;
}

// The one stored row holds the identification, the listed values, and null everywhere else.
void expectSingleRow(const QList<Row>& rows, int mode, const Columns& expected)
{
    ASSERT_EQ(rows.size(), 1);
    const Row& row = rows.first();
    Columns all = {{u"Cable"_s, kCable},
                   {u"Pair"_s, u"100"_s},
                   {u"TestDate"_s, u"2015-11-05 08:08:44"_s},
                   {u"TestType"_s, mode == kPots ? u"POTS"_s : u"VF-AT"_s},
                   {u"WC"_s, kWc}};
    all.insert(all.end(), expected.begin(), expected.end());
    QStringList listed;
    for (const auto& [column, value] : all) {
        EXPECT_EQ(Text(row, column), value) << "column " << column.toStdString();
        listed << column;
    }
    for (auto it = row.begin(); it != row.end(); ++it) {
        if (!listed.contains(it.key())) {
            EXPECT_EQ(Text(row, it.key()), u"<null>"_s) << "column " << it.key().toStdString() << " was set";
        }
    }
}

// A POTS test as the test set reports it, every POTS item once.
const QStringList kPotsLines = {
    u"Serial Number: 10234"_s,  u"Software Version: 2.61"_s, u"Job# 0042"_s,
    u"T-G  -0.52 VDC"_s,        u"     0.31 VAC"_s,          u"R-G -48.1 VDC"_s,
    u"  0.12 VAC"_s,            u"T-R 47.6 VDC"_s,           u"0.08 VAC"_s,
    u"Tip: 1200 ft to open"_s,  u"Ring: 1190 ft to open"_s,  u"Cap. Balance: 99.5 % ok"_s,
    u"Load Coils: 0"_s,         u"Dist. to Load: 4500 ft approx"_s, u"Loop Ext. / REG: None"_s,
    u"MTU: None"_s,             u"NID: Present"_s,           u"Ringer: 1 REN"_s,
    u"Long. Balance: 62 dB good"_s, u"Nm:  12.5 dBrnC0"_s,   u"P.I.:  80.5 dBrnC0"_s,
};

// The items a VF test adds.
const QStringList kVfLines = {
    u"Loop Resistance: 1250 Ohm"_s, u"Tip Resistance: 620 Ohm"_s,  u"Ring Resistance: 630 Ohm"_s,
    u"Ground Resistance: 25 MOhm"_s, u"Resist. Unbalance: 1.6 %"_s, u"Freq.: 1004.5 Hz"_s,
    u"Loss: -3.2 dB"_s,
};

class PotsParser : public lx::testing::StoreFixture {
protected:
    void parse(const QStringList& lines, int mode)
    {
        setBuffer(lines);
        intake->parsePotsTest(kWc, kCable, kPair, mode, kWhen);
    }
};

// ---------------------------------------------------------------------------------------
// The action table, one keyword behaviour per case.

struct Case {
    const char* name;
    int mode;
    QStringList lines;
    Columns expected;     // every column not listed (besides the identification) stays null
    QStringList reports;  // items named by the parse-failure reports, in order
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

const Case kCases[] = {
    {"whole_pots_test", kPots, kPotsLines,
     {{u"TESN"_s, u"10234"_s},
      {u"Version"_s, u"2.61"_s},
      {u"JobNum"_s, u" 004"_s},
      {u"DCVTG"_s, u"-0.52"_s},
      {u"ACVTG"_s, u"0.31"_s},
      {u"DCVRG"_s, u"-48.1"_s},
      {u"ACVRG"_s, u"0.12"_s},
      {u"DCVTR"_s, u"47.6"_s},
      {u"ACVTR"_s, u"0.08"_s},
      {u"DistT"_s, u" 1200 ft to "_s},
      {u"DistR"_s, u" 1190 ft to "_s},
      {u"CapBal"_s, u" 99.5 %"_s},
      {u"LC"_s, u"0"_s},
      {u"Dist2Load"_s, u"4500 ft ap"_s},
      {u"LoopExt"_s, u"None"_s},
      {u"MTU"_s, u"None"_s},
      {u"NID"_s, u"Present"_s},
      {u"Ringer"_s, u"1 REN"_s},
      {u"LongBal"_s, u"62 dB goo"_s},
      {u"NM"_s, u"12.5 dBrnC"_s},
      {u"PI"_s, u"80.5 dBrnC"_s}},
     {}},
    {"vf_items_in_vf_test", kVf, kVfLines,
     {{u"LoopRes"_s, u"1250 Ohm"_s},
      {u"TipRes"_s, u"620 Ohm"_s},
      {u"RingRes"_s, u"630 Ohm"_s},
      {u"GndRes"_s, u"25 MOhm"_s},
      {u"ResUnbal"_s, u"1.6 %"_s},
      {u"Freq"_s, u"1004.5"_s},
      {u"Loss"_s, u"-3.2 dB"_s}},
     {}},
    {"vf_items_ignored_in_pots_test", kPots, kVfLines, {}, {}},
    {"vf_long_value_cut_to_column_width", kVf, {u"Loop Resistance: 123456789012345678901234"_s},
     {{u"LoopRes"_s, u"12345678901234567890"_s}}, {}},

    // Items kept exactly as cut, blanks included.
    {"untrimmed_items_keep_blanks", kPots,
     {u"Serial Number:  A10234  "_s, u"Software Version:  V2.61 build 7"_s, u"Tip: 100 ft"_s,
      u"Ring:  987 ft open"_s, u"Cap. Balance:  99 %"_s},
     {{u"TESN"_s, u" A10234  "_s},
      {u"Version"_s, u" V2.61 bui"_s},
      {u"DistT"_s, u" 100 ft"_s},
      {u"DistR"_s, u"  987 ft ope"_s},
      {u"CapBal"_s, u"  99 %"_s}},
     {}},
    // Trimmed items, cut to their width first.
    {"loop_extender_ten_characters", kPots, {u"Loop Ext. / REG: None found"_s}, {{u"LoopExt"_s, u"None foun"_s}}, {}},
    {"network_items_ten_characters", kPots,
     {u"MTU: Not Detected"_s, u"NID: Present ok"_s, u"Ringer: 1.5 REN xyz"_s},
     {{u"MTU"_s, u"Not Detec"_s}, {u"NID"_s, u"Present o"_s}, {u"Ringer"_s, u"1.5 REN x"_s}}, {}},

    // Load coils: more than six shows as ">6" anywhere in the line.
    {"load_coils_more_than_six", kPots, {u"Load Coils: >6"_s}, {{u"LC"_s, u"6"_s}}, {}},
    {"load_coils_more_than_six_anywhere", kPots, {u"Load Coils: 2  >6"_s}, {{u"LC"_s, u"6"_s}}, {}},
    {"load_coils_three_characters", kPots, {u"Load Coils: 12 found"_s}, {{u"LC"_s, u"12"_s}}, {}},
    {"load_coils_not_a_number_keeps_earlier", kPots, {u"Load Coils: 1"_s, u"Load Coils: abc"_s},
     {{u"LC"_s, u"1"_s}}, {u"Load Coils:"_s}},

    // Tip-to-ground, ring-to-ground and tip-to-ring.
    {"resistances_need_no_next_line", kPots, {u"R-G  20.0 MOHM"_s, u"T-R >999.9 MOHM"_s, u"T-G 50.2 MOHM"_s},
     {{u"RESRG"_s, u"20.0 MOHM"_s}, {u"RESTR"_s, u">999.9 MOHM"_s}, {u"RESTG"_s, u"50.2 MOHM"_s}}, {}},
    {"voltage_on_last_line_stores_nothing", kPots, {u"Job# 7"_s, u"T-G 5.0 VDC"_s}, {{u"JobNum"_s, u" 7"_s}},
     {u" T-G voltage"_s}},
    {"dc_stored_before_missing_ac_fails", kPots, {u"R-G 1.0 VDC"_s, u"no reading"_s}, {{u"DCVRG"_s, u"1"_s}},
     {u" R-G voltage"_s}},
    {"ac_from_keyword_column_brackets_and_stars_dropped", kPots, {u"Volt T-R 48.0 VDC"_s, u"1.5  [*2.25] VAC"_s},
     {{u"DCVTR"_s, u"48"_s}, {u"ACVTR"_s, u"2.25"_s}}, {}},
    {"ac_ending_at_keyword_column_fails", kPots, {u"Volt T-G 48.0 VDC"_s, u"12345 VAC"_s}, {{u"DCVTG"_s, u"48"_s}},
     {u" T-G voltage"_s}},
    {"no_vdc_stores_nothing", kPots, {u"T-R 47.6 V"_s, u"0.08 VAC"_s}, {}, {u" T-R voltage"_s}},

    // Failed measurements.
    {"star_after_blanks_marks_row", kPots, {u"  *Load Coils: >6"_s}, {{u"LC"_s, u"6"_s}, {u"Failed"_s, u"Y"_s}}, {}},
    {"star_not_counted_in_positions", kVf, {u"* Software Version: 2.61"_s},
     {{u"Version"_s, u"2.61"_s}, {u"Failed"_s, u"Y"_s}}, {}},
    {"star_inside_line_does_not_mark", kPots, {u"NID: Absent *"_s}, {{u"NID"_s, u"Absent *"_s}}, {}},

    // Several lines and several items per line.
    {"later_line_wins", kPots, {u"NID: Absent"_s, u"NID: Present"_s}, {{u"NID"_s, u"Present"_s}}, {}},
    {"first_occurrence_in_line_counts", kPots, {u"Job# 12 Job# 34"_s}, {{u"JobNum"_s, u" 12 "_s}}, {}},
    {"reports_in_keyword_order_then_parse_goes_on", kPots, {u"Load Coils: x T-G 1 V"_s, u"MTU: None"_s},
     {{u"MTU"_s, u"None"_s}}, {u" T-G voltage"_s, u"Load Coils:"_s}},
};

class PotsParserCases : public PotsParser, public ::testing::WithParamInterface<Case> {};

TEST_P(PotsParserCases, StoresRowAndReports)
{
    const Case& c = GetParam();
    parse(c.lines, c.mode);
    expectSingleRow(results(), c.mode, c.expected);
    QStringList reports;
    for (const QString& item : c.reports)
        reports << Report(item);
    EXPECT_EQ(ui.reports, reports);
}

INSTANTIATE_TEST_SUITE_P(Actions, PotsParserCases, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------------------

TEST_F(PotsParser, EmptyBufferGivesIdentificationOnly)
{
    parse({}, kVf);
    expectSingleRow(results(), kVf, {});
    EXPECT_TRUE(ui.reports.isEmpty());
    EXPECT_TRUE(session.replyLines.isEmpty());
}

TEST_F(PotsParser, LeavesTheLineBufferUnchanged)
{
    const QStringList lines = {u"  *Load Coils: 2"_s, u"T-G 5.0 VDC"_s, u"[0.5 VAC]"_s};
    parse(lines, kPots);
    EXPECT_EQ(session.replyLines, lines);
}

TEST_F(PotsParser, PotsAndVfDifferOnlyInTestTypeAndVfItems)
{
    const QStringList lines = kPotsLines + kVfLines;
    parse(lines, kPots);
    parse(lines, kVf);
    const QList<Row> rows = results();
    ASSERT_EQ(rows.size(), 2);
    for (auto it = rows[0].begin(); it != rows[0].end(); ++it) {
        const QString& column = it.key();
        const std::string name = column.toStdString();
        if (column == u"TestType") {
            EXPECT_EQ(Text(rows[0], column), u"POTS"_s);
            EXPECT_EQ(Text(rows[1], column), u"VF-AT"_s);
        } else if (kVfColumns.contains(column)) {
            EXPECT_EQ(Text(rows[0], column), u"<null>"_s) << name;
            EXPECT_NE(Text(rows[1], column), u"<null>"_s) << name;
        } else {
            EXPECT_EQ(Text(rows[0], column), Text(rows[1], column)) << name;
        }
    }
    EXPECT_TRUE(ui.reports.isEmpty());
}

TEST_F(PotsParser, ReportIsFiveLinesNamingTheTestAndTheItem)
{
    setBuffer({u"T-G 5.0 VDC"_s, u"Load Coils: x"_s});
    intake->parsePotsTest(u"N1"_s, u"12"_s, 7, kPots, kWhen);
    // A voltage item is named by its label, which begins with a blank: two blanks after "Test:".
    EXPECT_EQ(ui.reports, (QStringList{u"Unable to parse data item: \r\nWire Center: N1\r\nCable: 12\r\nPair: 7\r\nTest:  T-G voltage"_s,
                                       u"Unable to parse data item: \r\nWire Center: N1\r\nCable: 12\r\nPair: 7\r\nTest: Load Coils:"_s}));
    const QList<Row> rows = results();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(Text(rows[0], u"DCVTG"_s), u"5"_s);
    EXPECT_EQ(Text(rows[0], u"ACVTG"_s), u"<null>"_s);
}

// The set writes a point whatever the locale; a log written by hand may hold the locale's comma.
TEST_F(PotsParser, CommaLocaleReadsPointAndCommaVoltages)
{
    session.fmt.decimalSeparator = u',';
    parse({u"T-R 0,5 VDC"_s, u"1,25 VAC"_s, u"T-G 2.5 VDC"_s, u"0.1 VAC"_s}, kPots);
    expectSingleRow(results(), kPots,
                    {{u"DCVTR"_s, u"0.5"_s}, {u"ACVTR"_s, u"1.25"_s}, {u"DCVTG"_s, u"2.5"_s}, {u"ACVTG"_s, u"0.1"_s}});
    EXPECT_TRUE(ui.reports.isEmpty());
}

}  // namespace
