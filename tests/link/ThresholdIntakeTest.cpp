// Threshold intake: SETF lines into Threshold rows, the debug listing, and what an intake that
// fails part way leaves behind.

#include "link/ThresholdIntake.h"

#include "core/Errors.h"
#include "link/ThresholdLine.h"
#include "support/StoreFixture.h"

#include <QFile>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace lx;
using namespace lx::testing;
using namespace Qt::Literals::StringLiterals;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

namespace {

// Ends every line with CR LF, the last one included, so {"a", "b"} becomes "a\r\nb\r\n".
QString joined(const QStringList& lines)
{
    QString text;
    for (const QString& l : lines)
        text += l + u"\r\n"_s;
    return text;
}

// Returns "<missing>" for a file that cannot be opened, so an absent file never compares equal to
// an empty one.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Each test gets a fresh store and a fake user interface; SetUp puts the session in debug mode so
// both debug files land in the test's temporary folder.
class ThresholdIntakeTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        session.workFolder = dir.path();
        session.debugging = true;
        // Built only after StoreFixture::SetUp, since the intake keeps the session, the data
        // module and the fake interface it is given.
        thresholds = std::make_unique<ThresholdIntake>(session, *dm, ui);
        dm->thresholds.open();
        // Counts every change notice of the table, which is how the tests see whether the
        // Thresholds grid was released after an intake.
        dm->thresholds.setChangeListener([this] { ++refreshes; });
        ui.setBusyCursor(true);  // as "Get Thresholds" leaves it
    }

    // The whole dump goes in as one CR LF joined text, the form parseThresholds reads.
    void parse(const QStringList& lines) { thresholds->parseThresholds(joined(lines)); }
    QList<Row> rows() { return rowsOf(dm->thresholds); }
    // Reads thresh.txt as Latin-1 text; when the file is absent the result is "<missing>", and
    // when it is present but empty the result is an empty string.
    QString listing() { return QString::fromLatin1(ReadAll(dir.filePath(u"thresh.txt"_s))); }
    // A command the intake never touched reads as disabled here; tests that must tell "untouched"
    // from "disabled" check contains instead.
    bool exportEnabled() const { return ui.commandEnabled.value(Command::ExportData, false); }

    std::unique_ptr<ThresholdIntake> thresholds;
    int refreshes = 0;  // the Thresholds grid following the table
};

// One dump line: the row it gives (none when threshold is null) and its listing line.
struct LineCase {
    const char* name;
    QString line;
    int id;
    // A null QString (written {}) means no row is expected, while u""_s expects a row whose
    // Threshold is empty, as in name_only_blanks_gives_an_empty_name.
    QString threshold;  // null: no row
    QString setting, rangeHi, rangeLo;
    QString listing;  // null: not a SETF line
    friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
};

