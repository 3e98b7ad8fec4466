#include "app/Platform.h"

#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>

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
