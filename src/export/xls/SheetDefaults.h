#pragma once
// Sheet-wide defaults: DEFAULTROWHEIGHT, DEFCOLWIDTH, STANDARDWIDTH and WSBOOL.

#include <QtGlobal>
#include <optional>

namespace lx::xls {

struct SheetDefaults {
    quint16 rowHeight = 300;         // twips, DEFAULTROWHEIGHT
    quint16 rowHeightFlags = 0;      // unsynced 0, all rows hidden 1, extra space above 2, below 3
    quint16 columnWidth = 8;         // characters, DEFCOLWIDTH
    std::optional<quint16> standardWidth;  // 1/256 characters, STANDARDWIDTH; overrides columnWidth
    quint16 wsBool = 0x04C1;         // raw WSBOOL: auto page breaks, outline below/right, show outline symbols

    bool operator==(const SheetDefaults&) const = default;
};

}  // namespace lx::xls
