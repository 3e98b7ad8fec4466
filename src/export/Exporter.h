#pragma once
// The spreadsheet export: a fresh workbook template (ResultsTemplate.h), filled cell by cell
// from the export view and the Threshold table, and saved where the user chose.
//
//     "Results"     one test per row: row 1 the 61 labels, rows 2... the tests
//     "Pivoted"     one test per column: column A the labels, columns B to IV tests 1 to 255
//     "Thresholds"  row 1 the labels, rows 2... the threshold settings (no Thresh_ID)

#include "core/FormatSettings.h"
#include "export/TypedEntry.h"
#include "export/xls/Limits.h"
#include "export/xls/Workbook.h"

#include <QHash>
#include <QLocale>
#include <QString>
#include <array>
#include <optional>

namespace lx::store {
class Store;
}

namespace lx::exporting {

// Rows below the header that a sheet of an Excel 97-2003 workbook holds.
inline constexpr int kMaxRecords = 65535;
// Records on the "Pivoted" sheet: columns B to IV.
inline constexpr int kPivotLimit = 255;

class Exporter;
struct ExportCounts;
ExportCounts fillWorkbook(Exporter& ex, store::Store& store, int maxRecords);

class Exporter {
public:
    // Numbers, dates and times in the texts are read under this locale and short date format,
    // and date-time cells shown in the short date and time formats of `fmt` (as they are now:
    // the locale and the formats are looked up once, here).
    Exporter(const QLocale& locale, const FormatSettings& fmt);

    // Starts from a fresh template "tmpResults.xls"; what an earlier export left is gone.
    void openTemplate();
    xls::Workbook& workbook() { return m_book; }

    // Makes sheet number n (from 1) the active sheet.
    void selectSheet(int n);

    // Writes one cell (sheet, row and column from 1): its effective format with font colour
    // black (palette index 8) and the bold and alignment of the sheet's layout, the text
    // entered as a number, logical value, date-time or text (typed entry).
    void putExportCell(int sheet, int row, int column, const QString& text);

    // A text typed once, for writing it into more than one cell (a record's value goes to
    // both result sheets), with the widths it needs as they are asked for.
    struct TypedText {
        xls::Entry entry;
        int width[2] = {-1, -1};  // regular, bold; -1 until known
    };
    TypedText typeText(QStringView text) const { return TypedText{m_reader.read(text)}; }
    // putExportCell with a text already typed by typeText().
    void putTypedCell(int sheet, int row, int column, QStringView text, TypedText& typed);

    // Fits the widths of columns first..last (from 1) of the active sheet to their contents
    // times the factor.
    void autoFitColumns(int first, int last, double factor);
    // The last used column of the active sheet (from 1; 0 when the sheet is empty).
    int lastUsedColumn() const;

    // Saves the workbook, replacing a file of that name (the file a link names; a device or
    // a pipe is written into). Throws LxError naming the file; a full disk says so, and
    // leaves no partial file.
    void saveAs(const QString& path) const;

    // What a sheet's layout asks of a cell: labels bold, and the alignment of its column.
    struct CellLayout {
        bool keep = false;  // a sheet with no layout of its own: bold and alignment stay as read
        bool bold = false;
        xls::HAlign align = xls::HAlign::General;
    };

private:
    friend ExportCounts fillWorkbook(Exporter& ex, store::Store& store, int maxRecords);

    xls::Sheet& sheet(int n);
    // Makes sheet n the active one, as putTypedCell does before it writes into it.
    void activate(xls::Sheet& s, int sheetNo);
    // putTypedCell once sheet `sheetNo` (s) is active; r and c count from 0.
    void place(xls::Sheet& s, int sheetNo, int r, int c, QStringView text, TypedText& typed);
    quint16 cellXf(const CellLayout& layout, quint16 effectiveXf, xls::EntryFormat format);
    int widthOf(QStringView text, TypedText& typed, bool bold) const;

    xls::TypedEntryReader m_reader;
    xls::Workbook m_book;
    int m_active = 1;
    bool m_selected = false;  // whether selectSheet() has set the sheets' selection since openTemplate()
    // Format lookups repeat for every cell of a column: (source XF, sheet rule, number format)
    // to the XF that results.
    QHash<quint32, quint16> m_xfCache;
    struct RecentXf {
        quint32 key = 0xFFFFFFFF;
        quint16 xf = 0;
    };
    static constexpr int kRecentXfBits = 6;
    std::array<RecentXf, 1 << kRecentXfBits> m_recentXfs{};
    // The widest content written so far, per sheet and column (from 0), in 1/256 of a
    // character; 0 where nothing was written.
    std::array<std::array<int, xls::kMaxColumns>, 3> m_widest{};
};

struct ExportCounts {
    int records = 0;     // tests written to "Results"
    int leftOut = 0;     // tests beyond the sheet's 65535 rows
    int thresholds = 0;  // settings written to "Thresholds"
};

// Fills the open template from the store: the export view's header and records, the fitted
// columns of "Results" and "Pivoted", and the Threshold table (its bound displays suspended
// meanwhile); ends with "Results" selected. The records beyond 65535 are left out.
ExportCounts fillWorkbook(Exporter& ex, store::Store& store, int maxRecords = kMaxRecords);

// The message that tells the user how many tests did not fit.
QString leftOutMessage(const ExportCounts& counts);

}  // namespace lx::exporting
