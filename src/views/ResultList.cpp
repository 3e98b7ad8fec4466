#include "views/ResultList.h"

#include "core/Convert.h"
#include "core/DateTime.h"
#include "store/Sqlite.h"
#include "views/ResultListModel.h"

#include <QHash>
#include <sqlite3.h>

namespace lx::views {

const std::array<QStringView, kResultColumns> kResultListHeaders = {
    u"Wire Center", u"Cable", u"Pair", u"Test Type", u"Failed", u"Job Number", u"Test Date",
};

namespace {

// The columns the list query returns, after the row's identity.
const char16_t* const kListColumns = u"WC, Cable, Pair, TestType, Failed, JobNum, TestDate";

// The default date-time text of a test date, each calendar day formatted once however many
// tests share it: the day, then the time of day unless it is midnight.
class DateTimeTexts {
public:
    explicit DateTimeTexts(const FormatSettings& fmt)
        : m_fmt(fmt), m_twelveHourClock(fmt.longTimeFormat == u"h:mm:ss AP")
    {
    }

    QString text(const DateTime& dt)
    {
        auto day = m_days.constFind(dt.date.toJulianDay());
        if (day == m_days.cend())
            day = m_days.insert(dt.date.toJulianDay(), dateText(dt.date, m_fmt));
        if (dt.time == QTime(0, 0))
            return *day;
        if (!m_twelveHourClock)
            return *day + u' ' + timeText(dt.time, m_fmt);
        // "h:mm:ss AP" written by hand: "8:05:09 AM", "12:30:00 PM".
        char16_t buf[16];
        char16_t* p = buf;
        const int hour = dt.time.hour() % 12 == 0 ? 12 : dt.time.hour() % 12;
        if (hour >= 10)
            *p++ = char16_t(u'0' + hour / 10);
        *p++ = char16_t(u'0' + hour % 10);
        for (const int part : {dt.time.minute(), dt.time.second()}) {
            *p++ = u':';
            *p++ = char16_t(u'0' + part / 10);
            *p++ = char16_t(u'0' + part % 10);
        }
        *p++ = u' ';
        *p++ = dt.time.hour() < 12 ? u'A' : u'P';
        *p++ = u'M';
        QString text;
        text.reserve(day->size() + 1 + (p - buf));
        text.append(*day).append(u' ').append(QStringView(buf, p - buf));
        return text;
    }

private:
    const FormatSettings& m_fmt;
    const bool m_twelveHourClock;
    QHash<qint64, QString> m_days;
};

// The texts of a column that repeat from row to row (wire centers, cables, test types, job
// numbers), kept once and shared by every cell that shows them.
class SharedTexts {
public:
    // The text of a column; a null value (no text at all) gives an empty cell.
    QString take(const store::Statement& st, int column)
    {
        const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(st.handle(), column));
        if (!text)
            return {};
        const QStringView v(text, sqlite3_column_bytes16(st.handle(), column) / 2);
        QString& last = m_last[size_t(column) % m_last.size()];
        if (last == v)  // the row above often has the same
            return last;
        QList<QString>& bucket = m_byHash[qHash(v)];
        for (const QString& known : std::as_const(bucket))
            if (known == v)
                return last = known;
        bucket.append(v.toString());
        return last = bucket.constLast();
    }

private:
    std::array<QString, 8> m_last;  // per column, the text last taken
    QHash<size_t, QList<QString>> m_byHash;
};

}  // namespace

namespace {

// The list query's order: the first key in the sort direction, the others ascending.
QString resultListOrder(int column, Qt::SortOrder direction)
{
    const QString dir = direction == Qt::DescendingOrder ? QStringLiteral("DESC") : QStringLiteral("ASC");
    QString order;
    switch (column) {
    case 1: order = QStringLiteral("ORDER BY Cable %1, Pair"); break;
    case 2: order = QStringLiteral("ORDER BY Pair %1, Cable"); break;
    case 3: order = QStringLiteral("ORDER BY TestType %1, Cable, Pair"); break;
    case 4: order = QStringLiteral("ORDER BY Failed %1, Cable, Pair"); break;
    case 5: order = QStringLiteral("ORDER BY JobNum %1, Cable, Pair"); break;
    case 6: order = QStringLiteral("ORDER BY TestDate %1, Cable, Pair"); break;
    default: order = QStringLiteral("ORDER BY WC %1, Cable, Pair"); break;
    }
    return order.arg(dir);
}

}  // namespace

