/*
 * Turns texts into numbers, dates and times with hand-written parsers that accept only the forms
 * the header describes, and routes every failure through one throwing helper. parseFloat validates
 * the text, then hands an ASCII copy to std::from_chars; parseDate takes its field order and
 * separator from the short date format in FormatSettings. Output goes through std::to_chars and
 * Qt's date formatting. DateTimeTexts caches each day's text in a hash keyed by Julian day and
 * reuses one output string, so each view it returns lasts only until the next call.
 */
#include "core/Convert.h"

#include "core/Errors.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace lx {
namespace {

// Every parser fails through here; being noreturn, callers need no value after the call.
[[noreturn]] void fail(QStringView s, const char* what)
{
    throw ConvertError(QLatin1Char('\'') + s.toString() + QLatin1String("' is not a valid ")
                       + QLatin1String(what));
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Reads 1..maxDigits ASCII digits at s[i]; returns -1 when there is none.
int readNumber(QStringView s, qsizetype& i, int maxDigits, int* digitCount = nullptr)
{
    int v = 0;
    int n = 0;
    // Stops at maxDigits: with a limit of 2, "123" reads 12 and leaves i on the "3" for the caller
    // to reject.
    while (i < s.size() && isDigit(s[i]) && n < maxDigits) {
        v = v * 10 + (s[i].unicode() - u'0');
        ++i;
        ++n;
    }
    if (digitCount)
        *digitCount = n;
    // A value read is never negative, so -1 cannot be confused with a real number.
    return n == 0 ? -1 : v;
}

enum class Part { Day, Month, Year };

// Uses the first d, m and y letter in either case; "dd/MM/yyyy" gives Day, Month, Year and repeats
// are ignored. A format lacking any of the three falls back to Month, Day, Year.
std::array<Part, 3> dateOrder(const QString& format)
{
    std::array<Part, 3> order{};
    int n = 0;
    bool seen[3] = {false, false, false};
    for (QChar c : format) {
        const char16_t u = c.unicode() | 0x20;  // ASCII letters in lower case
        Part p;
        if (u == u'd')
            p = Part::Day;
        else if (u == u'm')
            p = Part::Month;
        else if (u == u'y')
            p = Part::Year;
        else
            continue;
        if (!seen[int(p)] && n < 3) {
            seen[int(p)] = true;
            order[n++] = p;
        }
    }
    if (n < 3)
        return {Part::Month, Part::Day, Part::Year};
    return order;
}

// The first character that is neither a date letter nor a quote, so "dd.MM.yyyy" gives "."; a
// format made only of such characters gives "/".
QChar formatSeparator(const QString& format)
{
    for (QChar c : format) {
        const char16_t u = c.unicode() | 0x20;
        if (u != u'd' && u != u'm' && u != u'y' && u != u'\'' && u != u'"')
            return c;
    }
    return u'/';
}

}  // namespace

FormatSettings FormatSettings::fromSystemLocale()
{
    FormatSettings f;
    const QString dp = QLocale::system().decimalPoint();
    // A multi-character decimal point leaves the default separator in place.
    if (dp.size() == 1)
        f.decimalSeparator = dp[0];
    return f;
}

double parseFloat(QStringView s, const FormatSettings& fmt)
{
    // Validate the form first, then hand an ASCII copy with "." to the C++ library, which does
    // not depend on the process's C locale.
    std::string buf;
    buf.reserve(s.size());
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        buf.push_back(char(s[i++].unicode()));
    int mantissaDigits = 0;
    bool sepSeen = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (isDigit(c)) {
            buf.push_back(char(c.unicode()));
            ++mantissaDigits;
        } else if ((c == u'.' || c == fmt.decimalSeparator) && !sepSeen) {
            buf.push_back('.');
            sepSeen = true;
        } else {
            break;
        }
    }
    // "+", "." and "" fail here; ".5" passes with one digit.
    if (mantissaDigits == 0)
        fail(s, "floating point value");
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        buf.push_back('e');
        ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            buf.push_back(char(s[i++].unicode()));
        int expDigits = 0;
        while (i < s.size() && isDigit(s[i])) {
            buf.push_back(char(s[i++].unicode()));
            ++expDigits;
        }
        // "1e" and "1e+" fail; "1e+3" gives 1000.
        if (expDigits == 0)
            fail(s, "floating point value");
    }
    if (i != s.size())
        fail(s, "floating point value");
    const char* first = buf.data();
    // std::from_chars does not accept a leading plus sign.
    if (*first == '+')
        ++first;
    double v = 0;
    const auto r = std::from_chars(first, buf.data() + buf.size(), v);
    // "1e400" overflows a double and is rejected.
    if (r.ec != std::errc() || !std::isfinite(v))
        fail(s, "floating point value");
    return v;
}

