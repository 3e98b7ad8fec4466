/*
 * Edits the recent-log list by value and builds its menu captions; withRecentLog removes any entry
 * for the same file before it puts the new one first.
 */
#include "app/RecentLogs.h"

#include "platform/Platform.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFileInfo>

namespace lx::app {

QStringList withoutRecentLog(QStringList logs, const QString& path)
{
    logs.removeIf([&](const QString& log) { return platform::samePath(log, path); });
    return logs;
}

QStringList withRecentLog(QStringList logs, const QString& path)
{
    logs = withoutRecentLog(std::move(logs), path);
    // The entry is stored absolute and clean, e.g. a relative name is resolved against the current
    // folder.
    logs.prepend(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    return logs.mid(0, settings::kRecentLogCount);
}

QString recentLogCaption(int index, const QString& path)
{
    return QStringLiteral("&%1 ").arg(index + 1) + QFileInfo(path).fileName().replace(u'&', QStringLiteral("&&"));
}

}  // namespace lx::app
