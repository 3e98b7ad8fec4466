/*
 * Keeps a worksheet's cells as per-row vectors of 8-byte StoredCells sorted by column. Texts are
 * interned into one list through an open-addressing hash table, and numbers that RK cannot hold go
 * into a side list. Setters validate the cell, then go through place(). place() appends when it
 * can and otherwise hands over to placeAnywhere(). toCell() turns a stored cell back into a Cell.
 * Column settings are changed by expanding the sorted COLINFO ranges to one entry per column and
 * merging equal neighbours back afterwards. Formatting is resolved from the cell, then the row,
 * then the column.
 */
#include "export/xls/Sheet.h"

#include "export/xls/BiffRecords.h"
#include "export/xls/Limits.h"
#include "export/xls/XlsError.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>

namespace lx::xls {

Sheet::Sheet(const QString& name) : m_name(name) {}

void Sheet::setCell(int row, int col, const Cell& cell)
{
    switch (cell.type) {
    case CellType::Blank: setBlank(row, col, cell.xf); break;
    case CellType::Number: setNumber(row, col, cell.number, cell.xf); break;
    case CellType::Text: setText(row, col, cell.text, cell.xf); break;
    case CellType::Boolean: setBoolean(row, col, cell.boolean, cell.xf); break;
    // Error cells, like booleans and blanks, get their address checked inside place().
    case CellType::Error: place(row, col, StoredCell{cell.errorCode, cell.xf, 0, StoredKind::Error}); break;
    }
}

void Sheet::setText(int row, int col, QStringView text, quint16 xf)
{
    if (!isValidCell(row, col))
        checkCellAddress(row, col);
    // The length is counted in UTF-16 code units. It is checked before interning, so a text that
    // is too long leaves nothing stored.
    if (text.size() > kMaxCellTextLength)
        throw XlsError("text of " + std::to_string(text.size()) + " characters at row " + std::to_string(row)
                       + ", column " + std::to_string(col) + " is longer than the 32767 an .xls cell holds");
    place(row, col, StoredCell{intern(text), xf, 0, StoredKind::Text});
}

void Sheet::setNumber(int row, int col, double value, quint16 xf)
{
    if (!isValidCell(row, col))
        checkCellAddress(row, col);
    // Only a number whose RK encoding is exact gets a value here. Any other number is stored by
    // index: the index is the current size and the value is pushed right after it. The first such
    // number therefore gets index 0.
    if (const std::optional<quint32> rk = biff::encodeRk(value)) {
        place(row, col, StoredCell{*rk, xf, 0, StoredKind::Rk});
        return;
    }
    place(row, col, StoredCell{quint32(m_numbers.size()), xf, 0, StoredKind::Double});
    m_numbers.push_back(value);
}

void Sheet::setBoolean(int row, int col, bool value, quint16 xf)
{
    // This needs no check of its own. place() appends directly only for a row already in the grid
    // and a column between the row's last cell and 255. Every other address reaches
    // placeAnywhere(), which checks it.
    place(row, col, StoredCell{value ? 1u : 0u, xf, 0, StoredKind::Boolean});
}

void Sheet::setBlank(int row, int col, quint16 xf)
{
    place(row, col, StoredCell{0, xf, 0, StoredKind::Blank});
}

// Cells mostly arrive left to right, so a new cell usually goes at the end of its row.
void Sheet::placeAnywhere(int row, int col, StoredCell cell)
{
    if (!isValidCell(row, col))
        checkCellAddress(row, col);
    cell.col = quint8(col);
    // The grid grows to row + 1 rows. The first cell at row 9 of an empty sheet creates 10 rows, 9
    // of them empty.
    if (row >= rowSpan())
        m_grid.resize(std::size_t(row) + 1);
    std::vector<StoredCell>& cells = m_grid[row];
    // The rows of a table are alike: a new row makes room for as many cells as the one above.
    if (cells.capacity() == 0 && row > 0)
        cells.reserve(m_grid[row - 1].size());
    if (cells.empty() || cells.back().col < cell.col) {
        cells.push_back(cell);
        ++m_cellCount;
        return;
    }
    // Binary search for the first cell whose column is not less than the new one. An equal column
    // is overwritten without changing the cell count; otherwise the new cell is inserted before
    // that position.
    const auto at = std::lower_bound(cells.begin(), cells.end(), cell.col,
                                     [](const StoredCell& c, quint8 wanted) { return c.col < wanted; });
    if (at != cells.end() && at->col == cell.col) {
        *at = cell;
        return;
    }
    cells.insert(at, cell);
    ++m_cellCount;
}

quint32 Sheet::intern(QStringView text)
{
    // A slot holds 0 when it is free, so texts are stored as index + 1. The mask is only used once
    // slots exist. Probing is linear, and the stored hash is compared before the text itself.
    const quint32 hash = quint32(qHash(text, 0));
    std::size_t mask = m_textSlots.size() - 1;
    if (!m_textSlots.empty()) {
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const quint32 slot = m_textSlots[at];
            if (slot == 0)
                break;
            if (m_textHashes[slot - 1] == hash && m_texts[slot - 1] == text)
                return slot - 1;
        }
    }
    const quint32 index = quint32(m_texts.size());
    m_texts.append(text.toString());
    m_textHashes.push_back(hash);
    // The table is rebuilt once the texts exceed half the slots, with bit_ceil(max(64, 4n)) slots.
    // For example, the 33rd text with 64 slots gives 66 > 64, so the table grows to bit_ceil(132)
    // = 256 slots. The new text is placed during that rebuild (i <= index).
    if (2 * m_texts.size() > qsizetype(m_textSlots.size())) {
        // At most half the slots in use: make twice as many and place every text again.
        m_textSlots.assign(std::bit_ceil(std::max<std::size_t>(64, 4 * std::size_t(m_texts.size()))), 0);
        mask = m_textSlots.size() - 1;
        for (quint32 i = 0; i <= index; ++i) {
            std::size_t at = m_textHashes[i] & mask;
            while (m_textSlots[at] != 0)
                at = (at + 1) & mask;
            m_textSlots[at] = i + 1;
        }
        return index;
    }
    // Without a rebuild only the new text needs a slot. The load stays at most one half, so
    // probing always reaches a free slot.
    std::size_t at = hash & mask;
    while (m_textSlots[at] != 0)
        at = (at + 1) & mask;
    m_textSlots[at] = index + 1;
    return index;
}

