#pragma once
// Writes a Workbook as a BIFF8 workbook stream (the content of the compound file's
// "Workbook" stream): the globals substream, then one substream per sheet.
//
// The stream is measured first and then handed to a device piece by piece, so that writing
// a file never holds its cell tables in memory as bytes.

#include "export/xls/Workbook.h"

#include <QByteArray>
#include <QIODevice>
#include <memory>

namespace lx::xls {

class XlsWriter {
public:
    // Lays the workbook out (it must stay unchanged until the writer is gone). Throws
    // XlsError when the model cannot be written: no sheets, an invalid or duplicate sheet
    // name, a cell naming a missing XF, an XF naming a missing font, fewer than 16 XFs.
    explicit XlsWriter(const Workbook& book);
    ~XlsWriter();

    // The size of the stream in bytes.
    qint64 size() const;
    // Writes the stream; false when a write fails (the device tells why).
    bool writeTo(QIODevice& device) const;

    // The whole stream in memory.
    static QByteArray write(const Workbook& book);

private:
    struct Layout;
    std::unique_ptr<Layout> m_layout;
};

}  // namespace lx::xls
