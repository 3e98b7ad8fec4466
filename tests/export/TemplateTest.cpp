// The workbook template "tmpResults.xls" that every export starts from: three empty sheets in
// order with their selection, panes, widths, orientation and page settings, and Calibri 11
// black as the default font; and the same as xlrd reads it from the file written.

#include "XlrdBook.h"

#include "export/ResultsTemplate.h"
#include "export/xls/XlsFile.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lx::xls;
using lx::exporting::makeResultsTemplate;

namespace {

Workbook resultsTemplate() { return makeResultsTemplate(); }

// One row per template sheet: its test name, sheet name, position, the numbers of frozen rows and
// columns, and whether it prints landscape.
struct SheetCase {
    const char* name;
    const char16_t* sheetName;
    int index;
    int frozenRows;
    int frozenCols;
    bool landscape;
    friend void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }
};

const SheetCase kSheets[] = {
    {"results", u"Results", 0, 1, 0, false},
    {"pivoted", u"Pivoted", 1, 0, 1, true},
    {"thresholds", u"Thresholds", 2, 1, 0, false},
};

class XlsTemplateSheet : public ::testing::TestWithParam<SheetCase> {
protected:
    void SetUp() override
    {
        // Each parameterised test gets its own template; the size check guards the index into
        // sheets() that sheet() uses.
        m_book = resultsTemplate();
        ASSERT_EQ(m_book.sheets().size(), 3);
    }
    const Sheet& sheet() const { return m_book.sheets()[GetParam().index]; }
    Workbook m_book;
};

TEST_P(XlsTemplateSheet, HasItsNameAndPlaceAndNoCells)
{
    EXPECT_EQ(sheet().name(), QString::fromUtf16(GetParam().sheetName));
    EXPECT_EQ(sheet().visibility(), Sheet::kVisible);
    EXPECT_FALSE(sheet().hasCells());
    EXPECT_TRUE(sheet().rows().empty());
}

TEST_P(XlsTemplateSheet, OnlyResultsIsSelectedAndShown)
{
    // Only the sheet at index 0 may be both selected and active; the other two must be neither.
    const bool first = GetParam().index == 0;
    EXPECT_EQ(sheet().view().selected, first);
    EXPECT_EQ(sheet().view().active, first);
}

TEST_P(XlsTemplateSheet, FreezesItsHeader)
{
    const SheetView& view = sheet().view();
    EXPECT_TRUE(view.frozen);
    ASSERT_TRUE(view.pane.has_value());
    // The split position and the first visible row or column must both equal the frozen count.
    // Frozen rows (Results, Thresholds) make the bottom-left pane active, while a frozen column
    // alone (Pivoted) makes the top-right pane active.
    EXPECT_EQ(view.pane->y, GetParam().frozenRows);
    EXPECT_EQ(view.pane->x, GetParam().frozenCols);
    EXPECT_EQ(view.pane->topRow, GetParam().frozenRows);
    EXPECT_EQ(view.pane->leftCol, GetParam().frozenCols);
    EXPECT_EQ(view.pane->activePane, GetParam().frozenRows ? Pane::kBottomLeft : Pane::kTopRight);
}

TEST_P(XlsTemplateSheet, ShowsGridAndHeadingsWithDefaultRowHeight)
{
    EXPECT_TRUE(sheet().view().showGridlines);
    EXPECT_TRUE(sheet().view().showHeadings);
    EXPECT_EQ(sheet().defaults().rowHeight, 300) << "15 points";
}

TEST_P(XlsTemplateSheet, PrintsWithTheTemplatePageSetup)
{
    const PageSetup& page = sheet().pageSetup();
    // Only Pivoted prints landscape, and all three share the same margins, with no gridlines,
    // header or footer.
    EXPECT_EQ(page.landscape(), GetParam().landscape);
    EXPECT_FALSE(page.options & PageSetup::kNotInitialised) << "the orientation must count";
    EXPECT_FALSE(page.printGridlines);
    EXPECT_TRUE(page.header.isEmpty());
    EXPECT_TRUE(page.footer.isEmpty());
    EXPECT_EQ(page.leftMargin, 0.7);
    EXPECT_EQ(page.rightMargin, 0.7);
    EXPECT_EQ(page.topMargin, 0.75);
    EXPECT_EQ(page.bottomMargin, 0.75);
    EXPECT_EQ(page.headerMargin, 0.3);
    EXPECT_EQ(page.footerMargin, 0.3);
}

