/*
 * Tests the text conversions: parseFloat, parseInt, parseDate and parseTime read text under a
 * FormatSettings and throw ConvertError on bad input, while floatText, floatChars, dateText,
 * timeText, dateTimeText and the batch helper DateTimeTexts write values back as text. Most cases
 * sit in tables that parameterised suites expand into one named test per row. Each test builds its
 * own FormatSettings; the expected results show that a default one reads and writes month-first
 * dates, 12-hour times and a point separator. Failures are checked against the exact message,
 * which quotes the input text.
 */
#include "core/Convert.h"
#include "core/Errors.h"

#include "support/StoreFixture.h"

#include <QLocale>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <cmath>
#include <optional>
#include <tuple>

using namespace lx;
using ::testing::StrEq;

namespace {

// Default settings; the tables treat their separator as the point.
FormatSettings point()
{
    return FormatSettings{};
}

// Only the separator changes; the date and time formats keep their defaults.
FormatSettings comma()
{
    FormatSettings f;
    f.decimalSeparator = u',';
    return f;
}

// One parseFloat input; commaLocale picks comma() instead of point() as the settings it is read
// under.
struct FloatCase {
    const char* name;
    const char16_t* text;
    bool commaLocale;
    std::optional<double> expected;  // nullopt: the reading fails
    // Lets gtest show a failing parameter by its name instead of a dump of its bytes.
    friend void PrintTo(const FloatCase& c, std::ostream* os) { *os << c.name; }
};

// Under a comma locale the point still reads, but text that mixes the point and the comma fails;
// grouping commas, units, inner blanks, a bare exponent and values that overflow a double (1e999)
// fail under any settings.
const FloatCase kFloatCases[] = {
    {"negative", u"-1.03", false, -1.03},
    {"plus_sign", u"+2.5", false, 2.5},
    {"integer", u"15", false, 15.0},
    {"leading_point", u".5", false, 0.5},
    {"trailing_point", u"7.", false, 7.0},
    {"exponent", u"1.5E3", false, 1500.0},
    {"negative_exponent", u"25e-2", false, 0.25},
    {"comma_locale", u"0,58", true, 0.58},
    {"point_under_comma_locale", u"0.58", true, 0.58},
    {"point_and_comma_under_comma_locale", u"1.2,3", true, std::nullopt},
    {"empty", u"", false, std::nullopt},
    {"sign_only", u"-", false, std::nullopt},
    {"unit", u"0.58 VAC", false, std::nullopt},
    {"thousands", u"1,234", false, std::nullopt},
    {"two_points", u"1.2.3", false, std::nullopt},
    {"bare_exponent", u"1E", false, std::nullopt},
    {"overflow", u"1e999", false, std::nullopt},
    {"inner_blank", u"1 2", false, std::nullopt},
    {"greater_than", u">999", false, std::nullopt},
};

class ParseFloatTest : public ::testing::TestWithParam<FloatCase> {};

// Each row either reads to its value or throws; "-" fails with the message "'-' is not a valid
// floating point value".
TEST_P(ParseFloatTest, ReadsOrFails)
{
    const FloatCase& c = GetParam();
    const FormatSettings f = c.commaLocale ? comma() : point();
    const QString text = QString::fromUtf16(c.text);
    if (c.expected) {
        EXPECT_DOUBLE_EQ(parseFloat(text, f), *c.expected);
    } else {
        EXPECT_THAT([&] { parseFloat(text, f); },
                    ::testing::ThrowsMessage<ConvertError>(
                        StrEq(("'" + text.toStdString() + "' is not a valid floating point value").c_str())));
    }
}

// The generator turns each row's name into the test's suffix, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ParseFloatTest, ::testing::ValuesIn(kFloatCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The test set writes its numbers with a point whatever the PC's locale; a log written by hand
// on the PC may hold the locale's own separator. Both read under every locale.
struct Locale {
    const char* name;
    char16_t decimalPoint;  // what Qt's locale data give
    friend void PrintTo(const Locale& l, std::ostream* os) { *os << l.name; }
};

// The separators are what Qt's locale data give for these names, and the test checks them before
// relying on them.
const Locale kLocales[] = {{"C", u'.'}, {"en_US", u'.'}, {"de_DE", u','}, {"fr_FR", u','}};

struct SetNumber {
    const char* name;
    const char16_t* text;
    std::optional<double> expected;  // nullopt: the reading fails
    bool localeComma = false;        // reads only where the locale's separator is the comma
    friend void PrintTo(const SetNumber& c, std::ostream* os) { *os << c.name; }
};

// "8,5" reads only under de_DE and fr_FR; under C and en_US it is expected to fail like any other
// bad text.
const SetNumber kSetNumbers[] = {
    {"point", u"8.5", 8.5},
    {"comma", u"8,5", 8.5, true},
    {"integer", u"12", 12.0},
    {"negative", u"-3.25", -3.25},
    {"text", u"8.5x", std::nullopt},
    {"two_separators", u"1.2,3", std::nullopt},
};

class SetNumberTest : public ::testing::TestWithParam<std::tuple<Locale, SetNumber>> {};

TEST_P(SetNumberTest, ReadsWithThePointAndTheLocalesSeparator)
{
    const auto& [locale, c] = GetParam();
    FormatSettings f;
    // The separator is taken from QLocale, and the ASSERT on the next line stops the case if Qt's
    // data differ from the table, since every expected result depends on it.
    f.decimalSeparator = QLocale(QString::fromLatin1(locale.name)).decimalPoint().at(0);
    ASSERT_EQ(f.decimalSeparator, QChar(locale.decimalPoint));
    const QString text = QString::fromUtf16(c.text);
    // A number is expected only when the row has one and, for comma-only rows, the locale's
    // separator is the comma: "8,5" expects 8.5 under de_DE but the throw under en_US.
    if (c.expected && (!c.localeComma || f.decimalSeparator == u',')) {
        EXPECT_DOUBLE_EQ(parseFloat(text, f), *c.expected);
    } else {
        EXPECT_THAT([&] { parseFloat(text, f); },
                    ::testing::ThrowsMessage<ConvertError>(
                        StrEq(("'" + text.toStdString() + "' is not a valid floating point value").c_str())));
    }
}

// Combine yields 4 locales times 6 texts, 24 tests named like de_DE_comma.
INSTANTIATE_TEST_SUITE_P(Locales, SetNumberTest,
                         ::testing::Combine(::testing::ValuesIn(kLocales), ::testing::ValuesIn(kSetNumbers)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) + "_" + std::get<1>(test.param).name;
                         });

}  // namespace

