#pragma once
// Fields and values of the store, with the value rules every subsystem relies on:
// text cut to its column width when set, and the text forms of values when read.

#include "core/Convert.h"
#include "core/DateTime.h"
#include "core/FormatSettings.h"

#include <QString>
#include <variant>

namespace lx::store {

class Statement;

enum class FieldKind {
    Text,      // VARCHAR(n): at most n characters
    Memo,      // TEXT: any length
    Integer,   // INTEGER: 32-bit signed
    AutoInc,   // AUTOINC: an integer the store assigns on insertion, counting up
    Float,     // FLOAT: IEEE 754 double
    Date,      // DATE: a calendar date
    Time,      // TIME: a time of day
    DateTime,  // DATETIME: both
};

struct FieldDef {
    QString name;
    QString label;  // the display label; the name unless a view gives another
    FieldKind kind = FieldKind::Text;
    int size = 0;   // width of a Text field
    bool required = false;
};

// Parses a declared column type ("VARCHAR(20)", "FLOAT", "DATETIME", ...).
FieldDef fieldFromDecl(const QString& name, const QString& declType, bool notNull = false);

// A value as held by a field: null, text, integer, floating point, or a date-time (dates and
// times are date-times of which only the date or only the time of day counts).
class Value {
public:
    Value() = default;
    Value(QString s) : m_v(std::move(s)) {}
    Value(qint64 i) : m_v(i) {}
    Value(int i) : m_v(qint64(i)) {}
    Value(double d) : m_v(d) {}
    Value(const lx::DateTime& dt) : m_v(dt) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(m_v); }
    bool isText() const { return std::holds_alternative<QString>(m_v); }
    bool isInteger() const { return std::holds_alternative<qint64>(m_v); }
    bool isFloat() const { return std::holds_alternative<double>(m_v); }
    bool isDateTime() const { return std::holds_alternative<lx::DateTime>(m_v); }

    const QString& text() const { return std::get<QString>(m_v); }
    QString& text() { return std::get<QString>(m_v); }
    qint64 integer() const { return std::get<qint64>(m_v); }
    double floating() const { return std::get<double>(m_v); }
    const lx::DateTime& dateTime() const { return std::get<lx::DateTime>(m_v); }

    friend bool operator==(const Value&, const Value&) = default;

private:
    std::variant<std::monostate, QString, qint64, double, lx::DateTime> m_v;
};

// The first `size` characters of a text (all of it when size is 0), never splitting a
// surrogate pair: what a text column of that width keeps.
QStringView cutToWidth(QStringView s, int size);

// Converts a value for a field of the given kind, as setting it does: text is cut to the
// field's width, numbers given as text are read under the format settings, a date-time set
// into a date keeps its date, into a time its time of day. Throws ConvertError or StoreError.
Value coerce(const FieldDef& f, const Value& v, const lx::FormatSettings& fmt);

// Reading a value as text: null gives the empty text; integers in decimal; floating point in
// general decimal form; a date in the short date format; a time in the long time format; a
// date-time as its date, then a blank and its time unless that is midnight.
QString valueAsText(const FieldDef& f, const Value& v, const lx::FormatSettings& fmt);

// Storage in SQLite: dates and times as serial numbers (days since 30 December 1899, the
// time of day as the fraction), so that they sort in time order.
// Text is bound without a copy: the value must stay alive until the statement has stepped.
void bindValue(Statement& st, int index, const FieldDef& f, const Value& v);
Value readValue(const Statement& st, int column, const FieldDef& f);

// The text of a column of a statement's current row, exactly as
// valueAsText(f, readValue(st, column, f), fmt) gives it, for a reader of many rows (the
// export): a stored text is not copied, numbers are written without building a string, and
// each calendar day's text is made once (DateTimeTexts). The view is valid until the next
// call, or until the statement moves.
class ValueTextReader {
public:
    explicit ValueTextReader(const lx::FormatSettings& fmt) : m_fmt(fmt), m_dates(fmt) {}

    QStringView read(const Statement& st, int column, const FieldDef& f);

private:
    const lx::FormatSettings& m_fmt;
    lx::DateTimeTexts m_dates;
    char16_t m_buf[64];
    QString m_text;
};

}  // namespace lx::store
