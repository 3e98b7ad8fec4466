#pragma once
// The Thresholds grid's model: the Threshold table as the table presents it, in five
// columns. The last, "New Value", is read by nothing and always empty.

#include "store/Table.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

namespace lx::views {

class ThresholdModel : public QAbstractTableModel {
public:
    explicit ThresholdModel(store::Table& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    // Reads the table again (nothing while it is closed).
    void refresh();

private:
    store::Table& m_table;
    QList<QStringList> m_rows;  // Setting, Value, Range Low, Range High
};

}  // namespace lx::views
