// The logic of the results list and the details pane.

#include "support/StoreFixture.h"
#include "views/ResultDetails.h"
#include "views/ResultList.h"
#include "views/ResultListModel.h"

#include <gtest/gtest.h>

using namespace lx;
using namespace lx::testing;
using namespace Qt::Literals::StringLiterals;

TEST(Views, PadTextPadsButNeverCuts)
{
    EXPECT_EQ(views::PadText(u"ab"_s, 1, 5), u"   ab");
    EXPECT_EQ(views::PadText(u"ab"_s, 2, 5), u"ab   ");
    EXPECT_EQ(views::PadText(u"ab"_s, 3, 5), u"ab");
    EXPECT_EQ(views::PadText(u"abcdef"_s, 2, 5), u"abcdef");
    EXPECT_EQ(views::PadText(u"Wire Center:"_s, 2, 29) + u"NORTH"_s, u"Wire Center:                 NORTH");
}

TEST(Views, CaptionsFollowTheCountAndTheTestType)
{
    EXPECT_EQ(views::ResultListCaption(0), u"No Test Results Found");
    EXPECT_EQ(views::ResultListCaption(1), u"1 Saved Test Result");
    EXPECT_EQ(views::ResultListCaption(25), u"25 Saved Test Results");
    EXPECT_EQ(views::DetailsCaption(u"POTS"_s, u"x"_s), u"POTS Test Results");
    EXPECT_EQ(views::DetailsCaption(u"DSL"_s, u"x"_s), u"DSL Test Results");
    EXPECT_EQ(views::DetailsCaption(u"VF-AT"_s, u"x"_s), u"VF-Auto Test Results");
    EXPECT_EQ(views::DetailsCaption(u"pots"_s, u"DSL Test Results"_s), u"DSL Test Results");
}

TEST(Views, SortStateFollowsClicks)
{
    Session s;  // column 2, "ASC"
    views::UpdateSortState(s, 2);
    EXPECT_EQ(s.sortDir, u"DESC");  // the pair column is already the sort column
    views::UpdateSortState(s, 2);
    EXPECT_EQ(s.sortDir, u"ASC");
    views::UpdateSortState(s, 0);
    EXPECT_EQ(s.sortCol, 0);
    EXPECT_EQ(s.sortDir, u"ASC");
    s.sortDir = u"sideways"_s;
    views::UpdateSortState(s, 0);
    EXPECT_EQ(s.sortDir, u"ASC");
}

TEST(Views, TheDirectionAppliesToTheFirstKeyOnly)
{
    EXPECT_EQ(views::ResultListSql(2, u"DESC"_s),
              u"SELECT rowid, WC, Cable, Pair, TestType, Failed, JobNum, TestDate FROM Results\nORDER BY Pair DESC, Cable");
    EXPECT_EQ(views::ResultListSql(6, u"ASC"_s).section(u'\n', 1), u"ORDER BY TestDate ASC, Cable, Pair");
    EXPECT_EQ(views::ResultListSql(9, u"ASC"_s).section(u'\n', 1), u"ORDER BY WC ASC, Cable, Pair");
    EXPECT_EQ(views::ResultListSql(1, u"; DROP TABLE Results"_s).section(u'\n', 1), u"ORDER BY Cable ASC, Pair");
}

namespace {

class ViewsStoreTest : public StoreFixture {
protected:
    void Refill()
    {
        store::TdmMain::Refill(dm->tblResults);
        store::TdmMain::Refill(dm->tblLines);
    }
    QStringList pairs(int column, const QString& dir)
    {
        QStringList out;
        for (const auto& r : views::LoadResultRows(*dm, column, dir))
            out << r.cells[0] + u'/' + r.cells[1] + u'/' + r.cells[2];
        return out;
    }
};

}  // namespace

