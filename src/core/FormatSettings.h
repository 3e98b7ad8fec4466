#pragma once
// The conversions between texts and numbers, dates and times that the program uses:
// the user's decimal separator and the current short date format (changed by the
// "Date Format" setting), the long time format used when a time is shown, and the short time
// format of the time cells in an exported workbook.

#include <QChar>
#include <QString>

namespace lx {

struct FormatSettings {
    QString shortDateFormat = QStringLiteral("M/d/yyyy");  // or "d/M/yyyy", or what the settings hold
    QString longTimeFormat = QStringLiteral("h:mm:ss AP");  // Qt time format
    QString shortTimeFormat = QStringLiteral("h:mm AP");    // Qt time format, without seconds
    QChar decimalSeparator = u'.';

    // The decimal separator of the process's locale (LC_ALL, LC_NUMERIC, LANG on Unix).
    static FormatSettings fromSystemLocale();
};

}  // namespace lx
