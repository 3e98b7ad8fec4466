/*
 * Turns a BIFF8 workbook stream into a Workbook. run() first reads the globals substream from
 * offset 0, filling the formatting tables, the shared strings and the list of BOUNDSHEET entries.
 * Only then does it visit each sheet at its recorded offset, because cell checks need the XF table
 * and LABELSST needs the strings. Worksheets are decoded record by record, other sheet types are
 * kept as raw bytes, and records neither decoded nor dropped are kept with the slot of the last
 * recognised record. Every failure is thrown as XlsError.
 */
#include "export/xls/XlsReader.h"

#include "export/bytes/LittleEndian.h"
#include "export/xls/BiffRecords.h"
#include "export/xls/Limits.h"
#include "export/xls/RecordIds.h"
#include "export/xls/RecordReader.h"
#include "export/xls/XlsError.h"

#include <QStringList>

#include <cstdio>
#include <cstring>
#include <optional>

namespace lx::xls {

using namespace lx::bytes;

namespace {

// Formats an id or version for messages, so 0xAB becomes "0x00AB"; the buffer holds the six
// characters and the terminator.
std::string Hex4(quint16 v)
{
    char b[8];
    std::snprintf(b, sizeof b, "0x%04X", v);
    return b;
}

// body excludes the 4-byte header; offset is the header's position in the stream.
struct RawRecord {
    quint16 id = 0;
    QByteArray body;
    qsizetype offset = 0;
};

// Walks the records of the workbook stream from a given offset.
class Cursor {
public:
    // Keeps a reference to the stream, which must outlive the cursor.
    Cursor(const QByteArray& stream, qsizetype pos) : m_stream(stream), m_pos(pos) {}

    // A tail of 1 to 3 bytes counts as the end, since no header fits in it.
    bool atEnd() const { return m_pos + 4 > m_stream.size(); }
    qsizetype pos() const { return m_pos; }
    std::optional<quint16> peekId() const
    {
        // At the end it returns nullopt, so gather() stops instead of reading.
        return atEnd() ? std::nullopt : std::optional<quint16>(GetU16(m_stream.constData() + m_pos));
    }
    RawRecord next()
    {
        if (atEnd())
            throw XlsError("workbook stream ends inside a record header at offset " + std::to_string(m_pos));
        RawRecord r;
        r.offset = m_pos;
        r.id = GetU16(m_stream.constData() + m_pos);
        const quint16 length = GetU16(m_stream.constData() + m_pos + 2);
        // For example, a header at 100 with length 20 in a 110-byte stream runs 14 bytes past the
        // end.
        if (m_pos + 4 + length > m_stream.size())
            throw XlsError("record " + Hex4(r.id) + " at offset " + std::to_string(m_pos) + " runs "
                           + std::to_string(m_pos + 4 + length - m_stream.size()) + " bytes past the end of the stream");
        r.body = m_stream.mid(m_pos + 4, length);
        m_pos += 4 + length;
        return r;
    }

private:
    const QByteArray& m_stream;
    qsizetype m_pos;
};

// offset is where the sheet's BOF header starts in the stream.
struct BoundSheet {
    quint32 offset;
    quint8 visibility;
    quint8 type;
    QString name;
};

class Reader {
public:
    explicit Reader(const QByteArray& stream) : m_stream(stream) {}
    Workbook run();

private:
    RecordReader gather(const RawRecord& first, Cursor& c) const;
    void checkBof(const RawRecord& bof, quint16 expectedType, const std::string& where) const;
    void readGlobals();
    void readWorksheet(Sheet& sheet, Cursor& c);
    QByteArray rawSubstream(Cursor& c, const RawRecord& bof) const;
    void keepNested(QList<KeptRecord>& kept, quint8 slot, const RawRecord& bof, Cursor& c) const;
    quint16 checkedXf(quint16 xf, const std::string& where) const;

