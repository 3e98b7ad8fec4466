#include "settings/LogNames.h"

#include "core/Convert.h"

namespace lx::settings {

QString logStamp(const QDateTime& now, const FormatSettings& fmt)
{
    const QTime t = now.time();
    const int seconds = t.hour() * 3600 + t.minute() * 60 + t.second();
    QString date = dateText(now.date(), fmt);
    date.replace(u'/', u'-');
    return date + u'-' + QString::number(seconds);
}

void makeLogFileNames(Session& s, const Clock& clock)
{
    const QString stamp = logStamp(clock.now(), s.fmt);
    // The working folder has no final separator, except after an export into another folder;
    // the names then hold a doubled separator, which the file system accepts.
    s.resultsLogPath = s.workFolder + QStringLiteral("/LXR-") + stamp + QStringLiteral(".csv");
    s.rawLogPath = s.workFolder + QStringLiteral("/RAW-") + stamp + QStringLiteral(".log");
    s.exportPath = s.workFolder + QStringLiteral("/LXII-Results-") + stamp + QStringLiteral(".xls");
}

}  // namespace lx::settings