// Worked example: "SETF 17=13(Atten. 28 KHz, Max;0 - 60)" stores id 17, Setting "13", RangeHi "60"
// and RangeLo "0". Its listing line prints the value with one decimal, "13.0", and repeats the
// text after the ";" up to the ")". With 12345, four significant digits turn the listing value
// into "1.235E4" while the row keeps "12345".
const LineCase kLineCases[] = {
    {"name_rewrites", u"SETF 14=8.5(Thresh. Loss, Hi;0 - 20)"_s, 14, u"Threshold Loss - Hi"_s, u"8.5"_s, u"20"_s,
     u"0"_s, u"14,8.5,Threshold Loss - Hi,0 - 20)"_s},
    {"attenuation", u"SETF 17=13(Atten. 28 KHz, Max;0 - 60)"_s, 17, u"Attenuation 28 KHz - Max"_s, u"13"_s,
     u"60"_s, u"0"_s, u"17,13.0,Attenuation 28 KHz - Max,0 - 60)"_s},
    {"setting_in_shortest_form", u"SETF 15=0.50(Thresh. Loss, Lo;0 - 20)"_s, 15, u"Threshold Loss - Lo"_s,
     u"0.5"_s, u"20"_s, u"0"_s, u"15,0.5,Threshold Loss - Lo,0 - 20)"_s},
    {"negative_values", u"SETF 27=-2.5(Thresh. Temp. Offset;-20 - 20)"_s, 27, u"Threshold Temp. Offset"_s,
     u"-2.5"_s, u"20"_s, u"-20"_s, u"27,-2.5,Threshold Temp. Offset,-20 - 20)"_s},
    {"range_0_to_100", u"SETF 8=95(Cap. Balance, Min;0 - 100)"_s, 8, u"Cap. Balance - Min"_s, u"95"_s,
     u"100"_s, u"0"_s, u"8,95.0,Cap. Balance - Min,0 - 100)"_s},
    // The bullet is removed; the listing keeps the blank it leaves, the row is trimmed.
    {"bullet_removed", u"SETF 26=5(\u2022 Ringer Count, Max;0 - 10)"_s, 26, u"Ringer Count - Max"_s, u"5"_s,
     u"10"_s, u"0"_s, u"26,5.0, Ringer Count - Max,0 - 10)"_s},
    {"name_only_a_bullet_gives_no_row", u"SETF 30=1(\u2022;0 - 5)"_s, 30, {}, {}, {}, {}, u"30,1.0,,0 - 5)"_s},
    {"name_only_blanks_gives_an_empty_name", u"SETF 31=1(   ;0 - 5)"_s, 31, u""_s, u"1"_s, u"5"_s, u"0"_s,
     u"31,1.0,   ,0 - 5)"_s},
    // The first ")" lies in the name, before the ";": no range.
    {"parenthesis_in_the_name", u"SETF 3=1(Res (T-R);0 - 5)"_s, 3, u"Res (T-R)"_s, u"1"_s, u""_s, u""_s,
     u"3,1.0,Res (T-R),"_s},
    // Without ";" the name is empty and the range text runs from the start of the line.
    {"no_semicolon", u"SETF 4=2(Name)"_s, 4, {}, {}, {}, {}, u"4,2.0,,SETF 4=2(Name)"_s},
    {"range_without_dash", u"SETF 5=1(X;0..60)"_s, 5, u"X"_s, u"1"_s, u"..60"_s, u""_s, u"5,1.0,X,0..60)"_s},
    {"value_with_blanks_and_exponent", u"SETF 6= 1E3 (X;0 - 1)"_s, 6, u"X"_s, u"1000"_s, u"1"_s, u"0"_s,
     u"6,1000.0,X,0 - 1)"_s},
    {"character_5_is_not_read", u"SETFx7=1(X;0 - 1)"_s, 7, u"X"_s, u"1"_s, u"1"_s, u"0"_s, u"7,1.0,X,0 - 1)"_s},
    {"five_digits_before_the_point", u"SETF 12=12345(Loop Res.;0 - 99999)"_s, 12, u"Loop Res."_s, u"12345"_s,
     u"99999"_s, u"0"_s, u"12,1.235E4,Loop Res.,0 - 99999)"_s},
    // Text longer than its column is cut: Threshold 50, Setting 20, RangeHi and RangeLo 10.
    {"widths_cut_by_the_store", u"SETF 9=1.23456789012345E-300(%1;123456789012 - 123456789012)"_s.arg(QString(60, u'N')),
     9, QString(50, u'N'), u"1.23456789012345E-30"_s, u"1234567890"_s, u"1234567890"_s,
     u"9,0.0,%1,123456789012 - 123456789012)"_s.arg(QString(60, u'N'))},
    {"lower_case_setf_passed_over", u"setf 1=2(X;0 - 1)"_s, 0, {}, {}, {}, {}, {}},
    {"blank_before_setf_passed_over", u" SETF 1=2(X;0 - 1)"_s, 0, {}, {}, {}, {}, {}},
    {"sets_passed_over", u"SETS 9=ON"_s, 0, {}, {}, {}, {}, {}},
};

class ThresholdLineTest : public ThresholdIntakeTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ThresholdLineTest, GivesItsRowAndListingLine)
{
    const LineCase& c = GetParam();
    // The SETF line is wrapped in "DUMP" and "$" so that it stands in the middle of a reply, as
    // the set sends it.
    parse({u"DUMP"_s, c.line, u"$"_s});
    const QList<Row> stored = rows();
    if (c.threshold.isNull()) {
        EXPECT_TRUE(stored.isEmpty());
    } else {
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(Text(stored[0], u"Thresh_ID"_s), QString::number(c.id));
        EXPECT_EQ(Text(stored[0], u"Threshold"_s), c.threshold);
        EXPECT_EQ(Text(stored[0], u"Setting"_s), c.setting);
        EXPECT_EQ(Text(stored[0], u"RangeHi"_s), c.rangeHi);
        EXPECT_EQ(Text(stored[0], u"RangeLo"_s), c.rangeLo);
    }
    // A reply with no SETF line still leaves a listing file, but an empty one, since a missing
    // file would read as "<missing>".
    EXPECT_EQ(listing(), c.listing.isNull() ? QString() : c.listing + u"\r\n"_s);
    // Export is enabled exactly when the intake stored at least one row.
    EXPECT_EQ(exportEnabled(), !stored.isEmpty());
    EXPECT_EQ(ui.page, 1);
}

