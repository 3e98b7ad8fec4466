#include "export/TypedEntry.h"

#include "export/xls/DateSerial.h"
#include "export/xls/XlsError.h"

#include <QDate>
#include <QStringList>
#include <QTime>
#include <cmath>
#include <optional>

namespace lx::xls {

namespace {

// The program's trimming: characters of code 0 to 32 at both ends.
QStringView TrimControls(QStringView s)
{
    qsizetype first = 0, last = s.size();
    while (first < last && s[first].unicode() <= 32)
        ++first;
    while (last > first && s[last - 1].unicode() <= 32)
        --last;
    return s.sliced(first, last - first);
}

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsSpaceLike(QChar c) { return c == u' ' || c == u'\u00A0' || c == u'\u202F'; }

// A left-to-right reader of the number syntax. Each read*() consumes what it recognises and
// returns whether it did.
class NumberReader {
public:
    NumberReader(QStringView text, const QLocale& locale)
        : m_s(text),
          m_decimal(locale.decimalPoint()),
          m_group(locale.groupSeparator()),
          m_minus(locale.negativeSign()),
          m_plus(locale.positiveSign()),
          m_percent(locale.percent()),
          m_currency(locale.currencySymbol(QLocale::CurrencySymbol))
    {
        m_spaceGroups = m_group.size() == 1 && IsSpaceLike(m_group[0]);
    }

    bool atEnd() const { return m_at == m_s.size(); }

    // "+", "-" or the locale's signs.
    bool readSign()
    {
        if (take(u"-") || (!m_minus.isEmpty() && take(m_minus))) {
            m_negative = true;
            return true;
        }
        return take(u"+") || (!m_plus.isEmpty() && take(m_plus));
    }

    enum class Symbol { None, Percent, Currency };
    Symbol readSymbol()
    {
        if (!m_percent.isEmpty() && take(m_percent))
            return Symbol::Percent;
        if (!m_currency.isEmpty() && take(m_currency))
            return Symbol::Currency;
        return Symbol::None;
    }

    void skipBlanks()
    {
        while (!atEnd() && IsSpaceLike(m_s[m_at]))
            ++m_at;
    }

    // Integer part (ungrouped, or 1-3 digits then groups of exactly 3), decimal separator and
    // fraction; at least one digit in all.
    bool readMantissa()
    {
        const qsizetype lead = readDigits(m_int);
        while (lead >= 1 && lead <= 3 && groupAhead()) {
            m_at += groupLength();
            readDigits(m_int);
        }
        if (!m_decimal.isEmpty() && take(m_decimal))
            readDigits(m_fraction);
        return !m_int.isEmpty() || !m_fraction.isEmpty();
    }

    // "e" or "E", an optional sign and digits.
    bool readExponent()
    {
        if (atEnd() || (m_s[m_at] != u'e' && m_s[m_at] != u'E'))
            return false;
        const qsizetype start = m_at++;
        bool negative = false;
        if (take(u"-"))
            negative = true;
        else
            take(u"+");
        QString digits;
        if (readDigits(digits) == 0) {
            m_at = start;
            return false;
        }
        // Beyond 5 digits any exponent over- or underflows a double anyway.
        m_exponent = digits.size() > 5 ? 99999 : digits.toInt();
        if (negative)
            m_exponent = -m_exponent;
        return true;
    }

    bool hasDecimals() const { return !m_fraction.isEmpty(); }

    // The value, shifted by `shift` powers of ten (-2 for a percentage), or nullopt when it is
    // not a finite double.
    std::optional<double> value(int shift) const
    {
        QString c = m_int.isEmpty() ? QStringLiteral("0") : m_int;
        if (!m_fraction.isEmpty())
            c += u'.' + m_fraction;
        c += u'e' + QString::number(qint64(m_exponent) + shift);
        bool ok = false;
        const double v = QLocale::c().toDouble(c, &ok);
        if (!ok || !std::isfinite(v))
            return std::nullopt;
        return (m_negative ? -v : v) + 0.0;  // + 0.0 turns -0 into 0
    }

private:
    bool take(QStringView what)
    {
        if (!m_s.sliced(m_at).startsWith(what))
            return false;
        m_at += what.size();
        return true;
    }

