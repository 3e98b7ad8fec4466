#pragma once
// The details pane: every stored field of one test, label and value in two columns aligned
// with blanks for a fixed-pitch font:
//
//     Wire Center:                 NORTH
//     |<------- 29 characters --->|

#include "store/DM1.h"

#include <QString>
#include <QStringList>

namespace lx::views {

class ResultListModel;

inline constexpr int kLabelWidth = 29;

// mode 1 pads on the left, mode 2 on the right, up to width; nothing is ever cut, and any
// other mode returns the text unchanged.
QString PadText(QString text, int mode, int width);

// The caption for a Test Type cell: "POTS Test Results", "DSL Test Results",
// "VF-Auto Test Results"; any other type keeps the current caption.
QString DetailsCaption(const QString& testType, const QString& current);

// What identifies a list row's test: its cells, and its own row in the store.
struct DetailsKey {
    QString wc, cable, pair, testType;
    qint64 rowId = 0;  // 0: not known, the cells alone select
};

// Selects the test through the results view (the cells as bound parameters) and gives one
// line per field that is not null, in the view's order, with its label.
QStringList ShowResultDetails(store::TdmMain& dm, const DetailsKey& key);

// The same for a row of the list (data rows count from 1) and its Test Type cell.
QStringList ShowResultDetails(store::TdmMain& dm, const ResultListModel& list, int row, const QString& testType);

// What the details show for a row of the list (from 1): the caption for its Test Type cell
// (the current one for a type without a caption of its own) and the lines of the test.
struct ResultRowView {
    QString caption;
    QStringList lines;
};
ResultRowView ShowResultRow(store::TdmMain& dm, const ResultListModel& list, int row, const QString& currentCaption);

}  // namespace lx::views
