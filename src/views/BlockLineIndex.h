#pragma once
// Where the lines of each test block lie in the DataLines table. Finding one block's lines
// with a query of their own means a pass over the whole table (it has no index), some
// 100,000 rows for a day of 5,000 tests; this index makes that pass once, notes for each
// block the runs of consecutive rows that hold it, and from then on reads a block's lines by
// their row numbers alone. It is taken again after DataLines changes: its owner says so with
// invalidate().

#include "store/Store.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace lx::views {

class BlockLineIndex {
public:
    explicit BlockLineIndex(store::Store& store) : m_store(store) {}

    // The rebuilt lines of one test block, in stored order, as Store::blockLines gives them;
    // empty for a block that is not there.
    QStringList blockLines(int testNum);

    // DataLines has changed: the next request looks at the table again.
    void invalidate() { m_built = false; }

private:
    struct Run {
        qint64 first = 0;  // rowids of the run's first and last rows
        qint64 last = 0;
    };
    void build();

    store::Store& m_store;
    QHash<int, QList<Run>> m_runs;  // by TestNum, in rowid order
    bool m_built = false;
};

}  // namespace lx::views