int parseInt(QStringView s)
{
    qsizetype i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        neg = s[i++] == u'-';
    // "" and a lone sign fail.
    if (i == s.size())
        fail(s, "integer value");
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (!isDigit(s[i]))
            fail(s, "integer value");
        v = v * 10 + (s[i].unicode() - u'0');
        // The cap admits 2147483648 so that "-2147483648" can pass; it also keeps long digit
        // strings from overflowing long long.
        if (v > 2147483648LL)
            fail(s, "integer value");
    }
    if (neg)
        v = -v;
    // Only a positive 2147483648 is still out of range here.
    if (v > 2147483647LL)
        fail(s, "integer value");
    return int(v);
}

QDate parseDate(QStringView s, const FormatSettings& fmt)
{
    const QChar sep = formatSeparator(fmt.shortDateFormat);
    int nums[3];
    int yearDigits = 0;
    const auto order = dateOrder(fmt.shortDateFormat);
    qsizetype i = 0;
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            // Each field may be separated by "/" or by the format's own separator, even in one
            // text: "1.2/2015" passes under "dd.MM.yyyy".
            if (i >= s.size() || (s[i] != u'/' && s[i] != sep))
                fail(s, "date");
            ++i;
        }
        int digits = 0;
        // Day and month take at most 2 digits and the year at most 4, so "1/2/20155" leaves a
        // digit and fails at the end check.
        nums[k] = readNumber(s, i, order[k] == Part::Year ? 4 : 2, &digits);
        if (nums[k] < 0)
            fail(s, "date");
        if (order[k] == Part::Year)
            yearDigits = digits;
    }
    if (i != s.size())
        fail(s, "date");
    int day = 0, month = 0, year = 0;
    for (int k = 0; k < 3; ++k) {
        switch (order[k]) {
        case Part::Day: day = nums[k]; break;
        case Part::Month: month = nums[k]; break;
        case Part::Year: year = nums[k]; break;
        }
    }
    // The year is put in the pivot's century, then moved up one century if it falls below the
    // pivot, so it lands within the hundred years starting at the pivot: with pivot 1980, "15"
    // becomes 1915, then 2015, and "85" becomes 1985.
    if (yearDigits <= 2) {
        const int pivot = QDate::currentDate().year() - 50;
        year += (pivot / 100) * 100;
        if (year < pivot)
            year += 100;
    }
    const QDate d(year, month, day);
    // QDate rejects impossible days such as 31/02.
    if (!d.isValid() || year < 1)
        fail(s, "date");
    return d;
}

QTime parseTime(QStringView s)
{
    qsizetype i = 0;
    const int h = readNumber(s, i, 2);
    if (h < 0 || i >= s.size() || s[i] != u':')
        fail(s, "time");
    ++i;
    const int m = readNumber(s, i, 2);
    if (m < 0)
        fail(s, "time");
    int sec = 0;
    int ms = 0;
    if (i < s.size() && s[i] == u':') {
        ++i;
        sec = readNumber(s, i, 2);
        if (sec < 0)
            fail(s, "time");
        if (i < s.size() && s[i] == u'.') {
            ++i;
            int digits = 0;
            ms = readNumber(s, i, 3, &digits);
            if (ms < 0)
                fail(s, "time");
            // The fraction is scaled to milliseconds: ".5" gives 500, ".05" gives 50.
            for (; digits < 3; ++digits)
                ms *= 10;
        }
    }
    // Blanks are skipped before a suffix; trailing blanks with no suffix are accepted as well.
    while (i < s.size() && s[i] == u' ')
        ++i;
    int hour = h;
    if (i < s.size()) {
        const QStringView rest = s.sliced(i);
        const bool am = rest.compare(u"AM", Qt::CaseInsensitive) == 0;
        const bool pm = rest.compare(u"PM", Qt::CaseInsensitive) == 0;
        if (!am && !pm)
            fail(s, "time");
        // Under AM or PM, "13:00 PM" fails; "12:xx AM" becomes hour 0 and "12:xx PM" stays 12.
        if (h > 12)
            fail(s, "time");
        if (am && h == 12)
            hour = 0;
        else if (pm && h < 12)
            hour = h + 12;
    }
    if (hour > 23 || m > 59 || sec > 59)
        fail(s, "time");
    return QTime(hour, m, sec, ms);
}

