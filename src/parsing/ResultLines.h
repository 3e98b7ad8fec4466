#pragma once
// Result lines: the form in which the test set reports each measurement item, and in which
// the results log keeps them. A cleaned line holds six fields separated by commas:
//
//     WC:CO12 Ca:0070 Pr:100, 11/5/2015, 8:08:44 AM, POTS Manual, , Test Set: LX2E
//     |info                 | |date     | |time     | |test name | |fail| |measurement
//
// The test name stands on the first line of a test only; the failure mark is "*" on a
// failed measurement.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace lx {

// Cleans the lines of a result dump: drops the lines whose trimmed length is under 10, then
// removes every comma, turns every tab into ", ", and keeps the lines that are not blank.
QStringList CleanResultLines(const QStringList& replyLines);

// Splits s at sep into at most maxFields views (each trimmed) and returns how many items the
// strict split gives (which may exceed maxFields; the views beyond it are not filled).
int SplitTrimmedFields(QStringView s, QChar sep, QStringView* out, int maxFields);

// Reads a results log as "Open Log" does: a byte-order mark selects UTF-8 or UTF-16,
// otherwise the text is Windows-1252; lines end at CR, LF or CR LF. Throws LxError naming the
// file when it cannot be read.
QStringList ReadLogFile(const QString& path);

// Writes lines as Windows-1252 text, each followed by CR LF, replacing the file. Throws
// LxError naming the file when it cannot be written.
void WriteLinesFile(const QString& path, const QStringList& lines);

// The parse-failure report of the test parsers, five lines.
QString ParseFailureText(const QString& wc, const QString& cable, int pair, const QString& item);

}  // namespace lx
