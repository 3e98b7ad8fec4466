#pragma once
// Whole .xls files: the compound file around the workbook stream.

#include "export/OutputFile.h"
#include "export/xls/Workbook.h"

#include <QByteArray>
#include <QString>

namespace lx::xls {

class XlsFile {
public:
    // Reads a file's bytes. Throws cfb::CfbError for a damaged container and XlsError for a
    // file without a BIFF8 "Workbook" stream or a damaged one. Property set streams
    // ("\x05SummaryInformation", ...) are kept in the workbook.
    static Workbook fromBytes(const QByteArray& file);
    // The file's bytes: "Workbook" (padded to 4096 bytes so it never lands in the mini stream,
    // which some readers cannot handle) plus the workbook's property set streams.
    static QByteArray toBytes(const Workbook& book);

    // The same on disk; XlsError when the file cannot be read or written (FileSaveError when
    // it cannot be written). Saving replaces a file as SaveFile() does; `makeSink` lets tests
    // write through a device of their own.
    static Workbook load(const QString& path);
    static void save(const Workbook& book, const QString& path, const FileSinkFactory& makeSink = {});
};

}  // namespace lx::xls
