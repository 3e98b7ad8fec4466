/*
 * Holds the store's value rules. fieldFromDecl turns a declared column type into a FieldDef.
 * coerce converts a Value into the form a field of that kind keeps. bindValue and readValue carry
 * values into and out of SQLite, with dates and times as serial doubles; readValue also parses ISO
 * text that other programs wrote. valueAsText renders a value as text, and ValueTextReader gives
 * the same text for many rows while reusing its buffers and cached day texts.
 */
#include "store/Field.h"

#include "core/Convert.h"
#include "core/Text.h"
#include "core/Errors.h"
#include "store/Sqlite.h"

#include <sqlite3.h>
#include <cmath>

namespace lx::store {
namespace {

// Truncates to the length cutToWidth chooses, so a surrogate pair is never split. A size of 0
// leaves the text whole.
QString cutText(QString s, int size)
{
    if (size > 0 && s.size() > size)
        s.truncate(cutToWidth(s, size).size());
    return s;
}

// Reads n ASCII digits starting at `at`; for example, "2015" gives 2015. Running past the end or
// meeting a non-digit sets ok to false and returns 0. Nothing sets ok back to true, so one failure
// spoils every later call that shares the flag.
int digits(QStringView s, qsizetype at, int n, bool& ok)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const qsizetype k = at + i;
        if (k >= s.size() || s[k] < u'0' || s[k] > u'9') {
            ok = false;
            return 0;
        }
        v = v * 10 + (s[k].unicode() - u'0');
    }
    return v;
}

// Parses an ISO date, date-time or (after the zero date) time; anything else reads as the
// zero date-time.
lx::DateTime parseIso(QStringView s)
{
    lx::DateTime dt;
    bool ok = true;
    qsizetype timeAt = 0;
    // A date part needs at least 10 characters with a '-' at index 4. Then timeAt is 11 (past the
    // separator at index 10) when more follows, or -1 for a bare date. Without a date part timeAt
    // stays 0, so a bare "08:08:44" is read as a time.
    if (s.size() >= 10 && s[4] == u'-') {
        const int y = digits(s, 0, 4, ok), m = digits(s, 5, 2, ok), d = digits(s, 8, 2, ok);
        if (ok)
            dt.date = QDate(y, m, d);
        timeAt = s.size() > 10 ? 11 : -1;
    }
    // A time needs "hh:mm:ss". Milliseconds are read only after a '.' with room for three digits.
    // Because ok is shared, a bad date part also discards a good time.
    if (timeAt >= 0 && s.size() >= timeAt + 8 && s[timeAt + 2] == u':') {
        const int h = digits(s, timeAt, 2, ok), mi = digits(s, timeAt + 3, 2, ok), se = digits(s, timeAt + 6, 2, ok);
        int ms = 0;
        if (s.size() >= timeAt + 12 && s[timeAt + 8] == u'.')
            ms = digits(s, timeAt + 9, 3, ok);
        if (ok)
            dt.time = QTime(h, mi, se, ms);
    }
    return dt;
}

[[noreturn]] void mismatch(const FieldDef& f, const char* as)
{
    throw StoreError(QStringLiteral("Field '%1' cannot be set as %2").arg(f.name, QLatin1String(as)));
}

// std::round rounds half away from zero: 2147483647.4 becomes 2147483647 and is accepted, while
// 2147483647.6 becomes 2147483648 and is refused. The test is written negated so that NaN fails it
// as well.
int toInt32(const FieldDef& f, double d)
{
    const double r = std::round(d);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        mismatch(f, "a number out of range");
    return int(r);
}

}  // namespace

QStringView cutToWidth(QStringView s, int size)
{
    if (size <= 0 || s.size() <= size)
        return s;
    qsizetype n = size;
    // If the last kept character is a high surrogate, it is dropped too. For example, "ab😀" is
    // four code units, and size 3 would end on the surrogate at index 2, so "ab" is returned.
    if (s[n - 1].isHighSurrogate())
        --n;
    return s.first(n);
}

