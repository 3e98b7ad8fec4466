#pragma once
// Text rules shared by every subsystem.
//
// Positions count from 1, as the test set's fixed-column layouts are described:
//
//     "T-G  -1.03 VDC"      Pos("T-G ") = 1, Pos(" VDC") = 11
//      ^1   ^6    ^11       Copy(line, 4, 7) = "  -1.03"
//
// Trimming removes characters of code 0 to 32 (blanks and control characters),
// not Unicode white space: a no-break space or a bullet is part of a value.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace lx {

inline bool isTrimChar(QChar c) { return c.unicode() <= 32; }

// The text without leading and trailing characters of code 0 to 32.
QStringView TrimView(QStringView s);
QString Trim(QStringView s);
// The text without leading characters of code 0 to 32.
QStringView TrimLeftView(QStringView s);

// n characters from 1-based position a: shorter where the text ends first, empty when
// a lies past the end or n <= 0. A start below 1 counts as 1 with n unchanged.
QStringView CopyView(QStringView s, qsizetype a, qsizetype n);
QString Copy(QStringView s, qsizetype a, qsizetype n);
// From 1-based position a to the end (a below 1 counts as 1).
QString CopyToEnd(QStringView s, qsizetype a);

// 1-based position of the first occurrence of what in s, 0 when absent. Exact and
// case-sensitive.
qsizetype Pos(QStringView what, QStringView s);
inline bool Contains(QStringView s, QStringView what) { return Pos(what, s) > 0; }

// Strict split: every separator ends an item, blanks are ordinary characters, two adjacent
// separators give an empty item, a separator at the very end gives a last empty item, and an
// empty text gives no items. The views point into s.
QList<QStringView> SplitStrict(QStringView s, QChar sep);

// Splits the contents of a text file into lines: a line ends at a carriage return, a line feed,
// or a carriage return followed by a line feed. A line break at the very end adds no empty line.
QStringList SplitTextLines(QStringView text);

// Removes every double quote, then every single quote.
QString StripQuotes(QString s);

}  // namespace lx
