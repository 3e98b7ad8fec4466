#pragma once
// An XF (extended format) record. A workbook starts with 15 style XFs, the default cell XF
// 15 and 5 more style XFs (21 in all); every cell, ROW and COLINFO names one XF by index.
// Borders, fill and the rarely used text fields are kept as the raw bit fields they are
// stored in, so an XF read from a file is written back unchanged.

#include "export/xls/Alignment.h"

#include <QtGlobal>

namespace lx::xls {

struct Xf {
    static constexpr quint16 kNoParent = 0x0FFF;  // parent of a style XF
    static constexpr quint8 kAllAttributesUsed = 0xFC;
    static constexpr quint16 kDefaultFillColours = 0x20C0;  // pattern colour 64, background 65

    quint16 fontIndex = 0;
    quint16 formatIndex = 0;
    bool locked = true;
    bool hidden = false;
    bool isStyle = false;
    bool lotusPrefix = false;
    quint16 parent = 0;                 // style XF this cell XF is based on (12 bits)
    HAlign hAlign = HAlign::General;
    bool wrap = false;
    VAlign vAlign = VAlign::Bottom;
    bool justifyLast = false;
    quint8 rotation = 0;                // raw: 0..90 up, 91..180 down, 255 stacked
    quint8 textFlags = 0;               // raw: indent (bits 0-3), shrink (4), reading order (6-7)
    quint8 usedAttributes = 0;          // raw: bits 2-7 of byte 9 (number, font, alignment, border, fill, protection)
    quint32 border = 0;                 // raw: line styles, left/right colours, diagonal flags
    quint32 borderFill = 0;             // raw: top/bottom/diagonal colours, diagonal style, fill pattern
    quint16 fillColours = kDefaultFillColours;  // raw: pattern and background colour

    // Same appearance and protection, whatever the used-attribute bits say.
    bool sameLook(const Xf& o) const
    {
        Xf a = *this;
        a.usedAttributes = o.usedAttributes;
        return a == o;
    }

    bool operator==(const Xf&) const = default;
};

}  // namespace lx::xls
