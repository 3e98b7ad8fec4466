#include "export/ResultsTemplate.h"

namespace lx::exporting {

namespace {

constexpr quint16 kBlack = 8;                    // first colour of the palette
constexpr quint16 kRowHeight = 300;              // twips: 15 points
constexpr quint16 kPivotedStandardWidth = 5046;  // 1/256 character: 19.71
constexpr quint16 kPivotedDefColWidth = 19;      // characters, without the 5-pixel padding
constexpr quint16 kThresholdNameWidth = 9289;    // column A: 36.29 characters
constexpr quint16 kThresholdValueWidth = 3510;   // columns B to D: 13.71 characters

// Page and view settings every sheet shares.
void setCommon(xls::Sheet& sheet, bool landscape)
{
    sheet.defaults().rowHeight = kRowHeight;
    sheet.defaults().rowHeightFlags = 0;
    xls::SheetView& view = sheet.view();
    view.showGridlines = true;
    view.showHeadings = true;
    xls::PageSetup& page = sheet.pageSetup();
    page.setLandscape(landscape);
    page.printGridlines = false;
    page.printHeadings = false;
    page.header.clear();
    page.footer.clear();
    page.leftMargin = page.rightMargin = 0.7;
    page.topMargin = page.bottomMargin = 0.75;
    page.headerMargin = page.footerMargin = 0.3;
}

}  // namespace

xls::Workbook makeResultsTemplate()
{
    xls::Workbook book;
    // Calibri 11 as Workbook() makes it, in black rather than the automatic colour, so that the
    // export's regular cells (font colour black) share the default font.
    for (xls::Font& font : book.fontRecords())
        font.colourIndex = kBlack;

    xls::Sheet& results = book.addSheet(QStringLiteral("Results"));
    setCommon(results, false);
    results.freezePanes(1, 0);

    xls::Sheet& pivoted = book.addSheet(QStringLiteral("Pivoted"));
    setCommon(pivoted, true);
    pivoted.freezePanes(0, 1);
    pivoted.defaults().columnWidth = kPivotedDefColWidth;
    pivoted.defaults().standardWidth = kPivotedStandardWidth;

    xls::Sheet& thresholds = book.addSheet(QStringLiteral("Thresholds"));
    setCommon(thresholds, false);
    thresholds.freezePanes(1, 0);
    thresholds.setColumnWidth(0, 0, kThresholdNameWidth);
    thresholds.setColumnWidth(1, 3, kThresholdValueWidth);
    return book;
}

}  // namespace lx::exporting
