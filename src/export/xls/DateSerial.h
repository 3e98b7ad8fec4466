#pragma once
// Dates and times as spreadsheet serial numbers: whole days since the epoch, the time of day
// as the fraction.
//
// In the 1900 system serial 1 is 1 Jan 1900 and serial 60 is 29 Feb 1900, a day that never
// existed (kept from Lotus 1-2-3 for compatibility). Real dates up to 28 Feb 1900 therefore
// count from 31 Dec 1899 and later ones from 30 Dec 1899. In the 1904 system serial 0 is
// 1 Jan 1904.

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <optional>

namespace lx::xls {

enum class DateSystem { Date1900, Date1904 };

// Throws XlsError for an invalid date, one before the system's first day or after 31 Dec 9999.
double dateToSerial(const QDate& date, DateSystem system = DateSystem::Date1900);
// The date and the clock time as shown (time zones play no part).
double dateTimeToSerial(const QDateTime& dateTime, DateSystem system = DateSystem::Date1900);
// Fraction of a day, 0 <= result < 1.
double timeToSerial(const QTime& time);

// The date and time of a serial, rounded to the millisecond, as a Qt::UTC date-time (a
// serial has no zone; UTC has no daylight-saving gaps). nullopt for serials that name no real
// day: 60 and anything below 1 in the 1900 system, negatives in 1904, past 9999, NaN.
std::optional<QDateTime> serialToDateTime(double serial, DateSystem system = DateSystem::Date1900);

}  // namespace lx::xls
