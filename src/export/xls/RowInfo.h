#pragma once
// The ROW record of one row: its height and flags, and optionally a default XF for the
// row's empty cells. Rows with cells but no RowInfo are written with the sheet's default
// height and flags.

#include <QtGlobal>

namespace lx::xls {

struct RowInfo {
    static constexpr quint32 kAlwaysSet = 0x0100;   // reserved bit Excel always sets
    static constexpr quint32 kHidden = 0x0020;
    static constexpr quint32 kCustomHeight = 0x0040;  // height does not follow the font
    static constexpr quint32 kHasXf = 0x0080;

    quint16 height = 300;          // twips; bit 15 set means "default height"
    quint32 flags = kAlwaysSet;    // outline level 0-2, collapsed 4, hidden 5, custom height 6, has XF 7, XF 16-27

    bool hasXf() const { return flags & kHasXf; }
    quint16 xf() const { return quint16((flags >> 16) & 0x0FFF); }
    void setXf(quint16 xf) { flags = (flags & 0xF000FFFF) | kHasXf | (quint32(xf & 0x0FFF) << 16); }
    bool hidden() const { return flags & kHidden; }
    // Sets a fixed height in twips.
    void setHeight(quint16 twips) { height = twips & 0x7FFF; flags |= kCustomHeight; }

    bool operator==(const RowInfo&) const = default;
};

}  // namespace lx::xls
