#pragma once
// Size limits of a BIFF8 worksheet and of the texts it stores.

#include "export/xls/XlsError.h"

#include <string>

namespace lx::xls {

inline constexpr int kMaxRows = 65536;
inline constexpr int kMaxColumns = 256;
inline constexpr int kMaxCellTextLength = 32767;
inline constexpr int kMaxSheetNameLength = 31;

inline bool isValidCell(int row, int col) { return row >= 0 && row < kMaxRows && col >= 0 && col < kMaxColumns; }

// Throws XlsError when (row, col) lies outside the 65536 x 256 grid.
inline void checkCellAddress(int row, int col)
{
    if (!isValidCell(row, col))
        throw XlsError("cell (row " + std::to_string(row) + ", column " + std::to_string(col)
                       + ") is outside the 65536 rows x 256 columns of an .xls worksheet");
}

}  // namespace lx::xls
