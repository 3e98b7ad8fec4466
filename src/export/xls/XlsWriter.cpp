#include "export/xls/XlsWriter.h"

#include "export/xls/BiffRecords.h"
#include "export/xls/RecordIds.h"
#include "export/xls/SstWriter.h"
#include "export/xls/XlsError.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <set>

namespace lx::xls {

using namespace lx::xls::biff;

namespace {

constexpr int kRowsPerBlock = 32;

std::string CellName(int row, int col)
{
    std::string letters;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

// Every distinct text of the worksheets, numbered in order of first use.
struct SharedStrings {
    QStringList strings;
    QHash<QString, quint32> index;
    quint32 references = 0;

    explicit SharedStrings(const Workbook& book)
    {
        for (const Sheet& sheet : book.sheets()) {
            if (!sheet.isWorksheet())
                continue;
            for (const auto& [key, cell] : sheet.cells()) {
                if (cell.type != CellType::Text)
                    continue;
                ++references;
                if (!index.contains(cell.text)) {
                    index.insert(cell.text, quint32(strings.size()));
                    strings.append(cell.text);
                }
            }
        }
    }
};

class Writer {
public:
    explicit Writer(const Workbook& book) : m_book(book), m_sst(book) {}
    QByteArray run();

private:
    void validate() const;
    QByteArray globals(const QList<quint32>& sheetOffsets) const;
    QByteArray worksheet(const Sheet& sheet, int index) const;
    void cellTable(QByteArray& out, const Sheet& sheet) const;
    static void appendCellRecord(QByteArray& out, int row, int col, const Cell& cell, const SharedStrings& sst);
    template <class Slot>
    static void keep(QByteArray& out, const QList<KeptRecord>& kept, Slot slot);
    int activeSheet() const;

    const Workbook& m_book;
    SharedStrings m_sst;
};

template <class Slot>
void Writer::keep(QByteArray& out, const QList<KeptRecord>& kept, Slot slot)
{
    for (const KeptRecord& r : kept)
        if (r.slot == quint8(slot))
            out.append(Record(r.id, r.body));
}

int Writer::activeSheet() const
{
    for (qsizetype i = 0; i < m_book.sheets().size(); ++i)
        if (m_book.sheets()[i].view().active)
            return int(i);
    return 0;
}

void Writer::validate() const
{
    if (m_book.sheets().isEmpty())
        throw XlsError("a workbook needs at least one sheet");
    if (m_book.xfs().size() < 16)
        throw XlsError("a workbook needs at least 16 XF records (15 styles and the default cell XF)");
    for (qsizetype i = 0; i < m_book.xfs().size(); ++i)
        if (!m_book.hasFont(m_book.xfs()[i].fontIndex))
            throw XlsError("XF " + std::to_string(i) + " names font " + std::to_string(m_book.xfs()[i].fontIndex)
                           + ", which does not exist");
    const qsizetype xfCount = m_book.xfs().size();
    for (qsizetype i = 0; i < m_book.sheets().size(); ++i) {
        const Sheet& sheet = m_book.sheets()[i];
        Workbook::checkSheetName(sheet.name());
        for (qsizetype j = 0; j < i; ++j)
            if (m_book.sheets()[j].name().compare(sheet.name(), Qt::CaseInsensitive) == 0)
                throw XlsError("two sheets are named \"" + sheet.name().toStdString() + "\"");
        const std::string where = "sheet \"" + sheet.name().toStdString() + "\"";
        for (const auto& [key, cell] : sheet.cells())
            if (cell.xf >= xfCount)
                throw XlsError(where + " cell " + CellName(Sheet::rowOfKey(key), Sheet::colOfKey(key))
                               + " names XF " + std::to_string(cell.xf) + " but the workbook has "
                               + std::to_string(xfCount));
        for (const auto& [row, info] : sheet.rows())
            if (info.hasXf() && info.xf() >= xfCount)
                throw XlsError(where + " row " + std::to_string(row + 1) + " names a missing XF");
        for (const ColumnInfo& c : sheet.columns())
            if (c.xf >= xfCount)
                throw XlsError(where + " columns " + std::to_string(c.first) + ".." + std::to_string(c.last)
                               + " name a missing XF");
    }
}

QByteArray Writer::globals(const QList<quint32>& sheetOffsets) const
{
    const QList<KeptRecord>& kept = m_book.keptRecords();
    const QList<Sheet>& sheets = m_book.sheets();
    quint16 selected = 0;
    for (const Sheet& s : sheets)
        selected += s.view().selected ? 1 : 0;

    QByteArray out;
    out += BofRecord(rid::kBofGlobals);
    keep(out, kept, GlobalSlot::Bof);
    out += CodePageRecord();
    keep(out, kept, GlobalSlot::CodePage);
    out += Window1Record(m_book.window1(), quint16(activeSheet()), std::max<quint16>(selected, 1));
    keep(out, kept, GlobalSlot::Window1);
    out += DateModeRecord(m_book.date1904());
    keep(out, kept, GlobalSlot::DateMode);
    for (const Font& f : m_book.fontRecords())
        out += FontRecord(f);
    keep(out, kept, GlobalSlot::Fonts);
    for (auto it = m_book.formats().cbegin(); it != m_book.formats().cend(); ++it)
        out += FormatRecord(it.key(), it.value());
    keep(out, kept, GlobalSlot::Formats);
    for (const Xf& xf : m_book.xfs())
        out += XfRecord(xf);
    keep(out, kept, GlobalSlot::Xfs);
    for (const NamedStyle& s : m_book.styles())
        out += StyleRecord(s);
    keep(out, kept, GlobalSlot::Styles);
    if (m_book.palette() != DefaultPalette())
        out += PaletteRecord(m_book.palette());
    keep(out, kept, GlobalSlot::Palette);
    for (qsizetype i = 0; i < sheets.size(); ++i)
        out += BoundSheetRecord(sheetOffsets.value(i), sheets[i].visibility(), sheets[i].sheetType(), sheets[i].name());
    keep(out, kept, GlobalSlot::BoundSheets);
    const SstWriter sst(m_sst.strings, m_sst.references);
    const quint32 sstOffset = quint32(out.size());
    out += sst.records();
    out += sst.extSstRecord(sstOffset);
    keep(out, kept, GlobalSlot::Sst);
    out += EofRecord();
    return out;
}

void Writer::appendCellRecord(QByteArray& out, int row, int col, const Cell& cell, const SharedStrings& sst)
{
    const quint16 r = quint16(row), c = quint16(col);
    switch (cell.type) {
    case CellType::Blank: AppendBlankRecord(out, r, c, cell.xf); break;
    case CellType::Number: AppendNumberRecord(out, r, c, cell.xf, cell.number); break;
    case CellType::Text: AppendLabelSstRecord(out, r, c, cell.xf, sst.index.value(cell.text)); break;
    case CellType::Boolean: AppendBoolErrRecord(out, r, c, cell.xf, cell.boolean ? 1 : 0, false); break;
    case CellType::Error: AppendBoolErrRecord(out, r, c, cell.xf, cell.errorCode, true); break;
    }
}

// ROW records in blocks of 32 rows, each block followed by the cells of its rows.
void Writer::cellTable(QByteArray& out, const Sheet& sheet) const
{
    out.reserve(out.size() + qsizetype(sheet.cells().size()) * 18 + 4096);
    std::set<int> rows;
    for (const auto& [key, cell] : sheet.cells())
        rows.insert(Sheet::rowOfKey(key));
    for (const auto& [row, info] : sheet.rows())
        rows.insert(row);
    RowInfo defaultRow;
    defaultRow.height = sheet.defaults().rowHeight;

    auto it = rows.begin();
    while (it != rows.end()) {
        const int block = *it / kRowsPerBlock;
        auto end = it;
        while (end != rows.end() && *end / kRowsPerBlock == block)
            ++end;
        for (auto r = it; r != end; ++r) {
            const auto first = sheet.cells().lower_bound(Sheet::cellKey(*r, 0));
            const auto last = sheet.cells().upper_bound(Sheet::cellKey(*r, 255));
            quint16 firstCol = 0, lastColPlus1 = 0;
            if (first != last) {
                firstCol = quint16(Sheet::colOfKey(first->first));
                lastColPlus1 = quint16(Sheet::colOfKey(std::prev(last)->first) + 1);
            }
            auto info = sheet.rows().find(quint16(*r));
            AppendRowRecord(out, quint16(*r), firstCol, lastColPlus1, info != sheet.rows().end() ? info->second : defaultRow);
        }
        const auto cellsEnd = end == rows.end() ? sheet.cells().end() : sheet.cells().lower_bound(Sheet::cellKey(*end, 0));
        for (auto c = sheet.cells().lower_bound(Sheet::cellKey(*it, 0)); c != cellsEnd; ++c)
            appendCellRecord(out, Sheet::rowOfKey(c->first), Sheet::colOfKey(c->first), c->second, m_sst);
        it = end;
    }
}

QByteArray Writer::worksheet(const Sheet& sheet, int index) const
{
    const QList<KeptRecord>& kept = sheet.keptRecords();
    const PageSetup& page = sheet.pageSetup();
    const SheetDefaults& defaults = sheet.defaults();

    QByteArray out;
    out += BofRecord(rid::kBofWorksheet);
    keep(out, kept, SheetSlot::Bof);
    out += PrintHeadersRecord(page.printHeadings);
    out += PrintGridlinesRecord(page.printGridlines);
    out += GridSetRecord(page.gridSet);
    keep(out, kept, SheetSlot::PrintFlags);
    out += DefaultRowHeightRecord(defaults.rowHeightFlags, defaults.rowHeight);
    out += WsBoolRecord(defaults.wsBool);
    keep(out, kept, SheetSlot::Defaults);
    out += HeaderRecord(page.header);
    out += FooterRecord(page.footer);
    keep(out, kept, SheetSlot::HeaderFooter);
    out += LeftMarginRecord(page.leftMargin);
    out += RightMarginRecord(page.rightMargin);
    out += TopMarginRecord(page.topMargin);
    out += BottomMarginRecord(page.bottomMargin);
    keep(out, kept, SheetSlot::Margins);
    out += SetupRecord(page);
    keep(out, kept, SheetSlot::Setup);
    out += DefColWidthRecord(defaults.columnWidth);
    for (const ColumnInfo& c : sheet.columns())
        out += ColInfoRecord(c);
    keep(out, kept, SheetSlot::Columns);

    const auto& cells = sheet.cells();
    if (cells.empty()) {
        out += DimensionsRecord(0, 0, 0, 0);
    } else {
        int firstCol = 255, lastCol = 0;
        for (const auto& [key, cell] : cells) {
            firstCol = std::min(firstCol, Sheet::colOfKey(key));
            lastCol = std::max(lastCol, Sheet::colOfKey(key));
        }
        out += DimensionsRecord(quint32(Sheet::rowOfKey(cells.begin()->first)),
                                quint32(Sheet::rowOfKey(cells.rbegin()->first) + 1), quint16(firstCol),
                                quint16(lastCol + 1));
    }
    keep(out, kept, SheetSlot::Dimensions);
    cellTable(out, sheet);
    keep(out, kept, SheetSlot::Cells);

    // A workbook shows one sheet: when none is marked active, the first one is.
    SheetView view = sheet.view();
    if (index == activeSheet()) {
        view.active = true;
        view.selected = true;
    }
    out += Window2Record(view);
    keep(out, kept, SheetSlot::Window2);
    quint8 pane = Pane::kTopLeft;
    quint16 row = view.topRow, col = view.leftCol;
    if (view.pane) {
        out += PaneRecord(*view.pane);
        pane = view.pane->activePane;
        if (pane == Pane::kBottomRight || pane == Pane::kBottomLeft)
            row = view.pane->topRow;
        if (pane == Pane::kBottomRight || pane == Pane::kTopRight)
            col = view.pane->leftCol;
    }
    out += SelectionRecord(pane, row, col);
    keep(out, kept, SheetSlot::Selection);
    if (defaults.standardWidth)
        out += StandardWidthRecord(*defaults.standardWidth);
    keep(out, kept, SheetSlot::StandardWidth);
    out += EofRecord();
    return out;
}

// Sheet substreams come first so that their sizes give the BOUNDSHEET offsets; the globals
// are then laid out once with placeholder offsets to learn their size (which the offsets do
// not change) and once more with the real offsets.
QByteArray Writer::run()
{
    validate();
    QList<QByteArray> sheetStreams;
    for (qsizetype i = 0; i < m_book.sheets().size(); ++i) {
        const Sheet& sheet = m_book.sheets()[i];
        sheetStreams.append(sheet.isWorksheet() ? worksheet(sheet, int(i)) : sheet.rawSubstream());
    }
    const qsizetype globalsSize = globals(QList<quint32>(sheetStreams.size(), 0)).size();
    QList<quint32> offsets;
    quint64 offset = quint64(globalsSize);
    for (const QByteArray& s : sheetStreams) {
        offsets.append(quint32(offset));
        offset += quint64(s.size());
    }
    if (offset > 0xFFFFFFFFull)
        throw XlsError("workbook stream exceeds 4 GB");
    QByteArray out = globals(offsets);
    Q_ASSERT(out.size() == globalsSize);
    for (const QByteArray& s : sheetStreams)
        out += s;
    return out;
}

}  // namespace

QByteArray XlsWriter::write(const Workbook& book)
{
    return Writer(book).run();
}

}  // namespace lx::xls
