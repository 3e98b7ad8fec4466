// Black-box tests of the DSL test parser: the lines of one DSL test in the line buffer, one
// Results row out, and a parse-failure report for every item that cannot be read.
//
// Most items stand on their keyword's line at a fixed distance from the keyword. The AC
// voltage, the temperature and the loss-table values stand on the line below, the HDSL
// 196 kHz losses on the line above, each at a column taken from where the keyword stands in
// its own line (after leading blanks and a failure star are taken off that line).

#include "support/StoreFixture.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace lx;
using namespace Qt::Literals::StringLiterals;
using lx::testing::Row;
using lx::testing::Text;

namespace {

// The identification every case is parsed with.
const QString kWc = u"CO12"_s;
const QString kCable = u"0070"_s;
constexpr int kPair = 100;
const DateTime kWhen{QDate(2015, 11, 5), QTime(8, 8, 44)};

using Columns = std::vector<std::pair<QString, QString>>;  // column -> value as text

// The report the user sees when an item of a test of kWc/kCable/kPair cannot be read.
QString Report(const QString& item)
{
    return u"Unable to parse data item: \r\nWire Center: CO12\r\nCable: 0070\r\nPair: 100\r\nTest: "_s + item;
}

// The one stored row holds the identification, the listed values, and null everywhere else.
void expectSingleRow(const QList<Row>& rows, const Columns& expected)
{
    ASSERT_EQ(rows.size(), 1);
    const Row& row = rows.first();
    Columns all = {{u"Cable"_s, kCable},
                   {u"Pair"_s, u"100"_s},
                   {u"TestDate"_s, u"2015-11-05 08:08:44"_s},
                   {u"TestType"_s, u"DSL"_s},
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

class DslParser : public lx::testing::StoreFixture {
protected:
    void parse(const QStringList& lines)
    {
        setBuffer(lines);
        intake->parseDslTest(kWc, kCable, kPair, kWhen);
    }
};

// ---------------------------------------------------------------------------------------
// The action table, one keyword behaviour per case.

struct Case {
    const char* name;
    QStringList lines;
    Columns expected;     // every column not listed (besides the identification) stays null
    QStringList reports;  // items named by the parse-failure reports, in order
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

const Case kCases[] = {
    // Items kept exactly as cut, blanks included.
    {"serial_number_twenty_characters_untrimmed", {u"Serial Number:  1234567890ABCDEFGHIJ"_s},
     {{u"TESN"_s, u" 1234567890ABCDEFGHI"_s}}, {}},
    {"software_version_ten_characters_untrimmed", {u"Software Version:  V2.61 build 7"_s},
     {{u"Version"_s, u" V2.61 bui"_s}}, {}},
    {"job_number_four_characters_untrimmed", {u"Job# 00427"_s}, {{u"JobNum"_s, u" 004"_s}}, {}},
    {"tip_distance_keeps_blank_after_colon", {u"Tip: 1234 ft"_s}, {{u"DistT"_s, u" 1234 ft"_s}}, {}},
    {"ring_distance_twelve_characters", {u"Ring:  987 ft open"_s}, {{u"DistR"_s, u"  987 ft ope"_s}}, {}},
    {"cap_balance_seven_characters", {u"Cap. Balance: 99.5 % ok"_s}, {{u"CapBal"_s, u" 99.5 %"_s}}, {}},

    // Thresholds: predefined when "Pred" stands anywhere in the line (case matters).
    {"thresholds_predefined", {u"Thresh. Set: Pred"_s}, {{u"PredThresh"_s, u"Predefined"_s}}, {}},
    {"thresholds_custom_lowercase_pred", {u"Thresh. predefined"_s}, {{u"PredThresh"_s, u"Custom"_s}}, {}},

    // Integers.
    {"side_integer", {u"Side: 2"_s}, {{u"Side"_s, u"2"_s}}, {}},
    {"side_not_integer_reported", {u"Side: A"_s}, {}, {u"Side:"_s}},
    {"load_coils_integer_stored_as_text", {u"Load Coils: 2"_s}, {{u"LC"_s, u"2"_s}}, {}},
    {"load_coils_three_characters", {u"Load Coils: 1234"_s}, {{u"LC"_s, u"12"_s}}, {}},
    {"load_coils_more_than_six_reported", {u"Load Coils: >6"_s}, {}, {u"Load Coils:"_s}},

    // Trimmed text items, each cut to its width first.
    {"segment_four_characters", {u"Segment: 1234"_s}, {{u"Segment"_s, u"123"_s}}, {}},
    {"cable_type_fifteen_characters", {u"Cable Type: PIC Filled 24ga x"_s}, {{u"CableType"_s, u"PIC Filled 24g"_s}}, {}},
    {"distance_to_load_ten_characters", {u"Dist. to Load: 4500 ft approx"_s}, {{u"Dist2Load"_s, u"4500 ft ap"_s}}, {}},
    {"metallic_noise_twelve_characters", {u"Nm:  12.5 dBrnC0"_s}, {{u"NM"_s, u"12.5 dBrnC"_s}}, {}},
    {"power_influence_twelve_characters", {u"P.I.:  80.5 dBrnC0"_s}, {{u"PI"_s, u"80.5 dBrnC"_s}}, {}},
    {"longitudinal_balance_ten_characters", {u"Long. Balance: 62 dB good"_s}, {{u"LongBal"_s, u"62 dB goo"_s}}, {}},
    {"frequency_eight_characters", {u"Freq.: 1004.5 Hz"_s}, {{u"Freq"_s, u"1004.5"_s}}, {}},
    {"wblb_five_characters", {u"WBLB: 12.5dB"_s}, {{u"WBLB"_s, u"12.5"_s}}, {}},
    {"voice_band_resistances_to_line_end",
     {u"Loop Resistance: 1250 Ohm"_s, u"Tip Resistance: 620 Ohm"_s, u"Ring Resistance: 630 Ohm"_s,
      u"Ground Resistance: 25 MOhm"_s, u"Resist. Unbalance: 1.6 %"_s},
     {{u"LoopRes"_s, u"1250 Ohm"_s},
      {u"TipRes"_s, u"620 Ohm"_s},
      {u"RingRes"_s, u"630 Ohm"_s},
      {u"GndRes"_s, u"25 MOhm"_s},
      {u"ResUnbal"_s, u"1.6 %"_s}},
     {}},
    {"loss_to_line_end", {u"Loss: -3.2 dB"_s}, {{u"Loss"_s, u"-3.2 dB"_s}}, {}},
    {"long_value_cut_to_column_width", {u"Loss: 123456789012345678901234 dB"_s},
     {{u"Loss"_s, u"12345678901234567890"_s}}, {}},

    // Wide-band noise: the unit in the line picks the column, E before F before G.
    {"wb_noise_e", {u"WB Noise 30 dBrnE"_s}, {{u"WBNoiseE"_s, u"30 dBrnE"_s}}, {}},
    {"wb_noise_f_wins_over_g", {u"WB Noise dBrnG 31 dBrnF"_s}, {{u"WBNoiseF"_s, u"dBrnG 31 dBrnF"_s}}, {}},
    {"wb_noise_g", {u"WB Noise: 28 dBrnG"_s}, {{u"WBNoiseG"_s, u"28 dBrnG"_s}}, {}},
    {"wb_noise_without_weighting", {u"WB Noise 40 dBrn"_s}, {{u"WBNoise"_s, u"40 dBrn"_s}}, {}},

    // Gauge from the keyword's line, temperature from the line below, both from column p-3
    // (which lies before the line's start when the gauge opens the line).
    {"gauge_and_temperature_below", {u"26 AWG"_s, u"  70 Deg Fahr"_s},
     {{u"Guage"_s, u"26"_s}, {u"Temp"_s, u"70 Deg F"_s}}, {}},

    // Tip-to-ground, ring-to-ground and tip-to-ring: a resistance when "OHM" stands in the
    // line, otherwise a DC voltage here and the AC voltage on the next line.
    {"tip_ground_voltage", {u"T-G  -1.03 VDC"_s, u"[0.58 VAC]"_s},
     {{u"DCVTG"_s, u"-1.03"_s}, {u"ACVTG"_s, u"0.58"_s}}, {}},
    {"ring_ground_voltage", {u"R-G -48.2 VDC"_s, u"  1.25 VAC"_s},
     {{u"DCVRG"_s, u"-48.2"_s}, {u"ACVRG"_s, u"1.25"_s}}, {}},
    {"tip_ring_voltage", {u"T-R 47.6 VDC"_s, u"0.08 VAC"_s}, {{u"DCVTR"_s, u"47.6"_s}, {u"ACVTR"_s, u"0.08"_s}}, {}},
    {"ac_read_from_keyword_column", {u"Volt T-G 48.0 VDC"_s, u"1.5  2.25 VAC"_s},
     {{u"DCVTG"_s, u"48"_s}, {u"ACVTG"_s, u"2.25"_s}}, {}},
    {"ac_brackets_and_stars_dropped", {u"T-G 5 VDC"_s, u"[*-0.75] VAC"_s},
     {{u"DCVTG"_s, u"5"_s}, {u"ACVTG"_s, u"-0.75"_s}}, {}},
    {"tip_ground_resistance", {u"T-G  103.0 MOHM"_s, u"0.5 VAC"_s}, {{u"RESTG"_s, u"103.0 MOHM"_s}}, {}},
    {"ring_ground_resistance_fifteen_characters", {u"R-G 1234567890123456789 OHM"_s},
     {{u"RESRG"_s, u"12345678901234"_s}}, {}},
    {"tip_ring_resistance", {u"T-R >999.9 MOHM"_s}, {{u"RESTR"_s, u">999.9 MOHM"_s}}, {}},
    {"lowercase_ohm_is_a_voltage_line", {u"T-G 5.2 Mohm"_s, u"0.5 VAC"_s}, {}, {u" T-G voltage"_s}},
    {"dc_stored_before_missing_ac_fails", {u"T-G 5.0 VDC"_s, u"no reading"_s}, {{u"DCVTG"_s, u"5"_s}},
     {u" T-G voltage"_s}},
    {"ac_left_of_keyword_column_fails", {u"Volt R-G 48.0 VDC"_s, u"0.5 VAC"_s}, {{u"DCVRG"_s, u"48"_s}},
     {u" R-G voltage"_s}},
    {"no_vdc_stores_nothing", {u"T-R 47.6 V"_s, u"0.08 VAC"_s}, {}, {u" T-R voltage"_s}},
    {"vdc_right_after_keyword_stores_nothing", {u"T-G VDC"_s, u"1.0 VAC"_s}, {}, {u" T-G voltage"_s}},
    {"dc_not_a_number_stores_nothing", {u"R-G abc VDC"_s, u"1.0 VAC"_s}, {}, {u" R-G voltage"_s}},

    // HDSL margins; the Up rows take the 196 kHz loss from the line above, from column p.
    {"hdsl2_up_and_loss_above", {u"196kHz:-22.1 dB"_s, u"Margin HDSL2 Up. 6 dB"_s},
     {{u"HDSL2Up"_s, u"6 dB"_s}, {u"WBLoss196_2"_s, u"-22.1 dB"_s}}, {}},
    {"hdsl4_up_and_loss_above", {u"  -23.4 dB"_s, u"HDSL4 Up. 3 dB"_s},
     {{u"HDSL4Up"_s, u"3 dB"_s}, {u"WBLoss196_4"_s, u"-23.4 dB"_s}}, {}},
    {"hdsl_down", {u"HDSL2 Dn. 5 dB"_s, u"HDSL4 Dn.  4 dB"_s}, {{u"HDSL2Dn"_s, u"5 dB"_s}, {u"HDSL4Dn"_s, u"4 dB"_s}},
     {}},
    // On the first line there is no line above: the margins are stored, each loss reported.
    {"hdsl_up_on_first_line", {u"HDSL2 Up. 6 dB HDSL4 Up. 3 dB"_s},
     {{u"HDSL2Up"_s, u"6 dB HDSL4 Up. 3 dB"_s}, {u"HDSL4Up"_s, u"3 dB"_s}}, {u"HDSL2 Up."_s, u"HDSL4 Up."_s}},

    // Loss table: each frequency row's value stands on the line below it.
    {"loss_table_rows",
     {u"28  KHz"_s, u"-1.0 dB"_s, u"32  KHz"_s, u"-1.1 dB"_s, u"40  KHz"_s, u"-1.2 dB"_s, u"82  KHz"_s,
      u"-1.3 dB"_s, u"138  KHz"_s, u"-1.4 dB"_s, u"196  KHz"_s, u"-1.5 dB"_s, u"772  KHz"_s, u"-1.6 dB"_s,
      u"1100  KHz"_s, u"-1.7 dB"_s},
     {{u"WBLoss28"_s, u"-1.0 dB"_s},
      {u"WBLoss32"_s, u"-1.1 dB"_s},
      {u"WBLoss40"_s, u"-1.2 dB"_s},
      {u"WBLoss82"_s, u"-1.3 dB"_s},
      {u"WBLoss138"_s, u"-1.4 dB"_s},
      {u"WBLoss196"_s, u"-1.5 dB"_s},
      {u"WBLoss772"_s, u"-1.6 dB"_s},
      {u"WBLoss1100"_s, u"-1.7 dB"_s}},
     {}},
    {"loss_value_from_eight_columns_left", {u"WB Loss    138  KHz"_s, u"123-18.7 dB"_s},
     {{u"WBLoss138"_s, u"-18.7 dB"_s}}, {}},
    // "196  KHz" is a loss-table row only right after the 138 kHz row (its value between);
    // near the HDSL margins it is passed over.
    {"196_without_138_two_above_is_passed_over",
     {u"Job# 0042"_s, u"WB Noise 30 dBrn"_s, u"196  KHz"_s, u"-22.1 dB"_s, u"HDSL2 Up. 6 dB"_s},
     {{u"JobNum"_s, u" 004"_s}, {u"WBNoise"_s, u"30 dBrn"_s}, {u"HDSL2Up"_s, u"6 dB"_s}, {u"WBLoss196_2"_s, u"-22.1 dB"_s}},
     {}},
    {"196_with_138_one_above_is_passed_over", {u"Job# 1"_s, u"138  KHz"_s, u"196  KHz"_s, u"-1.5 dB"_s},
     {{u"JobNum"_s, u" 1"_s}, {u"WBLoss138"_s, u"196  KHz"_s}}, {}},
    {"196_on_second_line_reported", {u"Job# 1"_s, u"196  KHz"_s, u"-1.5 dB"_s}, {{u"JobNum"_s, u" 1"_s}},
     {u"196  KHz"_s}},

    // Neighbour lines are used as stored: not left-trimmed, a leading star kept.
    {"temperature_line_keeps_its_star", {u"26 AWG"_s, u"*72 F"_s},
     {{u"Guage"_s, u"26"_s}, {u"Temp"_s, u"*72 F"_s}, {u"Failed"_s, u"Y"_s}}, {}},
    {"loss_above_keeps_its_star", {u"*  -22.1 dB"_s, u"HDSL2 Up. 6 dB"_s},
     {{u"HDSL2Up"_s, u"6 dB"_s}, {u"WBLoss196_2"_s, u"*  -22.1 dB"_s}, {u"Failed"_s, u"Y"_s}}, {}},
    {"keyword_column_from_trimmed_line_applied_to_untrimmed_next", {u"      Loss at  138  KHz"_s, u"  -18.7 dB"_s},
     {{u"WBLoss138"_s, u"-18.7 dB"_s}}, {}},
    // The appended empty line is the next line of the last real line.
    {"voltage_on_last_line_keeps_dc", {u"Job# 7"_s, u"T-G 5.0 VDC"_s}, {{u"JobNum"_s, u" 7"_s}, {u"DCVTG"_s, u"5"_s}},
     {u" T-G voltage"_s}},

    // Failed measurements: a star first after leading blanks marks the row, and the items
    // are read as if it were not there.
    {"star_after_blanks_marks_row", {u"  *Side: 2"_s}, {{u"Side"_s, u"2"_s}, {u"Failed"_s, u"Y"_s}}, {}},
    {"star_not_counted_in_positions", {u"* Serial Number: A1"_s}, {{u"TESN"_s, u"A1"_s}, {u"Failed"_s, u"Y"_s}}, {}},
    {"star_on_gauge_line", {u"*26 AWG"_s, u"72 F"_s},
     {{u"Guage"_s, u"26"_s}, {u"Temp"_s, u"72 F"_s}, {u"Failed"_s, u"Y"_s}}, {}},
    {"star_inside_line_does_not_mark", {u"Tip: 1200 ft*"_s}, {{u"DistT"_s, u" 1200 ft*"_s}}, {}},

    // Several lines and several items per line.
    {"later_line_wins", {u"Side: 1"_s, u"Side: 2"_s}, {{u"Side"_s, u"2"_s}}, {}},
    {"later_failure_keeps_earlier_value", {u"Side: 1"_s, u"Side: "_s}, {{u"Side"_s, u"1"_s}}, {u"Side:"_s}},
    {"first_occurrence_in_line_counts", {u"Tip: 100 ft Tip: 200 ft"_s}, {{u"DistT"_s, u" 100 ft Tip:"_s}}, {}},
    {"several_items_in_one_line", {u"Tip: 1200 ft Ring: 1190 ft"_s},
     {{u"DistT"_s, u" 1200 ft Rin"_s}, {u"DistR"_s, u" 1190 ft"_s}}, {}},
    {"reports_in_keyword_order_then_parse_goes_on", {u"Load Coils: x Side: y"_s, u"Nm: 10 dBrnC"_s},
     {{u"NM"_s, u"10 dBrnC"_s}}, {u"Side:"_s, u"Load Coils:"_s}},
};

class DslParserCases : public DslParser, public ::testing::WithParamInterface<Case> {};

TEST_P(DslParserCases, StoresRowAndReports)
{
    const Case& c = GetParam();
    parse(c.lines);
    expectSingleRow(results(), c.expected);
    QStringList reports;
    for (const QString& item : c.reports)
        reports << Report(item);
    EXPECT_EQ(ui.reports, reports);
}

INSTANTIATE_TEST_SUITE_P(Actions, DslParserCases, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------------------

TEST_F(DslParser, EmptyBufferGivesIdentificationOnlyAndOneEmptyLine)
{
    parse({});
    expectSingleRow(results(), {});
    EXPECT_TRUE(ui.reports.isEmpty());
    EXPECT_EQ(session.replyLines, QStringList{QString()});
}

TEST_F(DslParser, AppendsOneEmptyLineAndChangesNothingElse)
{
    const QStringList lines = {u"  *Side: 2"_s, u"T-G 5.0 VDC"_s, u"[0.5 VAC]"_s};
    parse(lines);
    EXPECT_EQ(session.replyLines, lines + QStringList{QString()});
}

TEST_F(DslParser, ReportIsFiveLinesNamingTheTestAndTheItem)
{
    setBuffer({u"Side: x"_s, u"R-G 1.0 VDC"_s});
    intake->parseDslTest(u"N1"_s, u"12"_s, 7, kWhen);
    // A voltage item is named by its label, which begins with a blank: two blanks after "Test:".
    EXPECT_EQ(ui.reports, (QStringList{u"Unable to parse data item: \r\nWire Center: N1\r\nCable: 12\r\nPair: 7\r\nTest: Side:"_s,
                                       u"Unable to parse data item: \r\nWire Center: N1\r\nCable: 12\r\nPair: 7\r\nTest:  R-G voltage"_s}));
    const QList<Row> rows = results();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(Text(rows[0], u"DCVRG"_s), u"1"_s);
    EXPECT_EQ(Text(rows[0], u"WC"_s), u"N1"_s);
}

// The set writes a point whatever the locale; a log written by hand may hold the locale's comma.
TEST_F(DslParser, CommaLocaleReadsPointAndCommaVoltages)
{
    session.fmt.decimalSeparator = u',';
    parse({u"T-G 1,5 VDC"_s, u"0,25 VAC"_s, u"R-G 1.5 VDC"_s, u"0.5 VAC"_s});
    expectSingleRow(results(),
                    {{u"DCVTG"_s, u"1.5"_s}, {u"ACVTG"_s, u"0.25"_s}, {u"DCVRG"_s, u"1.5"_s}, {u"ACVRG"_s, u"0.5"_s}});
    EXPECT_TRUE(ui.reports.isEmpty());
}

TEST_F(DslParser, EachCallStoresItsOwnRowAfterAPendingOne)
{
    // A row left being inserted is stored before the new one starts.
    dm->results.insert();
    dm->results.setText(u"WC"_s, u"OLD"_s);
    parse({u"Side: 1"_s});
    parse({u"Side: 2"_s});
    const QList<Row> rows = results();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(Text(rows[0], u"WC"_s), u"OLD"_s);
    EXPECT_EQ(Text(rows[1], u"Side"_s), u"1"_s);
    EXPECT_EQ(Text(rows[2], u"Side"_s), u"2"_s);
}

}  // namespace
