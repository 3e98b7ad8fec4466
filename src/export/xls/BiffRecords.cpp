#include "export/xls/BiffRecords.h"

#include <cstring>

#include "export/bytes/LittleEndian.h"
#include "export/xls/RecordIds.h"
#include "export/xls/XlsError.h"

namespace lx::xls::biff {

using namespace lx::bytes;

QByteArray Record(quint16 id, const QByteArray& body)
{
    if (body.size() > rid::kMaxRecordData)
        throw XlsError("record 0x" + QByteArray::number(id, 16).toStdString() + " has " + std::to_string(body.size())
                       + " bytes, more than the 8224 a BIFF8 record holds");
    QByteArray out;
    out.reserve(4 + body.size());
    PutU16(out, id);
    PutU16(out, quint16(body.size()));
    out.append(body);
    return out;
}

bool NeedsWideChars(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return true;
    return false;
}

namespace {

void AppendChars(QByteArray& out, const QString& text, bool wide)
{
    PutU8(out, wide ? 0x01 : 0x00);
    for (QChar c : text) {
        if (wide)
            PutU16(out, c.unicode());
        else
            PutU8(out, quint8(c.unicode()));
    }
}

QByteArray MarginRecord(quint16 id, double inches)
{
    // offset size  field
    //  0      8    margin in inches (IEEE double)
    QByteArray b;
    PutF64(b, inches);
    return Record(id, b);
}

QByteArray BoolRecord(quint16 id, bool on)
{
    QByteArray b;
    PutU16(b, on ? 1 : 0);
    return Record(id, b);
}

QByteArray HeaderFooterRecord(quint16 id, const QString& text)
{
    // Empty: no body at all. Otherwise:
    // offset size  field
    //  0      var  text, XLUnicodeString (at most 255 characters)
    if (text.size() > 255)
        throw XlsError("page header or footer \"" + text.left(20).toStdString() + "...\" is longer than 255 characters");
    QByteArray b;
    if (!text.isEmpty())
        AppendString16(b, text);
    return Record(id, b);
}

}  // namespace

void AppendString8(QByteArray& out, const QString& text)
{
    if (text.size() > 255)
        throw XlsError("text \"" + text.left(20).toStdString() + "...\" is longer than 255 characters");
    PutU8(out, quint8(text.size()));
    AppendChars(out, text, NeedsWideChars(text));
}

void AppendString16(QByteArray& out, const QString& text)
{
    if (text.size() > 0xFFFF)
        throw XlsError("text is longer than 65535 characters");
    PutU16(out, quint16(text.size()));
    AppendChars(out, text, NeedsWideChars(text));
}

QByteArray BofRecord(quint16 substreamType)
{
    // offset size  field
    //  0      2    BIFF version (0x0600 = BIFF8)
    //  2      2    substream type (0x0005 globals, 0x0010 worksheet)
    //  4      2    build identifier
    //  6      2    build year
    //  8      4    file history flags
    // 12      4    lowest BIFF version that can read all records
    QByteArray b;
    PutU16(b, rid::kBiff8Version);
    PutU16(b, substreamType);
    PutU16(b, 0x0DBB);
    PutU16(b, 0x07CC);
    PutU32(b, 0);
    PutU32(b, 0x06);
    return Record(rid::kBof, b);
}

QByteArray EofRecord() { return Record(rid::kEof, {}); }

QByteArray CodePageRecord()
{
    // offset size  field
    //  0      2    code page of 8-bit texts (1200: UTF-16, i.e. BIFF8 Unicode strings)
    QByteArray b;
    PutU16(b, 1200);
    return Record(rid::kCodePage, b);
}

QByteArray Window1Record(const Window1& w, quint16 activeTab, quint16 selectedTabs)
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
    PutU16(b, w.x);
    PutU16(b, w.y);
    PutU16(b, w.width);
    PutU16(b, w.height);
    PutU16(b, w.options);
    PutU16(b, activeTab);
    PutU16(b, w.firstTab);
    PutU16(b, selectedTabs);
    PutU16(b, w.tabRatio);
    return Record(rid::kWindow1, b);
}

