#pragma once
// What the logic needs of the main window. The window implements it with modal boxes, the
// mouse cursor and its widgets; the batch tool and the tests implement it with recorders.
// Message texts are passed exactly as the user sees them.

#include <QString>
#include <QStringList>

namespace lx {

enum class MsgKind { Information, Error, Warning, Confirmation };
enum class MsgButtons {
    Ok,                     // "OK"
    OkCancel,               // "OK" and "Cancel", "OK" the default (Enter answers OK)
    OkCancelDefaultCancel,  // "OK" and "Cancel", "Cancel" the default: only a click on OK confirms
};
enum class MsgAnswer { Ok, Cancel };

// Menu commands whose state the logic changes.
enum class Command {
    ExportData,      // "Export Data" (File)
    GetResults,      // "Get Results" (Lintrex)
    EraseResults,    // "Erase Results"
    GetThresholds,   // "Get Thresholds"
    GetTDRData,      // "Get TDR Data"
    ClosePort,       // "&Close" (Port)
    LogData,         // "Log Data" (Settings)
};

class UserInterface {
public:
    virtual ~UserInterface() = default;

    // A modal message box; returns when the user has closed it.
    virtual MsgAnswer showMessage(MsgKind kind, const QString& text, MsgButtons buttons = MsgButtons::Ok) = 0;
    // The parse-failure report of a test parser: a modal error box with an OK button.
    virtual void reportParseFailure(const QString& text) = 0;

    virtual void setBusyCursor(bool busy) = 0;
    virtual void setCommandEnabled(Command cmd, bool enabled) = 0;

    // The results list and the details pane. Clearing the list leaves the header alone,
    // without rows.
    virtual void clearResultList() = 0;
    virtual void clearResultDetails() = 0;
    virtual void loadResultList(int column) = 0;
    // Replaces the details pane's text with these lines.
    virtual void setResultDetails(const QStringList& lines) = 0;

    // The status bar's panels 0 to 3, and the page control (0 "Test Results", 1 "Thresholds").
    virtual void setStatusPanel(int panel, const QString& text) = 0;
    virtual void selectPage(int index) = 0;
};

// Shows the busy cursor for the life of the object and restores the normal one however the
// scope is left.
class BusyCursor {
public:
    explicit BusyCursor(UserInterface& ui) : m_ui(ui) { m_ui.setBusyCursor(true); }
    ~BusyCursor() { m_ui.setBusyCursor(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    UserInterface& m_ui;
};

}  // namespace lx
