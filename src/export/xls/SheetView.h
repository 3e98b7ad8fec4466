#pragma once
// How a worksheet is shown: the WINDOW2 record and the optional PANE record.

#include "export/xls/Pane.h"

#include <QtGlobal>
#include <optional>

namespace lx::xls {

struct SheetView {
    bool showFormulas = false;
    bool showGridlines = true;
    bool showHeadings = true;
    bool frozen = false;
    bool showZeros = true;
    bool defaultGridColour = true;
    bool rightToLeft = false;
    bool showOutline = true;
    bool frozenNoSplit = false;  // frozen panes that unfreeze without leaving a split
    bool selected = false;       // the sheet's tab is selected
    bool active = false;         // the sheet is the one shown
    bool pageBreakPreview = false;
    quint16 topRow = 0;          // first visible row
    quint16 leftCol = 0;         // first visible column
    quint16 gridColour = 64;     // palette index; 64 is the system window text colour
    quint16 zoomPageBreak = 0;   // percent, 0 = default
    quint16 zoomNormal = 0;      // percent, 0 = default
    std::optional<Pane> pane;

    bool operator==(const SheetView&) const = default;
};

}  // namespace lx::xls
