#include "core/Convert.h"
#include "core/Errors.h"

#include "support/StoreFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <cmath>
#include <optional>

using namespace lx;
using ::testing::StrEq;

namespace {

FormatSettings Point()
{
    return FormatSettings{};
}

FormatSettings Comma()
{
    FormatSettings f;
    f.decimalSeparator = u',';
    return f;
}

struct FloatCase {
    const char* name;
    const char16_t* text;
    bool commaLocale;
    std::optional<double> expected;  // nullopt: the reading fails
    friend void PrintTo(const FloatCase& c, std::ostream* os) { *os << c.name; }
};

const FloatCase kFloatCases[] = {
    {"negative", u"-1.03", false, -1.03},
    {"plus_sign", u"+2.5", false, 2.5},
    {"integer", u"15", false, 15.0},
    {"leading_point", u".5", false, 0.5},
    {"trailing_point", u"7.", false, 7.0},
    {"exponent", u"1.5E3", false, 1500.0},
    {"negative_exponent", u"25e-2", false, 0.25},
    {"comma_locale", u"0,58", true, 0.58},
    {"point_under_comma_locale", u"0.58", true, std::nullopt},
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

class StrToFloatTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(StrToFloatTest, ReadsOrFails)
{
    const FloatCase& c = GetParam();
    const FormatSettings f = c.commaLocale ? Comma() : Point();
    const QString text = QString::fromUtf16(c.text);
    if (c.expected) {
        EXPECT_DOUBLE_EQ(StrToFloat(text, f), *c.expected);
    } else {
        EXPECT_THAT([&] { StrToFloat(text, f); },
                    ::testing::ThrowsMessage<ConvertError>(
                        StrEq(("'" + text.toStdString() + "' is not a valid floating point value").c_str())));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StrToFloatTest, ::testing::ValuesIn(kFloatCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

TEST(Convert, StrToIntAcceptsSignAndDigitsOnly)
{
    EXPECT_EQ(StrToInt(u"100"), 100);
    EXPECT_EQ(StrToInt(u"-7"), -7);
    EXPECT_EQ(StrToInt(u"+7"), 7);
    EXPECT_EQ(StrToInt(u"2147483647"), 2147483647);
    EXPECT_EQ(StrToInt(u"-2147483648"), -2147483647 - 1);
    for (const char16_t* bad : {u"", u"-", u" 1", u"1 ", u"0x10", u"$10", u"1.0", u"2147483648", u">6", u"12a"})
        EXPECT_THROW(StrToInt(bad), ConvertError) << QString::fromUtf16(bad).toStdString();
    EXPECT_THAT([] { StrToInt(u"4a"); }, ::testing::ThrowsMessage<ConvertError>(StrEq("'4a' is not a valid integer value")));
}

TEST(Convert, StrToDateFollowsTheShortDateFormat)
{
    FormatSettings mdy;
    FormatSettings dmy;
    dmy.shortDateFormat = QStringLiteral("d/M/yyyy");
    EXPECT_EQ(StrToDate(u"1/14/2015", mdy), QDate(2015, 1, 14));
    EXPECT_EQ(StrToDate(u"14/1/2015", dmy), QDate(2015, 1, 14));
    EXPECT_EQ(StrToDate(u"11/5/2015", dmy), QDate(2015, 5, 11));
    EXPECT_EQ(StrToDate(u"02/29/2016", mdy), QDate(2016, 2, 29));
    FormatSettings ymd;
    ymd.shortDateFormat = QStringLiteral("yyyy-MM-dd");
    EXPECT_EQ(StrToDate(u"2015-01-14", ymd), QDate(2015, 1, 14));
    EXPECT_EQ(StrToDate(u"2015/1/14", ymd), QDate(2015, 1, 14));
    for (const char16_t* bad : {u"", u"1/14", u"14/1/2015", u"2/30/2015", u"1-14-2015", u"1/14/2015 x", u"a/b/c", u"0/1/2015"})
        EXPECT_THROW(StrToDate(bad, mdy), ConvertError) << QString::fromUtf16(bad).toStdString();
    EXPECT_THAT([&] { StrToDate(u"Date", mdy); }, ::testing::ThrowsMessage<ConvertError>(StrEq("'Date' is not a valid date")));
}

TEST(Convert, StrToTimeReadsTwelveAndTwentyFourHourTimes)
{
    EXPECT_EQ(StrToTime(u"10:23:45 AM"), QTime(10, 23, 45));
    EXPECT_EQ(StrToTime(u"8:08:44 pm"), QTime(20, 8, 44));
    EXPECT_EQ(StrToTime(u"12:00:01 AM"), QTime(0, 0, 1));
    EXPECT_EQ(StrToTime(u"12:30 PM"), QTime(12, 30));
    EXPECT_EQ(StrToTime(u"23:59:59"), QTime(23, 59, 59));
    EXPECT_EQ(StrToTime(u"7:05"), QTime(7, 5));
    for (const char16_t* bad : {u"", u"10", u"24:00", u"13:00 PM", u"10:60", u"10:23:45 XM", u"Time"})
        EXPECT_THROW(StrToTime(bad), ConvertError) << QString::fromUtf16(bad).toStdString();
}

TEST(Convert, FloatToStrIsGeneralWithFifteenDigits)
{
    const FormatSettings f = Point();
    EXPECT_EQ(FloatToStr(0.58, f), u"0.58");
    EXPECT_EQ(FloatToStr(-1.03, f), u"-1.03");
    EXPECT_EQ(FloatToStr(15.0, f), u"15");
    EXPECT_EQ(FloatToStr(0.1 + 0.2, f), u"0.3");  // 15 significant digits hide the binary tail
    EXPECT_EQ(FloatToStr(0.0001, f), u"0.0001");
    EXPECT_EQ(FloatToStr(0.00001, f), u"1E-5");
    EXPECT_EQ(FloatToStr(1.5e20, f), u"1.5E20");
    EXPECT_EQ(FloatToStr(0.58, Comma()), u"0,58");
}

TEST(Convert, DateTimeTextOmitsMidnight)
{
    FormatSettings f;
    EXPECT_EQ(DateTimeToStr({QDate(2015, 1, 14), QTime(10, 23, 45)}, f), u"1/14/2015 10:23:45 AM");
    EXPECT_EQ(DateTimeToStr({QDate(2015, 1, 14), QTime(0, 0)}, f), u"1/14/2015");
    f.shortDateFormat = QStringLiteral("d/M/yyyy");
    EXPECT_EQ(DateTimeToStr({QDate(2015, 1, 14), QTime(13, 5, 0)}, f), u"14/1/2015 1:05:00 PM");
    EXPECT_EQ(DateTimeToStr(DateTime::zero(), f), u"30/12/1899");
}