QByteArray DateModeRecord(bool date1904)
{
    // offset size  field
    //  0      2    1 for the 1904 date system, 0 for 1900
    return BoolRecord(rid::kDateMode, date1904);
}

QByteArray FontRecord(const Font& f)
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
    PutU16(b, f.height);
    PutU16(b, quint16((f.bold() ? 0x01 : 0) | (f.italic ? 0x02 : 0) | (f.strikeout ? 0x08 : 0) | (f.outline ? 0x10 : 0) | (f.shadow ? 0x20 : 0)));
    PutU16(b, f.colourIndex);
    PutU16(b, f.weight);
    PutU16(b, f.escapement);
    PutU8(b, f.underline);
    PutU8(b, f.family);
    PutU8(b, f.charset);
    PutU8(b, 0);
    AppendString8(b, f.name);
    return Record(rid::kFont, b);
}

QByteArray FormatRecord(quint16 index, const QString& code)
{
    // offset size  field
    //  0      2    format index
    //  2      var  format code, XLUnicodeString
    QByteArray b;
    PutU16(b, index);
    AppendString16(b, code);
    return Record(rid::kFormat, b);
}

QByteArray XfRecord(const Xf& xf)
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
    PutU16(b, xf.fontIndex);
    PutU16(b, xf.formatIndex);
    PutU16(b, quint16((xf.locked ? 0x0001 : 0) | (xf.hidden ? 0x0002 : 0) | (xf.isStyle ? 0x0004 : 0)
                      | (xf.lotusPrefix ? 0x0008 : 0) | ((xf.parent & 0x0FFF) << 4)));
    PutU8(b, quint8((quint8(xf.hAlign) & 0x07) | (xf.wrap ? 0x08 : 0) | ((quint8(xf.vAlign) & 0x07) << 4)
                    | (xf.justifyLast ? 0x80 : 0)));
    PutU8(b, xf.rotation);
    PutU8(b, xf.textFlags);
    PutU8(b, xf.usedAttributes);
    PutU32(b, xf.border);
    PutU32(b, xf.borderFill);
    PutU16(b, xf.fillColours);
    return Record(rid::kXf, b);
}

QByteArray StyleRecord(const NamedStyle& s)
{
    // offset size  field
    //  0      2    XF index 0-11, built-in 15
    // built-in styles:
    //  2      1    built-in style number
    //  3      1    outline level (0xFF when not a level style)
    // user-defined styles:
    //  2      var  name, XLUnicodeString
    QByteArray b;
    PutU16(b, quint16((s.xfIndex & 0x0FFF) | (s.builtIn ? 0x8000 : 0)));
    if (s.builtIn) {
        PutU8(b, s.builtInId);
        PutU8(b, s.outlineLevel);
    } else {
        AppendString16(b, s.name);
    }
    return Record(rid::kStyle, b);
}

QByteArray PaletteRecord(const Palette& palette)
{
    // offset size  field
    //  0      2    number of colours (56)
    //  2     4*n   colours: red, green, blue, 0
    QByteArray b;
    PutU16(b, kPaletteSize);
    for (quint32 rgb : palette) {
        PutU8(b, quint8(rgb >> 16));
        PutU8(b, quint8(rgb >> 8));
        PutU8(b, quint8(rgb));
        PutU8(b, 0);
    }
    return Record(rid::kPalette, b);
}

QByteArray BoundSheetRecord(quint32 bofOffset, quint8 visibility, const QString& name)
{
    // offset size  field
    //  0      4    stream offset of the sheet's BOF record
    //  4      1    visibility (0 visible, 1 hidden, 2 very hidden)
    //  5      1    sheet type (0 worksheet, 1 macro sheet, 2 chart, 6 VB module)
    //  6      var  name, ShortXLUnicodeString
    QByteArray b;
    PutU32(b, bofOffset);
    PutU8(b, visibility);
    PutU8(b, 0);  // a worksheet
    AppendString8(b, name);
    return Record(rid::kBoundSheet, b);
}

