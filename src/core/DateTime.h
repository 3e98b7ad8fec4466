#pragma once
// A calendar date with a time of day, as the store and the result lines carry them.
// The zero date-time is 30 December 1899, 0:00, the epoch of the workbook and database
// date serials; it is the value of a date-time that nothing has set.

#include <QDate>
#include <QTime>

namespace lx {

struct DateTime {
    QDate date{1899, 12, 30};
    QTime time{0, 0};

    static DateTime zero() { return {}; }
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

}  // namespace lx
