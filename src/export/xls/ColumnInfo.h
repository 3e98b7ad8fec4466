#pragma once
// A COLINFO record: width, default XF and flags of a range of columns.

#include <QtGlobal>

namespace lx::xls {

struct ColumnInfo {
    static constexpr quint16 kHidden = 0x0001;

    quint16 first = 0;
    quint16 last = 0;          // inclusive
    quint16 width = 2340;      // 1/256 of the width of the digit zero in the default font
    quint16 xf = 15;
    quint16 options = 0;       // hidden 0, user set 1, best fit 2, phonetic 3, outline level 8-10, collapsed 12

    bool contains(int col) const { return col >= first && col <= last; }
    bool operator==(const ColumnInfo&) const = default;
};

}  // namespace lx::xls