INSTANTIATE_TEST_SUITE_P(Lines, ThresholdLineTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ThresholdIntakeTest, WritesTheDebugFilesInTheSetsCodePage)
{
    // Only SETF lines reach the listing; the raw file gets every line, the empty one and "$"
    // included.
    const QStringList dump = {u"DUMP"_s, u"VERSION 2.61"_s, u"SETF 1=3(Thresh. DC Volts T-G, Max;0 - 60)"_s,
                              u"SETF 26=5(\u2022 Ringer Count, Max;0 - 10)"_s, u""_s, u"$"_s};
    parse(dump);
    // In the raw file the bullet is written back as the single byte the set sent, not as UTF-8.
    EXPECT_EQ(ReadAll(dir.filePath(u"thresh_raw.txt"_s)),
              "DUMP\r\nVERSION 2.61\r\nSETF 1=3(Thresh. DC Volts T-G, Max;0 - 60)\r\n"
              "SETF 26=5(\x95 Ringer Count, Max;0 - 10)\r\n\r\n$\r\n");
    EXPECT_EQ(ReadAll(dir.filePath(u"thresh.txt"_s)),
              "1,3.0,Threshold DC Volts T-G - Max,0 - 60)\r\n26,5.0, Ringer Count - Max,0 - 10)\r\n");
}

TEST_F(ThresholdIntakeTest, WritesNoDebugFilesOutsideDebugMode)
{
    session.debugging = false;
    // Without debug mode, a bare SETF line with no "DUMP" or "$" is still stored.
    parse({u"SETF 1=3(X;0 - 60)"_s});
    EXPECT_EQ(rows().size(), 1);
    EXPECT_FALSE(QFile::exists(dir.filePath(u"thresh_raw.txt"_s)));
    EXPECT_FALSE(QFile::exists(dir.filePath(u"thresh.txt"_s)));
}

TEST_F(ThresholdIntakeTest, ADumpReplacesTheLastOne)
{
    parse({u"SETF 1=3(A;0 - 1)"_s, u"SETF 2=4(B;0 - 1)"_s});
    ASSERT_EQ(rows().size(), 2);
    // The command record and the page are reset so that only the second intake's effect on them is
    // observed.
    ui.commandEnabled.clear();
    ui.page = 0;

    // A dump with no SETF line still empties the table, so no row from the first dump survives.
    parse({u"Lintrex Threshold Settings"_s, u"END OF DUMP"_s, u"$"_s});  // no SETF lines
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(ui.commandEnabled.contains(Command::ExportData));  // neither enabled nor disabled
    EXPECT_EQ(ui.page, 1);
    EXPECT_EQ(ui.busy, false);
    EXPECT_EQ(refreshes, 2);  // once per intake, when the displays follow the table again
}

// The set writes its values with a point whatever the locale; the table shows them in the
// user's locale.
TEST_F(ThresholdIntakeTest, ACommaLocaleReadsTheSetsPoints)
{
    // With a comma locale, the intake accepts both the set's point ("8.5") and a comma ("0,50").
    // The stored text uses the comma in both cases.
    session.fmt.decimalSeparator = u',';
    parse({u"SETF 14=8.5(Thresh. Loss, Hi;0 - 20)"_s, u"SETF 15=0,50(Thresh. Loss, Lo;0 - 20)"_s,
           u"SETF 27=-2.5(Thresh. Temp. Offset;-20 - 20)"_s});
    const QList<Row> stored = rows();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(Text(stored[0], u"Setting"_s), u"8,5"_s);
    EXPECT_EQ(Text(stored[1], u"Setting"_s), u"0,5"_s);
    EXPECT_EQ(Text(stored[2], u"Setting"_s), u"-2,5"_s);
}

