#pragma once
// The state the main window owns and the logic of every subsystem works on: the line buffer,
// the response-mode flags, the working folder and log names, debug mode and logging, the
// conversion settings, and the sort state of the results list.

#include "core/FormatSettings.h"

#include <QString>
#include <QStringList>

namespace lx {

struct Session {
    // Line buffer: emptied by every command sent, filled from a result dump or a results log,
    // refilled per test block for the parsers.
    QStringList slResults;

    // Response mode: which reply the program expects.
    bool rxHWVer = false;
    bool rxResults = false;
    bool rxThresholds = false;
    bool rxTDRData = false;
    bool EraseResults = false;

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
