#pragma once
// One sheet of a workbook. A worksheet holds cells, row and column settings, print setup and
// view; any other kind of sheet (chart, macro sheet) is kept as its raw substream.

#include "export/xls/Cell.h"
#include "export/xls/ColumnInfo.h"
#include "export/xls/KeptRecord.h"
#include "export/xls/PageSetup.h"
#include "export/xls/RowInfo.h"
#include "export/xls/SheetDefaults.h"
#include "export/xls/SheetView.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <map>

namespace lx::xls {

class Sheet {
public:
    // BOUNDSHEET sheet types.
    static constexpr quint8 kWorksheet = 0x00;
    static constexpr quint8 kMacroSheet = 0x01;
    static constexpr quint8 kChart = 0x02;
    static constexpr quint8 kVbModule = 0x06;
    // BOUNDSHEET visibility.
    static constexpr quint8 kVisible = 0;
    static constexpr quint8 kHidden = 1;
    static constexpr quint8 kVeryHidden = 2;

    explicit Sheet(const QString& name = {});

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    quint8 visibility() const { return m_visibility; }
    void setVisibility(quint8 v) { m_visibility = v; }

    // Sheet type and, for anything but a worksheet, the substream from BOF to EOF written
    // back unchanged.
    quint8 sheetType() const { return m_type; }
    bool isWorksheet() const { return m_type == kWorksheet; }
    const QByteArray& rawSubstream() const { return m_rawSubstream; }
    void setRawSubstream(quint8 type, const QByteArray& substream);

    // Cells, keyed by cellKey(row, col) so that iteration runs row by row. The setters throw
    // XlsError for an address outside 65536 x 256 or a text longer than 32767 characters.
    void setCell(int row, int col, const Cell& cell);
    void setText(int row, int col, const QString& text, quint16 xf = Cell::kDefaultXf);
    void setNumber(int row, int col, double value, quint16 xf = Cell::kDefaultXf);
    void setBoolean(int row, int col, bool value, quint16 xf = Cell::kDefaultXf);
    void setBlank(int row, int col, quint16 xf = Cell::kDefaultXf);
    const Cell* cell(int row, int col) const;
    bool removeCell(int row, int col);
    const std::map<quint32, Cell>& cells() const { return m_cells; }
    static quint32 cellKey(int row, int col) { return (quint32(row) << 8) | quint32(col); }
    static int rowOfKey(quint32 key) { return int(key >> 8); }
    static int colOfKey(quint32 key) { return int(key & 0xFF); }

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

    QList<KeptRecord>& keptRecords() { return m_kept; }
    const QList<KeptRecord>& keptRecords() const { return m_kept; }

    // The XF that formats (row, col): the cell's own, else the row's, else the column's, else
    // the default XF 15.
    quint16 effectiveXf(int row, int col) const;
    // Highest column / row holding a cell, -1 for an empty sheet.
    int lastUsedColumn() const;
    int lastUsedRow() const;

    bool operator==(const Sheet&) const = default;

private:
    template <class Change>
    void changeColumns(int first, int last, Change change);

    QString m_name;
    quint8 m_visibility = kVisible;
    quint8 m_type = kWorksheet;
    QByteArray m_rawSubstream;
    std::map<quint32, Cell> m_cells;
    std::map<quint16, RowInfo> m_rows;
    QList<ColumnInfo> m_columns;
    SheetDefaults m_defaults;
    PageSetup m_pageSetup;
    SheetView m_view;
    QList<KeptRecord> m_kept;
};

}  // namespace lx::xls
