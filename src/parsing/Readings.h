#pragma once
// The test parsers as tables of readings. The test set writes a test as short lines, one
// measurement item each, its value at a fixed distance from the item's keyword:
//
//     Cap. Balance: 99.5 %     capacitive balance: 7 characters from the 13th after p
//     T-G  -1.03 VDC           tip-to-ground DC voltage on the keyword's line ...
//     [0.58 VAC]               ... its AC voltage on the line below, under the keyword
//
// p is the 1-based column where the keyword begins. A parser is a table with one row per
// keyword: the keyword as the set writes it (blanks included, exact letter case), the Results
// column its value goes to, where the value stands (its line; its first character, counted
// from p; its length) and how the text is kept. A few items need more than a cut: their rows
// name a special handler.

#include "core/FormatSettings.h"
#include "store/Table.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <limits>
#include <span>

namespace lx::parsing {

// True for a line whose first character after its leading blanks is "*": the set's mark of a
// failed measurement.
bool carriesFailureMark(QStringView line);

// The line a value stands on: its keyword's own line, or the line below or above it. The own
// line is read without its leading blanks and failure star, the neighbours as they are stored;
// a column found in the own line is applied to a neighbour as it stands.
enum class Where { OwnLine, LineBelow, LineAbove };

// How the cut text is stored: as cut (blanks and all), trimmed, or read as a decimal integer.
enum class Kept { AsCut, Trimmed, Integer };

// The length of a cut that runs to the end of its line.
inline constexpr int kToLineEnd = std::numeric_limits<int>::max();

struct Reading;
struct KeywordLine;
// Reads an item that a cut alone cannot, and stores it.
using Special = void (*)(KeywordLine& line, const Reading& reading);

// One row of a parser's table.
struct Reading {
    QStringView keyword;
    QStringView column;
    Where where = Where::OwnLine;
    int from = 0;     // the value's first character is at p + from (a start before the line's counts as 1)
    int length = 0;   // at most this many characters
    Kept kept = Kept::AsCut;
    Special special = nullptr;  // reads the item in place of the plain cut
};

// A line of a test in which a reading's keyword stands, with what the reading needs.
struct KeywordLine {
    store::Table* row;          // the Results row being filled; none while failed readings are looked for
    const QStringList& lines;   // the test's lines as stored
    qsizetype index;            // of this line in lines
    QStringView text;           // this line without its leading blanks and failure star
    const FormatSettings& fmt;
    qsizetype p = 0;            // where the keyword begins in text, from 1
    QStringView item;           // what a parse-failure report names: the keyword, or a voltage label

    // The line `offset` lines below this one (above when negative), as stored. A line outside
    // the test fails the reading.
    const QString& neighbour(qsizetype offset) const;
    // The reading's value as it stands in its line.
    QStringView cut(const Reading& reading) const;
    // Stores the cut, kept as the reading says, in its column or in another.
    void store(const Reading& reading) const { store(reading, reading.column); }
    void store(const Reading& reading, QStringView column) const;
    // Stores a value that stands on this line, or on the line `offset` lines below it (above
    // when negative).
    void set(QStringView column, const store::Value& value, qsizetype offset = 0) const;

    // While failed readings are looked for: the columns (in lower case) whose value stands on a
    // line that carries the failure mark.
    QSet<QString>* failed = nullptr;
};

// Reads each line of a test, first to last, with each reading of the table in its order. A
// line whose first character after its leading blanks is "*" is a failed measurement: the row's
// Failed becomes "Y" and the line is read as if the star were not there. A reading whose
// keyword is not in the line does nothing, one whose keyword is there uses its first
// occurrence; a later line's value replaces an earlier one's. A reading that fails (a number
// that cannot be read, a neighbour outside the test) keeps what it stored before the failure
// and calls reportFailure with the item's name, then the parse goes on.
void readTest(const QStringList& lines, std::span<const Reading> table, store::Table& row,
              const FormatSettings& fmt, const std::function<void(const QString& item)>& reportFailure);

// The columns (in lower case) that readTest fills from these lines with a value that stands on
// a line carrying the failure mark: the readings the set judged failed. A value read from a
// neighbour (an AC voltage, a temperature, a loss) counts by the mark of the line it stands
// on; a column filled again from a later line counts by that line. Nothing is stored and no
// failure is reported.
QSet<QString> failedColumns(const QStringList& lines, std::span<const Reading> table, const FormatSettings& fmt);

// Special handlers of the three readings between the conductors of a pair, tip to ground
// ("T-G "), ring to ground ("R-G ") and tip to ring ("T-R "). A line that holds "OHM" is an
// insulation resistance, read by the row's own cut:
//
//     T-G  103.0 MOHM          15 characters from p+3, trimmed
//
// Any other line is a voltage: the DC reading stands on it, the AC reading on the next line,
// from the keyword's column up to " VAC", read as if its brackets and stars were not there:
//
//     T-G  -1.03 VDC           DC: the text between the keyword's three letters and " VDC"
//     [0.58 VAC]               AC: "0.58"
//
// The DC value is stored before the AC value is read. A report names a voltage that cannot be
// read by its label, " T-G voltage", " R-G voltage" or " T-R voltage".
void tipToGround(KeywordLine& line, const Reading& reading);
void ringToGround(KeywordLine& line, const Reading& reading);
void tipToRing(KeywordLine& line, const Reading& reading);

}  // namespace lx::parsing