    const QByteArray& m_stream;
    Workbook m_book = Workbook::blank();
    // The strings of the SST, indexed by LABELSST cells.
    QStringList m_sst;
    QList<BoundSheet> m_boundSheets;
};

// Consumes every CONTINUE that directly follows. Even records that are dropped must go through
// gather(); otherwise their CONTINUEs would reach the default branch and be kept as records of
// their own.
RecordReader Reader::gather(const RawRecord& first, Cursor& c) const
{
    QList<QByteArray> parts{first.body};
    while (c.peekId() == rid::kContinue)
        parts.append(c.next().body);
    return RecordReader(first.id, parts);
}

void Reader::checkBof(const RawRecord& bof, quint16 expectedType, const std::string& where) const
{
    // These are BOF ids of older BIFF versions, recognised only to give a clearer message.
    if (bof.id == 0x0009 || bof.id == 0x0209 || bof.id == 0x0409)
        throw XlsError(where + ": Excel 2.x-4.x files are not supported, only Excel 97-2003 (BIFF8)");
    if (bof.id != rid::kBof)
        throw XlsError(where + ": expected a BOF record, found record " + Hex4(bof.id));
    if (bof.body.size() < 4)
        throw XlsError(where + ": BOF record is too short");
    const quint16 version = GetU16(bof.body.constData());
    const quint16 type = GetU16(bof.body.constData() + 2);
    if (version == 0x0500)
        throw XlsError(where + ": Excel 5.0/95 (BIFF5) files are not supported, only Excel 97-2003 (BIFF8)");
    if (version != rid::kBiff8Version)
        throw XlsError(where + ": BIFF version " + Hex4(version) + " is not supported, only BIFF8 (0x0600)");
    if (type != expectedType)
        throw XlsError(where + ": substream type " + Hex4(type) + " where " + Hex4(expectedType) + " was expected");
}

quint16 Reader::checkedXf(quint16 xf, const std::string& where) const
{
    // XF indices are checked against the table read from the globals, so this only works after
    // readGlobals().
    if (xf >= m_book.xfs().size())
        throw XlsError(where + " names XF " + std::to_string(xf) + " but the workbook has "
                       + std::to_string(m_book.xfs().size()));
    return xf;
}

// Fields are read in record order, and the byte after the charset is read and dropped. Option bits
// other than 1, 3, 4 and 5 are not kept.
Font ReadFont(RecordReader& r)
{
    Font f;
    f.height = r.u16();
    const quint16 options = r.u16();
    f.italic = options & 0x02;
    f.strikeout = options & 0x08;
    f.outline = options & 0x10;
    f.shadow = options & 0x20;
    f.colourIndex = r.u16();
    f.weight = r.u16();
    f.escapement = r.u16();
    f.underline = r.u8();
    f.family = r.u8();
    f.charset = r.u8();
    r.u8();
    f.name = r.string8();
    return f;
}

Xf ReadXf(RecordReader& r)
{
    Xf xf;
    xf.fontIndex = r.u16();
    xf.formatIndex = r.u16();
    // Bits 0-3 are the protection, style and prefix flags; bits 4-15 are the parent XF.
    const quint16 type = r.u16();
    xf.locked = type & 0x0001;
    xf.hidden = type & 0x0002;
    xf.isStyle = type & 0x0004;
    xf.lotusPrefix = type & 0x0008;
    xf.parent = type >> 4;
    // The low 3 bits are the horizontal alignment, bit 3 is wrap, bits 4-6 are the vertical
    // alignment and bit 7 is justify-last.
    const quint8 align = r.u8();
    xf.hAlign = HAlign(align & 0x07);
    xf.wrap = align & 0x08;
    xf.vAlign = VAlign((align >> 4) & 0x07);
    xf.justifyLast = align & 0x80;
    xf.rotation = r.u8();
    xf.textFlags = r.u8();
    xf.usedAttributes = r.u8();
    xf.border = r.u32();
    xf.borderFill = r.u32();
    xf.fillColours = r.u16();
    return xf;
}

void Reader::readGlobals()
{
    Cursor c(m_stream, 0);
    // A stream of fewer than 4 bytes counts as empty.
    if (c.atEnd())
        throw XlsError("workbook stream is empty");
    checkBof(c.next(), rid::kBofGlobals, "workbook stream");
    // Unrecognised records are kept tagged with the group of the most recent record that set slot;
    // records that are only gathered, such as TABID, leave it unchanged.
    GlobalSlot slot = GlobalSlot::Bof;
    for (;;) {
        if (c.atEnd())
            throw XlsError("workbook globals have no EOF record");
        const RawRecord rec = c.next();
        switch (rec.id) {
        case rid::kEof:
            return;
        case rid::kFilePass:
            throw XlsError("the workbook is encrypted (password protected); encrypted files are not supported");
        case rid::kBof:
            throw XlsError("BOF record at offset " + std::to_string(rec.offset) + " inside the workbook globals");
        case rid::kCodePage:  // BIFF8 strings are Unicode whatever it says
            gather(rec, c);
            slot = GlobalSlot::CodePage;
            break;
        case rid::kTabId:
            gather(rec, c);
            break;
        case rid::kWindow1: {
            RecordReader r = gather(rec, c);
            Window1& w = m_book.window1();
            w.x = r.u16();
            w.y = r.u16();
            w.width = r.u16();
            w.height = r.u16();
            w.options = r.u16();
            r.u16();  // active tab: taken from the sheets' WINDOW2
            w.firstTab = r.u16();
            r.u16();  // selected tab count: likewise
            w.tabRatio = r.u16();
            slot = GlobalSlot::Window1;
            break;
        }
        case rid::kDateMode: {
            RecordReader r = gather(rec, c);
            // Only 1 selects the 1904 system; any other value means 1900.
            m_book.setDate1904(r.u16() == 1);
            slot = GlobalSlot::DateMode;
            break;
        }
        case rid::kFont: {
            RecordReader r = gather(rec, c);
            // Fonts are appended in file order, so position p holds font index
            // fontIndexOfRecord(p).
            m_book.fontRecords().append(ReadFont(r));
            slot = GlobalSlot::Fonts;
            break;
        }
        case rid::kFormat: {
            RecordReader r = gather(rec, c);
            const quint16 index = r.u16();
            // A repeated index replaces the earlier code.
            m_book.formats().insert(index, r.string16());
            slot = GlobalSlot::Formats;
            break;
        }
        case rid::kXf: {
            RecordReader r = gather(rec, c);
            // The XF index of each record is its position in file order.
            m_book.xfs().append(ReadXf(r));
            slot = GlobalSlot::Xfs;
            break;
        }
        case rid::kStyle: {
            RecordReader r = gather(rec, c);
            NamedStyle s;
            const quint16 xf = r.u16();
            // The low 12 bits are the XF, and bit 15 marks a built-in style, which carries an id
            // and an outline level instead of a name.
            s.xfIndex = xf & 0x0FFF;
            s.builtIn = xf & 0x8000;
            if (s.builtIn) {
                s.builtInId = r.u8();
                s.outlineLevel = r.u8();
            } else {
                s.outlineLevel = 0;
                s.name = r.string16();
            }
            m_book.styles().append(s);
            slot = GlobalSlot::Styles;
            break;
        }
        case rid::kPalette: {
            RecordReader r = gather(rec, c);
            const quint16 count = r.u16();
            // Colours fill palette entries from 0 upward, each packed as 0xRRGGBB with the fourth
            // byte ignored; bytes FF 80 00 give 0xFF8000. Entries past count keep their values.
            if (count > kPaletteSize)
                throw XlsError("PALETTE record has " + std::to_string(count) + " colours, more than 56");
            for (quint16 i = 0; i < count; ++i) {
                const quint32 red = r.u8(), green = r.u8(), blue = r.u8();
                r.u8();
                m_book.palette()[i] = (red << 16) | (green << 8) | blue;
            }
            slot = GlobalSlot::Palette;
            break;
        }
        case rid::kBoundSheet: {
            RecordReader r = gather(rec, c);
            BoundSheet b;
            b.offset = r.u32();
            b.visibility = r.u8();
            b.type = r.u8();
            b.name = r.string8();
            m_boundSheets.append(b);
            slot = GlobalSlot::BoundSheets;
            break;
        }
        case rid::kSst: {
            RecordReader r = gather(rec, c);
            r.u32();  // total references
            const quint32 unique = r.u32();
            // Each string takes at least 3 bytes, so the reservation is capped by what remains,
            // whatever the unique count claims.
            m_sst.reserve(std::min<qsizetype>(unique, r.remaining() / 3));
            for (quint32 i = 0; i < unique; ++i)
                m_sst.append(r.string16());
            slot = GlobalSlot::Sst;
            break;
        }
        // EXTSST is dropped and shares the SST's slot.
        case rid::kExtSst:
            gather(rec, c);
            slot = GlobalSlot::Sst;
            break;
        default:
            m_book.keptRecords().append({quint8(slot), rec.id, rec.body});
        }
    }
}

// A substream nested in a worksheet (an embedded chart): kept record by record up to its EOF.
void Reader::keepNested(QList<KeptRecord>& kept, quint8 slot, const RawRecord& bof, Cursor& c) const
{
    // depth counts nested BOF/EOF pairs. Every record up to and including the matching EOF is kept
    // with the same slot.
    kept.append({slot, bof.id, bof.body});
    int depth = 1;
    while (depth > 0) {
        if (c.atEnd())
            throw XlsError("embedded substream starting at offset " + std::to_string(bof.offset) + " has no EOF record");
        const RawRecord r = c.next();
        depth += r.id == rid::kBof ? 1 : r.id == rid::kEof ? -1 : 0;
        kept.append({slot, r.id, r.body});
    }
}

// Returns the bytes from the BOF header through the matching EOF, inclusive; the cursor stops just
// after it.
QByteArray Reader::rawSubstream(Cursor& c, const RawRecord& bof) const
{
    int depth = 1;
    while (depth > 0) {
        if (c.atEnd())
            throw XlsError("sheet substream starting at offset " + std::to_string(bof.offset) + " has no EOF record");
        const RawRecord r = c.next();
        depth += r.id == rid::kBof ? 1 : r.id == rid::kEof ? -1 : 0;
    }
    return m_stream.mid(bof.offset, c.pos() - bof.offset);
}

void Reader::readWorksheet(Sheet& sheet, Cursor& c)
{
    const std::string where = "sheet \"" + sheet.name().toStdString() + "\"";
    QList<KeptRecord>& kept = sheet.keptRecords();
    PageSetup& page = sheet.pageSetup();
    SheetDefaults& defaults = sheet.defaults();
    SheetView& view = sheet.view();
    // What a missing record means.
    page.leftMargin = page.rightMargin = 0.75;
    page.topMargin = page.bottomMargin = 1.0;
    page.options = PageSetup::kPortrait | PageSetup::kNotInitialised;
    page.gridSet = false;

    SheetSlot slot = SheetSlot::Bof;
    int pendingRow = -1, pendingCol = -1;  // formula cell whose text follows in a STRING record

    // Reads the row, column and XF that start every single-cell record; rows appear 1-based in
    // messages.
    auto cellStart = [&](RecordReader& r, int& row, int& col) -> quint16 {
        row = r.u16();
        col = r.u16();
        if (col >= kMaxColumns)
            throw XlsError(where + ": cell in column " + std::to_string(col) + ", past the last column 255");
        return checkedXf(r.u16(), where + " cell at row " + std::to_string(row + 1));
    };

    for (;;) {
        if (c.atEnd())
            throw XlsError(where + " has no EOF record");
        const RawRecord rec = c.next();
        if (rec.id == rid::kEof)
            return;
        // A BOF inside a worksheet opens a nested substream, which is kept whole under the current
        // slot rather than decoded.
        if (rec.id == rid::kBof) {
            keepNested(kept, quint8(slot), rec, c);
            continue;
        }
        // Any record other than STRING drops the pending formula, so a STRING only fills a formula
        // cell directly before it.
        if (rec.id != rid::kString)
            pendingRow = -1;
        switch (rec.id) {
        case rid::kIndex:
        case rid::kDimensions:
        case rid::kDbCell:
        case rid::kShrFmla:
        case rid::kArray:
        case rid::kTable:
            // These records are consumed with their CONTINUE records and dropped.
            gather(rec, c);
            break;
        case rid::kPrintHeaders:
        case rid::kPrintGridlines:
        case rid::kGridSet: {
            RecordReader r = gather(rec, c);
            // Any nonzero value turns the flag on, and the id picks which of the three flags takes
            // it.
            const bool on = r.u16() != 0;
            (rec.id == rid::kPrintHeaders ? page.printHeadings : rec.id == rid::kPrintGridlines ? page.printGridlines : page.gridSet) = on;
            slot = SheetSlot::PrintFlags;
            break;
        }
        case rid::kDefaultRowHeight: {
            RecordReader r = gather(rec, c);
            // The flags come before the height in the record.
            defaults.rowHeightFlags = r.u16();
            defaults.rowHeight = r.u16();
            slot = SheetSlot::Defaults;
            break;
        }
        case rid::kWsBool: {
            RecordReader r = gather(rec, c);
            defaults.wsBool = r.u16();
            slot = SheetSlot::Defaults;
            break;
        }
        case rid::kHeader:
        case rid::kFooter: {
            // A header or footer record with an empty body reads as an empty string.
            RecordReader r = gather(rec, c);
            (rec.id == rid::kHeader ? page.header : page.footer) = r.atEnd() ? QString() : r.string16();
            slot = SheetSlot::HeaderFooter;
            break;
        }
        case rid::kLeftMargin:
        case rid::kRightMargin:
        case rid::kTopMargin:
        case rid::kBottomMargin: {
            RecordReader r = gather(rec, c);
            // All four margin records share one branch, and the id picks which field takes the
            // double.
            const double v = r.f64();
            (rec.id == rid::kLeftMargin    ? page.leftMargin
             : rec.id == rid::kRightMargin ? page.rightMargin
             : rec.id == rid::kTopMargin   ? page.topMargin
                                           : page.bottomMargin) = v;
            slot = SheetSlot::Margins;
            break;
        }
        case rid::kSetup: {
            RecordReader r = gather(rec, c);
            page.paperSize = r.u16();
            page.scale = r.u16();
            page.firstPageNumber = r.u16();
            page.fitWidth = r.u16();
            page.fitHeight = r.u16();
            // Replaces the kNotInitialised default set above, so a sheet with a SETUP record keeps
            // exactly the stored options.
            page.options = r.u16();
            page.horizontalDpi = r.u16();
            page.verticalDpi = r.u16();
            page.headerMargin = r.f64();
            page.footerMargin = r.f64();
            page.copies = r.u16();
            slot = SheetSlot::Setup;
            break;
        }
        case rid::kDefColWidth: {
            RecordReader r = gather(rec, c);
            defaults.columnWidth = r.u16();
            slot = SheetSlot::Columns;
            break;
        }
        case rid::kColInfo: {
            RecordReader r = gather(rec, c);
            ColumnInfo info;
            info.first = r.u16();
            info.last = r.u16();
            info.width = r.u16();
            // The XF is checked before the range, so a bad XF is reported first.
            info.xf = checkedXf(r.u16(), where + " COLINFO");
            info.options = r.u16();
            // A range that is reversed or starts past the last column is rejected; only last is
            // clamped.
            if (info.first > info.last || info.first >= kMaxColumns)
                throw XlsError(where + ": COLINFO for columns " + std::to_string(info.first) + ".."
                               + std::to_string(info.last));
            info.last = std::min<quint16>(info.last, kMaxColumns - 1);  // Excel writes 256 for "to the end"
            sheet.columns().append(info);
            slot = SheetSlot::Columns;
            break;
        }
        case rid::kStandardWidth: {
            RecordReader r = gather(rec, c);
            defaults.standardWidth = r.u16();
            slot = SheetSlot::StandardWidth;
            break;
        }
        case rid::kRow: {
            RecordReader r = gather(rec, c);
            const quint16 row = r.u16();
            r.skip(4);  // column span, recomputed on writing
            RowInfo info;
            info.height = r.u16();
            r.skip(4);
            info.flags = r.u32();
            // The XF is checked only when the flags say the row has one.
            if (info.hasXf())
                checkedXf(info.xf(), where + " row " + std::to_string(row + 1));
            // A row with the default height and only kAlwaysSet in its flags is not stored.
            if (info.height != defaults.rowHeight || info.flags != RowInfo::kAlwaysSet)
                sheet.rows()[row] = info;
            slot = SheetSlot::Cells;
            break;
        }
        case rid::kNumber:
        case rid::kRk:
        case rid::kBlank:
        case rid::kBoolErr:
        case rid::kLabelSst:
        case rid::kLabel:
        case rid::kRString: {
            RecordReader r = gather(rec, c);
            int row, col;
            const quint16 xf = cellStart(r, row, col);
            // The cell starts as blank, which is what a BLANK record stays.
            Cell cell = Cell::blank(xf);
            if (rec.id == rid::kNumber) {
                // NUMBER holds the double directly, while RK holds a packed number that DecodeRk
                // expands.
                cell = Cell::ofNumber(r.f64(), xf);
            } else if (rec.id == rid::kRk) {
                cell = Cell::ofNumber(biff::DecodeRk(r.u32()), xf);
            } else if (rec.id == rid::kBoolErr) {
                const quint8 value = r.u8();
                // BOOLERR holds the value, then a flag: a nonzero flag makes the value an error
                // code; otherwise it is a boolean.
                cell = r.u8() ? Cell::ofError(value, xf) : Cell::ofBoolean(value != 0, xf);
            } else if (rec.id == rid::kLabelSst) {
                const quint32 index = r.u32();
                if (index >= quint32(m_sst.size()))
                    throw XlsError(where + ": LABELSST names string " + std::to_string(index) + " but the SST has "
                                   + std::to_string(m_sst.size()));
                cell = Cell::ofText(m_sst[index], xf);
            } else if (rec.id == rid::kLabel || rec.id == rid::kRString) {
                // Only the text is read; anything after it in the body is left unread.
                cell = Cell::ofText(r.string16(), xf);
            }
            sheet.setCell(row, col, cell);
            slot = SheetSlot::Cells;
            break;
        }
        case rid::kMulRk:
        case rid::kMulBlank: {
            RecordReader r = gather(rec, c);
            const int row = r.u16();
            const int firstCol = r.u16();
            const qsizetype itemSize = rec.id == rid::kMulRk ? 6 : 2;
            // After the row and first column, the body holds the cells and a trailing last-column
            // u16. For example, 20 bytes left in a MULRK give 18 / 6 = 3 cells, and the last
            // column must be firstCol + 2.
            const qsizetype items = (r.remaining() - 2) / itemSize;
            if (items < 1 || (r.remaining() - 2) % itemSize != 0)
                throw XlsError(where + ": " + Hex4(rec.id) + " record of " + std::to_string(rec.body.size())
                               + " bytes does not hold whole cells");
            for (qsizetype i = 0; i < items; ++i) {
                const int col = firstCol + int(i);
                if (col >= kMaxColumns)
                    throw XlsError(where + ": cell in column " + std::to_string(col) + ", past the last column 255");
                const quint16 xf = checkedXf(r.u16(), where + " cell at row " + std::to_string(row + 1));
                // Each MULRK item is an XF followed by an RK value, while a MULBLANK item is just
                // the XF.
                sheet.setCell(row, col, rec.id == rid::kMulRk ? Cell::ofNumber(biff::DecodeRk(r.u32()), xf) : Cell::blank(xf));
            }
            if (r.u16() != firstCol + items - 1)
                throw XlsError(where + ": " + Hex4(rec.id) + " record's last column does not match its cells");
            slot = SheetSlot::Cells;
            break;
        }
        case rid::kFormula: {
            RecordReader r = gather(rec, c);
            int row, col;
            const quint16 xf = cellStart(r, row, col);
            char value[8];
            for (char& b : value)
                b = char(r.u8());
            // The 8-byte result is a double unless bytes 6-7 are 0xFFFF. In that case byte 0 picks
            // string (0), boolean (1) or error (2), with the value in byte 2, and any other kind
            // leaves empty text.
            if (GetU16(value + 6) != 0xFFFF) {
                sheet.setCell(row, col, Cell::ofNumber(GetF64(value), xf));
            } else if (value[0] == 0) {
                sheet.setCell(row, col, Cell::ofText(QString(), xf));
                // The text arrives in the STRING record that follows.
                pendingRow = row;
                pendingCol = col;
            } else if (value[0] == 1) {
                sheet.setCell(row, col, Cell::ofBoolean(value[2] != 0, xf));
            } else if (value[0] == 2) {
                sheet.setCell(row, col, Cell::ofError(quint8(value[2]), xf));
            } else {
                sheet.setCell(row, col, Cell::ofText(QString(), xf));
            }
            slot = SheetSlot::Cells;
            break;
        }
        case rid::kString: {
            RecordReader r = gather(rec, c);
            if (pendingRow >= 0) {
                // The pending cell exists, since the FORMULA branch set it before recording its
                // position.
                const quint16 xf = sheet.cell(pendingRow, pendingCol)->xf;
                sheet.setCell(pendingRow, pendingCol, Cell::ofText(r.string16(), xf));
                pendingRow = -1;
            }
            break;
        }
        case rid::kWindow2: {
            RecordReader r = gather(rec, c);
            const quint16 o = r.u16();
            // WINDOW2 option bits map one to one onto the view flags, bit 0 first.
            view.showFormulas = o & 0x0001;
            view.showGridlines = o & 0x0002;
            view.showHeadings = o & 0x0004;
            view.frozen = o & 0x0008;
            view.showZeros = o & 0x0010;
            view.defaultGridColour = o & 0x0020;
            view.rightToLeft = o & 0x0040;
            view.showOutline = o & 0x0080;
            view.frozenNoSplit = o & 0x0100;
            view.selected = o & 0x0200;
            view.active = o & 0x0400;
            view.pageBreakPreview = o & 0x0800;
            view.topRow = r.u16();
            view.leftCol = r.u16();
            // Shorter records keep the view's defaults for grid colour and zoom; the u16 after the
            // grid colour is skipped.
            if (r.remaining() >= 12) {
                view.gridColour = r.u16();
                r.u16();
                view.zoomPageBreak = r.u16();
                view.zoomNormal = r.u16();
            }
            slot = SheetSlot::Window2;
            break;
        }
        case rid::kPane: {
            RecordReader r = gather(rec, c);
            Pane p;
            p.x = r.u16();
            p.y = r.u16();
            p.topRow = r.u16();
            p.leftCol = r.u16();
            p.activePane = r.u8();
            view.pane = p;
            slot = SheetSlot::Selection;
            break;
        }
        // SELECTION is dropped but still moves the slot, like PANE.
        case rid::kSelection:
            gather(rec, c);
            slot = SheetSlot::Selection;
            break;
        default:
            // Unknown records are kept unparsed; a CONTINUE after one is not merged and is kept as
            // a record of its own.
            kept.append({quint8(slot), rec.id, rec.body});
        }
    }
}

Workbook Reader::run()
{
    readGlobals();
    // Sheets are read in BOUNDSHEET order, each from its own cursor, so the order of substreams in
    // the stream does not matter.
    for (const BoundSheet& b : m_boundSheets) {
        const std::string where = "sheet \"" + b.name.toStdString() + "\"";
        if (b.offset >= quint32(m_stream.size()))
            throw XlsError(where + " starts at offset " + std::to_string(b.offset) + ", past the end of the "
                           + std::to_string(m_stream.size()) + "-byte workbook stream");
        Cursor c(m_stream, b.offset);
        // next() throws if fewer than 4 bytes remain at the offset.
        const RawRecord bof = c.next();
        Sheet sheet(b.name);
        sheet.setVisibility(b.visibility);
        // Worksheets are decoded; any other type is stored as raw bytes, with only its BOF id
        // checked.
        if (b.type == Sheet::kWorksheet) {
            checkBof(bof, rid::kBofWorksheet, where);
            readWorksheet(sheet, c);
        } else {
            if (bof.id != rid::kBof)
                throw XlsError(where + ": expected a BOF record, found record " + Hex4(bof.id));
            sheet.setRawSubstream(b.type, rawSubstream(c, bof));
        }
        m_book.sheets().append(sheet);
    }
    // A stream whose globals list no BOUNDSHEET is rejected.
    if (m_book.sheets().isEmpty())
        throw XlsError("workbook has no sheets");
    return m_book;
}

}  // namespace

Workbook XlsReader::read(const QByteArray& workbookStream)
{
    // A fresh Reader per call, so nothing carries over between streams.
    return Reader(workbookStream).run();
}

}  // namespace lx::xls
