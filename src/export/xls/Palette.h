#pragma once
// The 56 colours of palette indices 8..63. A workbook without a PALETTE record uses the
// default BIFF8 palette.

#include <QtGlobal>
#include <array>

namespace lx::xls {

inline constexpr int kPaletteSize = 56;
inline constexpr int kFirstPaletteIndex = 8;

// Colours as 0xRRGGBB.
using Palette = std::array<quint32, kPaletteSize>;

const Palette& defaultPalette();

}  // namespace lx::xls
