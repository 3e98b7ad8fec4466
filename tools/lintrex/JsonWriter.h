#pragma once
// JSON output of the batch tool.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace lx::store {
class Table;
}

namespace lx::json {

// A JSON string literal, quotes included.
QByteArray String(QStringView s);
// The shortest decimal form that reads back to exactly the same double.
QByteArray Number(double v);

// Every row of the table in stored order, as an array of objects with all columns in schema
// order: text as strings, integers and floating point as numbers, date-times as
// "yyyy-MM-ddTHH:mm:ss", null as null.
QByteArray TableRows(store::Table& table);

}  // namespace lx::json