// Only an optional sign and decimal digits read: no blanks, hex prefix, currency sign or fraction,
// and the range is that of a 32-bit int.
TEST(Convert, ParseIntAcceptsSignAndDigitsOnly)
{
    EXPECT_EQ(parseInt(u"100"), 100);
    EXPECT_EQ(parseInt(u"-7"), -7);
    EXPECT_EQ(parseInt(u"+7"), 7);
    EXPECT_EQ(parseInt(u"2147483647"), 2147483647);
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
    EXPECT_EQ(parseInt(u"-2147483648"), -2147483647 - 1);
    // The streamed text names which input failed to throw.
    for (const char16_t* bad : {u"", u"-", u" 1", u"1 ", u"0x10", u"$10", u"1.0", u"2147483648", u">6", u"12a"})
        EXPECT_THROW(parseInt(bad), ConvertError) << QString::fromUtf16(bad).toStdString();
    EXPECT_THAT([] { parseInt(u"4a"); }, ::testing::ThrowsMessage<ConvertError>(StrEq("'4a' is not a valid integer value")));
}

// The field order comes from shortDateFormat, so the same text reads as different dates under
// month-first and day-first settings.
TEST(Convert, ParseDateFollowsTheShortDateFormat)
{
    FormatSettings mdy;
    FormatSettings dmy;
    dmy.shortDateFormat = QStringLiteral("d/M/yyyy");
    EXPECT_EQ(parseDate(u"1/14/2015", mdy), QDate(2015, 1, 14));
    EXPECT_EQ(parseDate(u"14/1/2015", dmy), QDate(2015, 1, 14));
    EXPECT_EQ(parseDate(u"11/5/2015", dmy), QDate(2015, 5, 11));
    EXPECT_EQ(parseDate(u"02/29/2016", mdy), QDate(2016, 2, 29));
    FormatSettings ymd;
    ymd.shortDateFormat = QStringLiteral("yyyy-MM-dd");
    EXPECT_EQ(parseDate(u"2015-01-14", ymd), QDate(2015, 1, 14));
    // Under yyyy-MM-dd a slash and single-digit month and day are still accepted.
    EXPECT_EQ(parseDate(u"2015/1/14", ymd), QDate(2015, 1, 14));
    // Under month-first settings "14/1/2015" fails on month 14, "2/30/2015" on a day that does not
    // exist and "0/1/2015" on month zero; trailing text fails too.
    for (const char16_t* bad : {u"", u"1/14", u"14/1/2015", u"2/30/2015", u"1-14-2015", u"1/14/2015 x", u"a/b/c", u"0/1/2015"})
        EXPECT_THROW(parseDate(bad, mdy), ConvertError) << QString::fromUtf16(bad).toStdString();
    EXPECT_THAT([&] { parseDate(u"Date", mdy); }, ::testing::ThrowsMessage<ConvertError>(StrEq("'Date' is not a valid date")));
}

