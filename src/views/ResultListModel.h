#pragma once
// The results list's model: the rows of the list query as texts, in the query's order, in
// the seven columns of the list. An empty list has no rows at all: nothing below the header
// can be chosen. A failed test stands out: its Failed cell shows a mark before the stored "Y",
// and its row is drawn in the failure colour the view gives.
//
// The view shows the rows a technician's filter lets through (all of them without one), in the
// list's order: free text is looked for, without regard to letter case, in the wire center,
// cable, pair and test type of each test; "Failed only" keeps the failed tests. The list's own
// rows (row(), "list index") stay the whole list whatever the filter hides; the view's rows
// are "shown" rows, and listIndex()/shownIndex() map between the two.

#include "views/ResultList.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <optional>
#include <vector>

namespace lx::views {

// What the list shows of the tests loaded.
struct ResultFilter {
    QString text;  // without surrounding blanks
    bool failedOnly = false;

    // True while the filter may hide a test.
    bool isFiltering() const { return !text.isEmpty() || failedOnly; }
    // Whether the filter lets a test through.
    bool accepts(const ResultListRow& r) const;
    bool operator==(const ResultFilter&) const = default;
};

class ResultListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ResultListModel(QObject* parent = nullptr);

    // The rows shown: those the filter lets through.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // A row of the whole list by its list index from 0, shown or not; a row that does not
    // exist reads as empty cells.
    const ResultListRow& row(int index) const;
    // The number of rows of the whole list.
    int listCount() const { return int(m_rows.size()); }
    // The list index of the row shown at `shown`, and back (-1 where none, or the filter hides it).
    int listIndex(int shown) const;
    int shownIndex(int listIndex) const;
    QString cell(int index, int column) const { return row(index).cells[size_t(column)]; }

    // Shows only what the filter lets through; the text is taken without surrounding blanks.
    void setFilter(const QString& text, bool failedOnly);
    const ResultFilter& filter() const { return m_filter; }

    // What the Failed cell of a failed test shows; the stored value stays "Y".
    static QString FailedMark() { return QStringLiteral("\u2716 Y"); }
    static bool IsFailed(const ResultListRow& r) { return r.cells[4] == u"Y"; }
    // The text a cell shows.
    static QString ShownText(const ResultListRow& r, int column);

    // The text colour of failed rows (a QColor; invalid: the view's own).
    void setFailedForeground(const QVariant& colour);

    // True when the list shows no test.
    bool isEmptyList() const { return m_rows.isEmpty(); }

    // Empties the list: the header alone.
    void clear();
    // The rows of a load, in their order, and what their texts were read from.
    void setRows(QList<ResultListRow> rows, std::optional<ListSource> source = std::nullopt);
    // Where a row of the list came in the load that read it (0 for the first), by its row
    // identity; -1 when the list does not hold it.
    int loadedIndex(qint64 rowId) const { return m_byId.find(rowId); }
    // The same rows in a new order: order[i] is the loaded index of the row that comes i-th.
    // It must name every row once. The rows shown change in place (no reset): a view's
    // highlighted place stays where it was, for the caller to set.
    void reorderRows(std::vector<int> order);
    // What the texts of the rows were read from; empty when unknown or cleared.
    const std::optional<ListSource>& source() const { return m_source; }

    // The texts of a column with the most characters (a few distinct ones, the longest
    // first): where the widest text in pixels is found without measuring every cell.
    const QStringList& longestTexts(int column) const { return m_longest[size_t(column)]; }

private:
    // Where each row lies in the load, by its row identity. The identities of one load are
    // mostly consecutive numbers, so a table indexed by them serves; widely spread ones are
    // looked up in a sorted list instead.
    class IdIndex {
    public:
        void build(const QList<ResultListRow>& rows);
        int find(qint64 rowId) const;

    private:
        qint64 m_lowest = 0;
        std::vector<int> m_table;
        std::vector<std::pair<qint64, int>> m_sorted;
    };

    void findLongestTexts();
    // The list indexes the filter lets through, in order; empty while nothing is filtered.
    void filterRows();
    // Every row shown has changed in these roles.
    void shownRowsChanged(const QList<int>& roles);

    // The rows as the load read them; a new sort changes only m_order, the loaded index of
    // the list's i-th row. The texts and the index by identity stay as they are.
    QList<ResultListRow> m_rows;
    std::vector<int> m_order;
    ResultFilter m_filter;
    std::vector<int> m_shown;  // while filtering: the list index of the row shown i-th
    IdIndex m_byId;
    std::optional<ListSource> m_source;
    QVariant m_failedForeground;
    std::array<QStringList, kResultColumns> m_longest;
};

}  // namespace lx::views
