/*
 * Helpers shared by the test parsers: a bounds-checked line lookup, and the reading of a tip, ring
 * or ground line as either an insulation resistance or a pair of voltages. VoltageOrResistance
 * gets the AC line through LineAt, so a voltage keyword on the buffer's last line ends in LxError
 * rather than an out-of-range read.
 */
#include "parsing/ParserSupport.h"

#include "core/Convert.h"
#include "core/Errors.h"
#include "core/Text.h"

namespace lx::detail {

const PairColumns kTipGround{QStringLiteral("RESTG"), QStringLiteral("DCVTG"), QStringLiteral("ACVTG"),
                             QStringLiteral(" T-G voltage")};
const PairColumns kRingGround{QStringLiteral("RESRG"), QStringLiteral("DCVRG"), QStringLiteral("ACVRG"),
                              QStringLiteral(" R-G voltage")};
const PairColumns kTipRing{QStringLiteral("RESTR"), QStringLiteral("DCVTR"), QStringLiteral("ACVTR"),
                           QStringLiteral(" T-R voltage")};

const QString& LineAt(const QStringList& buffer, qsizetype i)
{
    // Negative indexes fail too, so a caller may pass i - 1 or i + 1 without checking first.
    if (i < 0 || i >= buffer.size())
        throw LxError(QStringLiteral("List index out of bounds (%1)").arg(i));
    return buffer[i];
}

void VoltageOrResistance(store::Table& t, QStringView work, qsizetype p, const QStringList& buffer, qsizetype i,
                         const PairColumns& cols, QString& voltageLabel, const FormatSettings& fmt)
{
    if (Contains(work, u"OHM")) {
        t.setText(cols.resistance, Trim(CopyView(work, p + 3, 15)));
        return;
    }
    voltageLabel = cols.label;
    const qsizetype d = Pos(u" VDC", work);
    // A copy, because the brackets and stars are removed from it before " VAC" is searched.
    QString next = LineAt(buffer, i + 1);
    next.remove(u'[');
    next.remove(u']');
    next.remove(u'*');
    const qsizetype a = Pos(u" VAC", next);
    // Example with positions from 1: "T-G  -1.03 VDC" has p = 1 and d = 11, so characters 4 to 10
    // give "  -1.03", which trims to -1.03.
    t.setFloat(cols.dc, StrToFloat(TrimView(CopyView(work, p + 3, d - (p + 3))), fmt));
    t.setFloat(cols.ac, StrToFloat(TrimView(CopyView(next, p, a - p)), fmt));
}

}  // namespace lx::detail
