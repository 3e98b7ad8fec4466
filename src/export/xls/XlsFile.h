#pragma once
// Whole .xls files: the compound file around the workbook stream.

#include "export/OutputFile.h"
#include "export/xls/Workbook.h"

#include <QByteArray>
#include <QString>

namespace lx::xls {

class XlsFile {
public:
    // The file's bytes: a compound file holding the "Workbook" stream, padded to 4096 bytes
    // so that it never lands in the mini stream, which some readers cannot handle.
    static QByteArray toBytes(const Workbook& book);

    // The same on disk: XlsError for a model that cannot be written, FileSaveError when the
    // file cannot be. Saving replaces a file as saveFile() does; `makeSink` lets tests write
    // through a device of their own.
    static void save(const Workbook& book, const QString& path, const FileSinkFactory& makeSink = {});
};

}  // namespace lx::xls
