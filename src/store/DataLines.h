#pragma once
// The DataLines table as the intake fills it: one row per result line of a dump or a results
// log, numbered by test block. Thousands of rows go in per intake, so they take the short way
// in: one prepared statement, texts bound where they lie (cut to their columns), dates and
// times bound as the serial numbers the store keeps.

#include "store/Sqlite.h"
#include "store/Table.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>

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

    // Stores one row; texts longer than their columns are cut, as setting them would.
    void add(const DataLine& line);

private:
    Statement m_insert;
    int m_infoWidth = 0;
    int m_testWidth = 0;
    int m_failWidth = 0;
    int m_measurementWidth = 0;
};

// A rebuilt line: the trimmed Fail text immediately followed by the trimmed Measurement text.
QString RebuiltLine(QStringView fail, QStringView measurement);

}  // namespace lx::store