QByteArray ExtSstRecord(quint16 stringsPerBucket, const QList<ExtSstBucket>& buckets)
{
    // offset size  field
    //  0      2    strings per bucket (at least 8)
    //  2     8*n   per bucket: stream offset of its first string (4), offset of that string in
    //              its record, header included (2), reserved (2)
    QByteArray b;
    PutU16(b, stringsPerBucket);
    for (const ExtSstBucket& bucket : buckets) {
        PutU32(b, bucket.streamOffset);
        PutU16(b, bucket.recordOffset);
        PutU16(b, 0);
    }
    return Record(rid::kExtSst, b);
}

QByteArray PrintHeadersRecord(bool on)
{
    // offset size  field
    //  0      2    1 to print row and column headings
    return BoolRecord(rid::kPrintHeaders, on);
}

QByteArray PrintGridlinesRecord(bool on)
{
    // offset size  field
    //  0      2    1 to print gridlines
    return BoolRecord(rid::kPrintGridlines, on);
}

QByteArray GridSetRecord(bool changed)
{
    // offset size  field
    //  0      2    1 when gridline printing has been changed
    return BoolRecord(rid::kGridSet, changed);
}

QByteArray DefaultRowHeightRecord(quint16 flags, quint16 height)
{
    // offset size  field
    //  0      2    flags: unsynced 0, hidden 1, extra space above 2, below 3
    //  2      2    default row height in twips
    QByteArray b;
    PutU16(b, flags);
    PutU16(b, height);
    return Record(rid::kDefaultRowHeight, b);
}

QByteArray WsBoolRecord(quint16 flags)
{
    // offset size  field
    //  0      2    flags: auto page breaks 0, dialog 4, outline summaries below 6 / right 7,
    //              fit to page 8, show row / column outline symbols 10 / 11
    QByteArray b;
    PutU16(b, flags);
    return Record(rid::kWsBool, b);
}

QByteArray HeaderRecord(const QString& text) { return HeaderFooterRecord(rid::kHeader, text); }
QByteArray FooterRecord(const QString& text) { return HeaderFooterRecord(rid::kFooter, text); }
QByteArray LeftMarginRecord(double inches) { return MarginRecord(rid::kLeftMargin, inches); }
QByteArray RightMarginRecord(double inches) { return MarginRecord(rid::kRightMargin, inches); }
QByteArray TopMarginRecord(double inches) { return MarginRecord(rid::kTopMargin, inches); }
QByteArray BottomMarginRecord(double inches) { return MarginRecord(rid::kBottomMargin, inches); }

QByteArray SetupRecord(const PageSetup& s)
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
    PutU16(b, s.paperSize);
    PutU16(b, s.scale);
    PutU16(b, s.firstPageNumber);
    PutU16(b, s.fitWidth);
    PutU16(b, s.fitHeight);
    PutU16(b, s.options);
    PutU16(b, s.horizontalDpi);
    PutU16(b, s.verticalDpi);
    PutF64(b, s.headerMargin);
    PutF64(b, s.footerMargin);
    PutU16(b, s.copies);
    return Record(rid::kSetup, b);
}

QByteArray DefColWidthRecord(quint16 characters)
{
    // offset size  field
    //  0      2    default column width in characters
    QByteArray b;
    PutU16(b, characters);
    return Record(rid::kDefColWidth, b);
}

QByteArray StandardWidthRecord(quint16 width)
{
    // offset size  field
    //  0      2    default column width in 1/256 character
    QByteArray b;
    PutU16(b, width);
    return Record(rid::kStandardWidth, b);
}

QByteArray ColInfoRecord(const ColumnInfo& c)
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
    PutU16(b, c.first);
    PutU16(b, c.last);
    PutU16(b, c.width);
    PutU16(b, c.xf);
    PutU16(b, c.options);
    PutU16(b, 0);
    return Record(rid::kColInfo, b);
}

