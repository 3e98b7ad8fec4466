#pragma once
// The WINDOW1 record: position and size of the workbook window. The active and selected
// tabs it also stores are taken from the sheets' views when writing.

#include <QtGlobal>

namespace lx::xls {

struct Window1 {
    quint16 x = 0x0168;        // twips
    quint16 y = 0x001E;
    quint16 width = 0x5F30;
    quint16 height = 0x3A6C;
    quint16 options = 0x0038;  // hidden 0, minimised 1, horizontal scroll bar 3, vertical 4, tabs 5
    quint16 firstTab = 0;      // first tab shown in the tab bar
    quint16 tabRatio = 600;    // tab bar width, per mille of the scroll bar

    bool operator==(const Window1&) const = default;
};

}  // namespace lx::xls
