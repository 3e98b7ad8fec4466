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
    QStringList replyLines;

    bool debugging = false;  // keeps the database at close, writes the debug files
    bool logging = false;    // the results log is written on each results reply

    QString workFolder;
    QString resultsLogPath;
    QString exportPath;  // the default of the export dialog
    QString rawLogPath;  // the raw serial log

    Qt::SortOrder sortOrder = Qt::AscendingOrder;  // of the sort column
    int sortColumn = 2;
    int tdrSize = 0;

    FormatSettings fmt;
};

}  // namespace lx
