#include "views/ResultListModel.h"

#include <algorithm>
#include <numeric>

namespace lx::views {
namespace {

// Texts within this many characters of the longest are measured too: in a proportional font
// a text one character shorter may still be wider.
constexpr qsizetype kLengthSlack = 2;
constexpr qsizetype kMostCandidates = 12;

}  // namespace

ResultListModel::ResultListModel(QObject* parent) : QAbstractTableModel(parent) {}

int ResultListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_filter.isFiltering() ? int(m_shown.size()) : int(m_rows.size());
}

bool ResultFilter::accepts(const ResultListRow& r) const
{
    if (failedOnly && !ResultListModel::IsFailed(r))
        return false;
    if (text.isEmpty())
        return true;
    // Wire center, cable, pair and test type: the columns a technician names a test by.
    for (int c = 0; c <= 3; ++c)
        if (r.cells[size_t(c)].contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

int ResultListModel::listIndex(int shown) const
{
    if (shown < 0 || shown >= rowCount())
        return -1;
    return m_filter.isFiltering() ? m_shown[size_t(shown)] : shown;
}

int ResultListModel::shownIndex(int listIndex) const
{
    if (listIndex < 0 || listIndex >= m_rows.size())
        return -1;
    if (!m_filter.isFiltering())
        return listIndex;
    const auto at = std::lower_bound(m_shown.begin(), m_shown.end(), listIndex);
    return at != m_shown.end() && *at == listIndex ? int(at - m_shown.begin()) : -1;
}

void ResultListModel::setFilter(const QString& text, bool failedOnly)
{
    ResultFilter wanted{text.trimmed(), failedOnly};
    if (wanted == m_filter)
        return;
    beginResetModel();
    m_filter = std::move(wanted);
    filterRows();
    endResetModel();
}

void ResultListModel::filterRows()
{
    m_shown.clear();
    if (!m_filter.isFiltering())
        return;
    for (int i = 0; i < int(m_order.size()); ++i)
        if (m_filter.accepts(m_rows[m_order[size_t(i)]]))
            m_shown.push_back(i);
}

int ResultListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kResultColumns; }

QString ResultListModel::ShownText(const ResultListRow& r, int column)
{
    return column == 4 && IsFailed(r) ? FailedMark() : r.cells[size_t(column)];
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const
{
    const int at = index.isValid() && index.column() < kResultColumns ? listIndex(index.row()) : -1;
    if (at < 0)
        return {};
    const ResultListRow& r = m_rows[m_order[size_t(at)]];
    if (role == Qt::DisplayRole)
        return ShownText(r, index.column());
    if (role == Qt::ForegroundRole && IsFailed(r))
        return m_failedForeground;
    return {};
}

void ResultListModel::setFailedForeground(const QVariant& colour)
{
    if (colour == m_failedForeground)
        return;
    m_failedForeground = colour;
    shownRowsChanged({Qt::ForegroundRole});
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kResultColumns)
        return kResultListHeaders[size_t(section)].toString();
    return QAbstractTableModel::headerData(section, orientation, role);
}

const ResultListRow& ResultListModel::row(int index) const
{
    static const ResultListRow kEmpty;
    return index >= 0 && index < m_rows.size() ? m_rows[m_order[size_t(index)]] : kEmpty;
}

void ResultListModel::clear() { setRows({}); }

void ResultListModel::setRows(QList<ResultListRow> rows, std::optional<ListSource> source)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_order.resize(size_t(m_rows.size()));
    std::iota(m_order.begin(), m_order.end(), 0);
    m_byId.build(m_rows);
    m_source = m_rows.isEmpty() ? std::nullopt : std::move(source);
    findLongestTexts();
    filterRows();
    endResetModel();
}

void ResultListModel::reorderRows(std::vector<int> order)
{
    Q_ASSERT(order.size() == m_order.size());
    // The texts stay what they were, and so do the longest of each column: the columns keep
    // their widths when the list is sorted anew. Every row shown changes in place: the views
    // draw the rows anew and keep the rest (the header, the columns, whatever they hold by
    // place, the highlighted row among it, which the caller sets anew). A reset would make the
    // views forget all they hold and draw the header anew; moving each row costs them more.
    m_order = std::move(order);
    filterRows();
    shownRowsChanged({Qt::DisplayRole, Qt::ForegroundRole});
}

void ResultListModel::shownRowsChanged(const QList<int>& roles)
{
    if (const int shown = rowCount(); shown > 0)
        emit dataChanged(index(0, 0), index(shown - 1, kResultColumns - 1), roles);
}

void ResultListModel::IdIndex::build(const QList<ResultListRow>& rows)
{
    m_table.clear();
    m_sorted.clear();
    const int count = int(rows.size());
    if (count == 0)
        return;
    qint64 lowest = rows[0].rowId, highest = lowest;
    for (const ResultListRow& r : rows) {
        lowest = std::min(lowest, r.rowId);
        highest = std::max(highest, r.rowId);
    }
    m_lowest = lowest;
    if (highest - lowest < 4 * qint64(count) + 64) {
        m_table.assign(std::size_t(highest - lowest + 1), -1);
        for (int i = 0; i < count; ++i)
            m_table[std::size_t(rows[i].rowId - lowest)] = i;
    } else {
        m_sorted.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i)
            m_sorted.emplace_back(rows[i].rowId, i);
        std::sort(m_sorted.begin(), m_sorted.end());
    }
}

int ResultListModel::IdIndex::find(qint64 rowId) const
{
    if (!m_sorted.empty()) {
        const auto at = std::lower_bound(m_sorted.begin(), m_sorted.end(), std::pair<qint64, int>(rowId, -1));
        return at != m_sorted.end() && at->first == rowId ? at->second : -1;
    }
    const qint64 at = rowId - m_lowest;
    return at >= 0 && at < qint64(m_table.size()) ? m_table[std::size_t(at)] : -1;
}

void ResultListModel::findLongestTexts()
{
    std::array<qsizetype, kResultColumns> longest{};
    for (const ResultListRow& r : std::as_const(m_rows))
        for (int c = 0; c < kResultColumns; ++c)
            longest[size_t(c)] = std::max(longest[size_t(c)], c == 4 ? ShownText(r, c).size() : r.cells[size_t(c)].size());
    for (int c = 0; c < kResultColumns; ++c) {
        QStringList& found = m_longest[size_t(c)];
        found.clear();
        const qsizetype shortest = std::max<qsizetype>(longest[size_t(c)] - kLengthSlack, 1);
        for (const ResultListRow& r : std::as_const(m_rows)) {
            const QString text = c == 4 ? ShownText(r, c) : r.cells[size_t(c)];
            if (text.size() >= shortest && !found.contains(text)) {
                found.append(text);
                if (found.size() == kMostCandidates)
                    break;
            }
        }
        // The longest first.
        std::stable_sort(found.begin(), found.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    }
}

}  // namespace lx::views
