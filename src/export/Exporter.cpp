/*
 * Writes test results and thresholds into a workbook built from the results template. Each text is
 * typed once, placed with a cell format made from the sheet's layout rule and the cell's effective
 * format, and its shown width is kept per column for autofitting. openTemplate must run first, as
 * it resets the caches, widths and selection. fillWorkbook fills sheet 1 with records, sheet 2
 * with their transpose and sheet 3 with thresholds; saveAs turns any save failure into an LxError
 * naming the file.
 */
#include "export/Exporter.h"

#include "core/Errors.h"
#include "export/ResultsTemplate.h"
#include "export/TypedEntry.h"
#include "export/xls/ColumnWidth.h"
#include "export/xls/XlsError.h"
#include "export/xls/XlsFile.h"
#include "store/Store.h"

#include <QDir>
#include <cmath>

namespace lx::exporting {

namespace {

constexpr quint16 kBlack = 8;  // the first colour of the workbook palette

using CellLayout = Exporter::CellLayout;

// Rows and columns are 1-based: sheet 1 gets a bold, centred header row, sheet 2 a bold,
// left-aligned first column, and sheet 3 both, with column 1 left-aligned; other sheets keep the
// existing font weight and alignment.
CellLayout layoutOf(int sheet, int row, int column)
{
    switch (sheet) {
    case 1: return {false, row == 1, xls::HAlign::Centre};
    case 2: return {false, column == 1, xls::HAlign::Left};
    case 3: return {false, column == 1 || row == 1, column == 1 ? xls::HAlign::Left : xls::HAlign::Centre};
    default: return {true, false, xls::HAlign::General};
    }
}

}  // namespace

Exporter::Exporter(const QLocale& locale, const FormatSettings& fmt)
    : m_reader(locale, fmt.shortDateFormat, fmt.shortTimeFormat)
{
}

void Exporter::openTemplate()
{
    // A new book makes every cached XF index stale, so both caches are emptied; no sheet counts as
    // selected until a write or selectSheet.
    m_book = makeResultsTemplate();
    m_xfCache.clear();
    m_recentXfs.fill(RecentXf{});
    m_widest = {};
    m_active = 1;
    m_selected = false;
}

namespace {

[[noreturn, gnu::cold]] void noSuchSheet(int n) { throw LxError(QStringLiteral("The workbook has no sheet %1").arg(n)); }

}  // namespace

xls::Sheet& Exporter::sheet(int n)
{
    QList<xls::Sheet>& sheets = m_book.sheets();
    // Sheet numbers are 1-based; sheet(0), or one past the last, throws an LxError naming the
    // number.
    if (n < 1 || n > sheets.size())
        noSuchSheet(n);
    return sheets[n - 1];
}

void Exporter::selectSheet(int n)
{
    // Validates n before any selection state changes.
    sheet(n);
    m_active = n;
    m_selected = true;
    xls::Sheet* const sheets = m_book.sheets().data();
    for (qsizetype i = 0, count = m_book.sheets().size(); i < count; ++i) {
        sheets[i].view().selected = i == n - 1;
        sheets[i].view().active = i == n - 1;
    }
}

// The key packs the effective XF into bits 0 to 11, keep into bit 12, bold into bit 13, alignment
// from bit 14 and the entry format from bit 20.
quint16 Exporter::cellXf(const CellLayout& layout, quint16 effectiveXf, xls::EntryFormat format)
{
    // XF indices stay below 4096.
    const quint32 key = quint32(effectiveXf) | (quint32(layout.keep) << 12) | (quint32(layout.bold) << 13)
                        | (quint32(layout.align) << 14) | (quint32(format) << 20);
    // The last formats looked up, by a hash of the key, before the table of all of them.
    RecentXf& recent = m_recentXfs[(key * 0x9E3779B1u) >> (32 - kRecentXfBits)];
    // A hit in the small recent slot skips the map; a map hit refreshes that slot.
    if (recent.key == key)
        return recent.xf;
    if (const auto it = m_xfCache.constFind(key); it != m_xfCache.cend()) {
        recent = {key, it.value()};
        return it.value();
    }
    // Only an unseen key builds a format; the index findOrAddXf returns is cached under the key.
    xls::CellFormat f = m_book.cellFormat(effectiveXf);
    f.font.colourIndex = kBlack;
    // With keep set, the cell's own bold and alignment stay; only the font colour and number
    // format change.
    if (!layout.keep) {
        f.font.setBold(layout.bold);
        f.hAlign = layout.align;
    }
    if (format != xls::EntryFormat::Keep)
        f.numberFormat = m_reader.formatCode(format);
    const quint16 xf = m_book.findOrAddXf(f);
    m_xfCache.insert(key, xf);
    recent = {key, xf};
    return xf;
}

// The width a cell needs for what it shows: a plain number in its shortest form ("0070" as
// 70); a percent, a currency amount or a date-time as it was typed.
int Exporter::widthOf(QStringView text, TypedText& typed, bool bold) const
{
    // A negative slot means not yet measured; the two slots let one typing serve bold and plain
    // cells.
    int& width = typed.width[bold ? 1 : 0];
    if (width >= 0)
        return width;
    const xls::Entry& e = typed.entry;
    switch (e.kind) {
    case xls::TypedValue::Number:
        width = e.format == xls::EntryFormat::Keep ? xls::estimateNumberWidth(e.number, -1, bold)
                                                   : xls::estimateTextWidth(text.trimmed(), bold);
        break;
    case xls::TypedValue::DateTime: width = xls::estimateTextWidth(text.trimmed(), bold); break;
    case xls::TypedValue::Boolean: width = xls::estimateTextWidth(e.boolean ? u"TRUE" : u"FALSE", bold); break;
    case xls::TypedValue::Text: width = xls::estimateTextWidth(text, bold); break;
    }
    return width;
}

void Exporter::putExportCell(int sheetNo, int row, int column, const QString& text)
{
    // Types the text afresh each call; fillWorkbook calls place directly to reuse typings.
    TypedText typed = typeText(text);
    putTypedCell(sheetNo, row, column, text, typed);
}

void Exporter::putTypedCell(int sheetNo, int row, int column, QStringView text, TypedText& typed)
{
    xls::Sheet& s = sheet(sheetNo);
    activate(s, sheetNo);
    place(s, sheetNo, row - 1, column - 1, text, typed);
}

void Exporter::activate(xls::Sheet& s, int sheetNo)
{
    // Before any selection, selectSheet sets the flags of all sheets, leaving one set for later
    // switches to rely on.
    if (!m_selected) {
        selectSheet(sheetNo);
    } else if (sheetNo != m_active) {
        // One sheet is selected: only it and the new one change.
        xls::Sheet& was = m_book.sheets()[m_active - 1];
        was.view().selected = was.view().active = false;
        s.view().selected = s.view().active = true;
        m_active = sheetNo;
    }
}

void Exporter::place(xls::Sheet& s, int sheetNo, int r, int c, QStringView text, TypedText& typed)
{
    // Layout rules take 1-based coordinates, so r and c are shifted back.
    const CellLayout layout = layoutOf(sheetNo, r + 1, c + 1);
    // The cell's own format if it has one, else its row's or column's, else the default.
    const quint16 effective = s.effectiveXf(r, c);
    const xls::Entry& e = typed.entry;
    const quint16 xf = cellXf(layout, effective, e.format);
    switch (e.kind) {
    case xls::TypedValue::Number:
    case xls::TypedValue::DateTime: s.setNumber(r, c, e.number, xf); break;
    case xls::TypedValue::Boolean: s.setBoolean(r, c, e.boolean, xf); break;
    case xls::TypedValue::Text:
        // An empty entry leaves the cell blank with its format, as a spreadsheet does.
        if (text.isEmpty())
            s.setBlank(r, c, xf);
        else
            s.setText(r, c, text, xf);
        break;
    }
    // Widths are kept only for sheets 1 to 3 and columns within range; each column holds its
    // widest cell so far, headers included.
    if (sheetNo >= 1 && sheetNo <= 3 && c >= 0 && c < xls::kMaxColumns) {
        int& widest = m_widest[sheetNo - 1][c];
        widest = std::max(widest, widthOf(text, typed, layout.bold));
    }
}

void Exporter::autoFitColumns(int first, int last, double factor)
{
    // Only sheets 1 to 3 keep widths; first and last are 1-based and clipped to the sheet's
    // columns.
    if (m_active < 1 || m_active > 3)
        return;
    xls::Sheet& s = sheet(m_active);
    const std::array<int, xls::kMaxColumns>& widest = m_widest[m_active - 1];
    std::array<std::optional<quint16>, xls::kMaxColumns> widths;
    for (int c = std::max(first - 1, 0); c <= std::min(last - 1, xls::kMaxColumns - 1); ++c) {
        if (widest[c] == 0)
            continue;  // nothing written there
        // Example: a widest of 1000 with factor 1.1 gives 1100; results are capped at
        // kMaxColumnWidth and raised to at least 256. An unwritten column's entry stays empty.
        const double w = std::min<double>(std::ceil(widest[c] * factor), xls::kMaxColumnWidth);
        widths[c] = quint16(std::max(256.0, w));
    }
    s.setColumnWidths(widths);
}

int Exporter::lastUsedColumn() const
{
    const auto& sheets = m_book.sheets();
    // Adds 1 to the active sheet's 0-based last used column; 0 when no valid sheet is active.
    return m_active >= 1 && m_active <= sheets.size() ? sheets[m_active - 1].lastUsedColumn() + 1 : 0;
}

void Exporter::saveAs(const QString& path) const
{
    // A FileSaveError supplies its reason, any other exception its what() text; the path is shown
    // with native separators.
    try {
        xls::XlsFile::save(m_book, path);
    } catch (const xls::FileSaveError& e) {
        throw LxError(QStringLiteral("Cannot save the workbook \"%1\": %2").arg(QDir::toNativeSeparators(path), e.reason()));
    } catch (const std::exception& e) {
        throw LxError(QStringLiteral("Cannot save the workbook \"%1\": %2")
                          .arg(QDir::toNativeSeparators(path), QString::fromUtf8(e.what())));
    }
}

ExportCounts fillWorkbook(Exporter& ex, store::Store& store, int maxRecords)
{
    ExportCounts counts;
    store::Query& q = store.exportView;
    if (!q.active())
        q.open();
    const int F = q.fieldCount();

    // Labels go across row 1 of sheet 1 and down column 1 of sheet 2, so record n fills row n+1
    // there and column n+1 here.
    for (int k = 1; k <= F; ++k) {
        const QString label = q.fields()[k - 1].label;
        ex.putExportCell(1, 1, k, label);
        ex.putExportCell(2, k, 1, label);
    }
    // Each value is read once, as text, straight from the view's statement, and typed once
    // for both sheets; a text the same as the one above it in its column is not typed again.
    // What the cells of a record do to the sheets' selection is settled once per record: it
    // is what the last of them would leave.
    store::ValueTextReader texts(store.database.formatSettings());
    struct Column {
        std::u16string text;  // the text last typed in this column
        bool typed = false;
        Exporter::TypedText entry;
    };
    std::vector<Column> columns(std::size_t(std::max(F, 0)));
    xls::Sheet& results = ex.sheet(1);
    xls::Sheet& pivoted = ex.sheet(2);
    int n = 1;
    // Records past maxRecords are still walked, only to count them as left out.
    for (q.firstUnread(); !q.eof(); q.nextUnread(), ++n) {
        if (n > maxRecords) {
            ++counts.leftOut;
            continue;
        }
        // Only the first kPivotLimit records get a column on sheet 2.
        const bool pivot = n <= kPivotLimit;
        for (int k = 1; k <= F; ++k) {
            const QStringView text = q.fieldText(k - 1, texts);
            Column& column = columns[std::size_t(k - 1)];
            // Example: ten equal dates in a column are typed once, and their cached width is
            // reused too; the first differing text is typed anew.
            if (!column.typed || QStringView(column.text) != text) {
                column.entry = ex.typeText(text);
                column.text.assign(text.utf16(), text.utf16() + text.size());
                column.typed = true;
            }
            ex.place(results, 1, n, k - 1, text, column.entry);
            if (pivot)
                ex.place(pivoted, 2, k - 1, n, text, column.entry);
        }
        // With no fields nothing was written, so the selection stays as it was.
        if (F > 0)
            ex.activate(pivot ? pivoted : results, pivot ? 2 : 1);
        ++counts.records;
    }

    // Autofit works on the active sheet, so each sheet is selected first; sheet 2's range is its
    // used width, since its columns follow records.
    ex.selectSheet(1);
    ex.autoFitColumns(1, F, 1.1);
    ex.selectSheet(2);
    ex.autoFitColumns(1, ex.lastUsedColumn(), 1.1);

    store::Table& t = store.thresholds;
    // Resume's destructor re-enables the controls on every exit, including an exception in the
    // loops below.
    t.disableControls();
    struct Resume {
        store::Table& t;
        ~Resume() { t.enableControls(); }
    } resume{t};
    if (!t.active())
        t.open();
    t.first();
    const QList<store::FieldDef>& fields = t.fields();
    const int G = int(fields.size());
    // Fields from the second on fill sheet 3 from column 1, so the first field is not written;
    // record r goes to row r+1.
    for (int j = 2; j <= G; ++j)
        ex.putExportCell(3, 1, j - 1, fields[j - 1].label);
    for (int r = 1; !t.eof(); t.next(), ++r) {
        for (int j = 2; j <= G; ++j)
            ex.putExportCell(3, r + 1, j - 1, t.asText(j - 1));
        ++counts.thresholds;
    }

    // The threshold writes left sheet 3 active, so sheet 1 is selected again.
    ex.selectSheet(1);
    return counts;
}

QString leftOutMessage(const ExportCounts& counts)
{
    // Example: 5 written and 2 left out reads "the first 5 of 7" and "The other 2".
    return QStringLiteral("The workbook holds the first %1 of %2 test results: a sheet of an Excel 97-2003 "
                          "workbook has room for no more. The other %3 were left out.")
        .arg(counts.records)
        .arg(counts.records + counts.leftOut)
        .arg(counts.leftOut);
}

}  // namespace lx::exporting
