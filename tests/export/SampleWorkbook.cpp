/*
 * Builds the sample workbook shared by the export tests. Four cell formats are registered first so
 * that their XF indices can be put on cells, then three sheets are filled, and the palette is
 * changed last. "Results" has a header row and 40 data rows of text, numbers, booleans and date
 * serials, then an error and a blank; "Notes" has 300 remarks, long non-ASCII texts and one text
 * shared with "Results"; "Summary" reaches the last cell of the grid and is hidden.
 */
#include "SampleWorkbook.h"

#include "export/xls/ColumnWidth.h"
#include "export/xls/DateSerial.h"

namespace lx::xls::test {

Workbook SampleWorkbook::make()
{
    Workbook book;

    CellFormat header = book.defaultCellFormat();
    header.font.setBold(true);
    header.hAlign = HAlign::Centre;
    header.vAlign = VAlign::Centre;
    header.wrap = true;
    const quint16 headerXf = book.findOrAddXf(header);

    CellFormat date = book.defaultCellFormat();
    date.numberFormat = QStringLiteral("yyyy-mm-dd hh:mm:ss");
    const quint16 dateXf = book.findOrAddXf(date);

    CellFormat value = book.defaultCellFormat();
    value.numberFormat = QStringLiteral("0.000");
    value.hAlign = HAlign::Right;
    const quint16 valueXf = book.findOrAddXf(value);

    CellFormat fail = book.defaultCellFormat();
    fail.font.italic = true;
    fail.font.colourIndex = 10;  // red
    fail.font.name = QStringLiteral("Arial");
    fail.font.height = 200;
    const quint16 failXf = book.findOrAddXf(fail);

    Sheet& results = book.addSheet(QStringLiteral("Results"));
    results.setText(0, 0, QStringLiteral("Pair"), headerXf);
    results.setText(0, 1, QStringLiteral("Loop resistance (\u03A9)"), headerXf);
    results.setText(0, 2, QStringLiteral("Passed"), headerXf);
    results.setText(0, 3, QStringLiteral("Tested"), headerXf);
    for (int r = 1; r <= 40; ++r) {
        results.setText(r, 0, QStringLiteral("Pair %1").arg(r));
        results.setNumber(r, 1, 100.0 + r / 8.0, valueXf);
        // Rows 7, 14, 21, 28 and 35 get false with the fail format; every other row gets true with
        // the default XF.
        results.setBoolean(r, 2, r % 7 != 0, r % 7 ? Cell::kDefaultXf : failXf);
        // Each row is one minute later than the one before: row 1 is kTested plus 60 s, and row 40
        // is 40 minutes after kTested.
        results.setNumber(r, 3, dateTimeToSerial(kTested.addSecs(r * 60)), dateXf);
    }
    results.setCell(41, 1, Cell::ofError(0x07, valueXf));
    results.setBlank(41, 2, failXf);
    results.freezePanes(1, 0);
    // Column widths come from the same estimate the export uses, with the header measured in bold;
    // column 3 gets a fixed 20 digit widths.
    results.setColumnWidth(0, 0, estimateTextWidth(QStringLiteral("Pair 40")));
    results.setColumnWidth(1, 1, estimateTextWidth(QStringLiteral("Loop resistance (\u03A9)"), true));
    results.setColumnWidth(3, 3, 20 * 256);
    results.row(0).setHeight(600);
    results.pageSetup().leftMargin = 0.5;
    results.pageSetup().footer = QStringLiteral("&P");

    Sheet& notes = book.addSheet(QStringLiteral("Notes \u2116 2"));
    // Enough distinct text for several SST records, and one string that crosses a boundary.
    for (int r = 0; r < 300; ++r)
        notes.setText(r, 0, QStringLiteral("Remark %1: cable pair checked, insulation within limits").arg(r));
    notes.setText(5, 1, kLongText);
    notes.setText(6, 1, QStringLiteral("\u041A\u0430\u0431\u0435\u043B\u044C %1").arg(QString(3000, u'\u0436')));
    notes.setText(7, 1, QStringLiteral("Pair 1"));  // shared with the first sheet
    notes.freezePanes(2, 1);
    notes.pageSetup().setLandscape(true);
    notes.pageSetup().paperSize = 1;
    notes.pageSetup().topMargin = 1.25;
    notes.pageSetup().bottomMargin = 0.4;
    notes.pageSetup().headerMargin = 0.2;
    notes.pageSetup().printGridlines = false;
    notes.defaults().standardWidth = 2560;
    notes.setColumnWidth(0, 0, 60 * 256);
    notes.setColumnXf(4, 6, valueXf);

    Sheet& summary = book.addSheet(QStringLiteral("Summary"));
    summary.setText(0, 0, QStringLiteral("Total"), headerXf);
    summary.setNumber(0, 1, 40);
    summary.setNumber(1, 1, -2.5e-7);
    summary.setNumber(2, 1, 1e300);
    summary.setBoolean(3, 1, false);
    summary.setText(65535, 255, QStringLiteral("last cell"));
    summary.row(10).setXf(headerXf);
    summary.view().showGridlines = false;
    summary.view().showHeadings = false;
    summary.pageSetup().printHeadings = true;
    summary.setVisibility(Sheet::kHidden);

    // The palette array starts at kFirstPaletteIndex, so colour index 10 of the fail font is entry
    // 10 − kFirstPaletteIndex.
    book.palette()[10 - kFirstPaletteIndex] = 0xC00000;  // a darker red
    return book;
}

}  // namespace lx::xls::test