TEST_F(ViewsStoreTest, PairsSortAsNumbersCablesAsText)
{
    openLog("h\r\n"
            "WC:B Ca:10 Pr:2, 1/14/2015, 8:00 AM, Tone, , a\r\n"
            "WC:A Ca:9 Pr:10, 1/14/2015, 8:00 AM, Tone, , a\r\n"
            "WC:A Ca:9 Pr:2, 1/14/2015, 8:00 AM, Tone, , a\r\n");
    EXPECT_EQ(pairs(2, u"ASC"_s), (QStringList{u"B/10/2"_s, u"A/9/2"_s, u"A/9/10"_s}));
    EXPECT_EQ(pairs(2, u"DESC"_s), (QStringList{u"A/9/10"_s, u"B/10/2"_s, u"A/9/2"_s}));
    EXPECT_EQ(pairs(1, u"ASC"_s), (QStringList{u"B/10/2"_s, u"A/9/2"_s, u"A/9/10"_s}));
    EXPECT_EQ(pairs(0, u"DESC"_s), (QStringList{u"B/10/2"_s, u"A/9/2"_s, u"A/9/10"_s}));
}

TEST_F(ViewsStoreTest, DetailsListEveryStoredFieldOfTheChosenTest)
{
    openLog("h\r\n"
            "WC:N1 Ca:12 Pr:7, 1/14/2015, 10:23:45 AM, POTS Auto, , Serial Number:  0012345\r\n"
            "WC:N1 Ca:12 Pr:7, 1/14/2015, 10:23:45 AM, , , Nm: 11 dBrnC\r\n"
            "WC:N1 Ca:12 Pr:7, 1/14/2015, 11:00:00 AM, POTS Auto, , Nm: 30 dBrnC\r\n");
    const auto rows = views::LoadResultRows(*dm, 2, u"ASC"_s);
    ASSERT_EQ(rows.size(), 2);
    views::DetailsKey key{u"N1"_s, u"12"_s, u"7"_s, u"POTS"_s, rows[1].rowId};
    const QStringList second = views::ShowResultDetails(*dm, key);
    EXPECT_EQ(second, (QStringList{u"Test Date:                   1/14/2015 11:00:00 AM"_s,
                                   u"Test Type:                   POTS"_s, u"Wire Center:                 N1"_s,
                                   u"Cable:                       12"_s, u"Pair:                        7"_s,
                                   u"Metallic Noise:              30 dBrnC"_s}));
    // Without the row's identity the first of the two tests answers (the cells alone).
    key.rowId = 0;
    const QStringList first = views::ShowResultDetails(*dm, key);
    EXPECT_EQ(first.value(1), u"Test Engine Serial #:        0012345");  // trimmed on show
    key.pair = u"x"_s;
    EXPECT_TRUE(views::ShowResultDetails(*dm, key).isEmpty());
}

TEST_F(ViewsStoreTest, TheListHoldsTheLoadedRowsAndNoBlankOnes)
{
    openLog("h\r\n"
            "WC:B Ca:10 Pr:2, 1/14/2015, 8:00 AM, Tone, , a\r\n"
            "WC:A Ca:9 Pr:10, 1/14/2015, 12:00 AM, Tone, , a\r\n"
            "WC:CENTRAL Ca:9 Pr:2, 1/15/2015, 8:30:15 PM, Tone, , a\r\n");
    views::ResultListModel list;
    EXPECT_EQ(list.rowCount(), 0);  // the header alone
    EXPECT_TRUE(list.isEmptyList());
    EXPECT_EQ(views::LoadResultList(list, *dm, 0, u"ASC"_s), 3);
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_FALSE(list.isEmptyList());
    EXPECT_EQ(list.cell(0, 0), u"A");
    EXPECT_EQ(list.cell(0, 6), u"1/14/2015");  // midnight: the date alone
    EXPECT_EQ(list.cell(2, 6), u"1/15/2015 8:30:15 PM");
    EXPECT_EQ(list.headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), u"Test Date");
    EXPECT_EQ(list.longestTexts(0), QStringList{u"CENTRAL"_s});
    EXPECT_EQ(list.longestTexts(6), (QStringList{u"1/14/2015 8:00:00 AM"_s, u"1/15/2015 8:30:15 PM"_s}));

    list.clear();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_TRUE(list.isEmptyList());
    EXPECT_TRUE(list.longestTexts(0).isEmpty());
    EXPECT_EQ(views::LoadResultList(list, *dm, 2, u"ASC"_s), 3);
    Refill();
    EXPECT_EQ(views::LoadResultList(list, *dm, 2, u"ASC"_s), 0);  // nothing found: no rows either
    EXPECT_EQ(list.rowCount(), 0);
}
