#pragma once
// The results list's model: the rows of the list query as texts, in the query's order, in
// the seven columns of the list. Like the grid it replaces, it never holds fewer than one
// row: an empty list is one row of empty cells below the header.

#include "views/ResultList.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

namespace lx::views {

class ResultListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ResultListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // A row by its index from 0; a row that does not exist reads as empty cells.
    const ResultListRow& row(int index) const;
    QString cell(int index, int column) const { return row(index).cells[size_t(column)]; }

    // True for the empty list: one row whose first two cells are empty.
    bool isEmptyList() const;

    // Empties every cell and keeps the rows.
    void clearCells();
    // The header and one empty row.
    void reset();
    // The rows of a load, in their order. No rows: the rows stay as they are.
    void setRows(QList<ResultListRow> rows);

    // The texts of a column with the most characters (a few distinct ones, the longest
    // first): where the widest text in pixels is found without measuring every cell.
    const QStringList& longestTexts(int column) const { return m_longest[size_t(column)]; }

private:
    void findLongestTexts();

    QList<ResultListRow> m_rows;
    std::array<QStringList, kResultColumns> m_longest;
};

}  // namespace lx::views
