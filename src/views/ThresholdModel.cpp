/*
 * Feeds the Thresholds grid. thresholdRows runs a separate query over an open table and returns
 * four texts per row in rowid order. ThresholdModel takes any such row source and calls it again
 * on refresh() inside a model reset. The model shows those four texts plus a fifth, always empty,
 * column.
 */
#include "views/ThresholdModel.h"

#include "store/Query.h"

namespace lx::views {

QList<QStringList> thresholdRows(store::Table& table)
{
    QList<QStringList> rows;
    // A closed table or one without a name yields no rows rather than a query.
    if (table.active() && !table.tableName().isEmpty()) {
        store::Query q(table.database());
        // The table name is put in double quotes so the database reads it as an identifier, and
        // ORDER BY rowid gives the order the rows were stored in.
        q.setSql(QStringLiteral("SELECT Threshold, Setting, RangeLo, RangeHi FROM \"%1\" ORDER BY rowid").arg(table.tableName()));
        for (q.open(); !q.eof(); q.next())
            rows.append({q.asText(0), q.asText(1), q.asText(2), q.asText(3)});
    }
    return rows;
}

ThresholdModel::ThresholdModel(std::function<QList<QStringList>()> rows, QObject* parent)
    : QAbstractTableModel(parent), m_source(std::move(rows))
{
}

int ThresholdModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int ThresholdModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

QVariant ThresholdModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::DisplayRole)
        return index.column() < 4 ? m_rows[index.row()][index.column()] : QString();
    if (role == Qt::TextAlignmentRole)
        return int((index.column() == 0 || index.column() == 4 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    return {};
}

QVariant ThresholdModel::headerData(int section, Qt::Orientation o, int role) const
{
    static const char* const kHeaders[] = {"Setting", "Value", "Range Low", "Range High", "New Value"};
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 5)
        return QString::fromLatin1(kHeaders[section]);
    // Vertical headers and other roles get no value, so no row numbers are supplied.
    return {};
}

void ThresholdModel::refresh()
{
    beginResetModel();
    m_rows.clear();
    // The source is called only between begin and end reset, so the view never sees rows change
    // without notice.
    m_rows = m_source();
    endResetModel();
}

}  // namespace lx::views
