/*
 * Filters ResultListModel rows without sorting them. Each setter stores its new value and calls
 * invalidateFilter only when the value differs, and filterAcceptsRow hands each source row to
 * accepts.
 */
#include "views/ResultFilterModel.h"

namespace lx::views {

ResultFilterModel::ResultFilterModel(ResultListModel& list, QObject* parent)
    : QSortFilterProxyModel(parent), m_list(list)
{
    setSourceModel(&list);
}

void ResultFilterModel::setFilterText(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The comparison is made after trimming, so changing only the surrounding blanks does not
    // filter again.
    if (trimmed == m_text)
        return;
    m_text = trimmed;
    invalidateFilter();
}

void ResultFilterModel::setFailedOnly(bool on)
{
    if (on == m_failedOnly)
        return;
    m_failedOnly = on;
    invalidateFilter();
}

bool ResultFilterModel::accepts(const ResultListRow& r) const
{
    // A test must pass the failed-only test first; then, if there is text, one of its four
    // identity cells must contain it.
    if (m_failedOnly && !ResultListModel::IsFailed(r))
        return false;
    if (m_text.isEmpty())
        return true;
    // Wire center, cable, pair and test type: the columns a technician names a test by.
    for (int c = 0; c <= 3; ++c)
        if (r.cells[size_t(c)].contains(m_text, Qt::CaseInsensitive))
            return true;
    return false;
}

bool ResultFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    return accepts(m_list.row(sourceRow));
}

}  // namespace lx::views
