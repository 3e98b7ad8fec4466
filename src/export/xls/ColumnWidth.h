#pragma once
// Column widths that fit a cell's content, for the default font Calibri 11 at 96 dpi, in the
// unit of COLINFO: 1/256 of the width of the digit zero (7 pixels), with Excel's 5 pixels
// of cell padding. Character widths are approximate Calibri advance widths; characters
// outside printable ASCII count as a digit, East Asian wide characters as two.

#include <QStringView>
#include <QtGlobal>

namespace lx::xls {

inline constexpr quint16 kMaxColumnWidth = 255 * 256;

// Width for a text; a text of several lines needs the width of its longest line.
quint16 estimateTextWidth(QStringView text, bool bold = false);
// Width for a number shown with up to 10 significant digits ("General" format), or with
// `decimals` fixed decimals when decimals >= 0.
quint16 estimateNumberWidth(double value, int decimals = -1, bool bold = false);

}  // namespace lx::xls
