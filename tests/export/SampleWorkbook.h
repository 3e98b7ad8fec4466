#pragma once
// Test helper: a three-sheet workbook using every part of the model that the export needs:
// fonts, number formats, alignment, frozen panes, column widths, page setup, text, number,
// boolean, date, error and blank cells, and enough text for the SST to need CONTINUE
// records with a string split across the boundary.

#include "export/xls/Workbook.h"

#include <QDateTime>

namespace lx::xls::test {

struct SampleWorkbook {
    static Workbook make();

    // Facts about make()'s content, for the checks.
    static inline const QString kLongText = QString(9000, u'q');  // crosses the 8224-byte SST record
    static inline const QDateTime kTested{QDate(2024, 2, 29), QTime(13, 45, 30), Qt::UTC};
};

}  // namespace lx::xls::test
