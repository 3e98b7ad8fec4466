/*
 * Gives names to the 16-bit record identifiers, the BOF substream types and the BIFF8 version
 * value, so that code writing or recognising records uses names instead of bare numbers.
 */
#pragma once
// BIFF8 record identifiers of the records the writer writes.

#include <QtGlobal>

namespace lx::xls::rid {

// EOF closes a substream opened by BOF. The globals substream and each worksheet substream are
// each bracketed by one BOF and one EOF.
inline constexpr quint16 kEof = 0x000A;
inline constexpr quint16 kHeader = 0x0014;
inline constexpr quint16 kFooter = 0x0015;
inline constexpr quint16 kSelection = 0x001D;
inline constexpr quint16 kDateMode = 0x0022;
inline constexpr quint16 kLeftMargin = 0x0026;
inline constexpr quint16 kRightMargin = 0x0027;
inline constexpr quint16 kTopMargin = 0x0028;
inline constexpr quint16 kBottomMargin = 0x0029;
inline constexpr quint16 kPrintHeaders = 0x002A;
inline constexpr quint16 kPrintGridlines = 0x002B;
inline constexpr quint16 kFont = 0x0031;
// Carries the rest of a body longer than kMaxRecordData. RecordReader takes a record's body
// together with the bodies of the CONTINUE records that follow it.
inline constexpr quint16 kContinue = 0x003C;
inline constexpr quint16 kWindow1 = 0x003D;
inline constexpr quint16 kPane = 0x0041;
inline constexpr quint16 kCodePage = 0x0042;
inline constexpr quint16 kDefColWidth = 0x0055;
inline constexpr quint16 kColInfo = 0x007D;
inline constexpr quint16 kWsBool = 0x0081;
inline constexpr quint16 kGridSet = 0x0082;
inline constexpr quint16 kBoundSheet = 0x0085;
inline constexpr quint16 kPalette = 0x0092;
inline constexpr quint16 kStandardWidth = 0x0099;
inline constexpr quint16 kSetup = 0x00A1;
// MULRK holds several adjacent RK cells of one row in one record. MULBLANK does the same for blank
// cells.
inline constexpr quint16 kMulRk = 0x00BD;
inline constexpr quint16 kMulBlank = 0x00BE;
inline constexpr quint16 kXf = 0x00E0;
inline constexpr quint16 kSst = 0x00FC;
// LABELSST stores a text cell as an index into the workbook's shared string table, which is
// written in the SST record.
inline constexpr quint16 kLabelSst = 0x00FD;
inline constexpr quint16 kExtSst = 0x00FF;
inline constexpr quint16 kDimensions = 0x0200;
inline constexpr quint16 kBlank = 0x0201;
inline constexpr quint16 kNumber = 0x0203;
inline constexpr quint16 kBoolErr = 0x0205;
inline constexpr quint16 kRow = 0x0208;
inline constexpr quint16 kDefaultRowHeight = 0x0225;
inline constexpr quint16 kWindow2 = 0x023E;
inline constexpr quint16 kRk = 0x027E;
inline constexpr quint16 kStyle = 0x0293;
inline constexpr quint16 kFormat = 0x041E;
// BOF starts a substream. Its type field takes kBofGlobals or kBofWorksheet, and its version field
// takes kBiff8Version.
inline constexpr quint16 kBof = 0x0809;

// BOF substream types.
inline constexpr quint16 kBofGlobals = 0x0005;
inline constexpr quint16 kBofWorksheet = 0x0010;
inline constexpr quint16 kBiff8Version = 0x0600;

// Longest record body; longer data continues in CONTINUE records.
inline constexpr qsizetype kMaxRecordData = 8224;

}  // namespace lx::xls::rid
