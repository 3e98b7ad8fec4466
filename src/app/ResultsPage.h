#pragma once
// The "Test Results" page of the main window: the caption with the number of tests, a filter,
// the results list, and below it the details caption and the details pane of the highlighted
// test. Header clicks sort the whole list through the list query, whatever the filter shows;
// the highlighted row's test is the one the details show. The page reads the store through
// the session controller and holds no data of its own beyond what it shows.
//
// Every slot runs its work under guarded(): a failing click is reported by the general error
// report and the page goes on.

#include "settings/Settings.h"

#include <QWidget>

#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPlainTextEdit;
class QSplitter;
class QTableView;

namespace lx {
namespace control {
class SessionController;
}
namespace views {
class ResultListModel;
}
}  // namespace lx

namespace lx::app {

class ResultsPage : public QWidget {
    Q_OBJECT

public:
    explicit ResultsPage(QWidget* parent = nullptr);
    ~ResultsPage() override;

    // The controller whose store the page reads; it outlives the page's use of it.
    void setController(control::SessionController* controller) { m_controller = controller; }
    // The list's rows, and what its filter shows of them.
    const views::ResultListModel& resultList() const { return *m_resultsModel; }

    // The list and the details pane, as the window interface of the logic asks for them.
    // Clearing the list leaves it without rows under the plain caption "Saved Test
    // Results"; clearing the details gives their caption back its plain "Test
    // Results".
    void clearResultList();
    void clearResultDetails();
    // After an intake: reruns the list query for the column in the session's sort direction,
    // fills the list, sets the caption from the count, fits the columns and highlights the
    // first row and shows its test.
    void loadResultList(int column);
    // A header click: the same tests in the new order, then as after a load.
    void sortResultList(int column);
    void setResultDetails(const QStringList& lines);

    // The captions as a port is chosen ("Test Results" above the details) and as it closes
    // ("Saved Test Results" above the list).
    void restoreDetailsCaption();
    void restoreListCaption();

    // The split between the list and the details, and the widths the user gave columns, as the
    // settings file keeps them (empty where the user never set them); restoreLayout() puts
    // them back (the other columns fit their texts).
    settings::LayoutSettings layoutSettings() const;
    void restoreLayout(const settings::LayoutSettings& s);

    // Wide enough for every column of the list, the dates in full.
    QSize sizeHint() const override;

    // True while the list shows a test.
    bool listsTests() const;
    // The count for the status line: "n tests, k failed", "(of m)" after it while a filter
    // narrows the list; empty while no test is loaded.
    QString testCountText() const;
    // Copy: the selected tests, in the list's order, as tab-separated text with the headers
    // to the clipboard. Select All: every test shown; the highlighted test stays as it is.
    // While the details have the focus, both act on their text instead.
    void copy();
    void selectAll();
    // The commands of the list's context menu.
    void setListActions(const QList<QAction*>& actions);

signals:
    // The tests listed or their filter have changed.
    void listChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void resultsCellClicked(int row, int column);  // row 0 is the header row
    void resultsRowChanged(int row);               // data rows count from 1
    void showResultRow(int row);
    // The header's indicator, the caption, the columns and the first row after a load or a sort.
    void showListedTests(int column, int count);
    void showFirstRow();
    void filterChanged();
    void updateListCaption();
    void updateFailureColour();
    // The failed lines of the details in the failure colour, underlined by a wave on a tinted line, and
    // their count above the details.
    void markFailedLines();
    // The list row (from 1) of a row the view shows.
    int listRow(const QModelIndex& shown) const;
    void fitResultColumns();
    void stretchLastColumn();
    int columnMinimum(int column) const;
    void measureAnew();
    int cellTextWidth(const QString& text) const;

    control::SessionController* m_controller = nullptr;
    QLabel* m_resultListCaption;
    QTableView* m_resultsView;
    views::ResultListModel* m_resultsModel;
    QLineEdit* m_filterEdit;
    QCheckBox* m_failedOnlyBox;
    QLabel* m_detailsCaption;
    QLabel* m_failedReadings;
    QPlainTextEdit* m_detailsPane;
    QList<bool> m_failedLines;  // of the details shown
    QSplitter* m_splitter;
    std::array<bool, 7> m_setByHand{};  // columns whose width the user chose
    bool m_columnsSetByHand = false;     // the settings file held such widths
    bool m_splitSetByHand = false;       // the split was moved, now or in an earlier run
    bool m_highlighting = false;  // the page itself moves the highlight
    bool m_adjusting = false;     // the page itself sizes the columns
    int m_lastColumnNeed = 0;     // the last column's header and texts
    mutable std::array<int, 7> m_minimums{};  // each column's designed width or header, the wider
    mutable bool m_minimumsKnown = false;
    int m_loadedCount = -1;       // tests of the last load; -1: the caption is not a count
};

}  // namespace lx::app
