#pragma once
// Typed entry: what a text typed into a spreadsheet cell becomes, the way Excel reads what a
// user types. The export hands every value to it as text; numbers, logical values and
// dates come out as numeric, logical and date cells with a number format that shows them
// as typed, anything else stays text.
//
// The trials, in this order (trimming removes the characters of code 0 to 32 at both ends):
//
// 1. Number. The trimmed text, read under the locale:
//        [sign] [symbol [blanks]] [sign] digits [exponent] [[blanks] symbol]
//    - sign: "+" or "-" (or the locale's signs), at most one, before or after a leading
//      symbol: "-5", "+5", "-$5", "$-5".
//    - digits: ASCII digits with at most one decimal separator of the locale (".5", "5." and
//      "0070" are numbers); the integer part is either ungrouped or grouped by the locale's
//      thousands separator into a first group of 1 to 3 digits and further groups of exactly
//      3 ("1,234.5"; "1,23" and "1234,567" stay text in en_US). Where the locale groups with
//      a no-break space, an ordinary blank groups too. No other blank may stand inside.
//    - exponent: "e" or "E", an optional sign and digits ("12e3", "1.5E-3"). The number format
//      becomes "0.00E+00".
//    - symbol: the percent sign or the locale's currency symbol, one of them, at the start or
//      the end (blanks between it and the digits allowed: "99,2 %", "5 €"), not both, and not
//      with an exponent. Percent divides by 100, format "0%", or "0.00%" when the text has
//      decimals. Currency gives "$"#,##0 or "$"#,##0.00 (decimals likewise), with the symbol
//      placed as the locale places it ("#,##0.00 "€"" in de_DE).
//    - a plain number (grouped or not) keeps the given format: numberFormat is empty.
//    - the value must be a finite double that is not lost to underflow ("1e999" and "1e-999"
//      stay text); "-0" gives 0.
//    Parentheses for negatives, hexadecimal, "inf", fractions ("1 1/2") and units ("8458 ft")
//    are text.
// 2. Logical. The trimmed text "TRUE" or "FALSE" in any letter case.
// 3. Date-time. The trimmed text as a date, a time, or a date, blanks and a time:
//    - date: three numbers joined by the date separator of the short date format (its first
//      character that is not a letter, blank or quote; "/" when it has none), in the order
//      of its d, M and y ("M/d/yyyy": 11/5/2015 is 5 Nov 2015; "d/M/yyyy": 5/11/2015). A
//      first number of four digits reads year/month/day whatever the format. Day and month
//      have 1 or 2 digits;
//      the year 4, or 1 or 2 (0-29: 2000-2029, 30-99: 1930-1999). Month names and two-part
//      dates ("11/5") are text. The date must exist and lie in 1900-9999.
//    - time: h:mm or h:mm:ss (hours 0-23, minutes and seconds 00-59 with 1 or 2 digits),
//      optionally followed, with or without a blank, by "AM"/"PM" (any case, or the locale's
//      texts), with hours 0-12 then.
//    The value is the 1900-system serial (a time alone: the fraction of a day), seconds
//    included. The number format is the short date format, the short time format, or both
//    joined by one blank, as the text holds a date, a time or both, in number-format syntax
//    ("M/d/yyyy" -> "m/d/yyyy", "h:mm AP" -> "h:mm AM/PM"): the formats in use decide how the
//    cell shows, not the shape of the text.
// 4. Text: the given text, untrimmed. An empty text gives an empty text.
//
// Number formats are in the file's syntax ("," groups, "." marks decimals), whatever the
// locale; the spreadsheet program shows them in its own.

#include <QLocale>
#include <QString>
#include <QStringView>

namespace lx::xls {

struct TypedValue {
    enum Kind { Number, Boolean, DateTime, Text };

    Kind kind = Text;
    double number = 0.0;   // Number; DateTime: the serial
    bool boolean = false;  // Boolean
    QString text;          // Text
    QString numberFormat;  // empty: keep the number format of the cell's format

    bool operator==(const TypedValue&) const = default;
};

// The number format an entry asks for, by kind; TypedEntryReader::formatCode() spells it.
enum class EntryFormat : quint8 {
    Keep,              // the cell's own
    Percent,           // "0%"
    PercentDecimals,   // "0.00%"
    Scientific,        // "0.00E+00"
    Currency,          // the locale's currency format, whole
    CurrencyDecimals,  // the same with two decimals
    Date,              // the short date format
    Time,              // the short time format
    DateTime,          // both joined by one blank
};
inline constexpr int kEntryFormats = 9;

// What a text becomes, without copying it: the kind, the value and the format by kind. A
// text entry is the text itself, untrimmed.
struct Entry {
    TypedValue::Kind kind = TypedValue::Text;
    EntryFormat format = EntryFormat::Keep;
    bool boolean = false;
    double number = 0.0;
};

// Typed entry under one locale and one pair of short formats. What they give (separators,
// signs, symbols, AM/PM texts, the number formats) is looked up once, when the reader is made,
// so that reading a text costs no look-ups and builds no strings.
class TypedEntryReader {
public:
    // `shortDateFormat` is a Qt date format such as "M/d/yyyy" or "d/M/yyyy" and
    // `shortTimeFormat` a Qt time format such as "h:mm AP".
    TypedEntryReader(const QLocale& locale, const QString& shortDateFormat, const QString& shortTimeFormat);

    Entry read(QStringView text) const;
    // The number format code of a format kind; empty for Keep.
    const QString& formatCode(EntryFormat format) const { return m_formatCodes[int(format)]; }
    // The same as a TypedValue.
    TypedValue typed(const QString& text) const;

private:
    bool readNumber(QStringView s, Entry& e) const;
    bool readDateTime(QStringView s, Entry& e) const;
    bool readDate(QStringView s, int& serialDays) const;
    bool readTime(QStringView s, double& fraction) const;

    QString m_decimal, m_group, m_minus, m_plus, m_percent, m_currency, m_am, m_pm;
    bool m_spaceGroups = false;
    char16_t m_dateSeparator = u'/';
    int m_dayAt = 1, m_monthAt = 0, m_yearAt = 2;  // positions of the date's parts
    // First characters that can start a number: a sign, a symbol, the decimal separator.
    QString m_numberStarts;
    QString m_formatCodes[kEntryFormats];
};

// What `text` becomes when typed into a cell, read under `locale` (decimal and thousands
// separators, currency symbol, AM/PM texts) and `shortDateFormat` (a Qt date format such as
// "M/d/yyyy" or "d/M/yyyy"); a date-time is shown in `shortDateFormat` and `shortTimeFormat`
// (a Qt time format such as "h:mm AP"). Never fails: a text that is nothing else is text.
// (A TypedEntryReader made once does the same for many texts.)
TypedValue typedEntry(const QString& text, const QLocale& locale, const QString& shortDateFormat,
                      const QString& shortTimeFormat);

// A Qt date or time format ("M/d/yyyy", "dd.MM.yyyy", "h:mm:ss AP") in number-format syntax
// ("m/d/yyyy", "dd.mm.yyyy", "h:mm:ss AM/PM"); other letters and characters are quoted.
QString excelDateFormat(const QString& qtFormat);

}  // namespace lx::xls
