#pragma once
// One function per BIFF8 record type written by XlsWriter. Each returns the complete record:
// 2-byte id, 2-byte body length, body. The body layout of each record is described next to
// its function in BiffRecords.cpp.

#include "export/xls/ColumnInfo.h"
#include "export/xls/Font.h"
#include "export/xls/NamedStyle.h"
#include "export/xls/PageSetup.h"
#include "export/xls/Palette.h"
#include "export/xls/Pane.h"
#include "export/xls/RowInfo.h"
#include "export/xls/SheetView.h"
#include "export/xls/Window1.h"
#include "export/xls/Xf.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace lx::xls::biff {

// A record from its id and body. Throws XlsError for a body longer than 8224 bytes.
QByteArray Record(quint16 id, const QByteArray& body);

// Strings as BIFF8 stores them: a character count, a flags byte (bit 0: 16-bit characters)
// and the characters, 8-bit when every character fits in Latin-1.
bool NeedsWideChars(const QString& text);
void AppendString8(QByteArray& out, const QString& text);   // ShortXLUnicodeString, 8-bit count
void AppendString16(QByteArray& out, const QString& text);  // XLUnicodeString, 16-bit count

// Globals substream.
QByteArray BofRecord(quint16 substreamType);
QByteArray EofRecord();
QByteArray CodePageRecord();
QByteArray Window1Record(const Window1& window, quint16 activeTab, quint16 selectedTabs);
QByteArray DateModeRecord(bool date1904);
QByteArray FontRecord(const Font& font);
QByteArray FormatRecord(quint16 index, const QString& code);
QByteArray XfRecord(const Xf& xf);
QByteArray StyleRecord(const NamedStyle& style);
QByteArray PaletteRecord(const Palette& palette);
QByteArray BoundSheetRecord(quint32 bofOffset, quint8 visibility, const QString& name);

struct ExtSstBucket {
    quint32 streamOffset;  // of the bucket's first string in the workbook stream
    quint16 recordOffset;  // of that string within its SST or CONTINUE record, header included
};
QByteArray ExtSstRecord(quint16 stringsPerBucket, const QList<ExtSstBucket>& buckets);

// Worksheet substream.
QByteArray PrintHeadersRecord(bool on);
QByteArray PrintGridlinesRecord(bool on);
QByteArray GridSetRecord(bool changed);
QByteArray DefaultRowHeightRecord(quint16 flags, quint16 height);
QByteArray WsBoolRecord(quint16 flags);
QByteArray HeaderRecord(const QString& text);
QByteArray FooterRecord(const QString& text);
QByteArray LeftMarginRecord(double inches);
QByteArray RightMarginRecord(double inches);
QByteArray TopMarginRecord(double inches);
QByteArray BottomMarginRecord(double inches);
QByteArray SetupRecord(const PageSetup& setup);
QByteArray DefColWidthRecord(quint16 characters);
QByteArray StandardWidthRecord(quint16 width);
QByteArray ColInfoRecord(const ColumnInfo& column);
QByteArray DimensionsRecord(quint32 firstRow, quint32 lastRowPlus1, quint16 firstCol, quint16 lastColPlus1);

// RK values: a number in 32 bits, either a 30-bit integer or the top 30 bits of a double,
// optionally to be divided by 100. EncodeRk gives one only when DecodeRk gives back exactly
// the same double (bit for bit, so -0 stays -0).
double DecodeRk(quint32 rk);
std::optional<quint32> EncodeRk(double value);

// Cell records written straight into a buffer that has room for them; each returns the
// position after the record. MULRK and MULBLANK hold 2 to 256 cells of one row in adjacent
// columns from `firstCol`; `xfs` (and `rks`) give one entry per cell.
char* WriteRkRecord(char* p, quint16 row, quint16 col, quint16 xf, quint32 rk);
char* WriteMulRkRecord(char* p, quint16 row, quint16 firstCol, const quint16* xfs, const quint32* rks, int count);
char* WriteMulBlankRecord(char* p, quint16 row, quint16 firstCol, const quint16* xfs, int count);
char* WriteBlankRecord(char* p, quint16 row, quint16 col, quint16 xf);
char* WriteNumberRecord(char* p, quint16 row, quint16 col, quint16 xf, double value);
char* WriteLabelSstRecord(char* p, quint16 row, quint16 col, quint16 xf, quint32 sstIndex);
char* WriteBoolErrRecord(char* p, quint16 row, quint16 col, quint16 xf, quint8 value, bool isError);
char* WriteRowRecord(char* p, quint16 row, quint16 firstCol, quint16 lastColPlus1, const RowInfo& info);
QByteArray Window2Record(const SheetView& view);
QByteArray PaneRecord(const Pane& pane);
QByteArray SelectionRecord(quint8 pane, quint16 row, quint16 col);

}  // namespace lx::xls::biff
