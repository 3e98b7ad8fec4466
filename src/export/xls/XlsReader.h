#pragma once
// Reads a BIFF8 workbook stream (the compound file's "Workbook" stream) into a Workbook.
//
// Worksheets are read into the model; formulas become their cached values. Records the
// model does not interpret are kept verbatim; records rebuilt on writing (DIMENSIONS,
// INDEX, DBCELL, SELECTION, EXTSST, CODEPAGE, TABID, shared formula parts) are dropped.
// Chart and macro sheets are kept as raw substreams.

#include "export/xls/Workbook.h"

#include <QByteArray>

namespace lx::xls {

class XlsReader {
public:
    // Throws XlsError for anything that is not a well-formed, unencrypted BIFF8 workbook.
    static Workbook read(const QByteArray& workbookStream);
};

}  // namespace lx::xls