INSTANTIATE_TEST_SUITE_P(Sheets, XlsTemplateSheet, ::testing::ValuesIn(kSheets),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(XlsTemplate, DefaultFontIsCalibri11Black)
{
    const Workbook book = resultsTemplate();
    // Font 0 is the workbook's default font; the default cell XF must use it and the General
    // number format.
    const Font& font = book.font(0);
    EXPECT_EQ(font.name, QStringLiteral("Calibri"));
    EXPECT_EQ(font.height, 220);
    EXPECT_EQ(font.colourIndex, 8);
    EXPECT_FALSE(font.bold());
    EXPECT_FALSE(font.italic);
    EXPECT_EQ(book.palette()[0], 0x000000u) << "colour 8 is black";
    EXPECT_EQ(book.defaultCellFormat().font, font) << "the default cell XF uses it";
    EXPECT_EQ(book.defaultCellFormat().numberFormat, QStringLiteral("General"));
}

TEST(XlsTemplate, ColumnWidths)
{
    const Workbook book = resultsTemplate();
    ASSERT_EQ(book.sheets().size(), 3);
    const Sheet& results = book.sheets()[0];
    const Sheet& pivoted = book.sheets()[1];
    const Sheet& thresholds = book.sheets()[2];

    EXPECT_TRUE(results.columns().isEmpty());
    EXPECT_FALSE(results.defaults().standardWidth.has_value());

    EXPECT_TRUE(pivoted.columns().isEmpty());
    // 5046 / 256 ≈ 19.71 digit widths; DEFCOLWIDTH holds the whole number of characters without
    // padding, 19.
    EXPECT_EQ(pivoted.defaults().standardWidth, 5046) << "19.71 characters";
    EXPECT_EQ(pivoted.defaults().columnWidth, 19) << "DEFCOLWIDTH: the same width without padding";

    // Thresholds has a ColumnInfo for each of columns 0 to 3, each with the default XF 15 and not
    // hidden; column 4 has none, so it falls back to the sheet default.
    const int expected[] = {9289, 3510, 3510, 3510};
    for (int col = 0; col < 4; ++col) {
        const ColumnInfo* info = thresholds.columnInfo(col);
        ASSERT_NE(info, nullptr) << "column " << col;
        EXPECT_EQ(info->width, expected[col]) << "column " << col;
        EXPECT_EQ(info->xf, 15) << "column " << col;
        EXPECT_FALSE(info->options & ColumnInfo::kHidden) << "column " << col;
    }
    EXPECT_EQ(thresholds.columnInfo(4), nullptr);
}

TEST(XlsTemplate, ReadsInXlrdAsMade)
{
    // The check needs python3 with xlrd; without it the test is skipped rather than failed.
    if (!test::HaveXlrd())
        GTEST_SKIP() << "python3-xlrd is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tmpResults.xls"));
    XlsFile::save(resultsTemplate(), path);
    // Saves the template to disk and has xlrd read the file back into JSON, so these checks test
    // the bytes written, not the in-memory model.
    const QJsonObject book = test::runXlrdCheck({QStringLiteral("book"), path});
    const QJsonObject font = book[QStringLiteral("defaultFont")].toObject();
    EXPECT_EQ(font[QStringLiteral("name")].toString(), QStringLiteral("Calibri"));
    EXPECT_EQ(font[QStringLiteral("height")].toInt(), 220);
    EXPECT_EQ(font[QStringLiteral("colour")].toInt(), 8);
    EXPECT_FALSE(font[QStringLiteral("bold")].toBool());

    struct Expected {
        const char16_t* name;
        int frozenRows, frozenCols;
        bool selected;
        QJsonValue standardWidth;
        QJsonObject widths;
    };
    // Expected values per sheet as xlrd reports them: standardWidth is Null where the model sets
    // none, and widths are keyed by column number as a string, since JSON object keys are strings.
    const Expected kExpectedSheets[] = {
        {u"Results", 1, 0, true, QJsonValue::Null, {}},
        {u"Pivoted", 0, 1, false, 5046, {}},
        {u"Thresholds", 1, 0, false, QJsonValue::Null,
         {{QStringLiteral("0"), 9289}, {QStringLiteral("1"), 3510}, {QStringLiteral("2"), 3510},
          {QStringLiteral("3"), 3510}}},
    };
    const QJsonArray sheets = book[QStringLiteral("sheets")].toArray();
    ASSERT_EQ(sheets.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const Expected& want = kExpectedSheets[i];
        const QJsonObject sheet = sheets[i].toObject();
        // Labels each failure with the sheet it came from.
        SCOPED_TRACE(QString::fromUtf16(want.name).toStdString());
        EXPECT_EQ(sheet[QStringLiteral("name")].toString(), QString::fromUtf16(want.name));
        EXPECT_TRUE(sheet[QStringLiteral("frozen")].toBool());
        EXPECT_EQ(sheet[QStringLiteral("frozenRows")].toInt(), want.frozenRows);
        EXPECT_EQ(sheet[QStringLiteral("frozenCols")].toInt(), want.frozenCols);
        EXPECT_EQ(sheet[QStringLiteral("selected")].toBool(), want.selected);
        EXPECT_EQ(sheet[QStringLiteral("active")].toBool(), want.selected);
        EXPECT_TRUE(sheet[QStringLiteral("gridlines")].toBool());
        EXPECT_TRUE(sheet[QStringLiteral("headings")].toBool());
        EXPECT_EQ(sheet[QStringLiteral("defaultRowHeight")].toInt(), 300);
        // The Null expectation needs an explicit JSON null: a missing key reads as Undefined and
        // would not compare equal.
        EXPECT_EQ(QJsonValue(sheet[QStringLiteral("standardwidth")]), want.standardWidth);
        EXPECT_EQ(sheet[QStringLiteral("widths")].toObject(), want.widths);
        EXPECT_TRUE(sheet[QStringLiteral("cells")].toArray().isEmpty());
    }
}

}  // namespace