QString resultListSql(int column, Qt::SortOrder direction)
{
    return QStringLiteral("SELECT rowid, %1 FROM Results\n").arg(QString::fromUtf16(kListColumns))
           + resultListOrder(column, direction);
}

QList<ResultListRow> loadResultRows(store::Store& store, int column, Qt::SortOrder direction, qsizetype expected)
{
    store::Statement st = store.database.prepare(resultListSql(column, direction));
    DateTimeTexts dates(store.database.formatSettings());
    SharedTexts texts;
    QHash<qint64, QString> pairs;
    QList<ResultListRow> rows;
    rows.reserve(expected);
    while (st.step()) {
        ResultListRow r;
        r.rowId = st.columnInt(0);
        for (int c = 0; c < kResultColumns; ++c) {
            const int at = c + 1;
            QString& cell = r.cells[size_t(c)];
            if (c == 2) {
                const qint64 pair = st.columnInt(at);  // a whole number; 0 for a null
                auto known = pairs.constFind(pair);
                if (known == pairs.cend())
                    known = pairs.insert(pair, QString::number(pair));
                cell = *known;
            } else if (c == 6) {
                // Only the test date needs its storage class: a number is a date-time.
                const int type = st.columnType(at);
                if (type == SQLITE_TEXT)
                    cell = st.columnText(at);
                else if (type != SQLITE_NULL)
                    cell = dates.text(fromSerial(st.columnDouble(at)));
            } else {
                cell = texts.take(st, at);
            }
        }
        rows.append(std::move(r));
    }
    return rows;
}

int loadResultList(ResultListModel& list, store::Store& store, int column, Qt::SortOrder direction)
{
    QList<ResultListRow> rows = loadResultRows(store, column, direction, list.rowCount());
    const int count = int(rows.size());
    list.setRows(std::move(rows), store.database.formatSettings().shortDateFormat);
    return count;
}

int sortResultList(ResultListModel& list, store::Store& store, int column, Qt::SortOrder direction)
{
    if (list.dateFormat() != store.database.formatSettings().shortDateFormat)  // the dates read anew
        return loadResultList(list, store, column, direction);
    store::Statement st = store.database.prepare(QStringLiteral("SELECT rowid FROM Results\n")
                                                 + resultListOrder(column, direction));
    std::vector<qint64> order;
    order.reserve(size_t(list.listCount()));
    while (st.step())
        order.push_back(st.columnInt(0));
    if (!list.reorder(order))
        return loadResultList(list, store, column, direction);
    return list.listCount();
}

QString resultListCaption(int count)
{
    if (count == 0)
        return QStringLiteral("No Test Results Found");
    if (count == 1)
        return QStringLiteral("1 Saved Test Result");
    return QString::number(count) + QStringLiteral(" Saved Test Results");
}

QString resultListCaption(int shown, int count)
{
    if (count == 0)
        return resultListCaption(0);
    return QStringLiteral("%1 of %2 Saved Test Result%3").arg(shown).arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString testCountText(int shown, int failed, int count, bool filtering)
{
    QString text = QStringLiteral("%1 test%2, %3 failed").arg(shown).arg(shown == 1 ? QString() : QStringLiteral("s")).arg(failed);
    if (filtering)
        text += QStringLiteral(" (of %1)").arg(count);
    return text;
}

void updateSortState(Session& s, int column)
{
    if (column != s.sortColumn) {
        s.sortColumn = column;
        s.sortOrder = Qt::AscendingOrder;
    } else {
        s.sortOrder = s.sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
}

}  // namespace lx::views