    qsizetype readDigits(QString& into)
    {
        const qsizetype start = m_at;
        while (!atEnd() && IsDigit(m_s[m_at]))
            into += m_s[m_at++];
        return m_at - start;
    }

    qsizetype groupLength() const { return m_spaceGroups ? 1 : m_group.size(); }

    // A thousands separator followed by exactly three digits.
    bool groupAhead() const
    {
        if (m_group.isEmpty())
            return false;
        const QStringView rest = m_s.sliced(m_at);
        const bool separator = m_spaceGroups ? !rest.isEmpty() && IsSpaceLike(rest[0]) : rest.startsWith(m_group);
        if (!separator)
            return false;
        const QStringView after = rest.sliced(groupLength());
        return after.size() >= 3 && IsDigit(after[0]) && IsDigit(after[1]) && IsDigit(after[2])
               && (after.size() == 3 || !IsDigit(after[3]));
    }

    QStringView m_s;
    qsizetype m_at = 0;
    QString m_decimal, m_group, m_minus, m_plus, m_percent, m_currency;
    bool m_spaceGroups = false;
    bool m_negative = false;
    QString m_int, m_fraction;
    int m_exponent = 0;
};

// The currency format of the locale: its symbol where the locale puts it, with a blank when
// the locale writes one.
QString CurrencyFormat(const QLocale& locale, bool decimals)
{
    const QString symbol = locale.currencySymbol(QLocale::CurrencySymbol);
    const QString sample = locale.toCurrencyString(1.0);
    const bool prefix = sample.startsWith(symbol);
    const bool spaced = prefix ? sample.size() > symbol.size() && sample[symbol.size()].isSpace()
                               : sample.size() > symbol.size() && sample[sample.size() - symbol.size() - 1].isSpace();
    QString quoted = symbol;
    quoted.replace(u'"', QStringLiteral("\\\""));
    quoted = u'"' + quoted + u'"';
    const QString number = decimals ? QStringLiteral("#,##0.00") : QStringLiteral("#,##0");
    const QString blank = spaced ? QStringLiteral(" ") : QString();
    return prefix ? quoted + blank + number : number + blank + quoted;
}

std::optional<TypedValue> ReadNumber(QStringView s, const QLocale& locale)
{
    using Symbol = NumberReader::Symbol;
    NumberReader r(s, locale);
    bool signed_ = r.readSign();
    const Symbol leading = r.readSymbol();
    if (leading != Symbol::None) {
        r.skipBlanks();
        if (r.readSign()) {
            if (signed_)
                return std::nullopt;
            signed_ = true;
        }
    }
    if (!r.readMantissa())
        return std::nullopt;
    const bool exponent = r.readExponent();
    Symbol trailing = Symbol::None;
    if (leading == Symbol::None && !r.atEnd()) {
        r.skipBlanks();
        trailing = r.readSymbol();
    }
    if (!r.atEnd())
        return std::nullopt;
    const Symbol symbol = leading != Symbol::None ? leading : trailing;
    if (exponent && symbol != Symbol::None)
        return std::nullopt;

    const std::optional<double> value = r.value(symbol == Symbol::Percent ? -2 : 0);
    if (!value)
        return std::nullopt;
    TypedValue v;
    v.kind = TypedValue::Number;
    v.number = *value;
    if (symbol == Symbol::Percent)
        v.numberFormat = r.hasDecimals() ? QStringLiteral("0.00%") : QStringLiteral("0%");
    else if (symbol == Symbol::Currency)
        v.numberFormat = CurrencyFormat(locale, r.hasDecimals());
    else if (exponent)
        v.numberFormat = QStringLiteral("0.00E+00");
    return v;
}

// The date separator of a Qt date format: its first character that is neither a letter nor
// a blank, "/" when it has none.
QChar DateSeparator(const QString& format)
{
    for (QChar c : format)
        if (!c.isLetter() && !c.isSpace() && c != u'\'')
            return c;
    return u'/';
}

// Positions of day, month and year in the format's order, e.g. M/d/yyyy -> {1, 0, 2}.
struct DateOrder {
    int day = 1, month = 0, year = 2;
};

DateOrder OrderOf(const QString& format)
{
    const qsizetype d = format.indexOf(u'd'), m = format.indexOf(u'M'), y = format.indexOf(u'y');
    if (d < 0 || m < 0 || y < 0)
        return {};
    auto rank = [&](qsizetype p) { return int(p > d) + int(p > m) + int(p > y); };
    return {rank(d), rank(m), rank(y)};
}

std::optional<QDate> ReadDate(QStringView s, const QString& shortDateFormat)
{
    const QList<QStringView> parts = s.split(DateSeparator(shortDateFormat));
    if (parts.size() != 3)
        return std::nullopt;
    for (QStringView p : parts) {
        if (p.isEmpty() || p.size() > 4)
            return std::nullopt;
        for (QChar c : p)
            if (!IsDigit(c))
                return std::nullopt;
    }
    DateOrder order = OrderOf(shortDateFormat);
    if (parts[0].size() == 4)
        order = {2, 1, 0};
    const QStringView day = parts[order.day], month = parts[order.month], year = parts[order.year];
    if (day.size() > 2 || month.size() > 2 || year.size() == 3)
        return std::nullopt;
    int y = year.toInt();
    if (year.size() <= 2)
        y += y < 30 ? 2000 : 1900;
    const QDate date(y, month.toInt(), day.toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

struct TimeRead {
    QTime time;
    bool seconds = false;
    bool twelveHour = false;
};

// h:mm[:ss][[blanks]AM|PM]
std::optional<TimeRead> ReadTime(QStringView s, const QLocale& locale)
{
    TimeRead t;
    bool pm = false;
    const QString marks[] = {QStringLiteral("AM"), QStringLiteral("PM"), locale.amText(), locale.pmText()};
    for (int i = 0; i < 4; ++i) {
        if (!marks[i].isEmpty() && s.endsWith(marks[i], Qt::CaseInsensitive)) {
            t.twelveHour = true;
            pm = i % 2 == 1;
            s = TrimControls(s.chopped(marks[i].size()));
            break;
        }
    }
    const QList<QStringView> parts = s.split(u':');
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    int numbers[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts[i].isEmpty() || parts[i].size() > 2)
            return std::nullopt;
        for (QChar c : parts[i])
            if (!IsDigit(c))
                return std::nullopt;
        numbers[i] = parts[i].toInt();
    }
    int hour = numbers[0];
    if (hour > (t.twelveHour ? 12 : 23) || numbers[1] > 59 || numbers[2] > 59)
        return std::nullopt;
    if (t.twelveHour)
        hour = hour % 12 + (pm ? 12 : 0);
    t.seconds = parts.size() == 3;
    t.time = QTime(hour, numbers[1], numbers[2]);
    return t;
}

std::optional<TypedValue> ReadDateTime(QStringView s, const QLocale& locale, const QString& shortDateFormat,
                                       const QString& shortTimeFormat)
{
    if (!s.contains(DateSeparator(shortDateFormat)) && !s.contains(u':'))
        return std::nullopt;
    std::optional<QDate> date = ReadDate(s, shortDateFormat);
    std::optional<TimeRead> time;
    if (!date && !(time = ReadTime(s, locale))) {
        const qsizetype blank = s.indexOf(u' ');
        if (blank < 0)
            return std::nullopt;
        date = ReadDate(s.first(blank), shortDateFormat);
        time = ReadTime(TrimControls(s.sliced(blank)), locale);
        if (!date || !time)
            return std::nullopt;
    }

    TypedValue v;
    v.kind = TypedValue::DateTime;
    try {
        v.number = (date ? DateToSerial(*date) : 0.0) + (time ? TimeToSerial(time->time) : 0.0);
    } catch (const XlsError&) {
        return std::nullopt;  // a date outside 1900-9999
    }
    QStringList format;
    if (date)
        format << ExcelDateFormat(shortDateFormat);
    if (time)
        format << ExcelDateFormat(shortTimeFormat);
    v.numberFormat = format.join(u' ');
    return v;
}

// Characters a number format shows as they are, without quotes.
bool ShownAsIs(QChar c) { return QStringView(u"$-+/():!^&'~{}<>= .").contains(c); }

}  // namespace

QString ExcelDateFormat(const QString& qtFormat)
{
    QString out;
    QString literal;  // letters and other characters that need quotes
    auto flush = [&] {
        if (!literal.isEmpty())
            out += u'"' + literal + u'"';
        literal.clear();
    };
    auto addLiteral = [&](QChar c) {
        if (c == u'"') {
            flush();
            out += QStringLiteral("\\\"");
        } else if (ShownAsIs(c)) {
            flush();
            out += c;
        } else {
            literal += c;
        }
    };

    for (qsizetype i = 0; i < qtFormat.size();) {
        const QChar c = qtFormat[i];
        qsizetype run = 1;
        while (i + run < qtFormat.size() && qtFormat[i + run] == c)
            ++run;
        if (c == u'\'') {
            // Quoted literal; '' is a quote character.
            if (run >= 2 && run % 2 == 0) {
                for (qsizetype k = 0; k < run / 2; ++k)
                    addLiteral(u'\'');
                i += run;
                continue;
            }
            qsizetype end = i + 1;
            while (end < qtFormat.size()) {
                if (qtFormat[end] == u'\'') {
                    if (end + 1 < qtFormat.size() && qtFormat[end + 1] == u'\'') {
                        addLiteral(u'\'');
                        end += 2;
                        continue;
                    }
                    break;
                }
                addLiteral(qtFormat[end++]);
            }
            i = end + 1;
            continue;
        }
        const auto token = [&](const QString& code) {
            flush();
            out += code;
        };
        switch (c.unicode()) {
        case u'd': token(QString(std::min<qsizetype>(run, 4), u'd')); break;
        case u'M': token(QString(std::min<qsizetype>(run, 4), u'm')); break;
        case u'y': token(run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy")); break;
        case u'h':
        case u'H': token(run >= 2 ? QStringLiteral("hh") : QStringLiteral("h")); break;
        case u'm': token(run >= 2 ? QStringLiteral("mm") : QStringLiteral("m")); break;
        case u's': token(run >= 2 ? QStringLiteral("ss") : QStringLiteral("s")); break;
        case u'z': token(QStringLiteral("000")); break;
        case u't': break;  // time zone: a number format cannot show one
        case u'A':
        case u'a': {
            const bool pair = i + 1 < qtFormat.size() && qtFormat[i + 1].toLower() == u'p';
            token(c == u'A' ? QStringLiteral("AM/PM") : QStringLiteral("am/pm"));
            i += pair ? 2 : 1;
            continue;
        }
        default:
            for (qsizetype k = 0; k < run; ++k)
                addLiteral(c);
        }
        i += run;
    }
    flush();
    return out;
}

TypedValue TypedEntry(const QString& text, const QLocale& locale, const QString& shortDateFormat,
                      const QString& shortTimeFormat)
{
    const QStringView trimmed = TrimControls(text);
    if (!trimmed.isEmpty()) {
        if (std::optional<TypedValue> number = ReadNumber(trimmed, locale))
            return *number;
        if (trimmed.compare(u"TRUE", Qt::CaseInsensitive) == 0 || trimmed.compare(u"FALSE", Qt::CaseInsensitive) == 0) {
            TypedValue v;
            v.kind = TypedValue::Boolean;
            v.boolean = trimmed.size() == 4;
            return v;
        }
        if (std::optional<TypedValue> dateTime = ReadDateTime(trimmed, locale, shortDateFormat, shortTimeFormat))
            return *dateTime;
    }
    TypedValue v;
    v.kind = TypedValue::Text;
    v.text = text;
    return v;
}

}  // namespace lx::xls