// The AM/PM marker is read in any case; 12 AM is hour 0 and 12 PM hour 12, seconds may be left
// out, and a marker on an hour past 12 fails.
TEST(Convert, ParseTimeReadsTwelveAndTwentyFourHourTimes)
{
    EXPECT_EQ(parseTime(u"10:23:45 AM"), QTime(10, 23, 45));
    EXPECT_EQ(parseTime(u"8:08:44 pm"), QTime(20, 8, 44));
    EXPECT_EQ(parseTime(u"12:00:01 AM"), QTime(0, 0, 1));
    EXPECT_EQ(parseTime(u"12:30 PM"), QTime(12, 30));
    EXPECT_EQ(parseTime(u"23:59:59"), QTime(23, 59, 59));
    EXPECT_EQ(parseTime(u"7:05"), QTime(7, 5));
    for (const char16_t* bad : {u"", u"10", u"24:00", u"13:00 PM", u"10:60", u"10:23:45 XM", u"Time"})
        EXPECT_THROW(parseTime(bad), ConvertError) << QString::fromUtf16(bad).toStdString();
}

// Fixed notation down to 0.0001; from 1E-5 on, and for large values, an exponent with no plus sign
// and no leading zeros.
TEST(Convert, FloatTextIsGeneralWithFifteenDigits)
{
    const FormatSettings f = point();
    EXPECT_EQ(floatText(0.58, f), u"0.58");
    EXPECT_EQ(floatText(-1.03, f), u"-1.03");
    EXPECT_EQ(floatText(15.0, f), u"15");
    EXPECT_EQ(floatText(0.1 + 0.2, f), u"0.3");  // 15 significant digits hide the binary tail
    EXPECT_EQ(floatText(0.0001, f), u"0.0001");
    EXPECT_EQ(floatText(0.00001, f), u"1E-5");
    EXPECT_EQ(floatText(1.5e20, f), u"1.5E20");
    EXPECT_EQ(floatText(0.58, comma()), u"0,58");
}

// The time is left out only when it is exactly midnight; DateTime::zero() prints as 30 December
// 1899.
TEST(Convert, DateTimeTextOmitsMidnight)
{
    FormatSettings f;
    EXPECT_EQ(dateTimeText({QDate(2015, 1, 14), QTime(10, 23, 45)}, f), u"1/14/2015 10:23:45 AM");
    EXPECT_EQ(dateTimeText({QDate(2015, 1, 14), QTime(0, 0)}, f), u"1/14/2015");
    f.shortDateFormat = QStringLiteral("d/M/yyyy");
    EXPECT_EQ(dateTimeText({QDate(2015, 1, 14), QTime(13, 5, 0)}, f), u"14/1/2015 1:05:00 PM");
    EXPECT_EQ(dateTimeText(DateTime::zero(), f), u"30/12/1899");
}

// The conversions a reader of many rows uses give exactly what the general ones give.
namespace {

// One pair of date and time formats for the batch-against-general comparison.
struct DateTimeFormatCase {
    const char* name;
    const char16_t* shortDate;
    const char16_t* longTime;
    friend void PrintTo(const DateTimeFormatCase& c, std::ostream* os) { *os << c.name; }
};

class DateTimeTextsTest : public ::testing::TestWithParam<DateTimeFormatCase> {};

}  // namespace

// DateTimeTexts is built once from the settings and must give, text for text, what dateText,
// timeText and dateTimeText give for the same value.
TEST_P(DateTimeTextsTest, AgreeWithTheGeneralConversions)
{
    FormatSettings f;
    f.shortDateFormat = QString::fromUtf16(GetParam().shortDate);
    f.longTimeFormat = QString::fromUtf16(GetParam().longTime);
    DateTimeTexts texts(f);
    // Repeated dates, year 9999, the zero date and an invalid QDate() are cycled against the
    // times.
    const QDate dates[] = {QDate(2015, 11, 5), QDate(2015, 11, 5), QDate(1899, 12, 30), QDate(2024, 2, 29),
                           QDate(9999, 12, 31), QDate(2015, 1, 14), QDate(), QDate(2015, 11, 5)};
    // Every second of the day, and times with milliseconds that the text leaves out.
    QList<QTime> times;
    // A step of 7 seconds gives 12343 times; since 7 and 60 share no factor, every minute and
    // second value occurs.
    for (int s = 0; s < 86400; s += 7)
        times.append(QTime::fromMSecsSinceStartOfDay(s * 1000));
    // Edges added by hand: midnight and one millisecond after, the last millisecond before noon
    // and before the day's end, the 12/13 o'clock change, and an invalid QTime().
    for (const QTime t : {QTime(0, 0), QTime(0, 0, 0, 1), QTime(0, 0, 1), QTime(11, 59, 59, 999), QTime(12, 0),
                          QTime(12, 59, 59), QTime(13, 0), QTime(23, 59, 59, 999), QTime(9, 5, 7), QTime()})
        times.append(t);
    int k = 0;
    for (const QTime& t : std::as_const(times)) {
        // k cycles through the 8 dates, so each date meets times across the whole day.
        const QDate& d = dates[k++ % std::size(dates)];
        const DateTime dt{d, t};
        // ASSERT stops at the first mismatch instead of reporting thousands of them.
        ASSERT_EQ(texts.dateTime(dt).toString(), dateTimeText(dt, f)) << d.toString().toStdString() << ' '
                                                                       << t.toString(u"HH:mm:ss.zzz").toStdString();
        ASSERT_EQ(texts.time(t).toString(), timeText(t, f)) << t.toString(u"HH:mm:ss.zzz").toStdString();
        ASSERT_EQ(texts.date(d).toString(), dateText(d, f)) << d.toString().toStdString();
    }
}

