#include "settings/LogNames.h"

#include "core/Convert.h"

namespace lx::settings {

QString LogStamp(const QDateTime& now, const FormatSettings& fmt)
{
    const QTime t = now.time();
    const int seconds = t.hour() * 3600 + t.minute() * 60 + t.second();
    QString date = DateToStr(now.date(), fmt);
    date.replace(u'/', u'-');
    return date + u'-' + QString::number(seconds);
}

void MakeLogFileNames(Session& s, const Clock& clock)
{
    const QString stamp = LogStamp(clock.now(), s.fmt);
    // The working folder has no final separator, except after an export into another folder;
    // the names then hold a doubled separator, which the file system accepts.
    s.LXRLog = s.strSavePath + QStringLiteral("/LXR-") + stamp + QStringLiteral(".csv");
    s.RAWLog = s.strSavePath + QStringLiteral("/RAW-") + stamp + QStringLiteral(".log");
    s.EXPLog = s.strSavePath + QStringLiteral("/LXII-Results-") + stamp + QStringLiteral(".xls");
}

}  // namespace lx::settings
