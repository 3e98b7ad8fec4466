/*
 * Thin wrappers over the operating system, each with a Windows branch and a generic one: the
 * shared documents folder, making a folder, telling whether a debugger is attached, and the
 * system's and the machine's names.
 */
#include "app/Platform.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <shlobj.h>
#include <windows.h>
#endif

namespace lx::app::platform {

QString CommonDocumentsFolder()
{
#ifdef Q_OS_WIN
    wchar_t path[MAX_PATH];
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, path)))
        return QString::fromWCharArray(path).left(260);
    return {};
#else
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
#endif
}

bool MakeFolder(const QString& path, QString* why)
{
#ifdef Q_OS_WIN
    const std::filesystem::path native(path.toStdWString());
#else
    // Elsewhere the name goes through Qt's file name encoding, so its bytes are the ones the file
    // system expects.
    const std::filesystem::path native(QFile::encodeName(path).toStdString());
#endif
    // The error_code overload reports failure without throwing; a folder that is already there is
    // no error, so the isDir check below decides success.
    std::error_code ec;
    std::filesystem::create_directories(native, ec);
    if (!ec && QFileInfo(path).isDir())
        return true;
    if (why)
        *why = ec ? QString::fromLocal8Bit(ec.message()) : QStringLiteral("Not a directory");
    return false;
}

bool DebuggerPresent()
{
#ifdef Q_OS_WIN
    return IsDebuggerPresent() != 0;
#else
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("TracerPid:"))
            return line.mid(10).trimmed().toLongLong() != 0;
    }
    return false;
#endif
}

QString OperatingSystemName() { return QSysInfo::prettyProductName(); }

QString ComputerName() { return QSysInfo::machineHostName(); }

}  // namespace lx::app::platform
