#include "views/ResultList.h"

namespace lx::views {

const std::array<QStringView, kResultColumns> kResultListHeaders = {
    u"Wire Center", u"Cable", u"Pair", u"Test Type", u"Failed", u"Job Number", u"Test Date",
};

QString ResultListSql(int column, const QString& sortDir)
{
    // The direction is one of two words the program sets; nothing else reaches the text.
    const QString dir = sortDir == u"DESC" ? QStringLiteral("DESC") : QStringLiteral("ASC");
    QString order;
    switch (column) {
    case 1: order = QStringLiteral("ORDER BY Cable %1, Pair"); break;
    case 2: order = QStringLiteral("ORDER BY Pair %1, Cable"); break;
    case 3: order = QStringLiteral("ORDER BY TestType %1, Cable, Pair"); break;
    case 4: order = QStringLiteral("ORDER BY Failed %1, Cable, Pair"); break;
    case 5: order = QStringLiteral("ORDER BY JobNum %1, Cable, Pair"); break;
    case 6: order = QStringLiteral("ORDER BY TestDate %1, Cable, Pair"); break;
    default: order = QStringLiteral("ORDER BY WC %1, Cable, Pair"); break;
    }
    return QStringLiteral("SELECT rowid AS RowIdent, * FROM Results\n") + order.arg(dir);
}

QList<ResultListRow> LoadResultRows(store::TdmMain& dm, int column, const QString& sortDir)
{
    store::Query q(dm.dbMain);
    q.setSql(ResultListSql(column, sortDir));
    q.open();
    const int id = q.fieldIndex(u"RowIdent");
    const int fields[kResultColumns] = {q.fieldIndex(u"WC"),     q.fieldIndex(u"Cable"),  q.fieldIndex(u"Pair"),
                                        q.fieldIndex(u"TestType"), q.fieldIndex(u"Failed"), q.fieldIndex(u"JobNum"),
                                        q.fieldIndex(u"TestDate")};
    QList<ResultListRow> rows;
    for (; !q.eof(); q.next()) {
        ResultListRow r;
        r.rowId = q.asInteger(id);
        for (int c = 0; c < kResultColumns; ++c)
            r.cells[c] = c == 2 ? QString::number(q.asInteger(fields[c])) : q.asText(fields[c]);
        rows.append(std::move(r));
    }
    return rows;
}

QString ResultListCaption(int count)
{
    if (count == 0)
        return QStringLiteral("No Test Results Found");
    if (count == 1)
        return QStringLiteral("1 Saved Test Result");
    return QString::number(count) + QStringLiteral(" Saved Test Results");
}

void UpdateSortState(Session& s, int column)
{
    if (column != s.sortCol) {
        s.sortCol = column;
        s.sortDir = QStringLiteral("ASC");
    } else {
        s.sortDir = s.sortDir == u"ASC" ? QStringLiteral("DESC") : QStringLiteral("ASC");
    }
}

}  // namespace lx::views
