#pragma once
// The store module: the database, one table object per table, and the two fixed views of the
// Results table that give the details pane and the export their fields and labels.

#include "core/UserInterface.h"
#include "store/Database.h"
#include "store/Query.h"
#include "store/Table.h"

#include <QString>
#include <QStringList>
#include <array>

namespace lx::store {

// The 61 fields of detailsView and exportView, in display and export order, with both labels.
struct ResultViewField {
    QStringView name;
    QStringView resultsLabel;  // label in detailsView (the details pane)
    QStringView exportLabel;   // label in exportView (the workbook's column headers)
};
extern const std::array<ResultViewField, 61> kResultViewFields;

class Store {
public:
    explicit Store(const lx::FormatSettings& fmt);

    Database database;
    Table results;
    Table dataLines;
    Table thresholds;
    Table waveforms;
    Query detailsView;  // "SELECT * FROM Results"; the details pane gives it its selection
    Query exportView;   // "SELECT * FROM Results" / "ORDER BY WC, Cable, Pair"

    // The database's life at start-up: the file name becomes folder + "/LXR.abs"; an old file
    // is deleted (a failed deletion is silent, and the old file is then used unchanged); a
    // new file is created, opened and given the four tables, each table object bound right
    // after its table is created. A failure in this shows "Unable to access LXR database..."
    // with the file's path and skips the remaining tables. Finally the database is opened if
    // it is not open; a failure of that last attempt is thrown.
    void startDatabase(const QString& folder, lx::UserInterface& ui);

    // At close: closes the database and deletes its file unless keepFile (debug mode). A
    // failed deletion is ignored.
    void closeDatabase(bool keepFile);

    // True when the Results table holds a row (so the export view does).
    bool hasResults();

    // The rebuilt lines of one test block of DataLines, in stored order: each row's trimmed
    // Fail text immediately followed by its trimmed Measurement text. Empty for a block that
    // is not there.
    QStringList blockLines(int testNum);

    // Empties a table as the intakes do: close, empty, open.
    static void refill(Table& t);
};

}  // namespace lx::store
