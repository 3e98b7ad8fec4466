#pragma once
// The Thresholds grid's model: the Threshold table as the table presents it, in five
// columns. The last, "New Value", is read by nothing and always empty.

#include "store/Table.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <functional>

namespace lx::views {

// The rows of a Threshold table: Threshold, Setting, RangeLo, RangeHi as text, in stored
// order; none while the table is closed. A query of its own: the table object's current row
// stays where it is.
QList<QStringList> thresholdRows(store::Table& table);

class ThresholdModel : public QAbstractTableModel {
public:
    // rows gives the four texts of each row, as thresholdRows() does.
    explicit ThresholdModel(std::function<QList<QStringList>()> rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    // Reads the rows again.
    void refresh();

private:
    std::function<QList<QStringList>()> m_source;
    QList<QStringList> m_rows;  // Setting, Value, Range Low, Range High
};

}  // namespace lx::views
