// lx_make_template: writes the workbook template "tmpResults.xls" that the export opens a copy
// of, fills in and saves.
//
//   lx_make_template OUTPUT.xls
//
// The template holds no cell values, only the look of the three sheets the export fills:
//
//   "Results"     one test per row; panes frozen below the header row; portrait
//   "Pivoted"     one test per column; panes frozen right of the label column A; standard
//                 column width 19.71 characters; landscape
//   "Thresholds"  one setting per row; panes frozen below the header row; column A 36.29
//                 characters wide, B to D 13.71; portrait
//
// Every sheet shows gridlines and headings, prints no gridlines, has no page header or
// footer text and margins of 0.7 inch left and right, 0.75 top and bottom, 0.3 for header
// and footer. The default font is Calibri 11 in black, the default row height 15 points.
// The bytes are read back before they are written; any failure prints a message and ends
// with exit status 1, wrong usage with 2. The file is replaced only when all went well.

#include "export/xls/XlsError.h"
#include "export/xls/XlsFile.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

using namespace lx::xls;

namespace {

constexpr quint16 kBlack = 8;                   // first colour of the palette
constexpr quint16 kRowHeight = 300;             // twips: 15 points
constexpr quint16 kPivotedStandardWidth = 5046;  // 1/256 character: 19.71
constexpr quint16 kPivotedDefColWidth = 19;     // characters, without the 5-pixel padding
constexpr quint16 kThresholdNameWidth = 9289;   // column A: 36.29 characters
constexpr quint16 kThresholdValueWidth = 3510;  // columns B to D: 13.71 characters

// Page and view settings every sheet shares.
void SetCommon(Sheet& sheet, bool landscape)
{
    sheet.defaults().rowHeight = kRowHeight;
    sheet.defaults().rowHeightFlags = 0;
    SheetView& view = sheet.view();
    view.showGridlines = true;
    view.showHeadings = true;
    PageSetup& page = sheet.pageSetup();
    page.setLandscape(landscape);
    page.printGridlines = false;
    page.printHeadings = false;
    page.header.clear();
    page.footer.clear();
    page.leftMargin = page.rightMargin = 0.7;
    page.topMargin = page.bottomMargin = 0.75;
    page.headerMargin = page.footerMargin = 0.3;
}

Workbook MakeTemplate()
{
    Workbook book;
    // Calibri 11 as Workbook() makes it, in black rather than the automatic colour, so that the
    // export's regular cells (font colour black) share the default font.
    for (Font& font : book.fontRecords())
        font.colourIndex = kBlack;

    Sheet& results = book.addSheet(QStringLiteral("Results"));
    SetCommon(results, false);
    results.freezePanes(1, 0);

    Sheet& pivoted = book.addSheet(QStringLiteral("Pivoted"));
    SetCommon(pivoted, true);
    pivoted.freezePanes(0, 1);
    pivoted.defaults().columnWidth = kPivotedDefColWidth;
    pivoted.defaults().standardWidth = kPivotedStandardWidth;

    Sheet& thresholds = book.addSheet(QStringLiteral("Thresholds"));
    SetCommon(thresholds, false);
    thresholds.freezePanes(1, 0);
    thresholds.setColumnWidth(0, 0, kThresholdNameWidth);
    thresholds.setColumnWidth(1, 3, kThresholdValueWidth);
    return book;
}

// What the file read back says differently from what was meant; empty when all agrees.
QStringList Differences(const Workbook& made, const Workbook& read)
{
    QStringList out;
    if (read.sheets().size() != made.sheets().size()) {
        out << QStringLiteral("%1 sheets instead of %2").arg(read.sheets().size()).arg(made.sheets().size());
        return out;
    }
    if (read.fontRecords().isEmpty() || read.fontRecords().first() != made.fontRecords().first())
        out << QStringLiteral("the default font differs");
    for (qsizetype i = 0; i < made.sheets().size(); ++i) {
        const Sheet& a = made.sheets()[i];
        const Sheet& b = read.sheets()[i];
        if (b.name() != a.name())
            out << QStringLiteral("sheet %1 is named \"%2\"").arg(i + 1).arg(b.name());
        if (b.hasCells())
            out << QStringLiteral("sheet \"%1\" has cells").arg(a.name());
        if (b.defaults() != a.defaults())
            out << QStringLiteral("sheet \"%1\": default row height or column width differs").arg(a.name());
        if (b.columns() != a.columns())
            out << QStringLiteral("sheet \"%1\": column widths differ").arg(a.name());
        if (b.pageSetup() != a.pageSetup())
            out << QStringLiteral("sheet \"%1\": page setup differs").arg(a.name());
        if (b.view().pane != a.view().pane || b.view().frozen != a.view().frozen
            || b.view().showGridlines != a.view().showGridlines || b.view().showHeadings != a.view().showHeadings
            || b.view().selected != (i == 0) || b.view().active != (i == 0))
            out << QStringLiteral("sheet \"%1\": view differs").arg(a.name());
    }
    return out;
}

int Fail(const QString& message)
{
    std::fprintf(stderr, "lx_make_template: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: lx_make_template OUTPUT.xls\n");
        return 2;
    }
    const QString path = args[1];
    QByteArray bytes;
    try {
        const Workbook book = MakeTemplate();
        bytes = XlsFile::toBytes(book);
        const QStringList problems = Differences(book, XlsFile::fromBytes(bytes));
        if (!problems.isEmpty())
            return Fail(QStringLiteral("the template reads back wrong: ") + problems.join(QStringLiteral("; ")));
    } catch (const std::exception& e) {
        return Fail(QStringLiteral("cannot make the template: ") + QString::fromUtf8(e.what()));
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return Fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return 0;
}
