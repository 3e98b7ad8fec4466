#pragma once
// A fresh store in a temporary folder, with the intake wired to a recording window
// interface: the ground every store and parsing test stands on.

#include "core/RecordingUserInterface.h"
#include "core/Session.h"
#include "parsing/ResultIntake.h"
#include "store/Store.h"

#include <QByteArray>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace lx::testing {

using Row = QMap<QString, store::Value>;

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Every stored row of a table in stored order, keyed by column name.
    QList<Row> rowsOf(store::Table& t);
    QList<Row> results() { return rowsOf(dm->results); }
    QList<Row> dataLines() { return rowsOf(dm->dataLines); }

    // Writes bytes to a file in the temporary folder and returns its path.
    QString writeFile(const QString& name, const QByteArray& bytes);
    // Loads a results log given as bytes, as "Open Log" does.
    void openLog(const QByteArray& bytes);
    // Puts lines into the line buffer and opens the Results table, ready for a parser call.
    void setBuffer(const QStringList& lines);

    QTemporaryDir dir;
    Session session;
    std::unique_ptr<store::Store> dm;
    RecordingUserInterface ui;
    std::unique_ptr<ResultIntake> intake;
};

// Column values of a row for the assertions: null gives "<null>".
QString Text(const Row& row, const QString& column);

}  // namespace lx::testing

QT_BEGIN_NAMESPACE
// Readable QString values in GoogleTest's failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE
