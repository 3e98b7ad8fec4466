// The workbook model's helpers for the export: shared XFs, the effective format of a cell,
// sheet limits, column ranges and width estimates.

#include "export/xls/BuiltInFormats.h"
#include "export/xls/ColumnWidth.h"
#include "export/xls/Limits.h"
#include "export/xls/Workbook.h"
#include "export/xls/XlsError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace lx::xls;

namespace {

// Fixture giving each test a fresh Workbook, so XF and font counts start from the book's initial
// table; bold() returns equal formats on each call, which the sharing test relies on.
class XlsModelXf : public ::testing::Test {
protected:
    Workbook m_book;
    CellFormat bold()
    {
        CellFormat f = m_book.defaultCellFormat();
        f.font.setBold(true);
        return f;
    }
};

TEST_F(XlsModelXf, DefaultFormatIsXf15)
{
    // Looking up the default format must find the existing XF 15 and not append a copy, so the
    // table holds 21 entries both before and after.
    EXPECT_EQ(m_book.xfs().size(), 21);
    EXPECT_EQ(m_book.findOrAddXf(m_book.defaultCellFormat()), 15);
    EXPECT_EQ(m_book.xfs().size(), 21);
}

TEST_F(XlsModelXf, EqualFormatsShareOneXfAndFont)
{
    // Two separately built but equal bold formats must map to one index; the first added XF comes
    // right after the 21 initial ones, at 21, and its bold font becomes the fifth FONT record.
    const quint16 a = m_book.findOrAddXf(bold());
    const quint16 b = m_book.findOrAddXf(bold());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, 21);
    EXPECT_EQ(m_book.fontRecords().size(), 5);
    EXPECT_EQ(m_book.xfs()[a].fontIndex, 5) << "the fifth FONT record has index 5: there is no font 4";
    EXPECT_TRUE(m_book.font(5).bold());
    // Index 4 is skipped, so font(4) throws, and a font's index equals its record position only
    // for the first four records.
    EXPECT_THROW(m_book.font(4), XlsError);

    // Changing only the alignment needs a new XF but leaves the font part equal, so the new XF
    // points at the same font 5; cellFormat(c) must rebuild exactly the format that was passed in.
    CellFormat centred = bold();
    centred.hAlign = HAlign::Centre;
    const quint16 c = m_book.findOrAddXf(centred);
    EXPECT_NE(c, a);
    EXPECT_EQ(m_book.xfs()[c].fontIndex, 5) << "the bold font is reused";
    EXPECT_EQ(m_book.cellFormat(c), centred);
}

// "0.00" matches a built-in code and gets index 2 with no FORMAT record. "0.000" has no built-in,
// so it takes kFirstCustomFormat, the next new code takes kFirstCustomFormat + 1, and asking for
// "0.000" again returns the earlier index instead of adding a duplicate.
TEST_F(XlsModelXf, NumberFormatsUseBuiltInsOrNewFormatRecords)
{
    CellFormat f = m_book.defaultCellFormat();
    f.numberFormat = QStringLiteral("0.00");
    EXPECT_EQ(m_book.xfs()[m_book.findOrAddXf(f)].formatIndex, 2);
    f.numberFormat = QStringLiteral("0.000");
    const quint16 custom = m_book.xfs()[m_book.findOrAddXf(f)].formatIndex;
    EXPECT_EQ(custom, kFirstCustomFormat);
    EXPECT_EQ(m_book.formats().value(custom), QStringLiteral("0.000"));
    f.numberFormat = QStringLiteral("yyyy-mm-dd");
    EXPECT_EQ(m_book.xfs()[m_book.findOrAddXf(f)].formatIndex, kFirstCustomFormat + 1);
    f.numberFormat = QStringLiteral("0.000");
    EXPECT_EQ(m_book.xfs()[m_book.findOrAddXf(f)].formatIndex, custom);
}

TEST_F(XlsModelXf, LocaleFormatRecordsOverrideBuiltInCodes)
{
    // Putting a different code under index 5 makes findOrAddFormat prefer the book's own FORMAT
    // entries to the built-in table: the new code resolves to 5, and the English code of 5 has to
    // go elsewhere.
    m_book.formats()[5] = QStringLiteral("#,##0 \"EUR\"");
    EXPECT_EQ(m_book.findOrAddFormat(QStringLiteral("#,##0 \"EUR\"")), 5);
    // The English code of index 5 no longer names index 5.
    EXPECT_NE(m_book.findOrAddFormat(*builtInFormat(5)), 5);
}

TEST(XlsModelSheet, EffectiveFormatFallsBackFromCellToRowToColumnToDefault)
{
    Sheet sheet(QStringLiteral("S"));
    // Columns 2 to 4 get XF 30, row 7 gets 40 and cell (7,3) gets 50. Each lookup below stops at a
    // different level, and (6,5) lies outside both the row and the column range, so it gets the
    // default 15.
    sheet.setColumnXf(2, 4, 30);
    sheet.row(7).setXf(40);
    sheet.setNumber(7, 3, 1.0, 50);
    EXPECT_EQ(sheet.effectiveXf(7, 3), 50);  // own XF
    EXPECT_EQ(sheet.effectiveXf(7, 2), 40);  // row beats column
    EXPECT_EQ(sheet.effectiveXf(6, 3), 30);  // column
    EXPECT_EQ(sheet.effectiveXf(6, 5), 15);  // default
}

TEST(XlsModelSheet, ColumnRangesSplitAndMerge)
{
    Sheet sheet(QStringLiteral("S"));
    // Setting columns 4–5 inside 0–9 splits that range into three ColumnInfo entries; setting 4–5
    // back to 3000 must merge the three equal neighbours into one 0–9 entry. A range with first >
    // last or one reaching column 256 throws.
    sheet.setColumnWidth(0, 9, 3000);
    sheet.setColumnWidth(4, 5, 5000);
    ASSERT_EQ(sheet.columns().size(), 3);
    EXPECT_EQ(sheet.columns()[0], (ColumnInfo{0, 3, 3000, 15, 0}));
    EXPECT_EQ(sheet.columns()[1], (ColumnInfo{4, 5, 5000, 15, 0}));
    EXPECT_EQ(sheet.columns()[2], (ColumnInfo{6, 9, 3000, 15, 0}));
    sheet.setColumnWidth(4, 5, 3000);
    ASSERT_EQ(sheet.columns().size(), 1);
    EXPECT_EQ(sheet.columns()[0], (ColumnInfo{0, 9, 3000, 15, 0}));
    EXPECT_THROW(sheet.setColumnWidth(5, 4, 1), XlsError);
    EXPECT_THROW(sheet.setColumnWidth(0, 256, 1), XlsError);
}

TEST(XlsModelSheet, CellsOutsideTheGridAreRefused)
{
    Sheet sheet(QStringLiteral("S"));
    // The corner is the last valid cell. One past it in either direction, a negative row, or text
    // one character over kMaxCellTextLength each throw. The used extent is zero-based, so the
    // corner reports column 255 and row 65535, and an empty sheet reports -1.
    EXPECT_NO_THROW(sheet.setText(kMaxRows - 1, kMaxColumns - 1, QStringLiteral("corner")));
    EXPECT_THROW(sheet.setText(kMaxRows, 0, QStringLiteral("x")), XlsError);
    EXPECT_THROW(sheet.setNumber(0, kMaxColumns, 1), XlsError);
    EXPECT_THROW(sheet.setNumber(-1, 0, 1), XlsError);
    EXPECT_THROW(sheet.setText(0, 0, QString(kMaxCellTextLength + 1, u'x')), XlsError);
    EXPECT_EQ(sheet.lastUsedColumn(), 255);
    EXPECT_EQ(sheet.lastUsedRow(), 65535);
    EXPECT_EQ(Sheet(QStringLiteral("E")).lastUsedColumn(), -1);
}

TEST(XlsModelSheet, LastUsedColumnIsTheWidestRow)
{
    // The result is the maximum over all rows, not the end of the last row: row 5 reaches column 7
    // while the later row 9 stops at 3.
    Sheet sheet(QStringLiteral("S"));
    sheet.setNumber(0, 2, 1);
    sheet.setNumber(5, 7, 1);
    sheet.setNumber(9, 3, 1);
    EXPECT_EQ(sheet.lastUsedColumn(), 7);
}

