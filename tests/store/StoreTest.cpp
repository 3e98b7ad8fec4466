// The store's value rules, table objects and views.

#include "core/Errors.h"
#include "support/StoreFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace lx;
using namespace lx::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

class StoreTest : public StoreFixture {
protected:
    void addResult(const QString& wc, const QString& cable, int pair, const QString& type = u"POTS"_s)
    {
        auto& t = dm->results;
        t.insert();
        t.setText(u"WC"_s, wc);
        t.setText(u"Cable"_s, cable);
        t.setInteger(u"Pair"_s, pair);
        t.setText(u"TestType"_s, type);
        t.post();
    }
};

}  // namespace

TEST_F(StoreTest, TextIsCutToItsColumnWidth)
{
    auto& lines = dm->dataLines;
    lines.insert();
    lines.setText(u"Measurement"_s, QString(35, u'm'));
    lines.setText(u"Fail"_s, u"******"_s);
    lines.post();
    auto& t = dm->results;
    t.insert();
    t.setText(u"TestType"_s, u"Term VF Auto 1234567890"_s.left(22));  // 22 characters fit in 25
    t.setText(u"WC"_s, QString(30, u'w'));
    t.setText(u"Failed"_s, u"YES"_s);
    t.post();

    const Row line = dataLines().at(0);
    EXPECT_EQ(Text(line, u"Measurement"_s), QString(30, u'm'));
    EXPECT_EQ(Text(line, u"Fail"_s), u"*****");
    const Row r = results().at(0);
    EXPECT_EQ(Text(r, u"TestType"_s).size(), 22);
    EXPECT_EQ(Text(r, u"WC"_s), QString(20, u'w'));
    EXPECT_EQ(Text(r, u"Failed"_s), u"Y");
}

// A field is found by its name however the name is held: the same characters at the same
// place may be another name by then (a name freed and its memory used for the next).
TEST_F(StoreTest, FieldsAreFoundByNameWhateverHoldsTheName)
{
    const auto& t = dm->results;
    const QStringList names{u"Cable"_s, u"Pair"_s, u"WC"_s, u"cable"_s, u"PAIR"_s, u"NoSuchField"_s};
    QList<int> byLiteral;
    for (const QString& n : names)
        byLiteral << t.fieldIndex(n);
    EXPECT_GE(byLiteral[0], 0);
    EXPECT_EQ(byLiteral[3], byLiteral[0]);  // any case
    EXPECT_EQ(byLiteral[4], byLiteral[1]);
    EXPECT_EQ(byLiteral[5], -1);
    for (int round = 0; round < 3; ++round) {
        for (qsizetype k = 0; k < names.size(); ++k) {
            // A fresh copy each time: freed at once, its memory is likely the next one's.
            const QString copy = QString(names[k].constData(), names[k].size());
            EXPECT_EQ(t.fieldIndex(copy), byLiteral[k]) << names[k].toStdString();
        }
    }
}

TEST_F(StoreTest, ValuesConvertToTheColumnKind)
{
    auto& t = dm->results;
    t.insert();
    t.setInteger(u"LC"_s, 6);                 // integer into a text column: its decimal text
    t.setFloat(u"Loss"_s, 5.25);              // floating point into text: general decimal form
    t.setText(u"Side"_s, u" 2 "_s);           // text into an integer column is read as a number
    t.setFloat(u"DCVTG"_s, -1.03);
    t.setDateTime(u"TestDate"_s, DateTime{QDate(2015, 1, 14), QTime(10, 23, 45)});
    t.post();
    const Row r = results().at(0);
    EXPECT_EQ(r[u"LC"_s], store::Value(u"6"_s));
    EXPECT_EQ(r[u"Loss"_s], store::Value(u"5.25"_s));
    EXPECT_EQ(r[u"Side"_s], store::Value(2));
    EXPECT_EQ(r[u"DCVTG"_s], store::Value(-1.03));
    EXPECT_EQ(Text(r, u"TestDate"_s), u"2015-01-14 10:23:45");
    EXPECT_TRUE(r[u"ACVTG"_s].isNull());  // never set: null

    t.insert();
    EXPECT_THROW(t.setText(u"Pair"_s, u"12a"_s), ConvertError);
    EXPECT_THROW(t.setText(u"NoSuchColumn"_s, u"x"_s), StoreError);
    t.cancel();
}