Cell Sheet::toCell(const StoredCell& c) const
{
    switch (c.kind) {
    // RK values are decoded here. Double and Text values are indices into m_numbers and m_texts.
    // An error code is narrowed back to 8 bits.
    case StoredKind::Rk: return Cell::ofNumber(biff::decodeRk(c.value), c.xf);
    case StoredKind::Double: return Cell::ofNumber(m_numbers[c.value], c.xf);
    case StoredKind::Text: return Cell::ofText(m_texts[c.value], c.xf);
    case StoredKind::Boolean: return Cell::ofBoolean(c.value != 0, c.xf);
    case StoredKind::Error: return Cell::ofError(quint8(c.value), c.xf);
    case StoredKind::Blank: break;
    }
    return Cell::blank(c.xf);
}

namespace {

const StoredCell* find(std::span<const StoredCell> cells, int col)
{
    // Cells mostly arrive left to right: one past the last is the common question.
    if (col < 0 || col >= kMaxColumns || cells.empty() || cells.back().col < col)
        return nullptr;
    const auto at = std::lower_bound(cells.begin(), cells.end(), quint8(col),
                                     [](const StoredCell& c, quint8 wanted) { return c.col < wanted; });
    return at != cells.end() && at->col == col ? &*at : nullptr;
}

}  // namespace

std::optional<Cell> Sheet::cell(int row, int col) const
{
    // rowCells() gives an empty span for a negative row or one beyond the grid, so such rows
    // return nullopt.
    if (const StoredCell* c = find(rowCells(row), col))
        return toCell(*c);
    return std::nullopt;
}

bool Sheet::removeCell(int row, int col)
{
    if (!isValidCell(row, col) || row >= rowSpan())
        return false;
    std::vector<StoredCell>& cells = m_grid[row];
    const StoredCell* c = find(cells, col);
    if (!c)
        return false;
    cells.erase(cells.begin() + (c - cells.data()));
    --m_cellCount;
    // Dropping trailing empty rows keeps the last row of the grid holding a cell. Empty rows in
    // the middle stay.
    while (!m_grid.empty() && m_grid.back().empty())
        m_grid.pop_back();
    return true;
}

RowInfo& Sheet::row(int row)
{
    // Only the row is validated, against 65536. A new entry gets the sheet's default row height
    // and the RowInfo default flags. The returned reference stays valid across later insertions
    // into the std::map.
    checkCellAddress(row, 0);
    auto it = m_rows.find(quint16(row));
    if (it == m_rows.end()) {
        RowInfo info;
        info.height = m_defaults.rowHeight;
        it = m_rows.emplace(quint16(row), info).first;
    }
    return it->second;
}

const ColumnInfo* Sheet::columnInfo(int col) const
{
    // Linear scan; the first range containing the column wins.
    for (const ColumnInfo& c : m_columns)
        if (c.contains(col))
            return &c;
    return nullptr;
}

// Applies `change` to each column of first..last (creating settings for columns without
// any), then stores equal neighbours as one range again.
template <class Change>
void Sheet::changeColumns(int first, int last, Change change)
{
    checkCellAddress(0, first);
    checkCellAddress(0, last);
    // Both ends have already been checked as columns 0..255. A range such as 3..1 is rejected.
    if (first > last)
        throw XlsError("column range " + std::to_string(first) + ".." + std::to_string(last) + " is reversed");
    changeColumns([first, last](int col) { return col >= first && col <= last; },
                  [&change](int, ColumnInfo& c) { change(c); });
}

