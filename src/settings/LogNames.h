#pragma once
// The dated names of the results log, the raw serial log and the default export file:
//
//     <folder>/LXR-1-14-2015-5.csv           results log
//     <folder>/RAW-1-14-2015-5.log           raw serial log
//     <folder>/LXII-Results-1-14-2015-5.xls  default export file
//
// The stamp is today's date in the short date format with "-" for "/", then the seconds since
// midnight (0 to 86399) without leading zeros.

#include "core/Clock.h"
#include "core/Session.h"

namespace lx::settings {

QString logStamp(const QDateTime& now, const FormatSettings& fmt);

// Sets resultsLogPath, rawLogPath and exportPath from the working folder and the clock.
void makeLogFileNames(Session& s, const Clock& clock);

}  // namespace lx::settings
