#pragma once
// The results list: one row per stored test, sortable by any of its seven columns. The list
// query orders the rows; the model only holds the texts it shows, read once per load.

#include "core/Session.h"
#include "store/Store.h"

#include <QList>
#include <QString>
#include <array>

namespace lx::views {

class ResultListModel;

inline constexpr int kResultColumns = 7;
extern const std::array<QStringView, kResultColumns> kResultListHeaders;  // "Wire Center", ...

struct ResultListRow {
    std::array<QString, kResultColumns> cells;
    qint64 rowId = 0;  // the test's own row in the store, so a retest of a pair shows itself
};

// The list query for a sort column: the row's identity and the seven columns of the list,
// the first key in the sort direction, the others ascending ("ORDER BY Pair DESC, Cable").
// Any other column sorts as column 0.
QString resultListSql(int column, Qt::SortOrder direction);

// Runs the list query and gives the rows' cell texts: the pair as a whole number, the test
// date in the default date-time form under the session's short date format, every other
// column as its text. Equal texts share one string. expected: room to make beforehand.
QList<ResultListRow> loadResultRows(store::Store& store, int column, Qt::SortOrder direction, qsizetype expected = 0);

// Reruns the list query for the column and fills the list with its rows (none for an empty
// result), after a new intake and at each new sort alike. Returns the number of tests found.
int loadResultList(ResultListModel& list, store::Store& store, int column, Qt::SortOrder direction);

// A new sort of the tests the list was loaded with (each intake loads the list anew): the query
// orders their identities alone and the rows already read move with them. When the store's
// rows are not those of the list, or the short date format changed since the load, the list is
// loaded anew. Returns the number of tests.
int sortResultList(ResultListModel& list, store::Store& store, int column, Qt::SortOrder direction);

// "No Test Results Found", "1 Saved Test Result", "n Saved Test Results".
QString resultListCaption(int count);
// The same while a filter narrows the list: "12 of 25 Saved Test Results", "0 of 1 Saved Test
// Result"; "No Test Results Found" when there are none.
QString resultListCaption(int shown, int count);

// The count of the status line while tests are listed: "25 tests, 10 failed", "1 test, 0
// failed", and while a filter narrows the list "3 tests, 1 failed (of 25)". shown and failed
// count the tests shown; count the whole list.
QString testCountText(int shown, int failed, int count, bool filtering);

// A click on any cell updates the sort state: another column sorts ascending by it; the same
// column turns the direction over.
void updateSortState(Session& s, int column);

}  // namespace lx::views