qsizetype floatChars(double v, const FormatSettings& fmt, char16_t* out)
{
    char buf[40];
    // Fifteen significant digits in general form fit well within the 40-byte buffer.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    const char* end = r.ptr;
    const char* e = std::find(static_cast<const char*>(buf), end, 'e');
    char16_t* p = out;
    for (const char* c = buf; c != e; ++c)
        *p++ = *c == '.' ? fmt.decimalSeparator.unicode() : char16_t(*c);
    if (e != end) {
        // "1e-05" -> "1E-5", "1.5e+20" -> "1.5E20"
        *p++ = u'E';
        const char* x = e + 1;
        if (x != end && (*x == '+' || *x == '-')) {
            if (*x == '-')
                *p++ = u'-';
            ++x;
        }
        // Leading zeros of the exponent are dropped but its last digit is kept: "e-05" gives "5".
        while (end - x > 1 && *x == '0')
            ++x;
        for (; x != end; ++x)
            *p++ = char16_t(*x);
    }
    return p - out;
}

QString floatText(double v, const FormatSettings& fmt)
{
    char16_t buf[kFloatCharsMax];
    return QString(reinterpret_cast<const QChar*>(buf), floatChars(v, fmt, buf));
}

QString dateText(const QDate& d, const FormatSettings& fmt)
{
    // Date formats are written with "M" for the month; a lower-case "m" in a date format means
    // the month as well.
    QString f = fmt.shortDateFormat;
    f.replace(u'm', u'M');
    return d.toString(f);
}

QString timeText(const QTime& t, const FormatSettings& fmt) { return t.toString(fmt.longTimeFormat); }

QString dateTimeText(const DateTime& dt, const FormatSettings& fmt)
{
    QString s = dateText(dt.date, fmt);
    // Exactly midnight writes the date alone.
    if (dt.time != QTime(0, 0)) {
        s += u' ';
        s += timeText(dt.time, fmt);
    }
    return s;
}

// The hand-written time path is taken only for the exact format "h:mm:ss AP". m_lastText starts
// null, so the first call never takes the same-day shortcut.
DateTimeTexts::DateTimeTexts(const FormatSettings& fmt)
    : m_fmt(fmt), m_twelveHourClock(fmt.longTimeFormat == u"h:mm:ss AP"), m_lastDay(QDate().toJulianDay())
{
}

const QString& DateTimeTexts::dayText(const QDate& d)
{
    // Invalid dates share one text too: dateText gives them all the same.
    const qint64 day = d.toJulianDay();
    // Rows in date order hit this shortcut and skip the hash lookup.
    if (m_lastText && day == m_lastDay)
        return *m_lastText;
    auto it = m_days.constFind(day);
    if (it == m_days.cend())
        it = m_days.insert(day, dateText(d, m_fmt));
    m_lastDay = day;
    m_lastText = &*it;  // QHash keeps its values in place until the next insertion
    return *it;
}

void DateTimeTexts::appendTime(const QTime& t)
{
    // The formatter is also used for invalid times, so that their text matches timeText.
    if (!m_twelveHourClock || !t.isValid()) {
        m_out += timeText(t, m_fmt);
        return;
    }
    // "h:mm:ss AP" by hand: "8:05:09 AM", "12:30:00 PM", "12:00:01 AM".
    char16_t buf[16];
    char16_t* p = buf;
    // Hour 0 shows as 12 and hour 13 as 1.
    const int hour = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    if (hour >= 10)
        *p++ = char16_t(u'0' + hour / 10);
    *p++ = char16_t(u'0' + hour % 10);
    for (const int part : {t.minute(), t.second()}) {
        *p++ = u':';
        *p++ = char16_t(u'0' + part / 10);
        *p++ = char16_t(u'0' + part % 10);
    }
    *p++ = u' ';
    *p++ = t.hour() < 12 ? u'A' : u'P';
    *p++ = u'M';
    m_out.append(QStringView(buf, p - buf));
}

// The views below point into m_days (valid until its next insertion, which only a later call
// makes) or into m_out, whose room is reused from call to call.
QStringView DateTimeTexts::date(const QDate& d) { return dayText(d); }

QStringView DateTimeTexts::time(const QTime& t)
{
    // resize(0) keeps the allocated room, which is why an earlier view into m_out goes stale.
    m_out.resize(0);
    appendTime(t);
    return m_out;
}

QStringView DateTimeTexts::dateTime(const DateTime& dt)
{
    const QString& day = dayText(dt.date);
    // At midnight the cached day text is returned directly, without copying it into m_out.
    if (dt.time == QTime(0, 0))
        return day;
    m_out.resize(0);
    m_out.append(day).append(u' ');
    appendTime(dt.time);
    return m_out;
}

}  // namespace lx
