// Typed entry: which texts become numbers, logical values, dates and times, with which number
// format, under en_US and de_DE and both date orders; and the conversion of Qt date formats
// into number-format syntax.

#include "export/TypedEntry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lx::xls;

namespace {

// Month-first and day-first short date formats in Qt syntax; the one passed decides how an
// ambiguous input such as "5/11/2015" is read.
constexpr const char16_t* kMdy = u"M/d/yyyy";
constexpr const char16_t* kDmy = u"d/M/yyyy";

// Builders for expected values in the field order kind, number, boolean, text, number format. An
// empty format means the cell keeps its own format, and Bool and Text always expect one.
TypedValue num(double v, const char16_t* format = u"")
{
    return TypedValue{TypedValue::Number, v, false, {}, QString::fromUtf16(format)};
}
TypedValue Bool(bool b) { return TypedValue{TypedValue::Boolean, 0.0, b, {}, {}}; }
TypedValue Date(double serial, const char16_t* format)
{
    return TypedValue{TypedValue::DateTime, serial, false, {}, QString::fromUtf16(format)};
}
TypedValue Text(const char16_t* text) { return TypedValue{TypedValue::Text, 0.0, false, QString::fromUtf16(text), {}}; }

// Serial of a clock time.
constexpr double at(int h, int m, int s = 0) { return (h * 3600 + m * 60 + s) / 86400.0; }

// timeFormat defaults to "h:mm AP", which shows up as "h:mm AM/PM" in the expected formats; cases
// with 24-hour clocks pass "HH:mm" or "HH:mm:ss".
struct Case {
    const char* name;
    const char16_t* text;
    const char* locale;
    const char16_t* dateFormat;
    TypedValue expected;
    const char16_t* timeFormat = u"h:mm AP";  // the short time format
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

// Date serials count whole days, with the clock time as the fraction: 11/5/2015 is 42313, and
// 8:08:44 adds 29324/86400 ≈ 0.3394. Two-digit years 15 and 30 give 2015 and 1930 (serial 10959).
// Grouping needs groups of exactly three digits after a first group of at most three, so "1,23",
// "1,2345" and "1234,567" stay text. A sign is accepted before or after the currency symbol but
// not on both sides. Text is returned untrimmed, while numbers are read after blanks and controls
// around them are dropped.
const Case kCases[] = {
    // Numbers: plain ones keep the cell's format.
    {"pair", u"7", "en_US", kMdy, num(7)},
    {"leading_zeros", u"0070", "en_US", kMdy, num(70)},
    {"negative_voltage", u"-1.03", "en_US", kMdy, num(-1.03)},
    {"plus_sign", u"+5", "en_US", kMdy, num(5)},
    {"no_integer_digits", u".5", "en_US", kMdy, num(0.5)},
    {"no_fraction_digits", u"5.", "en_US", kMdy, num(5)},
    {"blanks_and_controls_around", u"\t 42 \r\n", "en_US", kMdy, num(42)},
    {"negative_zero_is_zero", u"-0", "en_US", kMdy, num(0)},
    {"grouped", u"1,234.5", "en_US", kMdy, num(1234.5)},
    {"grouped_twice", u"1,234,567", "en_US", kMdy, num(1234567)},
    {"group_of_two", u"1,23", "en_US", kMdy, Text(u"1,23")},
    {"group_of_four", u"1,2345", "en_US", kMdy, Text(u"1,2345")},
    {"first_group_of_four", u"1234,567", "en_US", kMdy, Text(u"1234,567")},
    {"group_after_decimals", u"1.234,567", "en_US", kMdy, Text(u"1.234,567")},
    {"blank_inside", u"1 234", "en_US", kMdy, Text(u"1 234")},
    {"two_decimal_points", u"1.2.3", "en_US", kMdy, Text(u"1.2.3")},
    {"exponent", u"12e3", "en_US", kMdy, num(12000, u"0.00E+00")},
    {"negative_exponent", u"-1.5E-3", "en_US", kMdy, num(-0.0015, u"0.00E+00")},
    {"exponent_without_digits", u"12e", "en_US", kMdy, Text(u"12e")},
    {"overflow", u"1e999", "en_US", kMdy, Text(u"1e999")},
    {"two_signs", u"+-5", "en_US", kMdy, Text(u"+-5")},
    {"sign_alone", u"-", "en_US", kMdy, Text(u"-")},
    {"point_alone", u".", "en_US", kMdy, Text(u".")},
    {"parentheses", u"(5)", "en_US", kMdy, Text(u"(5)")},
    {"hexadecimal", u"0x1F", "en_US", kMdy, Text(u"0x1F")},
    {"infinity_word", u"inf", "en_US", kMdy, Text(u"inf")},
    // Percent and currency.
    {"percent_at_end_with_decimals", u" 99.2%", "en_US", kMdy, num(0.992, u"0.00%")},
    {"percent_at_start", u"%50", "en_US", kMdy, num(0.5, u"0%")},
    {"percent_after_blank", u"-50 %", "en_US", kMdy, num(-0.5, u"0%")},
    {"percent_twice", u"5%%", "en_US", kMdy, Text(u"5%%")},
    {"percent_with_exponent", u"1e2%", "en_US", kMdy, Text(u"1e2%")},
    {"dollars_grouped", u"$1,234.50", "en_US", kMdy, num(1234.5, u"\"$\"#,##0.00")},
    {"dollars_at_end", u"5$", "en_US", kMdy, num(5, u"\"$\"#,##0")},
    {"minus_before_dollar", u"-$5", "en_US", kMdy, num(-5, u"\"$\"#,##0")},
    {"minus_after_dollar", u"$ -5", "en_US", kMdy, num(-5, u"\"$\"#,##0")},
    {"minus_on_both_sides_of_dollar", u"-$-5", "en_US", kMdy, Text(u"-$-5")},
    {"euro_in_en_US", u"\u20AC5", "en_US", kMdy, Text(u"\u20AC5")},
    {"dollar_and_percent", u"$5%", "en_US", kMdy, Text(u"$5%")},
    {"dollar_with_exponent", u"$1e3", "en_US", kMdy, Text(u"$1e3")},
    // A comma-decimal locale.
    {"de_decimal_comma", u"-1,03", "de_DE", kDmy, num(-1.03)},
    {"de_grouped", u"1.234.567,89", "de_DE", kDmy, num(1234567.89)},
    {"de_point_is_no_decimal", u"1.5", "de_DE", kDmy, Text(u"1.5")},
    {"de_percent", u"99,2 %", "de_DE", kDmy, num(0.992, u"0.00%")},
    {"de_euros", u"1.234,56 \u20AC", "de_DE", kDmy, num(1234.56, u"#,##0.00 \"\u20AC\"")},
    {"de_euro_at_start", u"\u20AC5", "de_DE", kDmy, num(5, u"#,##0 \"\u20AC\"")},
    {"de_dollar", u"$5", "de_DE", kDmy, Text(u"$5")},
    {"fr_blank_groups", u"1 234,5", "fr_FR", kDmy, num(1234.5)},
    // Logical values.
    {"true", u"TRUE", "en_US", kMdy, Bool(true)},
    {"false_lower_case", u"false", "en_US", kMdy, Bool(false)},
    {"true_mixed_case_padded", u" True ", "en_US", kMdy, Bool(true)},
    {"true_and_more", u"TRUEX", "en_US", kMdy, Text(u"TRUEX")},
    // Dates and times: the value as read, the number format that of the short formats.
    {"program_date_time", u"11/5/2015 8:08:44 AM", "en_US", kMdy, Date(42313 + at(8, 8, 44), u"m/d/yyyy h:mm AM/PM")},
    {"program_date_time_day_first", u"5/11/2015 8:08:44 AM", "en_US", kDmy, Date(42313 + at(8, 8, 44), u"d/m/yyyy h:mm AM/PM")},
    {"program_midnight_date", u"11/5/2015", "en_US", kMdy, Date(42313, u"m/d/yyyy")},
    {"evening", u"1/14/2015 10:23:45 PM", "en_US", kMdy, Date(42018 + at(22, 23, 45), u"m/d/yyyy h:mm AM/PM")},
    {"twelve_am_is_midnight", u"1/1/2000 12:00:00 AM", "en_US", kMdy, Date(36526, u"m/d/yyyy h:mm AM/PM")},
    {"twelve_pm_is_noon_lower_case", u"1/1/2000 12:30 pm", "en_US", kMdy, Date(36526 + at(12, 30), u"m/d/yyyy h:mm AM/PM")},
    {"month_13", u"13/5/2015", "en_US", kMdy, Text(u"13/5/2015")},
    {"month_13_is_a_day_first_day", u"13/5/2015", "en_US", kDmy, Date(42137, u"d/m/yyyy")},
    {"leap_day", u"2/29/2016", "en_US", kMdy, Date(42429, u"m/d/yyyy")},
    {"no_leap_day", u"2/29/2015", "en_US", kMdy, Text(u"2/29/2015")},
    {"two_digit_year", u"11/5/15", "en_US", kMdy, Date(42313, u"m/d/yyyy")},
    {"two_digit_year_30", u"1/1/30", "en_US", kMdy, Date(10959, u"m/d/yyyy")},
    {"three_digit_year", u"1/1/201", "en_US", kMdy, Text(u"1/1/201")},
    {"year_first", u"2015/11/5", "en_US", kDmy, Date(42313, u"d/m/yyyy")},
    {"before_1900", u"12/31/1899", "en_US", kMdy, Text(u"12/31/1899")},
    {"two_parts", u"11/5", "en_US", kMdy, Text(u"11/5")},
    {"four_parts", u"1/2/3/4", "en_US", kMdy, Text(u"1/2/3/4")},
    {"month_name", u"5-Nov-2015", "en_US", kMdy, Text(u"5-Nov-2015")},
    {"date_and_junk", u"11/5/2015 x", "en_US", kMdy, Text(u"11/5/2015 x")},
    {"time_only", u"8:08:44 AM", "en_US", kMdy, Date(at(8, 8, 44), u"h:mm AM/PM")},
    {"time_24h", u"17:45", "en_US", kMdy, Date(at(17, 45), u"h:mm AM/PM")},
    {"time_24h_seconds", u"17:45:30", "en_US", kMdy, Date(at(17, 45, 30), u"h:mm AM/PM")},
    {"time_format_with_seconds", u"17:45", "en_US", kMdy, Date(at(17, 45), u"hh:mm:ss"), u"HH:mm:ss"},
    {"hour_25", u"25:00", "en_US", kMdy, Text(u"25:00")},
    {"hour_13_pm", u"13:00 PM", "en_US", kMdy, Text(u"13:00 PM")},
    {"minute_60", u"8:60", "en_US", kMdy, Text(u"8:60")},
    {"de_date_time_24h", u"5/11/2015 20:08:44", "de_DE", kDmy, Date(42313 + at(20, 8, 44), u"d/m/yyyy hh:mm"), u"HH:mm"},
    {"de_dotted_format", u"05.11.2015", "de_DE", u"dd.MM.yyyy", Date(42313, u"dd.mm.yyyy")},
    // Text: the program's other values, untrimmed.
    {"test_type", u"POTS", "en_US", kMdy, Text(u"POTS")},
    {"setting", u"Predefined", "en_US", kMdy, Text(u"Predefined")},
    {"distance_with_unit", u"8458 ft", "en_US", kMdy, Text(u"8458 ft")},
    {"resistance_over_range", u">999 MOHM", "en_US", kMdy, Text(u">999 MOHM")},
    {"label_with_colon", u"Pr:7", "en_US", kMdy, Text(u"Pr:7")},
    {"text_keeps_its_blanks", u" Loop 1 ", "en_US", kMdy, Text(u" Loop 1 ")},
    {"empty", u"", "en_US", kMdy, Text(u"")},
    {"blanks_only", u"   ", "en_US", kMdy, Text(u"   ")},
};

class XlsTypedEntry : public ::testing::TestWithParam<Case> {};

TEST_P(XlsTypedEntry, GivesKindValueAndFormat)
{
    const Case& c = GetParam();
    // The text is read with the case's locale and the given short date and time formats; the
    // number format of a date or time is built from those formats.
    const TypedValue got = typedEntry(QString::fromUtf16(c.text), QLocale(QString::fromLatin1(c.locale)),
                                      QString::fromUtf16(c.dateFormat), QString::fromUtf16(c.timeFormat));
    const TypedValue& want = c.expected;
    // The kind is asserted first, since the other fields only mean something for that kind.
    ASSERT_EQ(got.kind, want.kind);
    switch (want.kind) {
    case TypedValue::Number:
    case TypedValue::DateTime:
        EXPECT_DOUBLE_EQ(got.number, want.number);
        // The sign bit is compared as well, because EXPECT_DOUBLE_EQ treats −0 and +0 as equal and
        // "-0" must give +0.
        EXPECT_EQ(std::signbit(got.number), std::signbit(want.number));
        break;
    case TypedValue::Boolean: EXPECT_EQ(got.boolean, want.boolean); break;
    case TypedValue::Text: EXPECT_EQ(got.text.toStdString(), want.text.toStdString()); break;
    }
    // The number format is compared for every kind, so booleans and texts must come back with an
    // empty one; converting to std::string makes failures print readable text.
    EXPECT_EQ(got.numberFormat.toStdString(), want.numberFormat.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Texts, XlsTypedEntry, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

struct FormatCase {
    const char* name;
    const char16_t* qt;
    const char16_t* excel;
    friend void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }
};

// The conversion lower-cases M and H, turns AP and ap into AM/PM and am/pm, rewrites single-quoted
// words in double quotes, turns a doubled single quote into one, and double-quotes letters outside
// the format alphabet and the comma, while / . - : and blanks pass unchanged.
const FormatCase kFormats[] = {
    {"month_first", u"M/d/yyyy", u"m/d/yyyy"},
    {"day_first_padded", u"dd/MM/yy", u"dd/mm/yy"},
    {"dotted", u"dd.MM.yyyy", u"dd.mm.yyyy"},
    {"iso", u"yyyy-MM-dd", u"yyyy-mm-dd"},
    {"twelve_hour", u"h:mm:ss AP", u"h:mm:ss AM/PM"},
    {"twelve_hour_lower_case", u"h:mm ap", u"h:mm am/pm"},
    {"twenty_four_hour", u"HH:mm", u"hh:mm"},
    {"month_name_and_quoted_word", u"d 'de' MMMM", u"d \"de\" mmmm"},
    {"quoted_quote", u"d''M", u"d'm"},
    {"letters_and_other_characters", u"yyyy\u5E74M\u6708d\u65E5", u"yyyy\"\u5E74\"m\"\u6708\"d\"\u65E5\""},
    {"comma_is_quoted", u"MMM d, yyyy", u"mmm d\",\" yyyy"},
};

class XlsExcelDateFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(XlsExcelDateFormat, ConvertsQtFormats)
{
    // Both sides are converted to std::string so that a failure prints the two formats as text.
    EXPECT_EQ(excelDateFormat(QString::fromUtf16(GetParam().qt)).toStdString(),
              QString::fromUtf16(GetParam().excel).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Formats, XlsExcelDateFormat, ::testing::ValuesIn(kFormats),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
