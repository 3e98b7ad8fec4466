/*
 * Converts between Qt dates and times and spreadsheet serial numbers: whole days since an epoch,
 * plus the time as a fraction of a day. The 1900 system counts a 29 Feb 1900 that never existed as
 * serial 60. Dates before 1 Mar 1900 therefore count from 31 Dec 1899, and later ones from 30 Dec
 * 1899. Dates out of range throw XlsError on the way in, while bad serials come back as nullopt.
 */
#include "export/xls/DateSerial.h"

#include "export/xls/XlsError.h"

#include <cmath>

namespace lx::xls {

namespace {

constexpr qint64 kMsPerDay = 86'400'000;
const QDate kLastDate(9999, 12, 31);
const QDate kFirst1900(1900, 1, 1);
const QDate kFirstAfterLeapBug(1900, 3, 1);  // serial 61
const QDate kEpoch1900Early(1899, 12, 31);   // serial 0 for dates before 1 Mar 1900
const QDate kEpoch1900(1899, 12, 30);        // serial 0 for later dates
const QDate kEpoch1904(1904, 1, 1);

}  // namespace

double dateToSerial(const QDate& date, DateSystem system)
{
    if (!date.isValid())
        throw XlsError("invalid date cannot become a serial number");
    if (date > kLastDate)
        throw XlsError("date " + date.toString(Qt::ISODate).toStdString() + " is after 31 Dec 9999");
    if (system == DateSystem::Date1904) {
        if (date < kEpoch1904)
            throw XlsError("date " + date.toString(Qt::ISODate).toStdString() + " is before 1 Jan 1904");
        return double(kEpoch1904.daysTo(date));
    }
    if (date < kFirst1900)
        throw XlsError("date " + date.toString(Qt::ISODate).toStdString() + " is before 1 Jan 1900");
    // For example, 1 Jan 1900 is one day after 31 Dec 1899, giving 1, and 1 Mar 1900 is 61 days
    // after 30 Dec 1899, giving 61.
    return double(date < kFirstAfterLeapBug ? kEpoch1900Early.daysTo(date) : kEpoch1900.daysTo(date));
}

double timeToSerial(const QTime& time)
{
    // An invalid time counts as midnight, so dateTimeToSerial still returns the serial of the date
    // alone.
    return time.isValid() ? double(time.msecsSinceStartOfDay()) / double(kMsPerDay) : 0.0;
}

double dateTimeToSerial(const QDateTime& dateTime, DateSystem system)
{
    return dateToSerial(dateTime.date(), system) + timeToSerial(dateTime.time());
}

std::optional<QDateTime> serialToDateTime(double serial, DateSystem system)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 3.0e6)
        return std::nullopt;
    qint64 days = qint64(std::floor(serial));
    qint64 ms = std::llround((serial - double(days)) * double(kMsPerDay));
    // Rounding can reach a whole day: serial 1.9999999999 gives 86400000 ms, which rolls over to
    // midnight of day 2.
    if (ms >= kMsPerDay) {
        ++days;
        ms -= kMsPerDay;
    }
    QDate date;
    if (system == DateSystem::Date1904)
        date = kEpoch1904.addDays(days);
    else if (days < 1 || days == 60)
        return std::nullopt;
    else
        date = days < 60 ? kEpoch1900Early.addDays(days) : kEpoch1900.addDays(days);
    if (date > kLastDate)
        return std::nullopt;
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

}  // namespace lx::xls
