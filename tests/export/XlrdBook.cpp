/*
 * Runs the Python script named by LX_XLRD_CHECK under /usr/bin/python3 and turns its JSON answer
 * into lookups for tests. runXlrdCheck passes every argument through pythonPath, so a Windows
 * build under Wine hands python the file's Unix name. It fails the current test when python does
 * not finish normally with code 0. XlrdBook asks the script for a book and indexes each sheet's
 * cells by row and column, while HaveXlrd probes once whether xlrd imports at all.
 */
#include "XlrdBook.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#ifdef _WIN32
#include <windows.h>

#include <string>
#endif

#include <gtest/gtest.h>

namespace lx::xls::test {

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

// The row sits above an 8-bit column, so columns 0 to 255 never collide: row 3, column 1 gives 3
// << 8 | 1 = 769.
quint32 Key(int row, int col) { return quint32(row) << 8 | quint32(col); }

}  // namespace

QString pythonPath(const QString& path)
{
#ifdef _WIN32
    // Wine's kernel32 tells the Unix name of a Windows path; Windows itself has no such export.
    using UnixName = char* (*)(const wchar_t*);
    static const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    // A null lookup means the process is not under Wine. Only a name with a colon at index 1, such
    // as C:/tmp/a.xls, is translated.
    if (!unixName || path.size() < 2 || path[1] != u':')
        return path;
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    char* name = unixName(native.c_str());
    if (!name)
        return path;
    const QString unix = QString::fromLocal8Bit(name);
    // The buffer the lookup returns is freed on the process heap once its text is copied.
    HeapFree(GetProcessHeap(), 0, name);
    return unix;
#else
    return path;
#endif
}

bool HaveXlrd()
{
    // The static initializer runs the probe once per process. A python that cannot start or needs
    // over 30 seconds counts as having no xlrd.
    static const bool have = [] {
        QProcess p;
        p.start(kPython, {QStringLiteral("-c"), QStringLiteral("import xlrd")});
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }();
    return have;
}

QJsonObject runXlrdCheck(const QStringList& args)
{
    QStringList named;
    // Words such as book have no colon at index 1, so they pass through unchanged.
    for (const QString& a : args)
        named.append(pythonPath(a));
    QProcess p;
    p.start(kPython, QStringList{QStringLiteral(LX_XLRD_CHECK)} + named);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "xlrd_check.py " << args.join(u' ').toStdString()
                      << " failed (python3-xlrd comes with scripts/install-deps.sh): "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    // Output that is not a JSON object also yields an empty object.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

XlrdBook::XlrdBook(const QString& path) : m_json(runXlrdCheck({QStringLiteral("book"), path}))
{
    // m_sheets and m_cells grow in step, so index i names the same sheet in both. An empty answer
    // leaves both lists empty, and a later cell with an equal key replaces an earlier one.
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
    // An out-of-range sheet gives an empty hash, so the result stays -1.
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