TEST_F(StoreTest, DatesAndTimesKeepOnlyTheirPart)
{
    auto& lines = dm->dataLines;
    lines.insert();
    const DateTime dt{QDate(2015, 11, 5), QTime(8, 8, 44)};
    lines.setDateTime(u"tstDate"_s, dt);
    lines.setDateTime(u"tstTime"_s, dt);
    lines.post();
    const Row r = dataLines().at(0);
    EXPECT_EQ(Text(r, u"tstDate"_s), u"2015-11-05 00:00:00");
    EXPECT_EQ(Text(r, u"tstTime"_s), u"1899-12-30 08:08:44");
}

TEST_F(StoreTest, ReadingAsTextFollowsTheValueRules)
{
    auto& t = dm->results;
    t.insert();
    t.setFloat(u"ACVTG"_s, 0.58);
    t.setInteger(u"Pair"_s, 7);
    t.setDateTime(u"TestDate"_s, DateTime{QDate(2015, 1, 14), QTime(0, 0)});
    t.post();
    t.first();
    EXPECT_EQ(t.asText(u"ACVTG"_s), u"0.58");
    EXPECT_EQ(t.asText(u"Pair"_s), u"7");
    EXPECT_EQ(t.asText(u"TestDate"_s), u"1/14/2015");  // midnight: the date alone
    EXPECT_EQ(t.asText(u"ACVRG"_s), u"");               // null reads as the empty text
    session.fmt.shortDateFormat = u"d/M/yyyy"_s;
    EXPECT_EQ(t.asText(u"TestDate"_s), u"14/1/2015");
}

TEST_F(StoreTest, InsertStatesAndClosing)
{
    auto& t = dm->results;
    EXPECT_FALSE(t.isEditing());
    t.insert();
    EXPECT_TRUE(t.isEditing());
    t.setText(u"WC"_s, u"A"_s);
    t.insert();  // a new row stores the one being inserted first
    t.setText(u"WC"_s, u"B"_s);
    t.close();   // closing while inserting discards the row
    EXPECT_FALSE(t.isEditing());
    EXPECT_THROW(t.insert(), StoreError);  // closed
    t.open();
    ASSERT_EQ(results().size(), 1);
    EXPECT_EQ(Text(results()[0], u"WC"_s), u"A");
    EXPECT_THROW(t.setText(u"WC"_s, u"C"_s), StoreError);  // not inserting
}

TEST_F(StoreTest, EmptyingRemovesEveryRowAndAutoNumbersStartAgain)
{
    auto& tdr = dm->waveforms;
    tdr.open();
    for (int i = 0; i < 3; ++i) {
        tdr.insert();
        tdr.setText(u"Remarks"_s, u"r"_s);
        tdr.post();
    }
    QList<int> ids;
    for (const Row& r : rowsOf(tdr))
        ids << int(r[u"TDR_ID"_s].integer());
    EXPECT_EQ(ids, (QList<int>{1, 2, 3}));
    store::Store::refill(tdr);
    EXPECT_EQ(tdr.recordCount(), 0);
    EXPECT_TRUE(tdr.active());
}

TEST_F(StoreTest, ThresholdKeyRejectsADuplicate)
{
    auto& th = dm->thresholds;
    th.open();
    th.insert();
    th.setInteger(u"Thresh_ID"_s, 1);
    th.setText(u"Threshold"_s, u"DC Volts T-G, Max"_s);
    th.post();
    th.insert();
    th.setInteger(u"Thresh_ID"_s, 1);
    EXPECT_THROW(th.post(), StoreError);
    th.cancel();
    th.insert();
    th.setText(u"Threshold"_s, u"no key"_s);
    EXPECT_THROW(th.post(), StoreError);  // NOT NULL
    th.cancel();
    EXPECT_EQ(th.recordCount(), 1);
}

TEST_F(StoreTest, ExportViewOrdersByWireCenterCableAsTextAndPairAsNumber)
{
    addResult(u"N1"_s, u"9"_s, 10);
    addResult(u"N1"_s, u"10"_s, 2);
    addResult(u"N1"_s, u"9"_s, 2);
    addResult(u"A0"_s, u"9"_s, 1);
    auto& q = dm->exportView;
    q.close();
    q.open();
    QStringList order;
    for (; !q.eof(); q.next())
        order << q.asText(q.fieldIndex(u"WC")) + u'/' + q.asText(q.fieldIndex(u"Cable")) + u'/'
                     + q.asText(q.fieldIndex(u"Pair"));
    EXPECT_EQ(order, (QStringList{u"A0/9/1"_s, u"N1/10/2"_s, u"N1/9/2"_s, u"N1/9/10"_s}));
    EXPECT_EQ(q.recordCount(), 4);
}

