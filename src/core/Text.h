#pragma once
// Text rules shared by every subsystem.
//
// Positions count from 1, as the test set's fixed-column layouts are described:
//
//     "T-G  -1.03 VDC"      positionOf("T-G ") = 1, positionOf(" VDC") = 11
//      ^1   ^6    ^11       copy(line, 4, 7) = "  -1.03"
//
// Trimming removes characters of code 0 to 32 (blanks and control characters),
// not Unicode white space: a no-break space or a bullet is part of a value.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace lx {

inline bool isTrimChar(QChar c) { return c.unicode() <= 32; }

// The text without leading and trailing characters of code 0 to 32.
QStringView trimView(QStringView s);
QString trim(QStringView s);
// The text without leading characters of code 0 to 32.
QStringView trimLeftView(QStringView s);

// n characters from 1-based position a: shorter where the text ends first, empty when
// a lies past the end or n <= 0. A start below 1 counts as 1 with n unchanged.
QStringView copyView(QStringView s, qsizetype a, qsizetype n);
QString copy(QStringView s, qsizetype a, qsizetype n);
// From 1-based position a to the end (a below 1 counts as 1).
QString copyToEnd(QStringView s, qsizetype a);

// 1-based position of the first occurrence of what in s, 0 when absent. Exact and
// case-sensitive.
qsizetype positionOf(QStringView what, QStringView s);
inline bool contains(QStringView s, QStringView what) { return positionOf(what, s) > 0; }

// Strict split: every separator ends an item, blanks are ordinary characters, two adjacent
// separators give an empty item, a separator at the very end gives a last empty item, and an
// empty text gives no items. The views point into s.
QList<QStringView> splitStrict(QStringView s, QChar sep);

// Splits the contents of a text file into lines: a line ends at a carriage return, a line feed,
// or a carriage return followed by a line feed. A line break at the very end adds no empty line.
QStringList splitTextLines(QStringView text);

// Removes every double quote, then every single quote.
QString stripQuotes(QString s);

}  // namespace lx
