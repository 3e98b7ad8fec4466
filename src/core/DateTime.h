#pragma once
// A calendar date with a time of day, as the store and the result lines carry them.
// The zero date-time is 30 December 1899, 0:00, the epoch of the workbook and database
// date serials; it is the value of a date-time that nothing has set.

#include <QDate>
#include <QTime>

#include <cmath>

namespace lx {

struct DateTime {
    static constexpr qint64 kZeroJulianDay = 2415019;  // 30 December 1899

    QDate date = QDate::fromJulianDay(kZeroJulianDay);
    QTime time{0, 0};

    static DateTime zero() { return {}; }
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// A date-time as a serial number: days since the zero date-time, the time of day as the
// fraction (18:00 is 0.75), to the millisecond. The store keeps dates and times this way.
inline double toSerial(const DateTime& dt)
{
    const qint64 days = dt.date.toJulianDay() - DateTime::kZeroJulianDay;
    return double(days) + dt.time.msecsSinceStartOfDay() / 86400000.0;
}

inline DateTime fromSerial(double serial)
{
    const double days = std::floor(serial);
    qint64 ms = std::llround((serial - days) * 86400000.0);
    qint64 d = qint64(days);
    if (ms >= 86400000) {
        ms -= 86400000;
        ++d;
    }
    return {QDate::fromJulianDay(DateTime::kZeroJulianDay + d), QTime::fromMSecsSinceStartOfDay(int(ms))};
}

}  // namespace lx
