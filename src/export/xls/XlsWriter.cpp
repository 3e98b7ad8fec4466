#include "export/xls/XlsWriter.h"

#include "export/xls/BiffRecords.h"
#include "export/xls/Limits.h"
#include "export/xls/RecordIds.h"
#include "export/xls/SstWriter.h"
#include "export/xls/XlsError.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <span>
#include <vector>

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

// Every distinct text of the worksheets, numbered in order of first use as the sheets are
// written row by row.
class SharedStrings {
public:
    QStringList strings;
    quint32 references = 0;

    // The texts of `sheet` are numbered from here on.
    void beginSheet(const Sheet& sheet)
    {
        m_sheet = &sheet;
        m_ofText.assign(std::size_t(sheet.textCount()), kUnnumbered);
    }

    // The SST index of the sheet's text number `textIndex`, counted as one more reference.
    quint32 use(quint32 textIndex)
    {
        ++references;
        quint32& at = m_ofText[textIndex];
        if (at == kUnnumbered) {
            const QString& text = m_sheet->text(textIndex);
            const auto it = m_index.constFind(text);
            if (it != m_index.cend()) {
                at = it.value();
            } else {
                at = quint32(strings.size());
                m_index.insert(text, at);
                strings.append(text);
            }
        }
        return at;
    }

private:
    static constexpr quint32 kUnnumbered = 0xFFFFFFFF;
    const Sheet* m_sheet = nullptr;
    std::vector<quint32> m_ofText;  // the sheet's text number -> SST index
    QHash<QString, quint32> m_index;
};

class Writer {
public:
    explicit Writer(const Workbook& book) : m_book(book) {}
    QByteArray run();

private:
    void validate() const;
    QByteArray globals(const QList<quint32>& sheetOffsets, const SstWriter& sst) const;
    QByteArray worksheet(const Sheet& sheet, int index);
    void cellTable(QByteArray& out, const Sheet& sheet);
    char* writeRowCells(char* p, int row, std::span<const StoredCell> cells, const std::string& where);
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
        for (const auto& [row, info] : sheet.rows())
            if (info.hasXf() && info.xf() >= xfCount)
                throw XlsError(where + " row " + std::to_string(row + 1) + " names a missing XF");
        for (const ColumnInfo& c : sheet.columns())
            if (c.xf >= xfCount)
                throw XlsError(where + " columns " + std::to_string(c.first) + ".." + std::to_string(c.last)
                               + " name a missing XF");
    }
}

QByteArray Writer::globals(const QList<quint32>& sheetOffsets, const SstWriter& sst) const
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
    const quint32 sstOffset = quint32(out.size());
    out += sst.records();
    out += sst.extSstRecord(sstOffset);
    keep(out, kept, GlobalSlot::Sst);
    out += EofRecord();
    return out;
}

// The cell records of one row: adjacent blanks as one MULBLANK, adjacent numbers that RK holds
// exactly as one MULRK, a single one of either as BLANK or RK, other numbers as NUMBER.
char* Writer::writeRowCells(char* p, int row, std::span<const StoredCell> cells, const std::string& where)
{
    const quint16 r = quint16(row);
    const std::size_t n = cells.size();
    const quint16 xfCount = quint16(m_book.xfs().size());
    quint16 xfs[kMaxColumns];
    quint32 rks[kMaxColumns];
    for (std::size_t i = 0; i < n;) {
        const StoredCell& c = cells[i];
        if (c.xf >= xfCount)
            throw XlsError(where + " cell " + CellName(row, c.col) + " names XF " + std::to_string(c.xf)
                           + " but the workbook has " + std::to_string(xfCount));
        std::size_t next = i + 1;
        auto adjacent = [&](CellType type) {
            return next < n && cells[next].type == type && cells[next].col == cells[next - 1].col + 1
                   && cells[next].xf < xfCount;
        };
        switch (c.type) {
        case CellType::Blank:
            xfs[0] = c.xf;
            while (adjacent(CellType::Blank)) {
                xfs[next - i] = cells[next].xf;
                ++next;
            }
            p = next - i == 1 ? WriteBlankRecord(p, r, c.col, c.xf) : WriteMulBlankRecord(p, r, c.col, xfs, int(next - i));
            break;
        case CellType::Number: {
            const std::optional<quint32> rk = EncodeRk(c.number);
            if (!rk) {
                p = WriteNumberRecord(p, r, c.col, c.xf, c.number);
                break;
            }
            xfs[0] = c.xf;
            rks[0] = *rk;
            std::optional<quint32> more;
            while (adjacent(CellType::Number) && (more = EncodeRk(cells[next].number))) {
                xfs[next - i] = cells[next].xf;
                rks[next - i] = *more;
                ++next;
            }
            p = next - i == 1 ? WriteRkRecord(p, r, c.col, c.xf, *rk) : WriteMulRkRecord(p, r, c.col, xfs, rks, int(next - i));
            break;
        }
        case CellType::Text: p = WriteLabelSstRecord(p, r, c.col, c.xf, m_sst.use(c.textIndex)); break;
        case CellType::Boolean: p = WriteBoolErrRecord(p, r, c.col, c.xf, c.code, false); break;
        case CellType::Error: p = WriteBoolErrRecord(p, r, c.col, c.xf, c.code, true); break;
        }
        i = next;
    }
    return p;
}