QByteArray DimensionsRecord(quint32 firstRow, quint32 lastRowPlus1, quint16 firstCol, quint16 lastColPlus1)
{
    // offset size  field
    //  0      4    first used row
    //  4      4    last used row + 1
    //  8      2    first used column
    // 10      2    last used column + 1
    // 12      2    reserved (0)
    QByteArray b;
    PutU32(b, firstRow);
    PutU32(b, lastRowPlus1);
    PutU16(b, firstCol);
    PutU16(b, lastColPlus1);
    PutU16(b, 0);
    return Record(rid::kDimensions, b);
}

namespace {

// The record header: id and body size.
char* Header(char* p, quint16 id, quint16 size) { return WriteU16(WriteU16(p, id), size); }

// The row, column and XF that start every cell record:
// offset size  field
//  0      2    row
//  2      2    column
//  4      2    XF index
char* CellStart(char* p, quint16 row, quint16 col, quint16 xf) { return WriteU16(WriteU16(WriteU16(p, row), col), xf); }

}  // namespace

char* WriteRowRecord(char* p, quint16 row, quint16 firstCol, quint16 lastColPlus1, const RowInfo& info)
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
    p = WriteU16(WriteU16(WriteU16(WriteU16(Header(p, rid::kRow, 16), row), firstCol), lastColPlus1), info.height);
    p = WriteU16(WriteU16(p, 0), 0);
    return WriteU32(p, info.flags);
}

char* WriteLabelSstRecord(char* p, quint16 row, quint16 col, quint16 xf, quint32 sstIndex)
{
    // offset size  field
    //  0      6    row, column, XF
    //  6      4    index into the SST
    return WriteU32(CellStart(Header(p, rid::kLabelSst, 10), row, col, xf), sstIndex);
}

char* WriteNumberRecord(char* p, quint16 row, quint16 col, quint16 xf, double value)
{
    // offset size  field
    //  0      6    row, column, XF
    //  6      8    value (IEEE double)
    return WriteF64(CellStart(Header(p, rid::kNumber, 14), row, col, xf), value);
}

char* WriteBoolErrRecord(char* p, quint16 row, quint16 col, quint16 xf, quint8 value, bool isError)
{
    // offset size  field
    //  0      6    row, column, XF
    //  6      1    boolean value (0/1) or error code
    //  7      1    1 for an error, 0 for a boolean
    p = CellStart(Header(p, rid::kBoolErr, 8), row, col, xf);
    p[0] = char(value);
    p[1] = char(isError ? 1 : 0);
    return p + 2;
}

char* WriteBlankRecord(char* p, quint16 row, quint16 col, quint16 xf)
{
    // offset size  field
    //  0      6    row, column, XF
    return CellStart(Header(p, rid::kBlank, 6), row, col, xf);
}

char* WriteRkRecord(char* p, quint16 row, quint16 col, quint16 xf, quint32 rk)
{
    // offset size  field
    //  0      6    row, column, XF
    //  6      4    RK value
    return WriteU32(CellStart(Header(p, rid::kRk, 10), row, col, xf), rk);
}

char* WriteMulRkRecord(char* p, quint16 row, quint16 firstCol, const quint16* xfs, const quint32* rks, int count)
{
    // offset size  field
    //  0      2    row
    //  2      2    first column
    //  4      6n   per cell: XF index (2), RK value (4)
    //  4+6n   2    last column
    p = WriteU16(WriteU16(Header(p, rid::kMulRk, quint16(6 + 6 * count)), row), firstCol);
    for (int i = 0; i < count; ++i)
        p = WriteU32(WriteU16(p, xfs[i]), rks[i]);
    return WriteU16(p, quint16(firstCol + count - 1));
}