TEST(XlsModelSheet, CellsSetAgainOutOfOrderOrRemovedReadBackAsLastSet)
{
    Sheet sheet(QStringLiteral("S"));
    // Cells are written out of column order, overwritten with another kind and a text repeated in
    // another row. The sheet ends with six cells but two distinct texts: "left of it" is kept
    // once, and "now a text" replaced the number at (3,5).
    sheet.setNumber(3, 5, 2.5, 20);
    sheet.setText(3, 1, QStringLiteral("left of it"));
    sheet.setNumber(3, 3, 3.14159);  // not an RK number: kept beside the cells
    sheet.setText(3, 5, QStringLiteral("now a text"), 21);
    sheet.setText(1, 0, QStringLiteral("left of it"));  // the same text, kept once
    // A blank written over the stored non-RK number must replace it, leaving only the blank with
    // XF 22.
    sheet.setBlank(3, 3, 22);
    sheet.setBoolean(0, 7, true);
    sheet.setCell(0, 8, Cell::ofError(0x07, 23));
    EXPECT_EQ(sheet.cellCount(), 6);
    EXPECT_EQ(sheet.textCount(), 2);
    EXPECT_EQ(sheet.cell(3, 5), Cell::ofText(QStringLiteral("now a text"), 21));
    EXPECT_EQ(sheet.cell(3, 3), Cell::blank(22));
    EXPECT_EQ(sheet.cell(1, 0), Cell::ofText(QStringLiteral("left of it")));
    EXPECT_EQ(sheet.cell(0, 8), Cell::ofError(0x07, 23));
    // An empty position, here (3,4) between two cells, reads back as a false value.
    EXPECT_FALSE(sheet.cell(3, 4));
    QList<int> order;
    // Visiting goes by ascending row, then ascending column, whatever the order of setting;
    // row*100+col packs each position, so 305 is row 3, column 5.
    sheet.forEachCell([&](int row, int col, const Cell&) { order.append(row * 100 + col); });
    EXPECT_EQ(order, (QList<int>{7, 8, 100, 301, 303, 305}));

    // removeCell reports whether a cell was there, so a second removal of (3,5) is false. Emptying
    // row 3 shrinks the last used row to 1, while row 0 still reaches column 8.
    EXPECT_TRUE(sheet.removeCell(3, 5));
    EXPECT_FALSE(sheet.removeCell(3, 5));
    EXPECT_TRUE(sheet.removeCell(3, 1));
    EXPECT_TRUE(sheet.removeCell(3, 3));
    EXPECT_EQ(sheet.lastUsedRow(), 1);
    EXPECT_EQ(sheet.lastUsedColumn(), 8);
    EXPECT_EQ(sheet.cellCount(), 3);

    Sheet same(QStringLiteral("S"));  // the same cells reached another way
    same.setBoolean(0, 7, true);
    same.setCell(0, 8, Cell::ofError(0x07, 23));
    same.setText(1, 0, QStringLiteral("left of it"));
    // Equality compares content, not the path taken: the sheet after removals equals one built
    // directly, and turning (1,0) from text into a number breaks it.
    EXPECT_EQ(sheet, same);
    same.setNumber(1, 0, 7);
    EXPECT_FALSE(sheet == same);
}

TEST(XlsModelSheet, EachDistinctTextIsKeptOnce)
{
    // Enough texts to make the table of texts grow several times; each set twice, the second
    // time from a view into a longer text.
    Sheet sheet(QStringLiteral("S"));
    // 5000 distinct texts, every third one with a non-ASCII first character. The second pass
    // writes views into a bracketed copy, so texts are matched by content and not by buffer, and
    // the count stays 5000 after both passes.
    const int count = 5000;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count; ++i) {
            const QString text = (i % 3 == 0 ? QStringLiteral("\u2022 %1") : QStringLiteral("text %1")).arg(i);
            const QString longer = u'<' + text + u'>';
            if (pass == 0)
                sheet.setText(i, 0, text);
            else
                sheet.setText(i, 1, QStringView(longer).sliced(1, text.size()));
        }
        EXPECT_EQ(sheet.textCount(), count);
    }
    // A null QString and an empty literal count as one text, so the table grows by exactly one and
    // both cells compare equal.
    sheet.setText(0, 2, QString());
    sheet.setText(1, 2, QStringLiteral(""));
    EXPECT_EQ(sheet.textCount(), count + 1);
    for (int i = 0; i < count; i += 97) {
        ASSERT_EQ(sheet.cell(i, 0), sheet.cell(i, 1));
        // rowCells gives the stored cells, where a text's value is its index in the table; equal
        // texts in columns 0 and 1 share that index, and text(index) returns the string that
        // cell() reports.
        EXPECT_EQ(sheet.rowCells(i)[0].value, sheet.rowCells(i)[1].value);
        EXPECT_EQ(sheet.text(sheet.rowCells(i)[0].value), sheet.cell(i, 0)->text);
    }
    EXPECT_EQ(sheet.cell(0, 2), sheet.cell(1, 2));
}