template <class Select, class Change>
void Sheet::changeColumns(Select select, Change change)
{
    std::array<std::optional<ColumnInfo>, kMaxColumns> perColumn;
    for (const ColumnInfo& c : m_columns)
        for (int col = c.first; col <= c.last && col < kMaxColumns; ++col)
            perColumn[col] = c;
    for (int col = 0; col < kMaxColumns; ++col) {
        if (!select(col))
            continue;
        if (!perColumn[col]) {
            ColumnInfo fresh;
            // A column without settings starts with the standard width, else with columnWidth *
            // 256. A columnWidth of 8 gives 2048.
            fresh.width = m_defaults.standardWidth.value_or(quint16(m_defaults.columnWidth * 256));
            perColumn[col] = fresh;
        }
        change(col, *perColumn[col]);
    }
    m_columns.clear();
    for (int col = 0; col < kMaxColumns; ++col) {
        if (!perColumn[col])
            continue;
        ColumnInfo c = *perColumn[col];
        if (!m_columns.isEmpty()) {
            ColumnInfo& prev = m_columns.last();
            // A column joins the previous range only when it is adjacent and its width, XF and
            // options are equal. Columns 0..2 at width 2048 and column 3 at width 3000 become two
            // ranges. The result is sorted and has no overlaps.
            if (prev.last == col - 1 && prev.width == c.width && prev.xf == c.xf && prev.options == c.options) {
                prev.last = quint16(col);
                continue;
            }
        }
        c.first = c.last = quint16(col);
        m_columns.append(c);
    }
}

void Sheet::setColumnWidth(int first, int last, quint16 width)
{
    changeColumns(first, last, [width](ColumnInfo& c) { c.width = width; });
}

void Sheet::setColumnWidths(const std::array<std::optional<quint16>, 256>& widths)
{
    // Only columns given a value are selected, so the others keep their settings.
    changeColumns([&widths](int col) { return widths[col].has_value(); },
                  [&widths](int col, ColumnInfo& c) { c.width = *widths[col]; });
}

void Sheet::setColumnXf(int first, int last, quint16 xf)
{
    changeColumns(first, last, [xf](ColumnInfo& c) { c.xf = xf; });
}

void Sheet::freezePanes(int rows, int cols)
{
    // This validates rows < 65536 and cols < 256 in one call.
    checkCellAddress(rows, cols);
    if (rows == 0 && cols == 0) {
        m_view.frozen = false;
        m_view.frozenNoSplit = false;
        m_view.pane.reset();
        return;
    }
    m_view.frozen = true;
    m_view.frozenNoSplit = true;
    Pane pane;
    pane.x = quint16(cols);
    pane.y = quint16(rows);
    // The scrolling pane starts right after the frozen part. freezePanes(1, 0) freezes a header
    // row, sets topRow to 1 and makes the bottom-left pane active. Rows and columns together make
    // the bottom-right pane active, and columns alone the top-right one.
    pane.topRow = quint16(rows);
    pane.leftCol = quint16(cols);
    pane.activePane = rows && cols ? Pane::kBottomRight : rows ? Pane::kBottomLeft : Pane::kTopRight;
    m_view.pane = pane;
}

quint16 Sheet::lookUpXf(int row, int col) const
{
    if (const StoredCell* c = find(rowCells(row), col))
        return c->xf;
    // The empty test skips the map lookup for sheets without row settings. A row's XF counts only
    // when its has-XF flag is set.
    if (!m_rows.empty()) {
        auto it = m_rows.find(quint16(row));
        if (it != m_rows.end() && it->second.hasXf())
            return it->second.xf();
    }
    if (const ColumnInfo* c = columnInfo(col))
        return c->xf;
    return Cell::kDefaultXf;
}

int Sheet::lastUsedColumn() const
{
    int last = -1;
    for (const std::vector<StoredCell>& cells : m_grid)
        if (!cells.empty())
            last = std::max(last, int(cells.back().col));
    return last;
}

int Sheet::lastUsedRow() const
{
    for (int row = rowSpan() - 1; row >= 0; --row)
        if (!m_grid[row].empty())
            return row;
    return -1;
}

bool Sheet::operator==(const Sheet& other) const
{
    // Plain members are compared first. Cells are then compared through toCell(), so a text with a
    // different index, or a number stored as RK on one side and Double on the other, still
    // compares equal by value.
    if (m_name != other.m_name || m_visibility != other.m_visibility || m_cellCount != other.m_cellCount
        || m_rows != other.m_rows || m_columns != other.m_columns || m_defaults != other.m_defaults
        || m_pageSetup != other.m_pageSetup || m_view != other.m_view)
        return false;
    const int rows = std::max(rowSpan(), other.rowSpan());
    for (int row = 0; row < rows; ++row) {
        // Rows beyond either grid give empty spans, so grids of different length compare row by
        // row without special cases.
        const std::span<const StoredCell> a = rowCells(row), b = other.rowCells(row);
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].col != b[i].col || toCell(a[i]) != other.toCell(b[i]))
                return false;
    }
    return true;
}

}  // namespace lx::xls
