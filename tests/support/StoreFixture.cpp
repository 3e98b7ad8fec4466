/*
 * Each test gets a store in a fresh temporary folder, with its Results and data-line tables open
 * and an intake tied to the session, the store and the recording interface. SetUp must finish
 * before any helper runs, and TearDown takes things apart in reverse order. Stored rows are read
 * back through a separate query, so the tables' own cursors are left alone. Input files are
 * written into the same folder, and stored values are turned into text for comparison.
 */
#include "support/StoreFixture.h"

#include "core/Convert.h"

#include <QFile>

namespace lx::testing {

void StoreFixture::SetUp()
{
    // Every later path comes from this folder, so a failure here ends SetUp before the store is
    // created anywhere.
    ASSERT_TRUE(dir.isValid());
    // The format is set before the store is made from it.
    session.fmt = FormatSettings{};  // "M/d/yyyy", "." decimals
    dm = std::make_unique<store::Store>(session.fmt);
    dm->startDatabase(dir.path(), ui);
    // If opening the database recorded any message, the store did not start cleanly, and the test
    // stops before an intake is tied to it.
    ASSERT_TRUE(ui.messages.isEmpty());
    intake = std::make_unique<ResultIntake>(session, *dm, ui);
    dm->results.open();
    dm->dataLines.open();
}

void StoreFixture::TearDown()
{
    // The intake is built on the store, so it is reset first. The store is null when SetUp stopped
    // before making it, which is why it is checked.
    intake.reset();
    if (dm)
        dm->closeDatabase(false);
}

QList<Row> StoreFixture::rowsOf(store::Table& t)
{
    // A query of its own, so that the table object's state (a row being inserted) stays.
    store::Query q(dm->database);
    q.setSql(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t.tableName()));
    q.open();
    QList<Row> rows;
    for (; !q.eof(); q.next()) {
        Row r;
        // Columns are keyed by name, so if two columns share a name, the row keeps only the last
        // value.
        for (int i = 0; i < q.fieldCount(); ++i)
            r.insert(q.fields()[i].name, q.value(i));
        rows.append(r);
    }
    return rows;
}

QString StoreFixture::writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    // A short write fails the test as well. The path is still returned, so the test goes on to its
    // own checks.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// Every call writes to test.csv, so a second log replaces the first.
void StoreFixture::openLog(const QByteArray& bytes) { intake->openLogFile(writeFile(QStringLiteral("test.csv"), bytes)); }

void StoreFixture::setBuffer(const QStringList& lines) { session.replyLines = lines; }

// Checks null, text, integer and float in that order. Any other value is read as a date-time and
// printed like 2015-01-14 13:05:09. Floats use the default format settings, not the session's.
QString Text(const Row& row, const QString& column)
{
    const auto it = row.find(column);
    if (it == row.end())
        return QStringLiteral("<no column %1>").arg(column);
    const store::Value& v = it.value();
    if (v.isNull())
        return QStringLiteral("<null>");
    if (v.isText())
        return v.text();
    if (v.isInteger())
        return QString::number(v.integer());
    if (v.isFloat())
        return floatText(v.floating(), FormatSettings{});
    const DateTime& dt = v.dateTime();
    return dt.date.toString(u"yyyy-MM-dd") + u' ' + dt.time.toString(u"HH:mm:ss");
}

}  // namespace lx::testing
