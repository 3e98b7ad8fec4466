#include "export/xls/BiffRecords.h"

#include <cstring>

#include "export/bytes/LittleEndian.h"
#include "export/xls/RecordIds.h"
#include "export/xls/XlsError.h"

namespace lx::xls::biff {

using namespace lx::bytes;

QByteArray record(quint16 id, const QByteArray& body)
{
    if (body.size() > rid::kMaxRecordData)
        throw XlsError("record 0x" + QByteArray::number(id, 16).toStdString() + " has " + std::to_string(body.size())
                       + " bytes, more than the 8224 a BIFF8 record holds");
    QByteArray out;
    out.reserve(4 + body.size());
    putU16(out, id);
    putU16(out, quint16(body.size()));
    out.append(body);
    return out;
}

bool needsWideChars(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return true;
    return false;
}

namespace {

void appendChars(QByteArray& out, const QString& text, bool wide)
{
    putU8(out, wide ? 0x01 : 0x00);
    for (QChar c : text) {
        if (wide)
            putU16(out, c.unicode());
        else
            putU8(out, quint8(c.unicode()));
    }
}

QByteArray marginRecord(quint16 id, double inches)
{
    // offset size  field
    //  0      8    margin in inches (IEEE double)
    QByteArray b;
    putF64(b, inches);
    return record(id, b);
}

QByteArray boolRecord(quint16 id, bool on)
{
    QByteArray b;
    putU16(b, on ? 1 : 0);
    return record(id, b);
}

QByteArray headerFooterRecord(quint16 id, const QString& text)
{
    // Empty: no body at all. Otherwise:
    // offset size  field
    //  0      var  text, XLUnicodeString (at most 255 characters)
    if (text.size() > 255)
        throw XlsError("page header or footer \"" + text.left(20).toStdString() + "...\" is longer than 255 characters");
    QByteArray b;
    if (!text.isEmpty())
        appendString16(b, text);
    return record(id, b);
}

}  // namespace

void appendString8(QByteArray& out, const QString& text)
{
    if (text.size() > 255)
        throw XlsError("text \"" + text.left(20).toStdString() + "...\" is longer than 255 characters");
    putU8(out, quint8(text.size()));
    appendChars(out, text, needsWideChars(text));
}

void appendString16(QByteArray& out, const QString& text)
{
    if (text.size() > 0xFFFF)
        throw XlsError("text is longer than 65535 characters");
    putU16(out, quint16(text.size()));
    appendChars(out, text, needsWideChars(text));
}

QByteArray bofRecord(quint16 substreamType)
{
    // offset size  field
    //  0      2    BIFF version (0x0600 = BIFF8)
    //  2      2    substream type (0x0005 globals, 0x0010 worksheet)
    //  4      2    build identifier
    //  6      2    build year
    //  8      4    file history flags
    // 12      4    lowest BIFF version that can read all records
    QByteArray b;
    putU16(b, rid::kBiff8Version);
    putU16(b, substreamType);
    putU16(b, 0x0DBB);
    putU16(b, 0x07CC);
    putU32(b, 0);
    putU32(b, 0x06);
    return record(rid::kBof, b);
}

QByteArray eofRecord() { return record(rid::kEof, {}); }

QByteArray codePageRecord()
{
    // offset size  field
    //  0      2    code page of 8-bit texts (1200: UTF-16, i.e. BIFF8 Unicode strings)
    QByteArray b;
    putU16(b, 1200);
    return record(rid::kCodePage, b);
}

QByteArray window1Record(const Window1& w, quint16 activeTab, quint16 selectedTabs)
{
    // offset size  field
    //  0      2    horizontal position of the window (twips)
    //  2      2    vertical position
    //  4      2    width
    //  6      2    height
    //  8      2    options
    // 10      2    active sheet
    // 12      2    first tab shown
    // 14      2    number of selected sheets
    // 16      2    tab bar width (per mille)
    QByteArray b;
    putU16(b, w.x);
    putU16(b, w.y);
    putU16(b, w.width);
    putU16(b, w.height);
    putU16(b, w.options);
    putU16(b, activeTab);
    putU16(b, w.firstTab);
    putU16(b, selectedTabs);
    putU16(b, w.tabRatio);
    return record(rid::kWindow1, b);
}

QByteArray dateModeRecord(bool date1904)
{
    // offset size  field
    //  0      2    1 for the 1904 date system, 0 for 1900
    return boolRecord(rid::kDateMode, date1904);
}

QByteArray fontRecord(const Font& f)
{
    // offset size  field
    //  0      2    height in twips
    //  2      2    options: bold 0 (repeats weight >= 700; some readers look only here),
    //              italic 1, strikeout 3, outline 4, shadow 5
    //  4      2    colour index
    //  6      2    weight (400 normal, 700 bold)
    //  8      2    escapement (0 none, 1 superscript, 2 subscript)
    // 10      1    underline
    // 11      1    family
    // 12      1    character set
    // 13      1    reserved (0)
    // 14      var  name, ShortXLUnicodeString
    QByteArray b;
    putU16(b, f.height);
    putU16(b, quint16((f.bold() ? 0x01 : 0) | (f.italic ? 0x02 : 0) | (f.strikeout ? 0x08 : 0) | (f.outline ? 0x10 : 0) | (f.shadow ? 0x20 : 0)));
    putU16(b, f.colourIndex);
    putU16(b, f.weight);
    putU16(b, f.escapement);
    putU8(b, f.underline);
    putU8(b, f.family);
    putU8(b, f.charset);
    putU8(b, 0);
    appendString8(b, f.name);
    return record(rid::kFont, b);
}

QByteArray formatRecord(quint16 index, const QString& code)
{
    // offset size  field
    //  0      2    format index
    //  2      var  format code, XLUnicodeString
    QByteArray b;
    putU16(b, index);
    appendString16(b, code);
    return record(rid::kFormat, b);
}

QByteArray xfRecord(const Xf& xf)
{
    // offset size  field
    //  0      2    font index
    //  2      2    format index
    //  4      2    locked 0, hidden 1, style XF 2, 123 prefix 3, parent XF 4-15
    //  6      1    horizontal alignment 0-2, wrap 3, vertical alignment 4-6, justify last line 7
    //  7      1    rotation
    //  8      1    indent 0-3, shrink 4, reading order 6-7
    //  9      1    used attribute groups 2-7
    // 10      4    border line styles, left/right colours, diagonal flags
    // 14      4    top/bottom/diagonal colours, diagonal style, fill pattern
    // 18      2    fill pattern colour 0-6, background colour 7-13
    QByteArray b;
    putU16(b, xf.fontIndex);
    putU16(b, xf.formatIndex);
    putU16(b, quint16((xf.locked ? 0x0001 : 0) | (xf.hidden ? 0x0002 : 0) | (xf.isStyle ? 0x0004 : 0)
                      | (xf.lotusPrefix ? 0x0008 : 0) | ((xf.parent & 0x0FFF) << 4)));
    putU8(b, quint8((quint8(xf.hAlign) & 0x07) | (xf.wrap ? 0x08 : 0) | ((quint8(xf.vAlign) & 0x07) << 4)
                    | (xf.justifyLast ? 0x80 : 0)));
    putU8(b, xf.rotation);
    putU8(b, xf.textFlags);
    putU8(b, xf.usedAttributes);
    putU32(b, xf.border);
    putU32(b, xf.borderFill);
    putU16(b, xf.fillColours);
    return record(rid::kXf, b);
}

QByteArray styleRecord(const NamedStyle& s)
{
    // offset size  field
    //  0      2    XF index 0-11, built-in 15
    // built-in styles:
    //  2      1    built-in style number
    //  3      1    outline level (0xFF when not a level style)
    // user-defined styles:
    //  2      var  name, XLUnicodeString
    QByteArray b;
    putU16(b, quint16((s.xfIndex & 0x0FFF) | (s.builtIn ? 0x8000 : 0)));
    if (s.builtIn) {
        putU8(b, s.builtInId);
        putU8(b, s.outlineLevel);
    } else {
        appendString16(b, s.name);
    }
    return record(rid::kStyle, b);
}

QByteArray paletteRecord(const Palette& palette)
{
    // offset size  field
    //  0      2    number of colours (56)
    //  2     4*n   colours: red, green, blue, 0
    QByteArray b;
    putU16(b, kPaletteSize);
    for (quint32 rgb : palette) {
        putU8(b, quint8(rgb >> 16));
        putU8(b, quint8(rgb >> 8));
        putU8(b, quint8(rgb));
        putU8(b, 0);
    }
    return record(rid::kPalette, b);
}

QByteArray boundSheetRecord(quint32 bofOffset, quint8 visibility, const QString& name)
{
    // offset size  field
    //  0      4    stream offset of the sheet's BOF record
    //  4      1    visibility (0 visible, 1 hidden, 2 very hidden)
    //  5      1    sheet type (0 worksheet, 1 macro sheet, 2 chart, 6 VB module)
    //  6      var  name, ShortXLUnicodeString
    QByteArray b;
    putU32(b, bofOffset);
    putU8(b, visibility);
    putU8(b, 0);  // a worksheet
    appendString8(b, name);
    return record(rid::kBoundSheet, b);
}

QByteArray extSstRecord(quint16 stringsPerBucket, const QList<ExtSstBucket>& buckets)
{
    // offset size  field
    //  0      2    strings per bucket (at least 8)
    //  2     8*n   per bucket: stream offset of its first string (4), offset of that string in
    //              its record, header included (2), reserved (2)
    QByteArray b;
    putU16(b, stringsPerBucket);
    for (const ExtSstBucket& bucket : buckets) {
        putU32(b, bucket.streamOffset);
        putU16(b, bucket.recordOffset);
        putU16(b, 0);
    }
    return record(rid::kExtSst, b);
}

QByteArray printHeadersRecord(bool on)
{
    // offset size  field
    //  0      2    1 to print row and column headings
    return boolRecord(rid::kPrintHeaders, on);
}

QByteArray printGridlinesRecord(bool on)
{
    // offset size  field
    //  0      2    1 to print gridlines
    return boolRecord(rid::kPrintGridlines, on);
}

QByteArray gridSetRecord(bool changed)
{
    // offset size  field
    //  0      2    1 when gridline printing has been changed
    return boolRecord(rid::kGridSet, changed);
}

QByteArray defaultRowHeightRecord(quint16 flags, quint16 height)
{
    // offset size  field
    //  0      2    flags: unsynced 0, hidden 1, extra space above 2, below 3
    //  2      2    default row height in twips
    QByteArray b;
    putU16(b, flags);
    putU16(b, height);
    return record(rid::kDefaultRowHeight, b);
}

QByteArray wsBoolRecord(quint16 flags)
{
    // offset size  field
    //  0      2    flags: auto page breaks 0, dialog 4, outline summaries below 6 / right 7,
    //              fit to page 8, show row / column outline symbols 10 / 11
    QByteArray b;
    putU16(b, flags);
    return record(rid::kWsBool, b);
}

QByteArray headerRecord(const QString& text) { return headerFooterRecord(rid::kHeader, text); }
QByteArray footerRecord(const QString& text) { return headerFooterRecord(rid::kFooter, text); }
QByteArray leftMarginRecord(double inches) { return marginRecord(rid::kLeftMargin, inches); }
QByteArray rightMarginRecord(double inches) { return marginRecord(rid::kRightMargin, inches); }
QByteArray topMarginRecord(double inches) { return marginRecord(rid::kTopMargin, inches); }
QByteArray bottomMarginRecord(double inches) { return marginRecord(rid::kBottomMargin, inches); }

QByteArray setupRecord(const PageSetup& s)
{
    // offset size  field
    //  0      2    paper size
    //  2      2    scale (percent)
    //  4      2    first page number
    //  6      2    fit to this many pages across
    //  8      2    fit to this many pages down
    // 10      2    options: across then down 0, portrait 1, not initialised 2, black and
    //              white 3, draft 4, print notes 5, no orientation 6, use first page number 7
    // 12      2    horizontal resolution (dpi)
    // 14      2    vertical resolution (dpi)
    // 16      8    header margin in inches
    // 24      8    footer margin in inches
    // 32      2    copies
    QByteArray b;
    putU16(b, s.paperSize);
    putU16(b, s.scale);
    putU16(b, s.firstPageNumber);
    putU16(b, s.fitWidth);
    putU16(b, s.fitHeight);
    putU16(b, s.options);
    putU16(b, s.horizontalDpi);
    putU16(b, s.verticalDpi);
    putF64(b, s.headerMargin);
    putF64(b, s.footerMargin);
    putU16(b, s.copies);
    return record(rid::kSetup, b);
}

QByteArray defColWidthRecord(quint16 characters)
{
    // offset size  field
    //  0      2    default column width in characters
    QByteArray b;
    putU16(b, characters);
    return record(rid::kDefColWidth, b);
}

QByteArray standardWidthRecord(quint16 width)
{
    // offset size  field
    //  0      2    default column width in 1/256 character
    QByteArray b;
    putU16(b, width);
    return record(rid::kStandardWidth, b);
}

QByteArray colInfoRecord(const ColumnInfo& c)
{
    // offset size  field
    //  0      2    first column
    //  2      2    last column
    //  4      2    width in 1/256 character
    //  6      2    XF index
    //  8      2    options: hidden 0, user set 1, best fit 2, phonetic 3, outline level 8-10,
    //              collapsed 12
    // 10      2    reserved (0)
    QByteArray b;
    putU16(b, c.first);
    putU16(b, c.last);
    putU16(b, c.width);
    putU16(b, c.xf);
    putU16(b, c.options);
    putU16(b, 0);
    return record(rid::kColInfo, b);
}

QByteArray dimensionsRecord(quint32 firstRow, quint32 lastRowPlus1, quint16 firstCol, quint16 lastColPlus1)
{
    // offset size  field
    //  0      4    first used row
    //  4      4    last used row + 1
    //  8      2    first used column
    // 10      2    last used column + 1
    // 12      2    reserved (0)
    QByteArray b;
    putU32(b, firstRow);
    putU32(b, lastRowPlus1);
    putU16(b, firstCol);
    putU16(b, lastColPlus1);
    putU16(b, 0);
    return record(rid::kDimensions, b);
}

namespace {

// The record header: id and body size.
char* header(char* p, quint16 id, quint16 size) { return writeU16(writeU16(p, id), size); }

// The row, column and XF that start every cell record:
// offset size  field
//  0      2    row
//  2      2    column
//  4      2    XF index
char* cellStart(char* p, quint16 row, quint16 col, quint16 xf) { return writeU16(writeU16(writeU16(p, row), col), xf); }

}  // namespace

char* writeRowRecord(char* p, quint16 row, quint16 firstCol, quint16 lastColPlus1, const RowInfo& info)
{
    // offset size  field
    //  0      2    row index
    //  2      2    first column with a cell
    //  4      2    last column with a cell + 1
    //  6      2    height in twips 0-14, default height 15
    //  8      2    reserved (0)
    // 10      2    reserved (0)
    // 12      4    flags: outline level 0-2, collapsed 4, hidden 5, custom height 6, has XF 7,
    //              always 8, XF index 16-27, thick top 28, thick bottom 29
    p = writeU16(writeU16(writeU16(writeU16(header(p, rid::kRow, 16), row), firstCol), lastColPlus1), info.height);
    p = writeU16(writeU16(p, 0), 0);
    return writeU32(p, info.flags);
}

char* writeLabelSstRecord(char* p, quint16 row, quint16 col, quint16 xf, quint32 sstIndex)
{
    // offset size  field
    //  0      6    row, column, XF
    //  6      4    index into the SST
    return writeU32(cellStart(header(p, rid::kLabelSst, 10), row, col, xf), sstIndex);
}

char* writeNumberRecord(char* p, quint16 row, quint16 col, quint16 xf, double value)
{
    // offset size  field
    //  0      6    row, column, XF
    //  6      8    value (IEEE double)
    return writeF64(cellStart(header(p, rid::kNumber, 14), row, col, xf), value);
}

char* writeBoolErrRecord(char* p, quint16 row, quint16 col, quint16 xf, quint8 value, bool isError)
{
    // offset size  field
    //  0      6    row, column, XF
    //  6      1    boolean value (0/1) or error code
    //  7      1    1 for an error, 0 for a boolean
    p = cellStart(header(p, rid::kBoolErr, 8), row, col, xf);
    p[0] = char(value);
    p[1] = char(isError ? 1 : 0);
    return p + 2;
}

char* writeBlankRecord(char* p, quint16 row, quint16 col, quint16 xf)
{
    // offset size  field
    //  0      6    row, column, XF
    return cellStart(header(p, rid::kBlank, 6), row, col, xf);
}

char* writeRkRecord(char* p, quint16 row, quint16 col, quint16 xf, quint32 rk)
{
    // offset size  field
    //  0      6    row, column, XF
    //  6      4    RK value
    return writeU32(cellStart(header(p, rid::kRk, 10), row, col, xf), rk);
}

char* writeMulRkRecord(char* p, quint16 row, quint16 firstCol, const quint16* xfs, const quint32* rks, int count)
{
    // offset size  field
    //  0      2    row
    //  2      2    first column
    //  4      6n   per cell: XF index (2), RK value (4)
    //  4+6n   2    last column
    p = writeU16(writeU16(header(p, rid::kMulRk, quint16(6 + 6 * count)), row), firstCol);
    for (int i = 0; i < count; ++i)
        p = writeU32(writeU16(p, xfs[i]), rks[i]);
    return writeU16(p, quint16(firstCol + count - 1));
}

char* writeMulBlankRecord(char* p, quint16 row, quint16 firstCol, const quint16* xfs, int count)
{
    // offset size  field
    //  0      2    row
    //  2      2    first column
    //  4      2n   per cell: XF index
    //  4+2n   2    last column
    p = writeU16(writeU16(header(p, rid::kMulBlank, quint16(6 + 2 * count)), row), firstCol);
    for (int i = 0; i < count; ++i)
        p = writeU16(p, xfs[i]);
    return writeU16(p, quint16(firstCol + count - 1));
}

double decodeRk(quint32 rk)
{
    // Bit 0: divide by 100; bit 1: a signed 30-bit integer in bits 2-31, else bits 2-31 are
    // the top 30 bits of a double whose other bits are 0.
    double value;
    if (rk & 0x02) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100.0 : value;
}

namespace {

quint64 bitsOf(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// The RK value of `v` as a 30-bit integer, and by the top bits of its double, when it has
// these forms (without the hundredths flag).
std::optional<quint32> integerForm(double v)
{
    constexpr double kLimit = 1 << 29;  // 30-bit signed integers: -2^29 .. 2^29 - 1
    if (v >= -kLimit && v < kLimit && v == double(qint32(v)))
        return (quint32(qint32(v)) << 2) | 0x02;
    return std::nullopt;
}

std::optional<quint32> topBitsForm(double v)
{
    const quint64 bits = bitsOf(v);
    if ((bits & 0x3FFFFFFFFull) == 0)
        return quint32(bits >> 32);
    return std::nullopt;
}

}  // namespace

std::optional<quint32> encodeRk(double value)
{
    // The forms in this order, each made only when the ones before it do not hold the value.
    const quint64 wanted = bitsOf(value);
    auto holds = [wanted](const std::optional<quint32>& form, quint32 flags) {
        return form && bitsOf(decodeRk(*form | flags)) == wanted;
    };
    if (const std::optional<quint32> rk = integerForm(value); holds(rk, 0x00))
        return *rk;
    if (const std::optional<quint32> rk = topBitsForm(value); holds(rk, 0x00))
        return *rk;
    const double hundredfold = value * 100.0;
    if (const std::optional<quint32> rk = integerForm(hundredfold); holds(rk, 0x01))
        return *rk | 0x01;
    if (const std::optional<quint32> rk = topBitsForm(hundredfold); holds(rk, 0x01))
        return *rk | 0x01;
    return std::nullopt;
}

QByteArray window2Record(const SheetView& v)
{
    // offset size  field
    //  0      2    options: formulas 0, gridlines 1, headings 2, frozen 3, zeros 4, default
    //              grid colour 5, right to left 6, outline symbols 7, frozen without split 8,
    //              selected 9, active 10, page break preview 11
    //  2      2    first visible row
    //  4      2    first visible column
    //  6      2    gridline colour index
    //  8      2    reserved (0)
    // 10      2    zoom in page break preview (percent, 0 = default)
    // 12      2    zoom in normal view (percent, 0 = default)
    // 14      4    reserved (0)
    const quint16 options = quint16((v.showFormulas ? 0x0001 : 0) | (v.showGridlines ? 0x0002 : 0)
                                    | (v.showHeadings ? 0x0004 : 0) | (v.frozen ? 0x0008 : 0)
                                    | (v.showZeros ? 0x0010 : 0) | (v.defaultGridColour ? 0x0020 : 0)
                                    | (v.rightToLeft ? 0x0040 : 0) | (v.showOutline ? 0x0080 : 0)
                                    | (v.frozenNoSplit ? 0x0100 : 0) | (v.selected ? 0x0200 : 0)
                                    | (v.active ? 0x0400 : 0) | (v.pageBreakPreview ? 0x0800 : 0));
    QByteArray b;
    putU16(b, options);
    putU16(b, v.topRow);
    putU16(b, v.leftCol);
    putU16(b, v.gridColour);
    putU16(b, 0);
    putU16(b, v.zoomPageBreak);
    putU16(b, v.zoomNormal);
    putU32(b, 0);
    return record(rid::kWindow2, b);
}

QByteArray paneRecord(const Pane& p)
{
    // offset size  field
    //  0      2    vertical split: frozen columns, or twips
    //  2      2    horizontal split: frozen rows, or twips
    //  4      2    first row shown in the lower pane
    //  6      2    first column shown in the right pane
    //  8      1    active pane (0 bottom right, 1 top right, 2 bottom left, 3 top left)
    //  9      1    reserved (0)
    QByteArray b;
    putU16(b, p.x);
    putU16(b, p.y);
    putU16(b, p.topRow);
    putU16(b, p.leftCol);
    putU8(b, p.activePane);
    putU8(b, 0);
    return record(rid::kPane, b);
}

QByteArray selectionRecord(quint8 pane, quint16 row, quint16 col)
{
    // offset size  field
    //  0      1    pane
    //  1      2    row of the active cell
    //  3      2    column of the active cell
    //  5      2    index of the range holding the active cell
    //  7      2    number of ranges
    //  9     6*n   ranges: first row (2), last row (2), first column (1), last column (1)
    QByteArray b;
    putU8(b, pane);
    putU16(b, row);
    putU16(b, col);
    putU16(b, 0);
    putU16(b, 1);
    putU16(b, row);
    putU16(b, row);
    putU8(b, quint8(col));
    putU8(b, quint8(col));
    return record(rid::kSelection, b);
}

}  // namespace lx::xls::biff