// ROW records in blocks of 32 rows, each block followed by the cells of its rows.
void Writer::cellTable(QByteArray& out, const Sheet& sheet)
{
    const std::string where = "sheet \"" + sheet.name().toStdString() + "\"";
    RowInfo defaultRow;
    defaultRow.height = sheet.defaults().rowHeight;
    const auto& infos = sheet.rows();
    int rowEnd = sheet.rowSpan();
    if (!infos.empty())
        rowEnd = std::max(rowEnd, int(infos.rbegin()->first) + 1);

    for (int block = 0; block < rowEnd; block += kRowsPerBlock) {
        const int blockEnd = std::min(rowEnd, block + kRowsPerBlock);
        // Room for every record of the block: a ROW record and at most 18 bytes a cell.
        qsizetype room = 0;
        for (int row = block; row < blockEnd; ++row)
            room += 20 + 18 * qsizetype(sheet.rowCells(row).size());
        const qsizetype start = out.size();
        out.resize(start + room);
        char* const begin = out.data();
        char* p = begin + start;
        for (int row = block; row < blockEnd; ++row) {
            const std::span<const StoredCell> cells = sheet.rowCells(row);
            const auto info = infos.find(quint16(row));
            if (cells.empty() && info == infos.end())
                continue;
            const quint16 firstCol = cells.empty() ? 0 : cells.front().col;
            const quint16 lastColPlus1 = cells.empty() ? 0 : cells.back().col + 1;
            p = WriteRowRecord(p, quint16(row), firstCol, lastColPlus1, info != infos.end() ? info->second : defaultRow);
        }
        for (int row = block; row < blockEnd; ++row)
            p = writeRowCells(p, row, sheet.rowCells(row), where);
        out.truncate(p - begin);
    }
}

QByteArray Writer::worksheet(const Sheet& sheet, int index)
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

    int firstRow = -1, lastRow = -1, firstCol = 255, lastCol = 0;
    for (int row = 0; row < sheet.rowSpan(); ++row) {
        const std::span<const StoredCell> cells = sheet.rowCells(row);
        if (cells.empty())
            continue;
        if (firstRow < 0)
            firstRow = row;
        lastRow = row;
        firstCol = std::min(firstCol, int(cells.front().col));
        lastCol = std::max(lastCol, int(cells.back().col));
    }
    if (firstRow < 0)
        out += DimensionsRecord(0, 0, 0, 0);
    else
        out += DimensionsRecord(quint32(firstRow), quint32(lastRow + 1), quint16(firstCol), quint16(lastCol + 1));
    keep(out, kept, SheetSlot::Dimensions);
    m_sst.beginSheet(sheet);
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
    const SstWriter sst(m_sst.strings, m_sst.references);
    const qsizetype globalsSize = globals(QList<quint32>(sheetStreams.size(), 0), sst).size();
    QList<quint32> offsets;
    quint64 offset = quint64(globalsSize);
    for (const QByteArray& s : sheetStreams) {
        offsets.append(quint32(offset));
        offset += quint64(s.size());
    }
    if (offset > 0xFFFFFFFFull)
        throw XlsError("workbook stream exceeds 4 GB");
    QByteArray out = globals(offsets, sst);
    Q_ASSERT(out.size() == globalsSize);
    out.reserve(qsizetype(offset));
    for (QByteArray& s : sheetStreams) {
        out += s;
        s = QByteArray();
    }
    return out;
}

}  // namespace

QByteArray XlsWriter::write(const Workbook& book)
{
    return Writer(book).run();
}

}  // namespace lx::xls