char* WriteMulBlankRecord(char* p, quint16 row, quint16 firstCol, const quint16* xfs, int count)
{
    // offset size  field
    //  0      2    row
    //  2      2    first column
    //  4      2n   per cell: XF index
    //  4+2n   2    last column
    p = WriteU16(WriteU16(Header(p, rid::kMulBlank, quint16(6 + 2 * count)), row), firstCol);
    for (int i = 0; i < count; ++i)
        p = WriteU16(p, xfs[i]);
    return WriteU16(p, quint16(firstCol + count - 1));
}

double DecodeRk(quint32 rk)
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

quint64 BitsOf(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// The RK value of `v` as a 30-bit integer, and by the top bits of its double, when it has
// these forms (without the hundredths flag).
std::optional<quint32> IntegerForm(double v)
{
    constexpr double kLimit = 1 << 29;  // 30-bit signed integers: -2^29 .. 2^29 - 1
    if (v >= -kLimit && v < kLimit && v == double(qint32(v)))
        return (quint32(qint32(v)) << 2) | 0x02;
    return std::nullopt;
}

std::optional<quint32> TopBitsForm(double v)
{
    const quint64 bits = BitsOf(v);
    if ((bits & 0x3FFFFFFFFull) == 0)
        return quint32(bits >> 32);
    return std::nullopt;
}

}  // namespace

std::optional<quint32> EncodeRk(double value)
{
    // The forms in this order, each made only when the ones before it do not hold the value.
    const quint64 wanted = BitsOf(value);
    auto holds = [wanted](const std::optional<quint32>& form, quint32 flags) {
        return form && BitsOf(DecodeRk(*form | flags)) == wanted;
    };
    if (const std::optional<quint32> rk = IntegerForm(value); holds(rk, 0x00))
        return *rk;
    if (const std::optional<quint32> rk = TopBitsForm(value); holds(rk, 0x00))
        return *rk;
    const double hundredfold = value * 100.0;
    if (const std::optional<quint32> rk = IntegerForm(hundredfold); holds(rk, 0x01))
        return *rk | 0x01;
    if (const std::optional<quint32> rk = TopBitsForm(hundredfold); holds(rk, 0x01))
        return *rk | 0x01;
    return std::nullopt;
}

QByteArray Window2Record(const SheetView& v)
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
    PutU16(b, options);
    PutU16(b, v.topRow);
    PutU16(b, v.leftCol);
    PutU16(b, v.gridColour);
    PutU16(b, 0);
    PutU16(b, v.zoomPageBreak);
    PutU16(b, v.zoomNormal);
    PutU32(b, 0);
    return Record(rid::kWindow2, b);
}

QByteArray PaneRecord(const Pane& p)
{
    // offset size  field
    //  0      2    vertical split: frozen columns, or twips
    //  2      2    horizontal split: frozen rows, or twips
    //  4      2    first row shown in the lower pane
    //  6      2    first column shown in the right pane
    //  8      1    active pane (0 bottom right, 1 top right, 2 bottom left, 3 top left)
    //  9      1    reserved (0)
    QByteArray b;
    PutU16(b, p.x);
    PutU16(b, p.y);
    PutU16(b, p.topRow);
    PutU16(b, p.leftCol);
    PutU8(b, p.activePane);
    PutU8(b, 0);
    return Record(rid::kPane, b);
}

QByteArray SelectionRecord(quint8 pane, quint16 row, quint16 col)
{
    // offset size  field
    //  0      1    pane
    //  1      2    row of the active cell
    //  3      2    column of the active cell
    //  5      2    index of the range holding the active cell
    //  7      2    number of ranges
    //  9     6*n   ranges: first row (2), last row (2), first column (1), last column (1)
    QByteArray b;
    PutU8(b, pane);
    PutU16(b, row);
    PutU16(b, col);
    PutU16(b, 0);
    PutU16(b, 1);
    PutU16(b, row);
    PutU16(b, row);
    PutU8(b, quint8(col));
    PutU8(b, quint8(col));
    return Record(rid::kSelection, b);
}

}  // namespace lx::xls::biff
