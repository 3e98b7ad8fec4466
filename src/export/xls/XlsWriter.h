#pragma once
// Writes a Workbook as a BIFF8 workbook stream (the content of the compound file's
// "Workbook" stream): the globals substream, then one substream per sheet.

#include "export/xls/Workbook.h"

#include <QByteArray>

namespace lx::xls {

class XlsWriter {
public:
    // Throws XlsError when the model cannot be written: no sheets, an invalid or duplicate
    // sheet name, a cell naming a missing XF, an XF naming a missing font, fewer than 16 XFs.
    static QByteArray write(const Workbook& book);
};

}  // namespace lx::xls
