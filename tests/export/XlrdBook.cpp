#include "XlrdBook.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

namespace lx::xls::test {

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

quint32 Key(int row, int col) { return quint32(row) << 8 | quint32(col); }

}  // namespace

bool HaveXlrd()
{
    static const bool have = [] {
        QProcess p;
        p.start(kPython, {QStringLiteral("-c"), QStringLiteral("import xlrd")});
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }();
    return have;
}

QJsonObject RunXlrdCheck(const QStringList& args)
{
    QProcess p;
    p.start(kPython, QStringList{QStringLiteral(LX_XLRD_CHECK)} + args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "xlrd_check.py " << args.join(u' ').toStdString()
                      << " failed (python3-xlrd comes with scripts/install-deps.sh): "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

XlrdBook::XlrdBook(const QString& path) : m_json(RunXlrdCheck({QStringLiteral("book"), path}))
{
    for (const QJsonValue& s : m_json[QStringLiteral("sheets")].toArray()) {
        m_sheets.append(s.toObject());
        QHash<quint32, QJsonObject>& cells = m_cells.emplaceBack();
        for (const QJsonValue& v : m_sheets.last()[QStringLiteral("cells")].toArray()) {
            const QJsonObject c = v.toObject();
            cells.insert(Key(c[QStringLiteral("row")].toInt(), c[QStringLiteral("col")].toInt()), c);
        }
    }
}

QJsonObject XlrdBook::cell(int sheet, int row, int col) const
{
    return m_cells.value(sheet).value(Key(row, col));
}

int XlrdBook::lastUsedRow(int sheet) const
{
    int last = -1;
    for (const QJsonObject& c : m_cells.value(sheet))
        last = std::max(last, c[QStringLiteral("row")].toInt());
    return last;
}

int XlrdBook::lastUsedColumn(int sheet) const
{
    int last = -1;
    for (const QJsonObject& c : m_cells.value(sheet))
        last = std::max(last, c[QStringLiteral("col")].toInt());
    return last;
}

}  // namespace lx::xls::test
