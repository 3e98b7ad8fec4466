#pragma once
// Test helper: a workbook file as xlrd (python3-xlrd) reads it, the independent reader the
// tests check our files with. tests/export/xlrd_check.py reads the file and answers in JSON.

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace lx::xls::test {

// xlrd's cell types.
namespace xlrd {
inline constexpr int kText = 1, kNumber = 2, kDate = 3, kBoolean = 4, kError = 5, kBlank = 6;
}

// Whether /usr/bin/python3 has xlrd.
bool HaveXlrd();

// The name by which python3 reads `path`: under Wine, whose Windows programs run the Linux
// python3, the file's Unix name; elsewhere the path itself.
QString pythonPath(const QString& path);

// What xlrd_check.py answers to these arguments; an empty object, with the test failed, when
// it cannot answer.
QJsonObject runXlrdCheck(const QStringList& args);

// Sheets and cells of a workbook file (xlrd_check.py book). Sheets, rows and columns count
// from 0; a cell is described by its type, value, number format, font and alignment.
class XlrdBook {
public:
    explicit XlrdBook(const QString& path);

    const QJsonObject& json() const { return m_json; }
    qsizetype sheetCount() const { return m_sheets.size(); }
    QJsonObject sheet(int sheet) const { return m_sheets.value(sheet); }
    // The cell's description; an empty object where the sheet has no cell.
    QJsonObject cell(int sheet, int row, int col) const;
    // The last row and column holding a cell; -1 on an empty sheet.
    int lastUsedRow(int sheet) const;
    int lastUsedColumn(int sheet) const;

private:
    QJsonObject m_json;
    QList<QJsonObject> m_sheets;
    QList<QHash<quint32, QJsonObject>> m_cells;  // by sheet, then row << 8 | column
};

}  // namespace lx::xls::test