TEST(XlsModelWorkbook, SheetNamesAreChecked)
{
    // Names clash regardless of case, so "DATA" is refused after "Data", as are a slash, 32
    // characters and an empty name. Only the first sheet added starts active.
    Workbook book;
    book.addSheet(QStringLiteral("Data"));
    EXPECT_THROW(book.addSheet(QStringLiteral("DATA")), XlsError);
    EXPECT_THROW(book.addSheet(QStringLiteral("a/b")), XlsError);
    EXPECT_THROW(book.addSheet(QString(32, u'x')), XlsError);
    EXPECT_THROW(book.addSheet(QString()), XlsError);
    EXPECT_TRUE(book.sheets()[0].view().active);
    EXPECT_FALSE(book.addSheet(QStringLiteral("Second")).view().active);
}

// Widths are in 1/256 of a digit width: the padding of 5 px at 7 px per digit gives 5/7 × 256 ≈
// 182.9, rounded to 183.
TEST(XlsModelColumnWidth, EstimatesGrowWithTheText)
{
    // Padding alone: 5 px of 7 px per digit.
    EXPECT_EQ(estimateTextWidth(QString()), 183);
    // Ten digits of about 7.4 px: a little over ten digit widths.
    const quint16 digits = estimateTextWidth(QStringLiteral("0123456789"));
    EXPECT_GT(digits, 10 * 256);
    EXPECT_LT(digits, 12 * 256);
    // Wider letters and bold give larger widths, a multi-line text is as wide as its widest line,
    // and very long text stops at kMaxColumnWidth. estimateNumberWidth measures the number's text,
    // with an optional count of decimals: 2.0 with 3 is measured as "2.000".
    EXPECT_GT(estimateTextWidth(QStringLiteral("WWWW")), estimateTextWidth(QStringLiteral("iiii")));
    EXPECT_GT(estimateTextWidth(QStringLiteral("Header"), true), estimateTextWidth(QStringLiteral("Header")));
    EXPECT_EQ(estimateTextWidth(QStringLiteral("short\nmuch longer line")), estimateTextWidth(QStringLiteral("much longer line")));
    EXPECT_EQ(estimateTextWidth(QString(1000, u'W')), kMaxColumnWidth);
    EXPECT_EQ(estimateNumberWidth(1234.5), estimateTextWidth(QStringLiteral("1234.5")));
    EXPECT_EQ(estimateNumberWidth(2.0, 3), estimateTextWidth(QStringLiteral("2.000")));
}

TEST(XlsModelColumnWidth, NumbersTakeTheWidthOfHowQtWritesThem)
{
    // A number is measured as shown: up to 10 significant digits ("General"), or fixed
    // decimals; the width is that of Qt's own text for it.
    std::vector<double> values = {0.3,    -0.05,   1234.5678, 0.0123,  999999.9999, 1e-4,   12345.6789,
                                  0,      -0.0,    7,         -1.03,   0.1,         1e-5,   0.0001,
                                  123456, 1e9,     1e10,      1.5e10,  12345678901, -2.5e-7, 42313.339398148148,
                                  1e100,  1e-100,  9.9999999995, 99999.99999, 1e300,  4.9e-324, 1.7976931348623157e308};
    // The fixed seed gives the same values on every run. Each step reinterprets 64 random bits as
    // a double, which reaches subnormals, huge exponents and negative zero (non-finite ones are
    // dropped), and also adds a ratio of small integers for ordinary decimals.
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i) {
        const quint64 bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v))
            values.push_back(v);
        values.push_back(double(qint64(random() % 2000000) - 1000000) / double(1 + random() % 10000));
    }
    for (double v : values) {
        EXPECT_EQ(estimateNumberWidth(v), estimateTextWidth(QString::number(v, 'g', 10))) << v;
        // A decimals argument of -1 selects the same 10-significant-digit form as the call with no
        // decimals. The fixed two-decimal comparison covers only magnitudes under 1e15.
        EXPECT_EQ(estimateNumberWidth(v, -1, true), estimateTextWidth(QString::number(v, 'g', 10), true)) << v;
        if (std::abs(v) < 1e15) {
            EXPECT_EQ(estimateNumberWidth(v, 2), estimateTextWidth(QString::number(v, 'f', 2))) << v;
        }
    }
}

}  // namespace
