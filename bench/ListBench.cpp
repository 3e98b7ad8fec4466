// A header click on the results list of 5,000 tests, in the main window on the offscreen
// platform (the list query, the model, the filter, the column widths, the details of the first
// row, the repaint), against a plain QTableView over a QSortFilterProxyModel of the same rows'
// texts sorted by the same column. Beside them the list query a load runs (every row's eight
// values read as SQLite gives them), and "Open Log" of those 5,000 tests through the window's
// menu command: reading, storing, grouping, the list and the first test's details. The bare
// query runs on a store of its own that holds the same tests, read from the same log.

#include "DumpBuilder.h"
#include "app/MainWindow.h"
#include "control/SessionController.h"
#include "core/RecordingUserInterface.h"
#include "parsing/ResultIntake.h"
#include "store/Store.h"
#include "views/ResultList.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kTests = 5000;

// A window with 5,000 tests loaded, made once for all the benchmarks.
struct Loaded {
    QTemporaryDir dir;
    std::unique_ptr<lx::app::MainWindow> window;
    std::unique_ptr<lx::control::SessionController> controller;
    lx::Session session;  // of the bare store
    std::unique_ptr<lx::store::Store> dm;
    lx::RecordingUserInterface ui;

    Loaded()
    {
        lx::app::MainOptions o;
        o.workFolder = dir.path();
        o.debugging = false;
        o.systemPorts = [] { return QStringList(); };
        o.messageHandler = [](lx::MsgKind, const QString&, lx::MsgButtons) { return lx::MsgAnswer::Ok; };
        o.openLogHandler = [this](const QString&) { return log; };
        window = std::make_unique<lx::app::MainWindow>(o);
        controller = std::make_unique<lx::control::SessionController>(*window, window->clock());
        window->setController(controller.get());
        window->show();
        window->deferredStartUp();
        log = dir.filePath(QStringLiteral("day.csv"));
        QFile f(log);
        f.open(QIODevice::WriteOnly);
        f.write(lx::sample::DumpBuilder::realistic(kTests, 7).log());
        f.close();
        controller->openLog(log);

        session.fmt = controller->session().fmt;
        dm = std::make_unique<lx::store::Store>(session.fmt);
        QDir(dir.path()).mkdir(QStringLiteral("bare"));
        dm->startDatabase(dir.filePath(QStringLiteral("bare")), ui);
        lx::ResultIntake(session, *dm, ui).openLogFile(log);
    }
    QTableView* list() const { return window->findChild<QTableView*>(QStringLiteral("resultsView")); }
    QString log;  // the results log of the 5,000 tests
};

Loaded& Window()
{
    static Loaded loaded;
    return loaded;
}

// The list query a load runs, stepped to its end, turning the direction each time: each
// row's eight values read as SQLite gives them.
void BM_BareListQuery(benchmark::State& state)
{
    lx::store::Store& dm = *Window().dm;
    bool descending = false;
    qint64 rows = 0;
    for (auto _ : state) {
        lx::store::Statement st = dm.database.prepare(
            lx::views::resultListSql(int(state.range(0)), descending ? Qt::DescendingOrder : Qt::AscendingOrder));
        rows = 0;
        while (st.step()) {
            benchmark::DoNotOptimize(st.columnInt(0));
            for (int c = 1; c <= 7; ++c) {
                if (c == 3)
                    benchmark::DoNotOptimize(st.columnInt(c));
                else if (c == 7)
                    benchmark::DoNotOptimize(st.columnDouble(c));
                else
                    benchmark::DoNotOptimize(st.columnText(c));
            }
            ++rows;
        }
        descending = !descending;
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_BareListQuery)->Arg(2)->Arg(6)->Unit(benchmark::kMillisecond);

void BM_HeaderClick(benchmark::State& state)
{
    QHeaderView* header = Window().list()->horizontalHeader();
    for (auto _ : state) {
        emit header->sectionClicked(int(state.range(0)));  // each click turns the direction
        QCoreApplication::processEvents();                  // and the view lays itself out
    }
    state.counters["rows"] = double(Window().list()->model()->rowCount());
}
BENCHMARK(BM_HeaderClick)->Arg(2)->Arg(6)->Unit(benchmark::kMillisecond);

// The same 5,000 rows' texts in a minimal table model.
class PlainRows : public QAbstractTableModel {
public:
    QList<lx::views::ResultListRow> rows;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : lx::views::kResultColumns;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(rows[index.row()].cells[size_t(index.column())]) : QVariant();
    }
};

// The header click's peer: a plain QTableView of the list's size over a QSortFilterProxyModel
// of those rows, with Qt's own delegate, sorted by the column in the other direction at each
// click and repainted.
void BM_ProxyViewClick(benchmark::State& state)
{
    PlainRows model;
    model.rows = lx::views::loadResultRows(*Window().dm, 2, Qt::AscendingOrder);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    QTableView view;
    view.setModel(&proxy);
    view.setSortingEnabled(true);
    view.resize(Window().list()->size());
    view.show();
    QCoreApplication::processEvents();
    const int column = int(state.range(0));
    Qt::SortOrder order = Qt::AscendingOrder;
    for (auto _ : state) {
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        view.sortByColumn(column, order);
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = double(proxy.rowCount());
}
BENCHMARK(BM_ProxyViewClick)->Arg(2)->Arg(6)->Unit(benchmark::kMillisecond);

// "Open Log" of the 5,000 tests, as the menu command runs it.
void BM_OpenLogThroughWindow(benchmark::State& state)
{
    QAction* openLog = Window().window->findChild<QAction*>(QStringLiteral("openLogAction"));
    for (auto _ : state) {
        openLog->trigger();
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = double(Window().list()->model()->rowCount());
}
BENCHMARK(BM_OpenLogThroughWindow)->Unit(benchmark::kMillisecond);

// The list's rows alone: the query and the texts of its cells.
void BM_ListRows(benchmark::State& state)
{
    lx::store::Store& dm = *Window().dm;
    for (auto _ : state)
        benchmark::DoNotOptimize(lx::views::loadResultRows(dm, int(state.range(0)), Qt::AscendingOrder));
}
BENCHMARK(BM_ListRows)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Window().window->close();
    return 0;
}
