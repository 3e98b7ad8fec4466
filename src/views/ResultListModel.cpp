/*
 * Holds the results list as text rows and shows the subset a filter lets through, mapping between
 * whole-list positions and shown positions. setRows, reorder and setFilter each rebuild state
 * inside a model reset. setRows recomputes the per-column candidate texts for width measuring.
 * filterRows rebuilds the ascending list of shown indexes, and rowCount, listIndex and shownIndex
 * read that list. All reads go through listIndex, so an out-of-range shown row yields -1 and no
 * data rather than touching m_rows.
 */
#include "views/ResultListModel.h"

#include <QHash>

#include <algorithm>

namespace lx::views {
namespace {

// Texts within this many characters of the longest are measured too: in a proportional font
// a text one character shorter may still be wider.
constexpr qsizetype kLengthSlack = 2;
// Per column, at most this many distinct-shape texts are kept for the view to measure; beyond it,
// a new text replaces the shortest kept one only when it ranks longer.
constexpr qsizetype kMostCandidates = 12;

// The text with every digit read as 0, hashed. The digits of a list's fonts share one width,
// so texts of one shape (dates and times above all) are as wide as each other.
quint64 shapeOf(QStringView text)
{
    // A multiply-xor hash over each character, with every digit folded to '0' first, so "12:05"
    // and "09:41" hash alike while "12:05" and "12-05" do not.
    quint64 hash = 14695981039346656037ULL;
    for (const QChar c : text) {
        hash ^= c >= u'0' && c <= u'9' ? u'0' : c.unicode();
        hash *= 1099511628211ULL;
    }
    return hash;
}

}  // namespace

ResultListModel::ResultListModel(QObject* parent) : QAbstractTableModel(parent) {}

int ResultListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // Unfiltered, m_shown is left empty and the whole list is shown, so both counts must be read
    // through isFiltering().
    return m_filter.isFiltering() ? int(m_shown.size()) : int(m_rows.size());
}

bool ResultFilter::accepts(const ResultListRow& r) const
{
    // The failed test runs first, so with failedOnly set an empty text still keeps only failed
    // rows; with neither set every row passes.
    if (failedOnly && !ResultListModel::isFailed(r))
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
    // Bounds come from rowCount(), so a shown row past the filtered count gives -1 even when it is
    // a valid list index.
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
    // Binary search is valid because filterRows appends indexes in rising order; a list index the
    // filter hides finds a larger neighbour or the end, and gives -1.
    const auto at = std::lower_bound(m_shown.begin(), m_shown.end(), listIndex);
    return at != m_shown.end() && *at == listIndex ? int(at - m_shown.begin()) : -1;
}

int ResultListModel::failedShownCount() const
{
    int failed = 0;
    // Every shown row maps to a real list index here, since shown stays below rowCount().
    for (int shown = 0; shown < rowCount(); ++shown)
        failed += isFailed(m_rows[listIndex(shown)]);
    return failed;
}

QString ResultListModel::tabSeparatedText(QList<int> shownRows) const
{
    // Sorting puts lines in shown order whatever the caller's selection order; a row given twice
    // is written twice.
    std::sort(shownRows.begin(), shownRows.end());
    QString text;
    // One writer serves both the header and the rows: cellText(c) gives each column's text, joined
    // by tabs, with a newline after the last column.
    const auto addLine = [&text](const auto& cellText) {
        for (int c = 0; c < kResultColumns; ++c) {
            if (c > 0)
                text += u'\t';
            text += cellText(c);
        }
        text += u'\n';
    };
    addLine([](int c) { return kResultListHeaders[size_t(c)].toString(); });
    for (const int shown : shownRows) {
        const int index = listIndex(shown);
        if (index < 0)
            continue;
        // The cells as stored are the cells as shown but for Failed: "Y" rather than the mark
        // before it, a column a spreadsheet can count and filter by.
        const ResultListRow& r = m_rows[index];
        addLine([&r](int c) { return r.cells[size_t(c)]; });
    }
    return text;
}

void ResultListModel::setFilter(const QString& text, bool failedOnly)
{
    ResultFilter wanted{text.trimmed(), failedOnly};
    // An unchanged filter, after trimming, skips the reset, so the view keeps its selection and
    // scroll position.
    if (wanted == m_filter)
        return;
    // The reset brackets the rebuild of m_shown, because the shown rows and their count change
    // underneath the view.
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
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (m_filter.accepts(m_rows[i]))
            m_shown.push_back(i);
}

int ResultListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kResultColumns; }

