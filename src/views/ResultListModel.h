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
    static QString failedMark() { return QStringLiteral("\u2716 Y"); }
    static bool isFailed(const ResultListRow& r) { return r.cells[4] == u"Y"; }
    // The text a cell shows.
    static QString shownText(const ResultListRow& r, int column);

    // How many of the rows shown are failed tests.
    int failedShownCount() const;

    // Rows shown (from 0) as tab-separated text for a spreadsheet, in the order shown whatever
    // the order given: the header line, then one line per row with the cells as shown, but the
    // Failed cell as stored ("Y" or empty); each line ends with "\n". Rows that do not exist
    // are left out.
    QString tabSeparatedText(QList<int> shownRows) const;

    // The text colour of failed rows (a QColor; invalid: the view's own).
    void setFailedForeground(const QVariant& colour);

    // True when the list shows no test.
    bool isEmptyList() const { return m_rows.isEmpty(); }

    // Empties the list: the header alone.
    void clear();
    // The rows of a load, in their order, with the short date format their test dates were
    // written under.
    void setRows(QList<ResultListRow> rows, const QString& dateFormat = {});
    const QString& dateFormat() const { return m_dateFormat; }
    // Puts the rows in the order of their identities. False, and nothing changes, unless the
    // identities are those of the rows held, each once.
    bool reorder(const std::vector<qint64>& rowIds);

    // The texts of a column with the most characters (one of each shape, where texts that
    // differ only in their digits share a shape; a few, the longest first): where the widest
    // text in pixels is found without measuring every cell.
    const QStringList& longestTexts(int column) const { return m_longest[size_t(column)]; }

private:
    void findLongestTexts();
    // The list indexes the filter lets through, in order; empty while nothing is filtered.
    void filterRows();

    QList<ResultListRow> m_rows;
    ResultFilter m_filter;
    std::vector<int> m_shown;  // while filtering: the list index of the row shown i-th
    QVariant m_failedForeground;
    QString m_dateFormat;
    std::array<QStringList, kResultColumns> m_longest;
};

}  // namespace lx::views
