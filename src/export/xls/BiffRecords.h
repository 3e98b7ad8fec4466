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
QByteArray record(quint16 id, const QByteArray& body);

// Strings as BIFF8 stores them: a character count, a flags byte (bit 0: 16-bit characters)
// and the characters, 8-bit when every character fits in Latin-1.
bool needsWideChars(const QString& text);
void appendString8(QByteArray& out, const QString& text);   // ShortXLUnicodeString, 8-bit count
void appendString16(QByteArray& out, const QString& text);  // XLUnicodeString, 16-bit count

// Globals substream.
QByteArray bofRecord(quint16 substreamType);
QByteArray eofRecord();
QByteArray codePageRecord();
QByteArray window1Record(const Window1& window, quint16 activeTab, quint16 selectedTabs);
QByteArray dateModeRecord(bool date1904);
QByteArray fontRecord(const Font& font);
QByteArray formatRecord(quint16 index, const QString& code);
QByteArray xfRecord(const Xf& xf);
QByteArray styleRecord(const NamedStyle& style);
QByteArray paletteRecord(const Palette& palette);
QByteArray boundSheetRecord(quint32 bofOffset, quint8 visibility, const QString& name);

struct ExtSstBucket {
    quint32 streamOffset;  // of the bucket's first string in the workbook stream
    quint16 recordOffset;  // of that string within its SST or CONTINUE record, header included
};
QByteArray extSstRecord(quint16 stringsPerBucket, const QList<ExtSstBucket>& buckets);

// Worksheet substream.
QByteArray printHeadersRecord(bool on);
QByteArray printGridlinesRecord(bool on);
QByteArray gridSetRecord(bool changed);
QByteArray defaultRowHeightRecord(quint16 flags, quint16 height);
QByteArray wsBoolRecord(quint16 flags);
QByteArray headerRecord(const QString& text);
QByteArray footerRecord(const QString& text);
QByteArray leftMarginRecord(double inches);
QByteArray rightMarginRecord(double inches);
QByteArray topMarginRecord(double inches);
QByteArray bottomMarginRecord(double inches);
QByteArray setupRecord(const PageSetup& setup);
QByteArray defColWidthRecord(quint16 characters);
QByteArray standardWidthRecord(quint16 width);
QByteArray colInfoRecord(const ColumnInfo& column);
QByteArray dimensionsRecord(quint32 firstRow, quint32 lastRowPlus1, quint16 firstCol, quint16 lastColPlus1);

// RK values: a number in 32 bits, either a 30-bit integer or the top 30 bits of a double,
// optionally to be divided by 100. encodeRk gives one only when decodeRk gives back exactly
// the same double (bit for bit, so -0 stays -0).
double decodeRk(quint32 rk);
std::optional<quint32> encodeRk(double value);

// Cell records written straight into a buffer that has room for them; each returns the
// position after the record. MULRK and MULBLANK hold 2 to 256 cells of one row in adjacent
// columns from `firstCol`; `xfs` (and `rks`) give one entry per cell.
char* writeRkRecord(char* p, quint16 row, quint16 col, quint16 xf, quint32 rk);
char* writeMulRkRecord(char* p, quint16 row, quint16 firstCol, const quint16* xfs, const quint32* rks, int count);
char* writeMulBlankRecord(char* p, quint16 row, quint16 firstCol, const quint16* xfs, int count);
char* writeBlankRecord(char* p, quint16 row, quint16 col, quint16 xf);
char* writeNumberRecord(char* p, quint16 row, quint16 col, quint16 xf, double value);
char* writeLabelSstRecord(char* p, quint16 row, quint16 col, quint16 xf, quint32 sstIndex);
char* writeBoolErrRecord(char* p, quint16 row, quint16 col, quint16 xf, quint8 value, bool isError);
char* writeRowRecord(char* p, quint16 row, quint16 firstCol, quint16 lastColPlus1, const RowInfo& info);
QByteArray window2Record(const SheetView& view);
QByteArray paneRecord(const Pane& pane);
QByteArray selectionRecord(quint8 pane, quint16 row, quint16 col);

}  // namespace lx::xls::biff
