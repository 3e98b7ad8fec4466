#pragma once
// Reading numbers, dates and times from texts, and writing them back as text.
// Every failed reading throws ConvertError with the conversion message the user sees,
// for instance "'12a' is not a valid integer value".

#include "core/DateTime.h"
#include "core/FormatSettings.h"

#include <QHash>
#include <QString>
#include <QStringView>

namespace lx {

// A floating-point number: an optional sign, digits with at most one decimal separator, and an
// optional exponent ("E" or "e", optional sign, digits). The separator is the point, as the
// test set writes it whatever the PC's locale, or the locale's own (a log written by hand under
// a decimal comma). No thousands separators, no blanks. An empty text fails, so does one that
// overflows a double.
double parseFloat(QStringView s, const FormatSettings& fmt);

// A 32-bit decimal integer: an optional sign and decimal digits; anything else fails.
int parseInt(QStringView s);

// A date: day, month and year numbers separated by "/" (or by the separator the format itself
// uses), in the order of the short date format. A year of one or two digits lies within 50
// years of the current year.
QDate parseDate(QStringView s, const FormatSettings& fmt);

// A time of day: hours and minutes, optional seconds (and milliseconds after "."), separated
// by ":", optionally followed by AM or PM in any letter case.
QTime parseTime(QStringView s);

// General decimal form with at most 15 significant digits, using the locale's decimal
// separator: 0.58, -1.03, 1E-5, 1.5E20.
QString floatText(double v, const FormatSettings& fmt);
// The same text written to out, which has room for kFloatCharsMax characters; returns its
// length.
inline constexpr int kFloatCharsMax = 40;
qsizetype floatChars(double v, const FormatSettings& fmt, char16_t* out);

QString dateText(const QDate& d, const FormatSettings& fmt);
QString timeText(const QTime& t, const FormatSettings& fmt);
// The date, then one blank and the time unless the time of day is exactly midnight.
QString dateTimeText(const DateTime& dt, const FormatSettings& fmt);

// The texts of many dates, times and date-times, exactly as dateText, timeText and
// dateTimeText give them, for a reader of many rows (the export): each calendar day's text
// is made once however many values share it, and a time in the long time format "h:mm:ss AP"
// is written by hand rather than through Qt's format parser. The formats are those of `fmt`
// when the object is made. A view it returns is valid until the next call.
class DateTimeTexts {
public:
    explicit DateTimeTexts(const FormatSettings& fmt);

    QStringView date(const QDate& d);
    QStringView time(const QTime& t);
    QStringView dateTime(const DateTime& dt);

private:
    const QString& dayText(const QDate& d);
    void appendTime(const QTime& t);

    FormatSettings m_fmt;
    bool m_twelveHourClock;
    qint64 m_lastDay;
    const QString* m_lastText = nullptr;
    QHash<qint64, QString> m_days;
    QString m_out;
};

}  // namespace lx