// Rows include a lower-case mm in the date and a lower-case ap marker, so the two paths must agree
// even on these patterns.
const DateTimeFormatCase kDateTimeFormats[] = {
    {"default", u"M/d/yyyy", u"h:mm:ss AP"},
    {"day_first", u"d/M/yyyy", u"h:mm:ss AP"},
    {"iso_lower_case_month", u"yyyy-mm-dd", u"h:mm:ss AP"},
    {"twenty_four_hours", u"dd.MM.yyyy", u"HH:mm:ss"},
    {"lower_case_marker", u"M/d/yy", u"h:mm:ss ap"},
};
INSTANTIATE_TEST_SUITE_P(Formats, DateTimeTextsTest, ::testing::ValuesIn(kDateTimeFormats),
                         [](const auto& test) { return std::string(test.param.name); });

namespace {

struct FloatTextCase {
    const char* name;
    double value;
    bool commaLocale;
    const char16_t* text;
    friend void PrintTo(const FloatTextCase& c, std::ostream* os) { *os << c.name; }
};

class FloatTextTest : public ::testing::TestWithParam<FloatTextCase> {};

}  // namespace

// floatChars writes into a caller's buffer and returns the character count; it must match
// floatText exactly.
TEST_P(FloatTextTest, IsGeneralWithFifteenDigits)
{
    const FloatTextCase& c = GetParam();
    const FormatSettings f = c.commaLocale ? comma() : point();
    EXPECT_EQ(floatText(c.value, f), QString::fromUtf16(c.text));
    // kFloatCharsMax must hold the longest row, such as "1.79769313486232E308".
    char16_t buf[kFloatCharsMax];
    EXPECT_EQ(QStringView(buf, floatChars(c.value, f, buf)), QString::fromUtf16(c.text));
}

// Sixteen significant digits round to fifteen and switch to an exponent; negative zero keeps its
// sign; infinities and NaN come out as lower-case words.
const FloatTextCase kFloatTexts[] = {
    {"zero", 0.0, false, u"0"},
    {"negative_zero", -0.0, false, u"-0"},
    {"fraction", 0.58, false, u"0.58"},
    {"fraction_comma", 0.58, true, u"0,58"},
    {"negative", -1.03, false, u"-1.03"},
    {"whole", 15.0, false, u"15"},
    {"binary_tail_hidden", 0.1 + 0.2, false, u"0.3"},
    {"small_fixed", 0.0001, false, u"0.0001"},
    {"small_exponent", 0.00001, false, u"1E-5"},
    {"large_exponent", 1.5e20, false, u"1.5E20"},
    {"large_exponent_comma", -1.5e20, true, u"-1,5E20"},
    {"three_digit_exponent", 1e100, false, u"1E100"},
    {"negative_three_digit_exponent", -2.5e-100, false, u"-2.5E-100"},
    {"fifteen_digits", 123456789012345.0, false, u"123456789012345"},
    {"sixteen_digits", 1234567890123456.0, false, u"1.23456789012346E15"},
    {"largest", 1.7976931348623157e308, false, u"1.79769313486232E308"},
    {"smallest_normal", 2.2250738585072014e-308, false, u"2.2250738585072E-308"},
    {"subnormal", 4.9406564584124654e-324, false, u"4.94065645841247E-324"},
    {"infinity", HUGE_VAL, false, u"inf"},
    {"negative_infinity", -HUGE_VAL, false, u"-inf"},
    {"not_a_number", std::nan(""), false, u"nan"},
};
INSTANTIATE_TEST_SUITE_P(Values, FloatTextTest, ::testing::ValuesIn(kFloatTexts),
                         [](const auto& test) { return std::string(test.param.name); });
