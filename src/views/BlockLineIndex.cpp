/*
 * Reads DataLines once, in rowid order, to map each TestNum to the runs of consecutive rowids
 * holding it, then answers blockLines with one ranged query per run. build fills m_runs and sets
 * m_built; invalidate clears only the flag, so the next blockLines call builds again.
 */
#include "views/BlockLineIndex.h"

#include "store/DataLines.h"
#include "store/Sqlite.h"

namespace lx::views {

void BlockLineIndex::build()
{
    m_runs.clear();
    store::Statement st = m_store.database.prepare(u"SELECT rowid, TestNum FROM DataLines ORDER BY rowid");
    // Null until the first row, so that row always opens a run whatever its TestNum, even 0.
    QList<Run>* runs = nullptr;
    int testNum = 0;
    while (st.step()) {
        const qint64 rowId = st.columnInt(0);
        const int n = int(st.columnInt(1));
        // A block's rows follow one another; a block stored in two goes (DataLines appended to
        // without being emptied) has a run for each.
        if (runs && n == testNum) {
            runs->last().last = rowId;
            continue;
        }
        testNum = n;
        // Rows with TestNum 1, 1, 2, 1 at rowids 1 to 4 give block 1 the runs {1,2} and {4,4}, and
        // block 2 the run {3,3}.
        runs = &m_runs[n];
        runs->append(Run{rowId, rowId});
    }
    m_built = true;
}

QStringList BlockLineIndex::blockLines(int testNum)
{
    if (!m_built)
        build();
    QStringList lines;
    const auto found = m_runs.constFind(testNum);
    if (found == m_runs.cend())
        return lines;
    store::Statement st = m_store.database.prepare(
        u"SELECT Fail, Measurement FROM DataLines WHERE rowid BETWEEN ?1 AND ?2 AND TestNum = ?3 ORDER BY rowid");
    for (const Run& run : *found) {
        // One prepared statement serves every run: reset lets it step again, and all three
        // parameters are bound anew each time.
        st.reset();
        st.bindInt(1, run.first);
        st.bindInt(2, run.last);
        st.bindInt(3, testNum);
        while (st.step())
            lines.append(store::rebuiltLine(st.columnTextView(0), st.columnTextView(1)));
    }
    return lines;
}

}  // namespace lx::views