QString ResultListModel::shownText(const ResultListRow& r, int column)
{
    // Only column 4 (Failed) differs from the stored cell, and only for a failed row.
    return column == 4 && isFailed(r) ? failedMark() : r.cells[size_t(column)];
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const
{
    // Rows are checked through listIndex, so a stale index beyond the filtered rows returns an
    // empty QVariant.
    const int at = index.isValid() && index.column() < kResultColumns ? listIndex(index.row()) : -1;
    if (at < 0)
        return {};
    const ResultListRow& r = m_rows[at];
    if (role == Qt::DisplayRole)
        return shownText(r, index.column());
    // An invalid m_failedForeground is returned as is, which leaves failed rows in the view's own
    // text colour.
    if (role == Qt::ForegroundRole && isFailed(r))
        return m_failedForeground;
    return {};
}

void ResultListModel::setFailedForeground(const QVariant& colour)
{
    if (colour == m_failedForeground)
        return;
    m_failedForeground = colour;
    // Only the foreground role is announced, over every shown cell; with no rows shown there is no
    // range to signal.
    if (const int shown = rowCount(); shown > 0)
        emit dataChanged(index(0, 0), index(shown - 1, kResultColumns - 1), {Qt::ForegroundRole});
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
    // The function-local static gives callers a reference that stays valid when the index is out
    // of range.
    return index >= 0 && index < m_rows.size() ? m_rows[index] : kEmpty;
}

void ResultListModel::clear() { setRows({}); }

void ResultListModel::setRows(QList<ResultListRow> rows, const QString& dateFormat)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_dateFormat = dateFormat;
    // Widths depend only on the texts, so they are found before filtering and whatever the filter
    // later hides.
    findLongestTexts();
    filterRows();
    endResetModel();
}

bool ResultListModel::reorder(const std::vector<qint64>& rowIds)
{
    // The size check together with marking each found row as taken proves the ids are a
    // permutation of the rows held. Any unknown or repeated id returns before the reset, leaving
    // the model untouched.
    if (qsizetype(rowIds.size()) != m_rows.size())
        return false;
    QHash<qint64, int> at;
    at.reserve(m_rows.size());
    for (int i = 0; i < int(m_rows.size()); ++i)
        at.insert(m_rows[i].rowId, i);
    QList<ResultListRow> rows;
    rows.reserve(m_rows.size());
    for (const qint64 id : rowIds) {
        const auto found = at.find(id);
        if (found == at.end() || *found < 0)
            return false;
        rows.append(m_rows[*found]);
        *found = -1;  // taken
    }
    beginResetModel();
    m_rows = std::move(rows);
    // The texts are unchanged, so the longest texts are not recomputed; only the shown indexes
    // need rebuilding in the new order.
    filterRows();
    endResetModel();
    return true;
}

void ResultListModel::findLongestTexts()
{
    // The first pass finds each column's longest length. Column 4 is measured as shown, since the
    // mark makes a failed cell longer than its stored "Y".
    std::array<qsizetype, kResultColumns> longest{};
    for (const ResultListRow& r : std::as_const(m_rows))
        for (int c = 0; c < kResultColumns; ++c)
            longest[size_t(c)] = std::max(longest[size_t(c)], c == 4 ? shownText(r, c).size() : r.cells[size_t(c)].size());
    for (int c = 0; c < kResultColumns; ++c) {
        // One text of each shape, the longest shapes when there are more than are measured:
        // the same ones in whatever order the rows come, so a new sort fits the same widths.
        struct Candidate {
            qsizetype size;
            quint64 shape;
            QString text;
        };
        const auto longer = [](const Candidate& a, const Candidate& b) {
            // Ties in length are broken by shape hash, so which texts win does not depend on the
            // order the rows arrive in.
            return a.size != b.size ? a.size > b.size : a.shape > b.shape;
        };
        std::vector<Candidate> kept;
        // For example, a longest of 10 admits texts of 8 to 10 characters. A column of empty cells
        // has longest 0, so the floor of 1 keeps it with no candidates.
        const qsizetype shortest = std::max<qsizetype>(longest[size_t(c)] - kLengthSlack, 1);
        for (const ResultListRow& r : std::as_const(m_rows)) {
            QString text = c == 4 ? shownText(r, c) : r.cells[size_t(c)];
            if (text.size() < shortest)
                continue;
            Candidate next{text.size(), shapeOf(text), std::move(text)};
            // Only the first text of each shape is kept, since same-shape texts are taken to be
            // equally wide.
            if (std::any_of(kept.begin(), kept.end(), [&](const Candidate& k) { return k.shape == next.shape; }))
                continue;
            if (qsizetype(kept.size()) < kMostCandidates)
                kept.push_back(std::move(next));
            else if (const auto last = std::min_element(kept.begin(), kept.end(), [&](const Candidate& a, const Candidate& b) { return longer(b, a); });
                     longer(next, *last))
                *last = std::move(next);
        }
        // The longest first.
        std::stable_sort(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) { return a.size > b.size; });
        QStringList& found = m_longest[size_t(c)];
        found.clear();
        for (Candidate& k : kept)
            found.append(std::move(k.text));
    }
}

}  // namespace lx::views