// An intake that stops at a line it cannot read.
struct FailureCase {
    const char* name;
    QString line;
    QChar decimalSeparator;
    // Besides the message, the case's decimal separator is set before parsing, so a line can fail
    // under one locale and not another.
    QString message;  // empty: the store's key violation
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

// no_parenthesis and no_equals_sign show how the value and the id are cut: text that is absent
// turns into an empty string, which then fails conversion. duplicate_id reuses id 1, which the
// first line of each dump has already stored.
const FailureCase kFailureCases[] = {
    {"id_not_a_number", u"SETF x=1(B;0 - 1)"_s, u'.', u"'x' is not a valid integer value"_s},
    {"id_with_a_blank", u"SETF 5 =1(B;0 - 1)"_s, u'.', u"'5 ' is not a valid integer value"_s},
    {"no_equals_sign", u"SETF 5(B;0 - 1)"_s, u'.', u"'' is not a valid integer value"_s},
    {"value_not_a_number", u"SETF 5=abc(B;0 - 1)"_s, u'.', u"'abc' is not a valid floating point value"_s},
    {"empty_value", u"SETF 5=(B;0 - 1)"_s, u'.', u"'' is not a valid floating point value"_s},
    {"no_parenthesis", u"SETF 5=3"_s, u'.', u"'' is not a valid floating point value"_s},
    {"text_under_a_comma_locale", u"SETF 5=8,5x(B;0 - 1)"_s, u',', u"'8,5x' is not a valid floating point value"_s},
    {"duplicate_id", u"SETF 1=2(B;0 - 1)"_s, u'.', {}},
};

class ThresholdFailureTest : public ThresholdIntakeTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ThresholdFailureTest, KeepsEarlierRowsAndRestoresCursorAndGrid)
{
    const FailureCase& c = GetParam();
    session.fmt.decimalSeparator = c.decimalSeparator;
    // The failing line sits between two good ones, so the tests see both that the row before it is
    // kept and that the row after it (id 9) is never reached.
    const QStringList dump = {u"SETF 1=3(A;0 - 1)"_s, c.line, u"SETF 9=4(C;0 - 1)"_s};
    // An empty message selects the store's key violation; every other case must throw ConvertError
    // with exactly that text.
    if (c.message.isEmpty())
        EXPECT_THROW(parse(dump), StoreError);
    else
        EXPECT_THAT([&] { parse(dump); }, ThrowsMessage<ConvertError>(StrEq(c.message.toStdString())));

    const QList<Row> stored = rows();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(Text(stored[0], u"Threshold"_s), u"A"_s);
    // The raw file is written before any line is parsed, so it exists after a failure, while the
    // listing is written only when the intake completes.
    EXPECT_TRUE(QFile::exists(dir.filePath(u"thresh_raw.txt"_s)));
    EXPECT_FALSE(QFile::exists(dir.filePath(u"thresh.txt"_s)));
    EXPECT_FALSE(exportEnabled());
    // The page stays 0, the value the fixture starts with, because a failed intake never switches
    // pages.
    EXPECT_EQ(ui.page, 0);
    // What an unfinished intake used to leave behind: the grid frozen and the hourglass on.
    EXPECT_EQ(ui.busy, false);
    // One refresh shows the grid was handed back to the table even though the intake threw.
    // isEditing shows that no half-made row is left open.
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(dm->thresholds.isEditing());
}

INSTANTIATE_TEST_SUITE_P(Failures, ThresholdFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The listing's number form: one decimal, at most four significant digits.
struct FixedCase {
    double value;
    const char* text;
};

const FixedCase kFixedCases[] = {
    {0, "0.0"},          {3, "3.0"},           {8.5, "8.5"},         {-2.5, "-2.5"},
    {0.25, "0.3"},       {1.25, "1.3"},        {0.05, "0.1"},        {0.04, "0.0"},
    {-0.04, "0.0"},      {1e-5, "0.0"},        {1.23456, "1.2"},     {123.45, "123.5"},
    {1502, "1502.0"},    {9999.4, "9999.0"},   {9999.96, "1E4"},     {12345, "1.235E4"},
    {99999, "1E5"},      {-12345, "-1.235E4"}, {1.5e20, "1.5E20"},
};

TEST(FixedFloatTextTest, OneDecimalFourSignificantDigits)
{
    // Default FormatSettings give a point as the separator; streaming the value names the failing
    // number in the report.
    for (const FixedCase& c : kFixedCases)
        EXPECT_EQ(fixedFloatText(c.value, 4, 1, FormatSettings{}), QString::fromLatin1(c.text)) << c.value;
    FormatSettings comma;
    comma.decimalSeparator = u',';
    // A comma locale changes the separator in the exponent form as well.
    EXPECT_EQ(fixedFloatText(8.5, 4, 1, comma), u"8,5"_s);
    EXPECT_EQ(fixedFloatText(12345, 4, 1, comma), u"1,235E4"_s);
}

}  // namespace
