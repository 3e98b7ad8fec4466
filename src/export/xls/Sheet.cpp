#include "export/xls/Sheet.h"

#include "export/xls/Limits.h"
#include "export/xls/XlsError.h"

#include <array>
#include <optional>

namespace lx::xls {

Sheet::Sheet(const QString& name) : m_name(name) {}

void Sheet::setRawSubstream(quint8 type, const QByteArray& substream)
{
    m_type = type;
    m_rawSubstream = substream;
}

void Sheet::setCell(int row, int col, const Cell& cell)
{
    CheckCellAddress(row, col);
    if (cell.type == CellType::Text && cell.text.size() > kMaxCellTextLength)
        throw XlsError("text of " + std::to_string(cell.text.size()) + " characters at row " + std::to_string(row)
                       + ", column " + std::to_string(col) + " is longer than the 32767 an .xls cell holds");
    m_cells[cellKey(row, col)] = cell;
}

void Sheet::setText(int row, int col, const QString& text, quint16 xf) { setCell(row, col, Cell::ofText(text, xf)); }
void Sheet::setNumber(int row, int col, double value, quint16 xf) { setCell(row, col, Cell::ofNumber(value, xf)); }
void Sheet::setBoolean(int row, int col, bool value, quint16 xf) { setCell(row, col, Cell::ofBoolean(value, xf)); }
void Sheet::setBlank(int row, int col, quint16 xf) { setCell(row, col, Cell::blank(xf)); }

const Cell* Sheet::cell(int row, int col) const
{
    if (!IsValidCell(row, col))
        return nullptr;
    auto it = m_cells.find(cellKey(row, col));
    return it == m_cells.end() ? nullptr : &it->second;
}

bool Sheet::removeCell(int row, int col)
{
    return IsValidCell(row, col) && m_cells.erase(cellKey(row, col)) > 0;
}

RowInfo& Sheet::row(int row)
{
    CheckCellAddress(row, 0);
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
    CheckCellAddress(0, first);
    CheckCellAddress(0, last);
    if (first > last)
        throw XlsError("column range " + std::to_string(first) + ".." + std::to_string(last) + " is reversed");
    std::array<std::optional<ColumnInfo>, kMaxColumns> perColumn;
    for (const ColumnInfo& c : m_columns)
        for (int col = c.first; col <= c.last && col < kMaxColumns; ++col)
            perColumn[col] = c;
    for (int col = first; col <= last; ++col) {
        if (!perColumn[col]) {
            ColumnInfo fresh;
            fresh.width = m_defaults.standardWidth.value_or(quint16(m_defaults.columnWidth * 256));
            perColumn[col] = fresh;
        }
        change(*perColumn[col]);
    }
    m_columns.clear();
    for (int col = 0; col < kMaxColumns; ++col) {
        if (!perColumn[col])
            continue;
        ColumnInfo c = *perColumn[col];
        if (!m_columns.isEmpty()) {
            ColumnInfo& prev = m_columns.last();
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

void Sheet::setColumnXf(int first, int last, quint16 xf)
{
    changeColumns(first, last, [xf](ColumnInfo& c) { c.xf = xf; });
}

void Sheet::freezePanes(int rows, int cols)
{
    CheckCellAddress(rows, cols);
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
    pane.topRow = quint16(rows);
    pane.leftCol = quint16(cols);
    pane.activePane = rows && cols ? Pane::kBottomRight : rows ? Pane::kBottomLeft : Pane::kTopRight;
    m_view.pane = pane;
}

quint16 Sheet::effectiveXf(int row, int col) const
{
    if (const Cell* c = cell(row, col))
        return c->xf;
    auto it = m_rows.find(quint16(row));
    if (it != m_rows.end() && it->second.hasXf())
        return it->second.xf();
    if (const ColumnInfo* c = columnInfo(col))
        return c->xf;
    return Cell::kDefaultXf;
}

int Sheet::lastUsedColumn() const
{
    int last = -1;
    for (const auto& [key, cell] : m_cells)
        last = std::max(last, colOfKey(key));
    return last;
}

int Sheet::lastUsedRow() const
{
    return m_cells.empty() ? -1 : rowOfKey(m_cells.rbegin()->first);
}

}  // namespace lx::xls
