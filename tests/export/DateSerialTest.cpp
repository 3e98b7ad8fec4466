// Date serial numbers around the fictitious 29 Feb 1900 and the ends of the range.

#include "export/xls/DateSerial.h"
#include "export/xls/XlsError.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace lx::xls;

namespace {

// One row of the to-serial table; its label becomes the test's name, and a missing serial means
// dateToSerial must throw XlsError for that date.
struct ToSerialCase {
    const char* label;
    QDate date;
    DateSystem system;
    std::optional<double> serial;  // nullopt: refused
    friend void PrintTo(const ToSerialCase& c, std::ostream* os) { *os << c.label; }
};

// In the 1900 system 28 Feb 1900 is 59 and 1 Mar 1900 is 61, so 60 stands for a 29 Feb 1900 that
// never existed; the range runs from 1 (1900-01-01) to 2958465 (9999-12-31). The 1904 system
// starts at 0, and its y2k serial is 1462 below the 1900 one.
const ToSerialCase kToSerial[] = {
    {"first_day", QDate(1900, 1, 1), DateSystem::Date1900, 1},
    {"last_day_of_january_1900", QDate(1900, 1, 31), DateSystem::Date1900, 31},
    {"day_before_the_fictitious_leap_day", QDate(1900, 2, 28), DateSystem::Date1900, 59},
    {"day_after_the_fictitious_leap_day", QDate(1900, 3, 1), DateSystem::Date1900, 61},
    {"y2k", QDate(2000, 1, 1), DateSystem::Date1900, 36526},
    {"real_leap_day", QDate(2024, 2, 29), DateSystem::Date1900, 45351},
    {"last_day", QDate(9999, 12, 31), DateSystem::Date1900, 2958465},
    {"before_1900", QDate(1899, 12, 31), DateSystem::Date1900, std::nullopt},
    {"after_9999", QDate(10000, 1, 1), DateSystem::Date1900, std::nullopt},
    {"invalid", QDate(), DateSystem::Date1900, std::nullopt},
    {"epoch_1904", QDate(1904, 1, 1), DateSystem::Date1904, 0},
    {"y2k_1904", QDate(2000, 1, 1), DateSystem::Date1904, 35064},
    {"before_1904", QDate(1903, 12, 31), DateSystem::Date1904, std::nullopt},
};

class XlsDateToSerial : public ::testing::TestWithParam<ToSerialCase> {};

TEST_P(XlsDateToSerial, GivesTheSerialOrRefuses)
{
    const ToSerialCase& c = GetParam();
    if (c.serial) {
        // Every expected serial here is a whole number, so exact equality on the double holds.
        EXPECT_EQ(dateToSerial(c.date, c.system), *c.serial);
    } else {
        EXPECT_THROW(dateToSerial(c.date, c.system), XlsError);
    }
}

// Instance names come from the labels, so each label must be unique and valid as a test name.
INSTANTIATE_TEST_SUITE_P(Dates, XlsDateToSerial, ::testing::ValuesIn(kToSerial),
                         [](const auto& test) { return std::string(test.param.label); });

struct FromSerialCase {
    const char* label;
    double serial;
    DateSystem system;
    std::optional<QDateTime> expected;  // nullopt: no real day
    friend void PrintTo(const FromSerialCase& c, std::ostream* os) { *os << c.label; }
};

// Builds the date-time in UTC, so the expected values do not depend on the machine's time zone.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), Qt::UTC);
}

// 60 and 60.75 fall on the fictitious leap day and 0.5 has no day, so each gives nothing. 1.7 ms
// past noon rounds to 2 ms. 45000.9999999999 is about 0.009 ms short of midnight, so it rounds up
// to the next day.
const FromSerialCase kFromSerial[] = {
    {"one", 1, DateSystem::Date1900, at(1900, 1, 1)},
    {"noon_of_28_feb_1900", 59.5, DateSystem::Date1900, at(1900, 2, 28, 12)},
    {"fictitious_leap_day", 60, DateSystem::Date1900, std::nullopt},
    {"fictitious_leap_day_evening", 60.75, DateSystem::Date1900, std::nullopt},
    {"first_of_march_1900", 61, DateSystem::Date1900, at(1900, 3, 1)},
    {"time_only", 0.5, DateSystem::Date1900, std::nullopt},
    {"negative", -1, DateSystem::Date1900, std::nullopt},
    {"evening", 45000.75, DateSystem::Date1900, at(2023, 3, 15, 18)},
    {"rounds_to_the_millisecond", 100.5 + 1.7 / 86400000.0, DateSystem::Date1900, at(1900, 4, 9, 12, 0, 0, 2)},
    {"rounds_up_to_next_midnight", 45000.9999999999, DateSystem::Date1900, at(2023, 3, 16)},
    {"last_day", 2958465.5, DateSystem::Date1900, at(9999, 12, 31, 12)},
    {"past_last_day", 2958466, DateSystem::Date1900, std::nullopt},
    {"not_a_number", std::numeric_limits<double>::quiet_NaN(), DateSystem::Date1900, std::nullopt},
    {"epoch_1904", 0, DateSystem::Date1904, at(1904, 1, 1)},
    {"sixty_in_1904", 60, DateSystem::Date1904, at(1904, 3, 1)},
};

class XlsSerialToDate : public ::testing::TestWithParam<FromSerialCase> {};

TEST_P(XlsSerialToDate, GivesTheDateOrNothing)
{
    const FromSerialCase& c = GetParam();
    const std::optional<QDateTime> got = serialToDateTime(c.serial, c.system);
    // Asserting first means the expected value is only dereferenced when both sides hold a date.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
        EXPECT_EQ(got->toString(Qt::ISODateWithMs), c.expected->toString(Qt::ISODateWithMs));
    }
}

INSTANTIATE_TEST_SUITE_P(Serials, XlsSerialToDate, ::testing::ValuesIn(kFromSerial),
                         [](const auto& test) { return std::string(test.param.label); });

// Checks each day from 1 Jan to 1 Apr 1900: none maps to 60, and each serial maps back to its own
// day.
TEST(XlsDateSerial, EveryDayAroundTheLeapBugRoundTrips)
{
    for (QDate d(1900, 1, 1); d <= QDate(1900, 4, 1); d = d.addDays(1)) {
        const double serial = dateToSerial(d);
        EXPECT_NE(serial, 60.0);
        EXPECT_EQ(serialToDateTime(serial)->date(), d) << d.toString(Qt::ISODate).toStdString();
    }
    const QDateTime t(QDate(2021, 6, 30), QTime(23, 59, 59, 999), Qt::UTC);
    // The last millisecond before midnight must come back exactly, without rounding up into 1
    // July.
    EXPECT_EQ(*serialToDateTime(dateTimeToSerial(t)), t);
}

}  // namespace
