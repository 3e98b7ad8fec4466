/*
 * Turns the text of a cell into what typing it into a spreadsheet cell gives: a number (with a
 * percent, currency or scientific format when written so), a logical value, a date, time or
 * date-time serial, or else text. TypedEntryReader looks up the locale's separators, signs,
 * symbols and AM/PM texts, the short date format's day-month-year order and the format codes once,
 * when it is built. read() then trims the text and tries a number, TRUE/FALSE and a date-time, in
 * that order. NumberReader collects a number into a buffer that std::from_chars parses, and
 * excelDateFormat turns Qt date and time formats into number format codes.
 */
#include "export/TypedEntry.h"

#include "export/xls/DateSerial.h"
#include "export/xls/XlsError.h"

#include <QDate>
#include <QTime>
#include <QVarLengthArray>
#include <charconv>
#include <cmath>

namespace lx::xls {

namespace {

// The program's trimming: characters of code 0 to 32 at both ends.
QStringView trimControls(QStringView s)
{
    qsizetype first = 0, last = s.size();
    while (first < last && s[first].unicode() <= 32)
        ++first;
    while (last > first && s[last - 1].unicode() <= 32)
        --last;
    return s.sliced(first, last - first);
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
// The three blanks count alike: when the locale groups thousands with any one of them,
// m_spaceGroups lets any of the three separate the groups.
bool isSpaceLike(QChar c) { return c == u' ' || c == u'\u00A0' || c == u'\u202F'; }

// The digits of a number as the C++ library reads them: "int.fraction" and an exponent.
class DigitBuffer {
public:
    void add(QChar digit) { m_chars.append(char(digit.unicode())); }
    void add(char c) { m_chars.append(c); }
    qsizetype size() const { return m_chars.size(); }
    const char* begin() const { return m_chars.constData(); }
    const char* end() const { return m_chars.constData() + m_chars.size(); }

private:
    QVarLengthArray<char, 64> m_chars;
};

// A left-to-right reader of the number syntax over one text. Each read*() consumes what it
// recognises and returns whether it did.
class NumberReader {
public:
    NumberReader(QStringView text, const QString& decimal, const QString& group, bool spaceGroups)
        : m_s(text), m_decimal(decimal), m_group(group), m_spaceGroups(spaceGroups)
    {
    }

    bool atEnd() const { return m_at == m_s.size(); }

    // "+", "-" or the locale's signs.
    bool readSign(const QString& minus, const QString& plus)
    {
        // ASCII "-" is tried before the locale's sign; only a minus sets m_negative, while a plus
        // is consumed and leaves the value as it is.
        if (take(u"-") || (!minus.isEmpty() && take(minus))) {
            m_negative = true;
            return true;
        }
        return take(u"+") || (!plus.isEmpty() && take(plus));
    }

    enum class Symbol { None, Percent, Currency };
    Symbol readSymbol(const QString& percent, const QString& currency)
    {
        // Percent is tried before currency; an empty locale symbol is skipped, because take()
        // would match it without consuming anything.
        if (!percent.isEmpty() && take(percent))
            return Symbol::Percent;
        if (!currency.isEmpty() && take(currency))
            return Symbol::Currency;
        return Symbol::None;
    }

    void skipBlanks()
    {
        while (!atEnd() && isSpaceLike(m_s[m_at]))
            ++m_at;
    }

    // Integer part (ungrouped, or 1-3 digits then groups of exactly 3), decimal separator and
    // fraction; at least one digit in all.
    bool readMantissa()
    {
        // Groups are taken only after a lead of 1 to 3 digits: with en-US, "12,345,678.5" fills
        // the buffer with "12345678.5", while "1234,567" stops at the comma and is refused.
        const qsizetype lead = readDigits();
        qsizetype intDigits = lead;
        while (lead >= 1 && lead <= 3 && groupAhead()) {
            m_at += groupLength();
            intDigits += readDigits();
        }
        if (intDigits == 0)
            m_digits.add('0');
        qsizetype fractionDigits = 0;
        if (!m_decimal.isEmpty() && take(m_decimal)) {
            m_digits.add('.');
            fractionDigits = readDigits();
        }
        // m_hasDecimals needs at least one digit after the separator; it chooses 0.00% over 0% and
        // the currency code with decimals.
        m_hasDecimals = fractionDigits > 0;
        return intDigits > 0 || fractionDigits > 0;
    }

    // "e" or "E", an optional sign and digits.
    bool readExponent()
    {
        // Without a digit after the optional sign the reader steps back to the "e", so "5e" or
        // "5e+" leaves text that readNumber refuses.
        if (atEnd() || (m_s[m_at] != u'e' && m_s[m_at] != u'E'))
            return false;
        const qsizetype start = m_at++;
        bool negative = false;
        if (take(u"-"))
            negative = true;
        else
            take(u"+");
        const qsizetype first = m_at;
        while (!atEnd() && isDigit(m_s[m_at]))
            ++m_at;
        if (m_at == first) {
            m_at = start;
            return false;
        }
        // Beyond 5 digits any exponent over- or underflows a double anyway.
        if (m_at - first > 5) {
            m_exponent = 99999;
        } else {
            m_exponent = 0;
            for (qsizetype i = first; i < m_at; ++i)
                m_exponent = m_exponent * 10 + (m_s[i].unicode() - u'0');
        }
        if (negative)
            m_exponent = -m_exponent;
        return true;
    }

    bool hasDecimals() const { return m_hasDecimals; }

    // The value, shifted by `shift` powers of ten (-2 for a percentage); false when it is not
    // a finite double or is lost to underflow.
    bool value(int shift, double& out)
    {
        // Exponent and shift go into the buffer as one decimal exponent: "12.5%" becomes
        // "12.5e-2", 0.125, with no division. Each call appends to the buffer, so it is called
        // once per reader.
        char exponent[16];
        const auto written = std::to_chars(exponent, exponent + sizeof exponent, qint64(m_exponent) + shift);
        m_digits.add('e');
        for (const char* p = exponent; p != written.ptr; ++p)
            m_digits.add(*p);
        double v = 0.0;
        const auto read = std::from_chars(m_digits.begin(), m_digits.end(), v, std::chars_format::general);
        // Refused: a parse that stops early, a range error such as overflow or underflow, and a
        // non-finite result.
        if (read.ec != std::errc() || read.ptr != m_digits.end() || !std::isfinite(v))
            return false;
        out = (m_negative ? -v : v) + 0.0;  // + 0.0 turns -0 into 0
        return true;
    }

private:
    bool take(QStringView what)
    {
        if (what.size() == 1) {  // the usual case: "-", "+", "%", "$", "."
            if (atEnd() || m_s[m_at] != what[0])
                return false;
            ++m_at;
            return true;
        }
        if (!m_s.sliced(m_at).startsWith(what))
            return false;
        m_at += what.size();
        return true;
    }

    qsizetype readDigits()
    {
        const qsizetype start = m_at;
        while (!atEnd() && isDigit(m_s[m_at]))
            m_digits.add(m_s[m_at++]);
        return m_at - start;
    }

    qsizetype groupLength() const { return m_spaceGroups ? 1 : m_group.size(); }

    // A thousands separator followed by exactly three digits.
    bool groupAhead() const
    {
        if (m_group.isEmpty())
            return false;
        const QStringView rest = m_s.sliced(m_at);
        const bool separator = m_spaceGroups ? !rest.isEmpty() && isSpaceLike(rest[0]) : rest.startsWith(m_group);
        if (!separator)
            return false;
        const QStringView after = rest.sliced(groupLength());
        // The three digits must not be followed by a fourth: in "1,2345" the comma is no group
        // separator, so the mantissa ends before it.
        return after.size() >= 3 && isDigit(after[0]) && isDigit(after[1]) && isDigit(after[2])
               && (after.size() == 3 || !isDigit(after[3]));
    }

    QStringView m_s;
    qsizetype m_at = 0;
    const QString& m_decimal;
    const QString& m_group;
    bool m_spaceGroups = false;
    bool m_negative = false;
    bool m_hasDecimals = false;
    DigitBuffer m_digits;
    int m_exponent = 0;
};

// The currency format of the locale: its symbol where the locale puts it, with a blank when
// the locale writes one.
QString currencyFormat(const QLocale& locale, bool decimals)
{
    // The symbol's place and blank come from how the locale formats 1: "$1.00" puts the quoted "$"
    // before #,##0.00, and "1,00 €" gives #,##0.00, a blank, then the quoted "€".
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

// The date separator of a Qt date format: its first character that is neither a letter nor
// a blank, "/" when it has none.
QChar dateSeparator(const QString& format)
{
    // Apostrophes, which quote literals in Qt formats, are skipped too: "dd.MM.yyyy" gives ".",
    // and "yyyy-MM-dd" gives "-".
    for (QChar c : format)
        if (!c.isLetter() && !c.isSpace() && c != u'\'')
            return c;
    return u'/';
}

// The number of a part of 1 to 4 ASCII digits; -1 for anything else.
int smallNumber(QStringView part)
{
    if (part.isEmpty() || part.size() > 4)
        return -1;
    int n = 0;
    for (QChar c : part) {
        if (!isDigit(c))
            return -1;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

// Splits `s` at `separator` into exactly `count` parts; false for any other number of parts.
bool splitInto(QStringView s, QChar separator, QStringView* parts, int count)
{
    int n = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = s.indexOf(separator, from);
        // Reaching this check again means a separator followed the last allowed part, so "1/2/3/4"
        // fails for three parts; an empty part, as in "1//3", is left for the caller to reject.
        if (n == count)
            return false;
        if (at < 0) {
            parts[n++] = s.sliced(from);
            return n == count;
        }
        parts[n++] = s.sliced(from, at - from);
        from = at + 1;
    }
}

}  // namespace

TypedEntryReader::TypedEntryReader(const QLocale& locale, const QString& shortDateFormat,
                                   const QString& shortTimeFormat)
    : m_decimal(locale.decimalPoint()),
      m_group(locale.groupSeparator()),
      m_minus(locale.negativeSign()),
      m_plus(locale.positiveSign()),
      m_percent(locale.percent()),
      m_currency(locale.currencySymbol(QLocale::CurrencySymbol)),
      m_am(locale.amText()),
      m_pm(locale.pmText())
{
    // A single blank-like group separator makes groupAhead() accept any of the three blanks.
    m_spaceGroups = m_group.size() == 1 && isSpaceLike(m_group[0]);
    m_dateSeparator = dateSeparator(shortDateFormat).unicode();
    // Positions of day, month and year in the format's order, e.g. M/d/yyyy -> 1, 0, 2.
    const qsizetype d = shortDateFormat.indexOf(u'd'), m = shortDateFormat.indexOf(u'M'),
                    y = shortDateFormat.indexOf(u'y');
    // Without all three of d, M and y, the three positions keep their initial values.
    if (d >= 0 && m >= 0 && y >= 0) {
        auto rank = [&](qsizetype p) { return int(p > d) + int(p > m) + int(p > y); };
        m_dayAt = rank(d);
        m_monthAt = rank(m);
        m_yearAt = rank(y);
    }
    // These are the characters besides digits that a number can start with; read() uses them to
    // skip readNumber for other text, and only a longer symbol's first character is listed.
    m_numberStarts = QStringLiteral("+-");
    for (const QString* s : {&m_minus, &m_plus, &m_percent, &m_currency, &m_decimal})
        if (!s->isEmpty())
            m_numberStarts += s->front();

    m_formatCodes[int(EntryFormat::Percent)] = QStringLiteral("0%");
    m_formatCodes[int(EntryFormat::PercentDecimals)] = QStringLiteral("0.00%");
    m_formatCodes[int(EntryFormat::Scientific)] = QStringLiteral("0.00E+00");
    m_formatCodes[int(EntryFormat::Currency)] = currencyFormat(locale, false);
    m_formatCodes[int(EntryFormat::CurrencyDecimals)] = currencyFormat(locale, true);
    m_formatCodes[int(EntryFormat::Date)] = excelDateFormat(shortDateFormat);
    m_formatCodes[int(EntryFormat::Time)] = excelDateFormat(shortTimeFormat);
    // The two codes are joined with a blank: the Qt formats "M/d/yyyy" and "h:mm AP" give m/d/yyyy
    // h:mm AM/PM.
    m_formatCodes[int(EntryFormat::DateTime)] =
        m_formatCodes[int(EntryFormat::Date)] + u' ' + m_formatCodes[int(EntryFormat::Time)];
}

bool TypedEntryReader::readNumber(QStringView s, Entry& e) const
{
    // Whole numbers of up to 15 digits, the most common kind, are exact as they are read.
    {
        const bool negative = s.front() == u'-';
        const QStringView digits = negative ? s.sliced(1) : s;
        // Fifteen digits stay below 10^15, under 2^53, so both the qint64 sum and the double are
        // exact: "-0042" gives -42.
        if (!digits.isEmpty() && digits.size() <= 15) {
            qint64 n = 0;
            qsizetype i = 0;
            for (; i < digits.size() && isDigit(digits[i]); ++i)
                n = n * 10 + (digits[i].unicode() - u'0');
            if (i == digits.size()) {
                e.kind = TypedValue::Number;
                e.number = (negative ? -double(n) : double(n)) + 0.0;  // + 0.0 turns -0 into 0
                return true;
            }
        }
    }
    using Symbol = NumberReader::Symbol;
    // Reads the sign, a leading symbol, blanks, a second sign, the mantissa, the exponent, then
    // blanks and a trailing symbol: "-$1,234.50" gives -1234.5 with currency decimals, and "5 %"
    // gives 0.05 as 0%.
    NumberReader r(s, m_decimal, m_group, m_spaceGroups);
    const bool signedFirst = r.readSign(m_minus, m_plus);
    const Symbol leading = r.readSymbol(m_percent, m_currency);
    if (leading != Symbol::None) {
        r.skipBlanks();
        if (r.readSign(m_minus, m_plus) && signedFirst)
            return false;  // one sign at most, before or after the symbol
    }
    if (!r.readMantissa())
        return false;
    const bool exponent = r.readExponent();
    Symbol trailing = Symbol::None;
    // A trailing symbol is looked for only when no symbol led, so "$5%" leaves text after the
    // mantissa and is refused.
    if (leading == Symbol::None && !r.atEnd()) {
        r.skipBlanks();
        trailing = r.readSymbol(m_percent, m_currency);
    }
    if (!r.atEnd())
        return false;
    const Symbol symbol = leading != Symbol::None ? leading : trailing;
    if (exponent && symbol != Symbol::None)
        return false;
    if (!r.value(symbol == Symbol::Percent ? -2 : 0, e.number))
        return false;
    e.kind = TypedValue::Number;
    if (symbol == Symbol::Percent)
        e.format = r.hasDecimals() ? EntryFormat::PercentDecimals : EntryFormat::Percent;
    else if (symbol == Symbol::Currency)
        e.format = r.hasDecimals() ? EntryFormat::CurrencyDecimals : EntryFormat::Currency;
    else if (exponent)
        e.format = EntryFormat::Scientific;
    return true;
}

// Three numbers joined by the date separator, in the order of the short date format (a
// first number of four digits: year/month/day); serialDays is 0 for a date outside 1900-9999.
bool TypedEntryReader::readDate(QStringView s, int& serialDays) const
{
    // The separator is the one taken from the short date format; with "d.M.yyyy", the text
    // "5.3.2024" is 5 March 2024.
    QStringView parts[3];
    if (!splitInto(s, QChar(m_dateSeparator), parts, 3))
        return false;
    for (QStringView p : parts)
        if (smallNumber(p) < 0)
            return false;
    int dayAt = m_dayAt, monthAt = m_monthAt, yearAt = m_yearAt;
    // A first part of four digits is read as year, month, day whatever the format, so "2024.03.05"
    // is 5 March 2024 under "d.M.yyyy" too.
    if (parts[0].size() == 4) {
        dayAt = 2;
        monthAt = 1;
        yearAt = 0;
    }
    const QStringView day = parts[dayAt], month = parts[monthAt], year = parts[yearAt];
    if (day.size() > 2 || month.size() > 2 || year.size() == 3)
        return false;
    int y = smallNumber(year);
    // Years of one or two digits map below 30 to 2000-2029 and from 30 to 1930-1999: "29" is 2029,
    // and "30" is 1930.
    if (year.size() <= 2)
        y += y < 30 ? 2000 : 1900;
    const QDate date(y, smallNumber(month), smallNumber(day));
    // QDate refuses impossible dates such as 31 February or month 0, and the text is then no date.
    if (!date.isValid())
        return false;
    try {
        // A valid date that dateToSerial refuses still returns true with serialDays 0, which
        // readDateTime then rejects, so the text stays text.
        serialDays = int(dateToSerial(date));
    } catch (const XlsError&) {
        serialDays = 0;  // a date outside 1900-9999
    }
    return true;
}

// h:mm[:ss][[blanks]AM|PM]
bool TypedEntryReader::readTime(QStringView s, double& fraction) const
{
    bool twelveHour = false, pm = false;
    // The English marks are tried before the locale's own, each ignoring case; the first that ends
    // the text wins and is cut off together with the blanks before it.
    const QStringView marks[] = {u"AM", u"PM", m_am, m_pm};
    for (int i = 0; i < 4; ++i) {
        if (!marks[i].isEmpty() && s.endsWith(marks[i], Qt::CaseInsensitive)) {
            twelveHour = true;
            pm = i % 2 == 1;
            s = trimControls(s.chopped(marks[i].size()));
            break;
        }
    }
    QStringView parts[3];
    int count = 3;
    // Three parts give h:mm:ss, or else two give h:mm with seconds 0; "9" alone or "1:2:3:4" is no
    // time.
    if (!splitInto(s, u':', parts, 3)) {
        count = 2;
        if (!splitInto(s, u':', parts, 2))
            return false;
    }
    int numbers[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i) {
        // Each part holds one or two digits, so "9:5" is 9:05 and "9:005" is refused.
        if (parts[i].size() > 2 || (numbers[i] = smallNumber(parts[i])) < 0)
            return false;
    }
    int hour = numbers[0];
    if (hour > (twelveHour ? 12 : 23) || numbers[1] > 59 || numbers[2] > 59)
        return false;
    // 12 AM becomes hour 0 and 12 PM hour 12: "12:30 AM" gives 0:30, and "9:05 pm" gives 21:05.
    if (twelveHour)
        hour = hour % 12 + (pm ? 12 : 0);
    fraction = timeToSerial(QTime(hour, numbers[1], numbers[2]));
    return true;
}

bool TypedEntryReader::readDateTime(QStringView s, Entry& e) const
{
    // It must hold a date separator or a time separator.
    bool separator = false;
    for (QChar c : s) {
        if (c == m_dateSeparator || c == u':') {
            separator = true;
            break;
        }
    }
    if (!separator)
        return false;
    int days = 0;
    double fraction = 0.0;
    bool date = readDate(s, days), time = false;
    // Tries the whole text as a date, then as a time, then split at its first blank: with
    // M/d/yyyy, "3/5/2024 14:30" fails both whole readings and splits into March 5 and 14:30.
    if (!date && !(time = readTime(s, fraction))) {
        const qsizetype blank = s.indexOf(u' ');
        if (blank < 0)
            return false;
        date = readDate(s.first(blank), days);
        time = readTime(trimControls(s.sliced(blank)), fraction);
        if (!date || !time)
            return false;
    }
    if (date && days == 0)
        return false;
    e.kind = TypedValue::DateTime;
    e.number = double(days) + fraction;
    // A date with a time gets the joined date-time code; time stays false whenever the whole text
    // already read as a date.
    e.format = date && time ? EntryFormat::DateTime : date ? EntryFormat::Date : EntryFormat::Time;
    return true;
}

Entry TypedEntryReader::read(QStringView text) const
{
    Entry e;
    const QStringView trimmed = trimControls(text);
    if (trimmed.isEmpty())
        return e;
    // Numbers and date-times start with a digit, a sign, a symbol or the decimal separator;
    // logical values with T or F. Anything else is text at once.
    const QChar first = trimmed.front();
    const bool digit = isDigit(first);
    // Numbers come first, so "2024" is a number and never a date, while "12:30" fails as a number
    // at the colon and goes on to the date-time reading.
    if ((digit || m_numberStarts.contains(first)) && readNumber(trimmed, e))
        return e;
    // Only the whole words TRUE and FALSE, in any case, are logical values; the length tells them
    // apart.
    if ((first == u'T' || first == u't' || first == u'F' || first == u'f')
        && (trimmed.compare(u"TRUE", Qt::CaseInsensitive) == 0 || trimmed.compare(u"FALSE", Qt::CaseInsensitive) == 0)) {
        e.kind = TypedValue::Boolean;
        e.boolean = trimmed.size() == 4;
        return e;
    }
    if (digit && readDateTime(trimmed, e))
        return e;
    return Entry{};
}

TypedValue TypedEntryReader::typed(const QString& text) const
{
    const Entry e = read(text);
    TypedValue v;
    v.kind = e.kind;
    switch (e.kind) {
    case TypedValue::Number:
    case TypedValue::DateTime: v.number = e.number; break;
    case TypedValue::Boolean: v.boolean = e.boolean; break;
    // Text keeps the string as given, with its control characters at the ends, not the trimmed
    // view.
    case TypedValue::Text: v.text = text; break;
    }
    v.numberFormat = formatCode(e.format);
    return v;
}

namespace {

// Characters a number format shows as they are, without quotes.
bool shownAsIs(QChar c) { return QStringView(u"$-+/():!^&'~{}<>= .").contains(c); }

}  // namespace

// A run of one letter is read as one token: Qt "d 'de' MMMM" becomes d "de" mmmm, with the quoted
// letters in double quotes and the blanks shown bare.
QString excelDateFormat(const QString& qtFormat)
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
        } else if (shownAsIs(c)) {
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
            // An unterminated quote takes the rest of the format as literal; i then passes the end
            // and the loop stops.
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
        // Runs of d and M longer than four are cut to four letters; M becomes m, the month letter
        // of number formats.
        case u'd': token(QString(std::min<qsizetype>(run, 4), u'd')); break;
        case u'M': token(QString(std::min<qsizetype>(run, 4), u'm')); break;
        case u'y': token(run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy")); break;
        case u'h':
        // h and H map alike; whether the hour shows on a 12- or 24-hour clock then depends on
        // whether the code holds AM/PM.
        case u'H': token(run >= 2 ? QStringLiteral("hh") : QStringLiteral("h")); break;
        case u'm': token(run >= 2 ? QStringLiteral("mm") : QStringLiteral("m")); break;
        case u's': token(run >= 2 ? QStringLiteral("ss") : QStringLiteral("s")); break;
        case u'z': token(QStringLiteral("000")); break;
        case u't': break;  // time zone: a number format cannot show one
        case u'A':
        case u'a': {
            // A or a, together with a following p or P taken in the same step, becomes one AM/PM
            // marker whose case is chosen by the first letter.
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

TypedValue typedEntry(const QString& text, const QLocale& locale, const QString& shortDateFormat,
                      const QString& shortTimeFormat)
{
    // A reader, with its locale lookups and format codes, is built on every call; code that types
    // many texts keeps one TypedEntryReader, as Exporter does.
    return TypedEntryReader(locale, shortDateFormat, shortTimeFormat).typed(text);
}

}  // namespace lx::xls
