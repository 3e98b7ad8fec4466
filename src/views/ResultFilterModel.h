#pragma once
// What the results list shows of the tests loaded: all of them, or those that a technician's
// filter lets through. Free text is looked for, without regard to letter case, in the wire
// center, cable, pair and test type of each test; "Failed only" keeps the failed tests. The
// list query's order stays the order: the filter sorts nothing.

#include "views/ResultListModel.h"

#include <QSortFilterProxyModel>

namespace lx::views {

class ResultFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit ResultFilterModel(ResultListModel& list, QObject* parent = nullptr);

    void setFilterText(const QString& text);  // surrounding blanks do not count
    void setFailedOnly(bool on);
    const QString& filterText() const { return m_text; }
    bool failedOnly() const { return m_failedOnly; }
    // True while the filter may hide a test.
    bool isFiltering() const { return !m_text.isEmpty() || m_failedOnly; }

    // Whether the filter lets a test through.
    bool accepts(const ResultListRow& r) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    const ResultListModel& m_list;
    QString m_text;
    bool m_failedOnly = false;
};

}  // namespace lx::views
