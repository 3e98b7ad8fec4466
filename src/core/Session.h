#pragma once
// The state of a session with the test set that the logic of every subsystem works on: the
// line buffer, the working folder and log names, debug mode and logging, the conversion
// settings, and the sort state of the results list. Which reply is awaited is the session
// controller's own state.

#include "core/FormatSettings.h"

#include <QString>
#include <QStringList>

namespace lx {

struct Session {
    // Line buffer: emptied by every command sent, filled from a result dump or a results log,
    // refilled per test block for the parsers.
    QStringList slResults;

    bool DeBugging = false;  // keeps the database at close, writes the debug files
    bool Logging = false;    // the results log is written on each results reply

    QString strSavePath;  // working folder
    QString LXRLog;       // results log path
    QString EXPLog;       // default export path
    QString RAWLog;       // raw serial log path

    QString sortDir = QStringLiteral("ASC");
    int sortCol = 2;
    int TDRSize = 0;

    FormatSettings fmt;
};

}  // namespace lx
