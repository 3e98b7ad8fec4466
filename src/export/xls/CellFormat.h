#pragma once
// The look of a cell as a caller asks for it: Workbook::findOrAddXf() turns it into an XF
// index, creating the font, FORMAT and XF records only when no equal one exists.

#include "export/xls/Alignment.h"
#include "export/xls/Font.h"
#include "export/xls/Xf.h"

#include <QString>

namespace lx::xls {

struct CellFormat {
    Font font;
    QString numberFormat = QStringLiteral("General");
    HAlign hAlign = HAlign::General;
    VAlign vAlign = VAlign::Bottom;
    bool wrap = false;
    quint32 border = 0;       // raw XF fields, see Xf
    quint32 borderFill = 0;
    quint16 fillColours = Xf::kDefaultFillColours;

    bool operator==(const CellFormat&) const = default;
};

}  // namespace lx::xls