FieldDef fieldFromDecl(const QString& name, const QString& declType, bool notNull)
{
    FieldDef f;
    f.name = name;
    f.label = name;
    f.required = notNull;
    // The type is trimmed and uppercased, so "varchar(20)" matches. A VARCHAR without parentheses,
    // or with a non-number inside them, keeps size 0 (toInt gives 0 on failure), which means no
    // limit. Unknown types become Memo.
    const QString t = declType.trimmed().toUpper();
    if (t.startsWith(u"VARCHAR")) {
        f.kind = FieldKind::Text;
        const qsizetype a = t.indexOf(u'('), b = t.indexOf(u')');
        if (a > 0 && b > a)
            f.size = t.mid(a + 1, b - a - 1).trimmed().toInt();
    } else if (t == u"TEXT" || t == u"MEMO") {
        f.kind = FieldKind::Memo;
    } else if (t == u"INTEGER" || t == u"INT") {
        f.kind = FieldKind::Integer;
    } else if (t == u"AUTOINC") {
        f.kind = FieldKind::AutoInc;
    } else if (t == u"FLOAT" || t == u"REAL" || t == u"DOUBLE") {
        f.kind = FieldKind::Float;
    } else if (t == u"DATE") {
        f.kind = FieldKind::Date;
    } else if (t == u"TIME") {
        f.kind = FieldKind::Time;
    } else if (t == u"DATETIME" || t == u"TIMESTAMP") {
        f.kind = FieldKind::DateTime;
    } else {
        f.kind = FieldKind::Memo;
    }
    return f;
}

Value coerce(const FieldDef& f, const Value& v, const lx::FormatSettings& fmt)
{
    // Null passes through unchanged for every kind.
    if (v.isNull())
        return v;
    switch (f.kind) {
    case FieldKind::Text:
    case FieldKind::Memo: {
        // Memo gets width 0, so cutText never cuts it.
        const int size = f.kind == FieldKind::Text ? f.size : 0;
        if (v.isText())
            return cutText(v.text(), size);
        if (v.isInteger())
            return cutText(QString::number(v.integer()), size);
        if (v.isFloat())
            return cutText(lx::floatText(v.floating(), fmt), size);
        return cutText(lx::dateTimeText(v.dateTime(), fmt), size);
    }
    case FieldKind::Integer:
    case FieldKind::AutoInc:
        if (v.isText())
            return qint64(lx::parseInt(lx::trimView(v.text())));
        if (v.isInteger()) {
            if (v.integer() < -2147483648LL || v.integer() > 2147483647LL)
                mismatch(f, "a number out of range");
            return v;
        }
        if (v.isFloat())
            return qint64(toInt32(f, v.floating()));
        // mismatch never returns, so control does not fall through into the next case.
        mismatch(f, "a date");
    case FieldKind::Float:
        if (v.isText())
            return lx::parseFloat(lx::trimView(v.text()), fmt);
        if (v.isInteger())
            return double(v.integer());
        if (v.isFloat())
            return v;
        mismatch(f, "a date");
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime: {
        lx::DateTime dt;
        if (v.isDateTime()) {
            dt = v.dateTime();
        } else if (v.isText()) {
            const QStringView s = lx::trimView(v.text());
            if (f.kind == FieldKind::Time)
                dt.time = lx::parseTime(s);
            else if (f.kind == FieldKind::Date)
                dt.date = lx::parseDate(s, fmt);
            else {
                // A date-time text splits at its first blank: the date before it, and the trimmed
                // time after it when there is one.
                const qsizetype sp = s.indexOf(u' ');
                dt.date = lx::parseDate(sp < 0 ? s : s.first(sp), fmt);
                if (sp >= 0)
                    dt.time = lx::parseTime(lx::trimView(s.sliced(sp)));
            }
        } else {
            mismatch(f, "a number");
        }
        // Whatever the source, a Date field's time becomes midnight and a Time field's date
        // becomes the zero date. That is why bindValue can store either as a plain serial number.
        if (f.kind == FieldKind::Date)
            dt.time = QTime(0, 0);
        else if (f.kind == FieldKind::Time)
            dt.date = lx::DateTime::zero().date;
        return dt;
    }
    }
    return v;
}

