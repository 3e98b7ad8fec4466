#pragma once
// The list behind "File > Recent Logs": the results logs last opened or written, newest first,
// each file once, at most settings::kRecentLogCount.

#include <QString>
#include <QStringList>

namespace lx::app {

// logs with path put first, made absolute and clean; an entry naming the same file (as the
// system compares paths) goes, and so does the oldest beyond the list's length.
QStringList withRecentLog(QStringList logs, const QString& path);

// logs without the entries that name path's file.
QStringList withoutRecentLog(QStringList logs, const QString& path);

// The menu caption of the entry at index (from 0): its number, which is also its key, then the
// file's name: "&1 realistic-25.csv". An "&" of the name stays an "&" on screen.
QString recentLogCaption(int index, const QString& path);

}  // namespace lx::app