TEST_F(StoreTest, ViewsExposeTheirFixedFieldsAndLabels)
{
    addResult(u"N1"_s, u"12"_s, 7);
    auto& q = dm->exportView;
    q.close();
    q.open();
    ASSERT_EQ(q.fieldCount(), 61);
    EXPECT_EQ(q.fields()[0].name, u"TestDate");
    EXPECT_EQ(q.fields()[1].label, u"Equipment Serial #");
    EXPECT_EQ(q.fields()[60].name, u"WBNoiseG");
    EXPECT_EQ(q.fieldIndex(u"Failed"), -1);
    EXPECT_EQ(q.fieldIndex(u"WBLB"), -1);
    auto& d = dm->detailsView;
    d.close();
    d.open();
    EXPECT_EQ(d.fields()[1].label, u"Test Engine Serial #");
    EXPECT_EQ(d.fields()[2].label, u"Firmware Version");
    // A view keeps its field list whatever its statement returns.
    d.close();
    d.setSql(u"SELECT WC FROM Results"_s);
    d.open();
    ASSERT_EQ(d.fieldCount(), 61);
    EXPECT_EQ(d.asText(d.fieldIndex(u"WC")), u"N1");
    EXPECT_TRUE(d.isNull(d.fieldIndex(u"Pair")));
}

TEST_F(StoreTest, ParametersAreBoundNeverSpliced)
{
    addResult(u"N'1"_s, u"12"_s, 7);
    addResult(u"X"_s, u"12"_s, 7);
    auto& q = dm->detailsView;
    q.close();
    q.setSql(u"SELECT * FROM Results WHERE WC = :WC AND Cable = :Cable AND Pair = :Pair"_s);
    q.setParam(u"WC"_s, store::Value(u"N'1"_s));
    q.setParam(u"Cable"_s, store::Value(u"12"_s));
    q.setParam(u"Pair"_s, store::Value(7));
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.asText(q.fieldIndex(u"WC")), u"N'1");
    q.close();
    q.setParam(u":WC"_s, store::Value(u"x' OR '1'='1"_s));  // the same parameter, named as in the text
    q.open();
    EXPECT_TRUE(q.eof());
}

TEST_F(StoreTest, AQueryOpenedAgainBindsOnlyWhatIsSetNowAndKeepsItsFields)
{
    addResult(u"N1"_s, u"12"_s, 7);
    auto& q = dm->detailsView;
    const QString either = u"SELECT * FROM Results WHERE WC = :WC OR Pair = :Pair"_s;
    q.close();
    q.setSql(either);
    q.setParam(u"WC"_s, store::Value(u"N1"_s));
    q.setParam(u"Pair"_s, store::Value(7));
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
    // The same text again: a parameter not set this time is null, not what it was.
    q.close();
    q.clearParams();
    q.setParam(u"WC"_s, store::Value(u"none"_s));
    q.open();
    EXPECT_TRUE(q.eof());
    // Another text, then the first again: each with the fields of its own statement.
    q.close();
    q.setSql(u"SELECT WC FROM Results"_s);
    q.open();
    EXPECT_EQ(q.asText(q.fieldIndex(u"WC")), u"N1");
    EXPECT_TRUE(q.isNull(q.fieldIndex(u"Pair")));
    q.close();
    q.setSql(either);
    q.clearParams();
    q.setParam(u"Pair"_s, store::Value(7));
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.asInteger(q.fieldIndex(u"Pair")), 7);
    EXPECT_EQ(q.fields()[1].label, u"Test Engine Serial #");
}

TEST_F(StoreTest, AnOpenViewShowsNewContentOnceReopened)
{
    addResult(u"N1"_s, u"1"_s, 1);
    auto& q = dm->exportView;
    q.close();
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
    store::Store::refill(dm->results);
    addResult(u"N2"_s, u"1"_s, 1);
    addResult(u"N3"_s, u"1"_s, 1);
    q.close();
    q.open();
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.asText(q.fieldIndex(u"WC")), u"N2");
}

TEST_F(StoreTest, ABlocksLinesAreRebuiltInStoredOrder)
{
    auto& lines = dm->dataLines;
    auto add = [&](int testNum, const QString& fail, const QString& measurement) {
        lines.insert();
        lines.setInteger(u"TestNum"_s, testNum);
        lines.setText(u"Fail"_s, fail);
        lines.setText(u"Measurement"_s, measurement);
        lines.post();
    };
    add(2, u""_s, u"  Tone: 577 Hz "_s);
    add(3, u"*"_s, u"other block"_s);
    add(2, u" * "_s, u"\tLevel -3 dBm"_s);  // trimmed at both ends, then joined
    add(2, QString(), QString(40, u'm'));   // the measurement as its column keeps it
    EXPECT_EQ(dm->blockLines(2), (QStringList{u"Tone: 577 Hz"_s, u"*Level -3 dBm"_s, QString(30, u'm')}));
    EXPECT_EQ(dm->blockLines(3), QStringList{u"*other block"_s});
    EXPECT_TRUE(dm->blockLines(4).isEmpty());
}