QString valueAsText(const FieldDef& f, const Value& v, const lx::FormatSettings& fmt)
{
    if (v.isNull())
        return {};
    if (v.isText())
        return v.text();
    if (v.isInteger())
        return QString::number(v.integer());
    if (v.isFloat())
        return lx::floatText(v.floating(), fmt);
    const lx::DateTime& dt = v.dateTime();
    switch (f.kind) {
    case FieldKind::Date: return lx::dateText(dt.date, fmt);
    case FieldKind::Time: return lx::timeText(dt.time, fmt);
    default: return lx::dateTimeText(dt, fmt);
    }
}

void bindValue(Statement& st, int index, const FieldDef& f, const Value& v)
{
    if (v.isNull())
        st.bindNull(index);
    else if (v.isText())
        st.bindTextStatic(index, v.text());
    else if (v.isInteger())
        st.bindInt(index, v.integer());
    else if (v.isFloat())
        st.bindDouble(index, v.floating());
    else {
        // A date keeps only its date, a time only its time of day (Coerce saw to it).
        Q_UNUSED(f);
        // Text above is bound without a copy, so the Value's string must outlive the statement's
        // step.
        st.bindDouble(index, lx::toSerial(v.dateTime()));
    }
}

Value readValue(const Statement& st, int column, const FieldDef& f)
{
    // The field's kind decides the conversion, not the stored type. Only NULL and text in a date
    // column are treated by their stored type.
    const int type = st.columnType(column);
    if (type == SQLITE_NULL)
        return {};
    switch (f.kind) {
    case FieldKind::Integer:
    case FieldKind::AutoInc:
        return st.columnInt(column);
    case FieldKind::Float:
        return st.columnDouble(column);
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime: {
        if (type == SQLITE_TEXT) {
            // An ISO text ("2015-11-05 08:08:44", "08:08:44") written by another program.
            const QString text = st.columnText(column);
            // A time-only text gets the zero date "1899-12-30" in front so that parseIso reads it
            // as a date-time. A text containing '-' is taken to carry its own date.
            return f.kind == FieldKind::Time && !text.contains(u'-') ? parseIso(QStringLiteral("1899-12-30 ") + text)
                                                                     : parseIso(text);
        }
        return lx::fromSerial(st.columnDouble(column));
    }
    case FieldKind::Text:
    case FieldKind::Memo:
        return st.columnText(column);
    }
    return {};
}

QStringView ValueTextReader::read(const Statement& st, int column, const FieldDef& f)
{
    const int type = st.columnType(column);
    if (type == SQLITE_NULL)
        return {};
    switch (f.kind) {
    case FieldKind::Integer:
    case FieldKind::AutoInc: {
        // QString::number's decimal form, written from the right.
        const qint64 v = st.columnInt(column);
        // Negating in unsigned arithmetic also handles the most negative qint64. For example, -305
        // gives magnitude 305; its digits are written 5, 0, 3 from the right, and then the '-'.
        quint64 magnitude = v < 0 ? 0 - quint64(v) : quint64(v);
        // The 64-character buffer easily holds 20 digits and a sign.
        char16_t* const end = m_buf + std::size(m_buf);
        char16_t* p = end;
        do {
            *--p = char16_t(u'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (v < 0)
            *--p = u'-';
        return QStringView(p, end);
    }
    case FieldKind::Float:
        return QStringView(m_buf, lx::floatChars(st.columnDouble(column), m_fmt, m_buf));
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime: {
        if (type == SQLITE_TEXT) {
            // Rare (a value another program wrote as ISO text): the general way.
            m_text = valueAsText(f, readValue(st, column, f), m_fmt);
            return m_text;
        }
        const lx::DateTime dt = lx::fromSerial(st.columnDouble(column));
        switch (f.kind) {
        // m_dates makes each calendar day's text once and reuses it for later rows of the same
        // day.
        case FieldKind::Date: return m_dates.date(dt.date);
        case FieldKind::Time: return m_dates.time(dt.time);
        default: return m_dates.dateTime(dt);
        }
    }
    case FieldKind::Text:
    case FieldKind::Memo:
        // This view points into the statement's current row and lasts only until the statement
        // moves.
        return st.columnTextView(column);
    }
    return {};
}

}  // namespace lx::store
