/*
 * Each call is logged in public fields that the caller reads afterwards: messages and parse
 * reports in order, counters for cursor changes and for list and detail clears, and the last state
 * set for commands, status panels, page and details. The two optional callbacks let a caller react
 * while messages and reports arrive.
 */
#pragma once
// A window interface without a window: it records what the logic shows, for the batch tool
// and the tests. Confirmations are answered by a preset answer.

#include "core/UserInterface.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

namespace lx {

class RecordingUserInterface : public UserInterface {
public:
    struct Message {
        MsgKind kind;
        QString text;
        MsgButtons buttons = MsgButtons::Ok;
    };

    MsgAnswer showMessage(MsgKind kind, const QString& text, MsgButtons buttons) override
    {
        messages.append({kind, text, buttons});
        if (onMessage)
            onMessage(kind, text);
        // An OK-only box always answers Ok; a box with Cancel returns the preset answer, which
        // starts as Ok.
        return buttons == MsgButtons::Ok ? MsgAnswer::Ok : answer;
    }
    void reportParseFailure(const QString& text) override
    {
        reports.append(text);
        if (onReport)
            onReport(text);
    }
    void setBusyCursor(bool on) override
    {
        busy = on;
        // Every call counts, so one BusyCursor scope shows as two changes with busy back to false.
        ++cursorChanges;
    }
    void setCommandEnabled(Command cmd, bool enabled) override { commandEnabled[cmd] = enabled; }
    void clearResultList() override { ++listClears; }
    void clearResultDetails() override { ++detailClears; }
    void loadResultList(int column) override { listLoads.append(column); }
    void setResultDetails(const QStringList& lines) override { details = lines; }
    void setStatusPanel(int panel, const QString& text) override { statusPanels[panel] = text; }
    void selectPage(int index) override { page = index; }

    QList<Message> messages;
    QStringList reports;
    bool busy = false;
    int cursorChanges = 0;
    QMap<Command, bool> commandEnabled;
    int listClears = 0;
    int detailClears = 0;
    QList<int> listLoads;
    QMap<int, QString> statusPanels;
    int page = 0;
    QStringList details;
    MsgAnswer answer = MsgAnswer::Ok;
    std::function<void(MsgKind, const QString&)> onMessage;
    std::function<void(const QString&)> onReport;
};

}  // namespace lx