TEST_F(StoreTest, FieldTextsReadWithoutKeepingTheRowAgreeWithAsText)
{
    // Every kind of value a view may meet: null, text (ASCII, Windows-1252 characters such as
    // the bullet, empty, the full column width), whole and floating-point numbers, dates with
    // and without a time of day, and values of another storage class than their column's.
    auto& t = dm->results;
    t.insert();
    t.setText(u"WC"_s, u"CO12"_s);
    t.setText(u"Cable"_s, u"\u2022 0070 \u20AC\u00E9"_s);
    t.setInteger(u"Pair"_s, 100);
    t.setFloat(u"ACVTG"_s, 0.58);
    t.setFloat(u"DCVTG"_s, -1.5e20);
    t.setDateTime(u"TestDate"_s, DateTime{QDate(2015, 11, 5), QTime(8, 8, 44)});
    t.setText(u"TESN"_s, QString(20, u'x'));
    t.setText(u"JobNum"_s, QString());
    t.post();
    t.insert();
    t.setText(u"WC"_s, u"CO12"_s);
    t.setInteger(u"Pair"_s, -2147483647 - 1);
    t.setDateTime(u"TestDate"_s, DateTime{QDate(2015, 11, 5), QTime(0, 0)});
    t.setText(u"Version"_s, u""_s);
    t.post();
    t.insert();
    t.setText(u"WC"_s, u"CO13"_s);
    t.setDateTime(u"TestDate"_s, DateTime{QDate(2016, 2, 29), QTime(12, 0, 1, 500)});
    t.post();
    dm->database.exec(u"INSERT INTO Results (WC, Pair, TestDate, ACVRG, Temp) "
                    u"VALUES ('ZZ', '7x', '2015-11-05 08:08:44', 'not a number', 25)");
    dm->database.exec(u"INSERT INTO Results (WC, TestDate, DCVRG, Temp) VALUES ('ZZ', 42000.25, 3, 1.5)");

    auto& q = dm->exportView;
    q.close();
    q.open();
    QList<QStringList> expected;
    for (; !q.eof(); q.next()) {
        QStringList row;
        for (int k = 0; k < q.fieldCount(); ++k)
            row.append(q.asText(k));
        expected.append(row);
    }
    ASSERT_EQ(expected.size(), 5);

    store::ValueTextReader reader(dm->database.formatSettings());
    QList<QStringList> read;
    for (q.firstUnread(); !q.eof(); q.nextUnread()) {
        QStringList row;
        for (int k = 0; k < q.fieldCount(); ++k)
            row.append(q.fieldText(k, reader).toString());
        // The values are still there for those who ask.
        EXPECT_EQ(q.asText(q.fieldIndex(u"WC")), row[q.fieldIndex(u"WC")]);
        read.append(row);
    }
    EXPECT_EQ(read, expected);
    EXPECT_TRUE(q.fieldText(0, reader).isEmpty());  // past the last row
    // A missing cable sorts first.
    EXPECT_EQ(expected[0][q.fieldIndex(u"Pair")], u"-2147483648");
    EXPECT_EQ(expected[0][q.fieldIndex(u"TestDate")], u"11/5/2015");
    EXPECT_EQ(expected[1][q.fieldIndex(u"Cable")], u"\u2022 0070 \u20AC\u00E9");
    EXPECT_EQ(expected[1][q.fieldIndex(u"Pair")], u"100");
    EXPECT_EQ(expected[1][q.fieldIndex(u"TestDate")], u"11/5/2015 8:08:44 AM");
    EXPECT_EQ(expected[2][q.fieldIndex(u"TestDate")], u"2/29/2016 12:00:01 PM");

    // Moving the same way from an unread start: next() without first() passes the first row.
    q.close();
    q.open();
    q.nextUnread();
    EXPECT_EQ(q.fieldText(q.fieldIndex(u"Pair"), reader), expected[1][q.fieldIndex(u"Pair")]);
    q.close();
    q.firstUnread();
    EXPECT_EQ(q.fieldText(q.fieldIndex(u"Cable"), reader), expected[0][q.fieldIndex(u"Cable")]);
    EXPECT_EQ(q.fieldText(q.fieldIndex(u"ACVTG"), reader), expected[0][q.fieldIndex(u"ACVTG")]);
}
