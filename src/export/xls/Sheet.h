#pragma once
// One worksheet of a workbook: cells, row and column settings, print setup and view.

#include "export/xls/Cell.h"
#include "export/xls/ColumnInfo.h"
#include "export/xls/Limits.h"
#include "export/xls/PageSetup.h"
#include "export/xls/RowInfo.h"
#include "export/xls/SheetDefaults.h"
#include "export/xls/SheetView.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace lx::xls {

// A cell as a sheet keeps it, in 8 bytes: a number as its RK value when RK holds it exactly
// (most do: whole numbers, hundredths), else as an index into the sheet's numbers; a text as
// an index into the sheet's texts, each distinct text kept once.
enum class StoredKind : quint8 { Blank, Rk, Double, Text, Boolean, Error };

struct StoredCell {
    quint32 value;  // Rk: the RK value; Double: Sheet::number(value); Text: Sheet::text(value);
                    // Boolean: 0 or 1; Error: the error code
    quint16 xf;
    quint8 col;
    StoredKind kind;
};
static_assert(sizeof(StoredCell) == 8);

class Sheet {
public:
    // BOUNDSHEET visibility.
    static constexpr quint8 kVisible = 0;
    static constexpr quint8 kHidden = 1;
    static constexpr quint8 kVeryHidden = 2;

    explicit Sheet(const QString& name = {});

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    quint8 visibility() const { return m_visibility; }
    void setVisibility(quint8 v) { m_visibility = v; }

    // Cells. The setters throw XlsError for an address outside 65536 x 256 or a text longer
    // than 32767 characters; a cell set again is replaced.
    void setCell(int row, int col, const Cell& cell);
    void setText(int row, int col, QStringView text, quint16 xf = Cell::kDefaultXf);
    void setNumber(int row, int col, double value, quint16 xf = Cell::kDefaultXf);
    void setBoolean(int row, int col, bool value, quint16 xf = Cell::kDefaultXf);
    void setBlank(int row, int col, quint16 xf = Cell::kDefaultXf);
    std::optional<Cell> cell(int row, int col) const;
    bool removeCell(int row, int col);
    qsizetype cellCount() const { return m_cellCount; }
    bool hasCells() const { return m_cellCount > 0; }
    // Every cell, row by row and left to right: f(row, col, const Cell&).
    template <class F>
    void forEachCell(F f) const;

    // The stored cells of a row in column order, for writers; rows past rowSpan() are empty.
    int rowSpan() const { return int(m_grid.size()); }
    std::span<const StoredCell> rowCells(int row) const
    {
        return row >= 0 && row < rowSpan() ? std::span<const StoredCell>(m_grid[row]) : std::span<const StoredCell>();
    }
    const QString& text(quint32 index) const { return m_texts[index]; }
    qsizetype textCount() const { return m_texts.size(); }
    double number(quint32 index) const { return m_numbers[index]; }
    Cell toCell(const StoredCell& c) const;

    // ROW records of rows that differ from the default row.
    std::map<quint16, RowInfo>& rows() { return m_rows; }
    const std::map<quint16, RowInfo>& rows() const { return m_rows; }
    // The row's settings, created with the sheet's default height when missing.
    RowInfo& row(int row);

    // COLINFO ranges, sorted and not overlapping.
    QList<ColumnInfo>& columns() { return m_columns; }
    const QList<ColumnInfo>& columns() const { return m_columns; }
    const ColumnInfo* columnInfo(int col) const;
    // Width (1/256 character) of columns first..last; their XF and flags stay.
    void setColumnWidth(int first, int last, quint16 width);
    // The same for each column given a width.
    void setColumnWidths(const std::array<std::optional<quint16>, 256>& widths);
    // Default XF of columns first..last; their width stays.
    void setColumnXf(int first, int last, quint16 xf);

    SheetDefaults& defaults() { return m_defaults; }
    const SheetDefaults& defaults() const { return m_defaults; }
    PageSetup& pageSetup() { return m_pageSetup; }
    const PageSetup& pageSetup() const { return m_pageSetup; }
    SheetView& view() { return m_view; }
    const SheetView& view() const { return m_view; }
    // Freezes the top `rows` rows and left `cols` columns; 0, 0 removes the freeze.
    void freezePanes(int rows, int cols);

    // The XF that formats (row, col): the cell's own, else the row's, else the column's, else
    // the default XF 15.
    quint16 effectiveXf(int row, int col) const
    {
        // The common question, for a sheet without row or column formats: a cell not yet written.
        if (m_rows.empty() && m_columns.isEmpty()
            && (row >= rowSpan() || m_grid[std::size_t(row)].empty() || m_grid[std::size_t(row)].back().col < col))
            return Cell::kDefaultXf;
        return lookUpXf(row, col);
    }
    // Highest column / row holding a cell, -1 for an empty sheet.
    int lastUsedColumn() const;
    int lastUsedRow() const;

    // Equal names, settings and cells (however their texts are numbered).
    bool operator==(const Sheet& other) const;

private:
    template <class Change>
    void changeColumns(int first, int last, Change change);
    // Applies change(col, info) to the columns for which select(col) holds.
    template <class Select, class Change>
    void changeColumns(Select select, Change change);
    quint16 lookUpXf(int row, int col) const;
    void place(int row, int col, StoredCell cell)
    {
        // The common case: a cell right of the last one in a row that already holds cells.
        if (row >= 0 && row < rowSpan() && col < kMaxColumns) {
            std::vector<StoredCell>& cells = m_grid[std::size_t(row)];
            if (!cells.empty() && int(cells.back().col) < col) {
                cell.col = quint8(col);
                cells.push_back(cell);
                ++m_cellCount;
                return;
            }
        }
        placeAnywhere(row, col, cell);
    }
    void placeAnywhere(int row, int col, StoredCell cell);
    quint32 intern(QStringView text);

    QString m_name;
    quint8 m_visibility = kVisible;
    std::vector<std::vector<StoredCell>> m_grid;  // by row, each in column order
    qsizetype m_cellCount = 0;
    QStringList m_texts;
    // Where each distinct text is, by its hash: open addressing over a power of two of slots,
    // each 0 (free) or 1 + the text's index; a text's hash beside it. Looked up by a view, so
    // that a text already kept costs no string.
    std::vector<quint32> m_textSlots;
    std::vector<quint32> m_textHashes;
    std::vector<double> m_numbers;  // those RK cannot hold
    std::map<quint16, RowInfo> m_rows;
    QList<ColumnInfo> m_columns;
    SheetDefaults m_defaults;
    PageSetup m_pageSetup;
    SheetView m_view;
};

template <class F>
void Sheet::forEachCell(F f) const
{
    for (int row = 0; row < rowSpan(); ++row)
        for (const StoredCell& c : m_grid[row])
            f(row, int(c.col), toCell(c));
}

}  // namespace lx::xls
