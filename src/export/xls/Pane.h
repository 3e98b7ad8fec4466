#pragma once
// A PANE record: where the window is split or frozen. For frozen panes x and y count the
// frozen columns and rows.

#include <QtGlobal>

namespace lx::xls {

struct Pane {
    static constexpr quint8 kBottomRight = 0;
    static constexpr quint8 kTopRight = 1;
    static constexpr quint8 kBottomLeft = 2;
    static constexpr quint8 kTopLeft = 3;

    quint16 x = 0;        // frozen columns (or split position in twips when not frozen)
    quint16 y = 0;        // frozen rows (or split position in twips)
    quint16 topRow = 0;   // first row shown in the lower pane
    quint16 leftCol = 0;  // first column shown in the right pane
    quint8 activePane = kTopLeft;

    bool operator==(const Pane&) const = default;
};

}  // namespace lx::xls
