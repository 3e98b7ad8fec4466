#pragma once
// Whole .xls files: the compound file around the workbook stream.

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

    // The same on disk; XlsError when the file cannot be read or written.
    static Workbook load(const QString& path);
    static void save(const Workbook& book, const QString& path);
};

}  // namespace lx::xls
