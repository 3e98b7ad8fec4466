#pragma once
// The details pane: every stored field of one test, label and value in two columns aligned
// with blanks for a fixed-pitch font:
//
//     Wire Center:                 NORTH
//     |<------- 29 characters --->|

#include "core/FormatSettings.h"
#include "store/Store.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace lx::views {

class ResultListModel;

inline constexpr int kLabelWidth = 29;

// mode 1 pads on the left, mode 2 on the right, up to width; nothing is ever cut, and any
// other mode returns the text unchanged.
QString padText(QString text, int mode, int width);

// The caption for a Test Type cell: "POTS Test Results", "DSL Test Results",
// "VF-Auto Test Results"; any other type names itself ("Volt Meter Test Results"), and an
// empty one keeps the current caption.
QString detailsCaption(const QString& testType, const QString& current);

// True for the tests that store no readings of their own (Volt Meter, Ohm Meter, Open Meter,
// RFL, TDR, Tone, Spectral, Noise, and any name the parsers do not know): their details show
// the lines the set sent after their identity.
bool showsMeasurementLines(const QString& testType);

// One line the set sent for a test (a rebuilt line: failure mark, then measurement) in the two
// columns of the details:
//
//     "Tone: 712 Hz"       ->  "Tone:                        712 Hz"   split after ": "
//     "*T-G  -0.94 VDC"    ->  "*T-G                         -0.94 VDC"  at the first blanks
//     "[0.58 VAC]"         ->  29 blanks, then "[0.58 VAC]"   under the reading it belongs to
//     "Job#4728"           ->  "Job#4728"                     cannot be split: whole
//
// A label of 29 characters or more keeps one blank before its value.
QString measurementLine(QStringView line);

// The lines the set sent for the test stored in a Results row (by its rowid), in the order
// sent; empty when they are not known.
using MeasurementSource = std::function<QStringList(qint64 rowId)>;

// What identifies a list row's test: its cells, and its own row in the store.
struct DetailsKey {
    QString wc, cable, pair, testType;
    qint64 rowId = 0;  // 0: not known, the cells alone select
};

// Selects the test through the results view (the cells as bound parameters) and gives one
// line per field that is not null, in the view's order, with its label.
QStringList showResultDetails(store::Store& store, const DetailsKey& key);

// The same for a row of the list (data rows count from 1) and its Test Type cell.
QStringList showResultDetails(store::Store& store, const ResultListModel& list, int row, const QString& testType);

// What the details show for a row of the list (from 1): the caption for its Test Type cell
// (the current one for a type without a caption of its own) and the lines of the test.
struct ResultRowView {
    QString caption;
    QStringList lines;
    // Per line: true where the line shows a reading that carries the set's failure mark.
    QList<bool> failed;

    // How many of the readings shown failed.
    int failedCount() const { return int(failed.count(true)); }
};
// For a test that shows its measurement lines, they follow its fields, from measurements, and
// each line with the failure mark is failed. A DSL, POTS or VF test shows its readings as
// fields: those its parser took from a line with the failure mark (read again from
// measurements with fmt) are failed.
ResultRowView showResultRow(store::Store& store, const ResultListModel& list, int row, const QString& currentCaption,
                            const MeasurementSource& measurements = {}, const FormatSettings& fmt = {});

}  // namespace lx::views
