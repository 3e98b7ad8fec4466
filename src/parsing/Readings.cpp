/*
 * Reads a test's reply lines against a table of Readings. Each line, with any leading "*"
 * stripped, is searched for every keyword. For each hit, a value is cut at a fixed distance from
 * the keyword's position, on that line or a neighbouring one. readTest writes these values into a
 * results row. failedColumns instead records which columns came from a marked line. Both modes
 * meet in KeywordLine::set. A reading that throws LxError is reported by its item, and the
 * remaining readings and lines still run.
 */
#include "parsing/Readings.h"

#include "core/Convert.h"
#include "core/Errors.h"
#include "core/Text.h"

#include <string_view>

namespace lx::parsing {

namespace {

// positionOf(keyword, text): where the keyword first begins in the text, from 1; 0 when it does not occur.
// Qt's search hashes the keyword on every call; the standard library's looks for its first
// character, which is a good deal quicker on lines as short as a test's.
qsizetype firstPosition(QStringView keyword, QStringView text)
{
    const std::u16string_view haystack(text.utf16(), std::size_t(text.size()));
    const std::size_t i = haystack.find(std::u16string_view(keyword.utf16(), std::size_t(keyword.size())));
    // Turns the 0-based index into a position counted from 1, so 0 can mean "not found".
    return i == std::u16string_view::npos ? 0 : qsizetype(i) + 1;
}

// The columns of the voltages between two conductors, and the label a report names them by.
struct VoltageColumns {
    QString dc;
    QString ac;
    QString label;
};
const VoltageColumns kTipGround{QStringLiteral("DCVTG"), QStringLiteral("ACVTG"), QStringLiteral(" T-G voltage")};
const VoltageColumns kRingGround{QStringLiteral("DCVRG"), QStringLiteral("ACVRG"), QStringLiteral(" R-G voltage")};
const VoltageColumns kTipRing{QStringLiteral("DCVTR"), QStringLiteral("ACVTR"), QStringLiteral(" T-R voltage")};

void voltageOrResistance(KeywordLine& line, const Reading& reading, const VoltageColumns& voltage)
{
    if (contains(line.text, u"OHM")) {
        line.store(reading);
        return;
    }
    // A DC or AC value that fails to parse is reported under this label rather than under the
    // keyword.
    line.item = voltage.label;
    const qsizetype p = line.p;
    const qsizetype d = positionOf(u" VDC", line.text);
    QString next = line.neighbour(1);
    next.remove(u'[');
    next.remove(u']');
    next.remove(u'*');
    const qsizetype a = positionOf(u" VAC", next);
    line.set(voltage.dc, parseFloat(trimView(copyView(line.text, p + 3, d - (p + 3))), line.fmt));
    // Offset 1 makes the AC column's failure mark come from the next line, the one its value was
    // cut from.
    line.set(voltage.ac, parseFloat(trimView(copyView(next, p, a - p)), line.fmt), 1);
}

void readLines(const QStringList& lines, std::span<const Reading> table, store::Table* row, QSet<QString>* failed,
               const FormatSettings& fmt, const std::function<void(const QString& item)>& reportFailure)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString text = lines[i];  // keeps the line alive while a report's event loop runs
        // line.text views the local copy, and the offset p starts at 0 until a keyword is found.
        KeywordLine line{row, lines, i, trimLeftView(text), fmt, 0, {}, failed};
        // A leading "*" is dropped so that positions count from the first character after it. In
        // row mode, it also sets Failed to "Y" for the whole row.
        if (!line.text.isEmpty() && line.text[0] == u'*') {
            line.text = line.text.sliced(1);
            if (row)
                row->setText(QStringLiteral("Failed"), QStringLiteral("Y"));
        }
        // Every reading is tried on every line. A keyword listed twice, such as " AWG", therefore
        // fills both columns, in table order.
        for (const Reading& reading : table) {
            // Example: for "Job# 1234", p = 1, and a reading with from 4 and length 4 cuts from
            // position 5, giving "1234".
            line.p = firstPosition(reading.keyword, line.text);
            if (line.p == 0)
                continue;
            line.item = reading.keyword;
            try {
                if (reading.special)
                    reading.special(line, reading);
                else
                    line.store(reading);
            } catch (const LxError&) {
                // The failed reading is skipped; readings after it on the same line are still
                // tried.
                if (reportFailure)
                    reportFailure(line.item.toString());
            }
        }
    }
}

}  // namespace

bool carriesFailureMark(QStringView line)
{
    const QStringView l = trimLeftView(line);
    return !l.isEmpty() && l[0] == u'*';
}

const QString& KeywordLine::neighbour(qsizetype offset) const
{
    const qsizetype i = index + offset;
    if (i < 0 || i >= lines.size())
        throw LxError(QStringLiteral("List index out of bounds (%1)").arg(i));
    return lines[i];
}

QStringView KeywordLine::cut(const Reading& reading) const
{
    QStringView source = text;
    if (reading.where == Where::LineBelow)
        source = neighbour(1);
    else if (reading.where == Where::LineAbove)
        source = neighbour(-1);
    // A neighbour outside the list throws before anything is cut.
    return copyView(source, p + reading.from, reading.length);
}

void KeywordLine::store(const Reading& reading, QStringView column) const
{
    const QStringView value = cut(reading);
    // Selects the line the value came from, so that line's own failure mark decides the column.
    const qsizetype offset = reading.where == Where::LineBelow ? 1 : reading.where == Where::LineAbove ? -1 : 0;
    switch (reading.kept) {
    case Kept::AsCut: set(column, value.toString(), offset); break;
    case Kept::Trimmed: set(column, trim(value), offset); break;
    case Kept::Integer: set(column, parseInt(trimView(value)), offset); break;
    }
}

void KeywordLine::set(QStringView column, const store::Value& value, qsizetype offset) const
{
    if (row)
        row->setValue(column.toString(), value);
    if (failed) {
        const QString name = column.toString().toLower();
        // The raw neighbour line is checked, before any "*" stripping. The last line that sets a
        // column decides whether it counts as failed, and names are compared in lower case.
        if (carriesFailureMark(neighbour(offset)))
            failed->insert(name);
        else
            failed->remove(name);
    }
}

void readTest(const QStringList& lines, std::span<const Reading> table, store::Table& row,
              const FormatSettings& fmt, const std::function<void(const QString& item)>& reportFailure)
{
    readLines(lines, table, &row, nullptr, fmt, reportFailure);
}

QSet<QString> failedColumns(const QStringList& lines, std::span<const Reading> table, const FormatSettings& fmt)
{
    QSet<QString> failed;
    // With no reporter, parse failures pass silently, and columns whose values fail to parse keep
    // their earlier state.
    readLines(lines, table, nullptr, &failed, fmt, {});
    return failed;
}

void tipToGround(KeywordLine& line, const Reading& reading) { voltageOrResistance(line, reading, kTipGround); }
void ringToGround(KeywordLine& line, const Reading& reading) { voltageOrResistance(line, reading, kRingGround); }
void tipToRing(KeywordLine& line, const Reading& reading) { voltageOrResistance(line, reading, kTipRing); }

}  // namespace lx::parsing
