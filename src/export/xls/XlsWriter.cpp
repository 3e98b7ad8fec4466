/*
 * Serializes a Workbook into a BIFF8 workbook stream: a globals substream followed by one
 * worksheet substream per sheet. The anonymous Writer first validates the book, then for each
 * sheet builds the records before and after its cell table, numbers its texts into one shared
 * string table, and measures the cell table without building it. From those sizes it lays out the
 * globals with the BOUNDSHEET offsets. writeTo then streams the globals and each sheet in order,
 * producing each cell table in pieces as it goes, so the cell tables are never held whole in
 * memory. XlsWriter keeps a Writer behind Layout, so the total size is known before any byte is
 * written.
 */
#include "export/xls/XlsWriter.h"

#include "export/xls/BiffRecords.h"
#include "export/xls/Limits.h"
#include "export/xls/RecordIds.h"
#include "export/xls/SstWriter.h"
#include "export/xls/XlsError.h"

#include <QBuffer>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <span>
#include <vector>

namespace lx::xls {

using namespace lx::xls::biff;

namespace {

// ROW records are grouped in blocks of this many rows, and each block's ROW records are followed
// by the cell records of those rows.
constexpr int kRowsPerBlock = 32;

// Names a zero-based cell in A1 style for error messages, using base 26 with no zero digit: col 27
// gives c=28, then 'B' (27%26=1), then c=1 gives 'A', so "AB"; with row 4 the result is "AB5".
std::string cellName(int row, int col)
{
    std::string letters;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

// Every distinct text of the worksheets, numbered in order of first use, sheet by sheet and
// row by row.
class SharedStrings {
public:
    // Position in this list is the SST index, because each new text is appended at index
    // strings.size().
    QStringList strings;
    // Counts every text cell of every numbered sheet, repeats included, for SstWriter.
    quint32 references = 0;

    // The SST index of each text of `sheet`, for the texts its cells use (the others keep
    // kUnused); counts one reference per text cell.
    std::vector<quint32> number(const Sheet& sheet)
    {
        // Indexed by the sheet's own text number (c.value), so a repeated text within the sheet is
        // looked up in m_index only once; texts that no cell uses stay kUnused.
        std::vector<quint32> ofText(std::size_t(sheet.textCount()), kUnused);
        for (int row = 0; row < sheet.rowSpan(); ++row) {
            for (const StoredCell& c : sheet.rowCells(row)) {
                if (c.kind != StoredKind::Text)
                    continue;
                // Counted before the duplicate check so that every text cell adds one reference.
                ++references;
                quint32& at = ofText[c.value];
                if (at != kUnused)
                    continue;
                const QString& text = sheet.text(c.value);
                const auto it = m_index.constFind(text);
                if (it != m_index.cend()) {
                    at = it.value();
                } else {
                    at = quint32(strings.size());
                    m_index.insert(text, at);
                    strings.append(text);
                }
            }
        }
        return ofText;
    }

    static constexpr quint32 kUnused = 0xFFFFFFFF;

private:
    // Persists across number() calls, so an equal text on a later sheet reuses the SST index of
    // its first use.
    QHash<QString, quint32> m_index;
};

// Calls f(first, count) for the cells of a row that share one record: a run of adjacent
// blanks (MULBLANK, or BLANK for one), a run of adjacent numbers held as RK (MULRK, or RK
// for one), or any other single cell.
template <class F>
void forEachRecord(std::span<const StoredCell> cells, F f)
{
    // A run continues only while the kind stays the same and the columns are consecutive: RK cells
    // at columns 2, 3 and 5 give f(0,2) and then f(2,1).
    const std::size_t n = cells.size();
    for (std::size_t i = 0; i < n;) {
        std::size_t next = i + 1;
        const StoredKind kind = cells[i].kind;
        if (kind == StoredKind::Blank || kind == StoredKind::Rk)
            while (next < n && cells[next].kind == kind && cells[next].col == cells[next - 1].col + 1)
                ++next;
        f(i, next - i);
        i = next;
    }
}

// Bytes of the record for a run, counting the 4-byte record header: 3 adjacent blanks give a
// MULBLANK of 10+2*3=16, and 3 RK cells give a MULRK of 10+6*3=28. cellTableSize sums these, so
// they must equal what writeCellTable emits, or the BOUNDSHEET offsets and size() are wrong.
qint64 recordSize(StoredKind kind, std::size_t count)
{
    switch (kind) {
    case StoredKind::Blank: return count == 1 ? 10 : 10 + 2 * qint64(count);
    case StoredKind::Rk: return count == 1 ? 14 : 10 + 6 * qint64(count);
    case StoredKind::Double: return 18;
    case StoredKind::Text: return 14;
    case StoredKind::Boolean:
    case StoredKind::Error: return 12;
    }
    // Reached only for a kind that the switch does not list.
    return 0;
}

// Bytes a cell record takes at most: a NUMBER record.
constexpr qint64 kMaxBytesPerCell = 18;
// A ROW record including its header.
constexpr qint64 kRowRecordSize = 20;
// The cell table is handed to the device in pieces of about this size.
constexpr qint64 kPieceSize = qint64(64) * 1024;

class Writer {
public:
    explicit Writer(const Workbook& book);
    qint64 size() const { return m_size; }
    bool writeTo(QIODevice& device) const;

private:
    // head and tail are built in the constructor, while the cell table is only measured there and
    // produced in writeTo. sstOfText maps the sheet's text numbers to SST indexes for LABELSST.
    struct SheetPart {
        QByteArray head, tail;        // a worksheet's records around its cell table
        qint64 cellTableSize = 0;
        std::vector<quint32> sstOfText;
    };

    void validate() const;
    QByteArray globals(const QList<quint32>& sheetOffsets, const SstWriter& sst) const;
    QByteArray worksheetHead(const Sheet& sheet) const;
    QByteArray worksheetTail(const Sheet& sheet, int index) const;
    qint64 cellTableSize(const Sheet& sheet) const;
    bool writeCellTable(QIODevice& device, const Sheet& sheet, const SheetPart& part) const;
    static char* writeRowCells(char* p, int row, const Sheet& sheet, std::span<const StoredCell> cells,
                               const std::vector<quint32>& sstOfText);
    int activeSheet() const;
    // One past the last row with cells or settings.
    static int rowEnd(const Sheet& sheet);

    const Workbook& m_book;
    QByteArray m_globals;
    std::vector<SheetPart> m_sheets;
    qint64 m_size = 0;
};

// The first sheet whose view is active, or sheet 0 when none is.
int Writer::activeSheet() const
{
    for (qsizetype i = 0; i < m_book.sheets().size(); ++i)
        if (m_book.sheets()[i].view().active)
            return int(i);
    return 0;
}

// Row settings can lie past the last row with cells: with rowSpan 10 and settings for row 40, the
// result is 41.
int Writer::rowEnd(const Sheet& sheet)
{
    int end = sheet.rowSpan();
    if (!sheet.rows().empty())
        end = std::max(end, int(sheet.rows().rbegin()->first) + 1);
    return end;
}

// Runs before any layout, so any XF, font or sheet-name error throws before a byte is laid out.
// Sheet names are compared case-insensitively.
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
        for (int row = 0; row < sheet.rowSpan(); ++row)
            for (const StoredCell& c : sheet.rowCells(row))
                if (c.xf >= xfCount)
                    throw XlsError(where + " cell " + cellName(row, c.col) + " names XF " + std::to_string(c.xf)
                                   + " but the workbook has " + std::to_string(xfCount));
    }
}

QByteArray Writer::globals(const QList<quint32>& sheetOffsets, const SstWriter& sst) const
{
    const QList<Sheet>& sheets = m_book.sheets();
    // Counts the sheets marked selected; WINDOW1 is then given at least 1.
    quint16 selected = 0;
    for (const Sheet& s : sheets)
        selected += s.view().selected ? 1 : 0;

    QByteArray out;
    out += bofRecord(rid::kBofGlobals);
    out += codePageRecord();
    out += window1Record(m_book.window1(), quint16(activeSheet()), std::max<quint16>(selected, 1));
    out += dateModeRecord(m_book.date1904());
    for (const Font& f : m_book.fontRecords())
        out += fontRecord(f);
    for (auto it = m_book.formats().cbegin(); it != m_book.formats().cend(); ++it)
        out += formatRecord(it.key(), it.value());
    for (const Xf& xf : m_book.xfs())
        out += xfRecord(xf);
    for (const NamedStyle& s : m_book.styles())
        out += styleRecord(s);
    // PALETTE is written only when the palette differs from the default.
    if (m_book.palette() != defaultPalette())
        out += paletteRecord(m_book.palette());
    // The globals start at stream offset 0, so the offsets passed here are absolute positions in
    // the stream.
    for (qsizetype i = 0; i < sheets.size(); ++i)
        out += boundSheetRecord(sheetOffsets.value(i), sheets[i].visibility(), sheets[i].name());
    // The SST's position within the globals, and so within the stream, which EXTSST needs.
    const quint32 sstOffset = quint32(out.size());
    out += sst.records();
    out += sst.extSstRecord(sstOffset);
    out += eofRecord();
    return out;
}

// The size of the cell table: ROW records in blocks of 32 rows, each block followed by the
// cell records of its rows.
qint64 Writer::cellTableSize(const Sheet& sheet) const
{
    // Uses the same skip rule as writeCellTable: a row with neither cells nor settings gets no ROW
    // record. A row holding 3 adjacent blanks and one double counts 20+16+18=54.
    qint64 size = 0;
    const auto& infos = sheet.rows();
    for (int row = 0, end = rowEnd(sheet); row < end; ++row) {
        const std::span<const StoredCell> cells = sheet.rowCells(row);
        if (cells.empty() && infos.find(quint16(row)) == infos.end())
            continue;
        size += kRowRecordSize;
        forEachRecord(cells, [&](std::size_t first, std::size_t count) { size += recordSize(cells[first].kind, count); });
    }
    return size;
}

// The run arrays are sized kMaxColumns because a run lies within one row. Each write function
// returns p advanced past its record.
char* Writer::writeRowCells(char* p, int row, const Sheet& sheet, std::span<const StoredCell> cells,
                            const std::vector<quint32>& sstOfText)
{
    const quint16 r = quint16(row);
    forEachRecord(cells, [&](std::size_t first, std::size_t count) {
        const StoredCell& c = cells[first];
        quint16 xfs[kMaxColumns];
        quint32 rks[kMaxColumns];
        switch (c.kind) {
        case StoredKind::Blank:
            if (count == 1) {
                p = writeBlankRecord(p, r, c.col, c.xf);
                break;
            }
            for (std::size_t i = 0; i < count; ++i)
                xfs[i] = cells[first + i].xf;
            p = writeMulBlankRecord(p, r, c.col, xfs, int(count));
            break;
        case StoredKind::Rk:
            if (count == 1) {
                p = writeRkRecord(p, r, c.col, c.xf, c.value);
                break;
            }
            for (std::size_t i = 0; i < count; ++i) {
                xfs[i] = cells[first + i].xf;
                rks[i] = cells[first + i].value;
            }
            p = writeMulRkRecord(p, r, c.col, xfs, rks, int(count));
            break;
        case StoredKind::Double: p = writeNumberRecord(p, r, c.col, c.xf, sheet.number(c.value)); break;
        case StoredKind::Text: p = writeLabelSstRecord(p, r, c.col, c.xf, sstOfText[c.value]); break;
        case StoredKind::Boolean: p = writeBoolErrRecord(p, r, c.col, c.xf, quint8(c.value), false); break;
        case StoredKind::Error: p = writeBoolErrRecord(p, r, c.col, c.xf, quint8(c.value), true); break;
        }
    });
    return p;
}

// For each block, the buffer is grown to an upper bound, the ROW records and then the cell records
// are written, and the buffer is cut back to the bytes actually used. With end=70 the blocks start
// at rows 0, 32 and 64, and the last one stops at 70.
bool Writer::writeCellTable(QIODevice& device, const Sheet& sheet, const SheetPart& part) const
{
    RowInfo defaultRow;
    defaultRow.height = sheet.defaults().rowHeight;
    const auto& infos = sheet.rows();
    QByteArray piece;
    // Returns false at the first short write to the device.
    for (int block = 0, end = rowEnd(sheet); block < end; block += kRowsPerBlock) {
        const int blockEnd = std::min(end, block + kRowsPerBlock);
        // Room for every record of the block.
        qint64 room = 0;
        for (int row = block; row < blockEnd; ++row)
            room += kRowRecordSize + kMaxBytesPerCell * qint64(sheet.rowCells(row).size());
        const qsizetype start = piece.size();
        piece.resize(start + room);
        // Taken after resize because resize may move the buffer.
        char* const begin = piece.data();
        char* p = begin + start;
        for (int row = block; row < blockEnd; ++row) {
            const std::span<const StoredCell> cells = sheet.rowCells(row);
            const auto info = infos.find(quint16(row));
            if (cells.empty() && info == infos.end())
                continue;
            const quint16 firstCol = cells.empty() ? 0 : cells.front().col;
            const quint16 lastColPlus1 = cells.empty() ? 0 : cells.back().col + 1;
            // A row with settings but no cells gets a zero column range, and a row with cells but
            // no settings gets the default row height.
            p = writeRowRecord(p, quint16(row), firstCol, lastColPlus1, info != infos.end() ? info->second : defaultRow);
        }
        // Rows are not skipped here because an empty span writes nothing.
        for (int row = block; row < blockEnd; ++row)
            p = writeRowCells(p, row, sheet, sheet.rowCells(row), part.sstOfText);
        piece.truncate(p - begin);
        // The buffer is flushed once it reaches 64 KiB or at the last block, so pieces are a
        // little over kPieceSize at most by one block.
        if (piece.size() >= kPieceSize || blockEnd == end) {
            if (device.write(piece) != piece.size())
                return false;
            piece.truncate(0);
        }
    }
    return true;
}

// The records of a worksheet before its cell table: from BOF to DIMENSIONS.
QByteArray Writer::worksheetHead(const Sheet& sheet) const
{
    const PageSetup& page = sheet.pageSetup();
    const SheetDefaults& defaults = sheet.defaults();

    QByteArray out;
    out += bofRecord(rid::kBofWorksheet);
    out += printHeadersRecord(page.printHeadings);
    out += printGridlinesRecord(page.printGridlines);
    out += gridSetRecord(page.gridSet);
    out += defaultRowHeightRecord(defaults.rowHeightFlags, defaults.rowHeight);
    out += wsBoolRecord(defaults.wsBool);
    out += headerRecord(page.header);
    out += footerRecord(page.footer);
    out += leftMarginRecord(page.leftMargin);
    out += rightMarginRecord(page.rightMargin);
    out += topMarginRecord(page.topMargin);
    out += bottomMarginRecord(page.bottomMargin);
    out += setupRecord(page);
    out += defColWidthRecord(defaults.columnWidth);
    for (const ColumnInfo& c : sheet.columns())
        out += colInfoRecord(c);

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
        out += dimensionsRecord(0, 0, 0, 0);
    else
        out += dimensionsRecord(quint32(firstRow), quint32(lastRow + 1), quint16(firstCol), quint16(lastCol + 1));
    return out;
}

// The records of a worksheet after its cell table: to EOF.
QByteArray Writer::worksheetTail(const Sheet& sheet, int index) const
{
    const SheetDefaults& defaults = sheet.defaults();
    QByteArray out;

    // A workbook shows one sheet: when none is marked active, the first one is.
    SheetView view = sheet.view();
    if (index == activeSheet()) {
        view.active = true;
        view.selected = true;
    }
    out += window2Record(view);
    quint8 pane = Pane::kTopLeft;
    quint16 row = view.topRow, col = view.leftCol;
    if (view.pane) {
        out += paneRecord(*view.pane);
        pane = view.pane->activePane;
        if (pane == Pane::kBottomRight || pane == Pane::kBottomLeft)
            row = view.pane->topRow;
        if (pane == Pane::kBottomRight || pane == Pane::kTopRight)
            col = view.pane->leftCol;
    }
    out += selectionRecord(pane, row, col);
    // STANDARDWIDTH is written only when the sheet sets it.
    if (defaults.standardWidth)
        out += standardWidthRecord(*defaults.standardWidth);
    out += eofRecord();
    return out;
}


// Sheet substreams are measured first so that their sizes give the BOUNDSHEET offsets; the
// globals are then laid out once with placeholder offsets to learn their size (which the
// offsets do not change) and once more with the real offsets.
Writer::Writer(const Workbook& book) : m_book(book)
{
    validate();
    // One table is used for all sheets, and number() runs on each sheet in index order, so the SST
    // is complete before SstWriter is built from it.
    SharedStrings sst;
    QList<qint64> sheetSizes;
    for (qsizetype i = 0; i < m_book.sheets().size(); ++i) {
        const Sheet& sheet = m_book.sheets()[i];
        SheetPart part;
        part.head = worksheetHead(sheet);
        part.sstOfText = sst.number(sheet);
        part.cellTableSize = cellTableSize(sheet);
        part.tail = worksheetTail(sheet, int(i));
        sheetSizes.append(part.head.size() + part.cellTableSize + part.tail.size());
        m_sheets.push_back(std::move(part));
    }
    const SstWriter sstRecords(sst.strings, sst.references);
    // Zero offsets stand in for the real ones, since the offset values do not change the size of
    // the globals.
    const qsizetype globalsSize = globals(QList<quint32>(sheetSizes.size(), 0), sstRecords).size();
    QList<quint32> offsets;
    quint64 offset = quint64(globalsSize);
    for (qint64 size : sheetSizes) {
        offsets.append(quint32(offset));
        offset += quint64(size);
    }
    // BOUNDSHEET offsets are 32-bit, so every sheet must start below 4 GB.
    if (offset > 0xFFFFFFFFull)
        throw XlsError("workbook stream exceeds 4 GB");
    m_globals = globals(offsets, sstRecords);
    // The second layout must match the measured size, or every offset would be shifted.
    Q_ASSERT(m_globals.size() == globalsSize);
    m_size = qint64(offset);
}

// Writes in the same order the offsets were computed: the globals, then for each sheet in index
// order its head, its cell table and its tail.
bool Writer::writeTo(QIODevice& device) const
{
    if (device.write(m_globals) != m_globals.size())
        return false;
    for (qsizetype i = 0; i < m_book.sheets().size(); ++i) {
        const Sheet& sheet = m_book.sheets()[i];
        const SheetPart& part = m_sheets[std::size_t(i)];
        if (device.write(part.head) != part.head.size() || !writeCellTable(device, sheet, part)
            || device.write(part.tail) != part.tail.size())
            return false;
    }
    return true;
}

}  // namespace

// Holds the Writer so that callers of XlsWriter see only size() and writeTo().
struct XlsWriter::Layout {
    explicit Layout(const Workbook& book) : writer(book) {}
    Writer writer;
};

XlsWriter::XlsWriter(const Workbook& book) : m_layout(std::make_unique<Layout>(book)) {}

XlsWriter::~XlsWriter() = default;

qint64 XlsWriter::size() const { return m_layout->writer.size(); }

bool XlsWriter::writeTo(QIODevice& device) const { return m_layout->writer.writeTo(device); }

// Reserves the exact stream size up front, and the assertion checks that the bytes written match
// the computed layout.
QByteArray XlsWriter::write(const Workbook& book)
{
    const XlsWriter writer(book);
    QByteArray stream;
    stream.reserve(writer.size());
    QBuffer buffer(&stream);
    buffer.open(QIODevice::WriteOnly);
    writer.writeTo(buffer);
    Q_ASSERT(stream.size() == writer.size());
    return stream;
}

}  // namespace lx::xls
