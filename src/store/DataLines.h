#pragma once
// The DataLines table as the intake fills it: one row per result line of a dump or a results
// log, numbered by test block. Thousands of rows go in per intake, so they take the short way
// in: rows are gathered (texts cut to their columns, dates and times as the serial numbers the
// store keeps) and stored many at a time by one prepared multi-row statement, which spares
// SQLite most of its work per statement.

#include "store/Sqlite.h"
#include "store/Table.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>
#include <vector>

namespace lx::store {

// One result line's fields, as views into the line.
struct DataLine {
    int testNum = 0;
    QStringView info;
    QDate date;
    QTime time;
    QStringView test;
    QStringView fail;
    QStringView measurement;
};

class DataLinesWriter {
public:
    // The table object gives the table's name and the widths of its text columns.
    explicit DataLinesWriter(Table& lines);
    ~DataLinesWriter();
    DataLinesWriter(const DataLinesWriter&) = delete;
    DataLinesWriter& operator=(const DataLinesWriter&) = delete;

    // The row with its texts cut to their columns, as it will be stored.
    DataLine cutToColumns(const DataLine& line) const;

    // Takes one row; texts longer than their columns are cut, as setting them would. The rows
    // are stored in batches: finish() stores the last of them.
    void add(const DataLine& line);
    // Stores the rows taken and not yet stored. Call it also when the intake fails, so that
    // the rows taken before the failure stay.
    void finish();

    static constexpr int kBatchRows = 32;

private:
    struct Pending {
        int testNum;
        double date, time;
        qsizetype text[4];  // info, test, fail, measurement: where each starts in m_texts
        qsizetype size[4];
    };
    void bindRow(Statement& st, int firstParameter, const Pending& row);
    void prepare();

    Database& m_db;
    QString m_insertSql;      // up to VALUES
    Statement m_insert;       // one row
    Statement m_insertBatch;  // kBatchRows rows
    std::vector<Pending> m_pending;
    std::vector<char16_t> m_texts;
    int m_infoWidth = 0;
    int m_testWidth = 0;
    int m_failWidth = 0;
    int m_measurementWidth = 0;
};

// A rebuilt line: the trimmed Fail text immediately followed by the trimmed Measurement text.
QString rebuiltLine(QStringView fail, QStringView measurement);

}  // namespace lx::store
