#pragma once
// The main window: menus, the page control with the results list and the details pane, the
// Thresholds page, and the four-panel status bar. It is a view over the session controller:
// menu commands and list clicks call the controller, and the controller's signals and the
// window interface bring what it does back into the widgets. It holds no parsing, storing,
// exporting or link code of its own.
//
// Every slot runs its work under guarded(): a failing command is reported by the general
// error report and the window goes on.

#include "app/PortMenu.h"
#include "core/Clock.h"
#include "core/Session.h"
#include "core/UserInterface.h"
#include "link/Awaiting.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

#include <QHash>
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <future>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QPrinter;
class QPrintPreviewDialog;
class QLabel;
class QMenu;
class QPushButton;
class QShortcut;
class QTabWidget;
class QTableView;
class QTimer;

namespace lx {
namespace control {
class SessionController;
enum class Operation;
enum class Outcome;
}  // namespace control
namespace settings {
class WorkFolder;
}  // namespace settings
namespace views {
class ThresholdModel;
}  // namespace views
namespace report {
struct Report;
using ReportProgress = std::function<bool(int done, int total)>;
}  // namespace report
}  // namespace lx

namespace lx::app {

class ElidedLabel;
class ResultsPage;
class AboutBox;

// What tests and measurements change of the program's surroundings.
struct MainOptions {
    QString workFolder;                      // empty: settings::defaultWorkingFolder()
    const Clock* clock = nullptr;            // empty: the system clock
    std::optional<bool> debugging;           // empty: a debugger attached
    QString helpFolder;                      // empty: the executable's folder
    // Message boxes and the open-file dialog, replaced by recorders in tests.
    std::function<MsgAnswer(MsgKind, const QString&, MsgButtons)> messageHandler;
    std::function<QString(const QString& folder)> openLogHandler;
    // The export's save dialog: the starting folder and the proposed file name in, the chosen
    // path out (empty: cancelled).
    std::function<QString(const QString& folder, const QString& proposedName)> saveExportHandler;
    // "Save Report as PDF": the same for the report's file.
    std::function<QString(const QString& folder, const QString& proposedName)> saveReportHandler;
    // "Print": in place of the print preview, given what paints the report on a printer.
    std::function<void(const std::function<void(QPrinter*)>& paint)> printHandler;
    // "Report Details": in place of the dialog, edits the details; false: cancelled.
    std::function<bool(settings::ReportDetails& details)> reportDetailsHandler;
    // Device paths added to the "Port" menu after the system's serial ports (adapters the
    // system does not list, the simulated test set).
    QStringList extraPorts;
    // The system's serial ports by name, without descriptions; empty: serialPorts.
    std::function<QStringList()> systemPorts;
    // The system's serial ports with their descriptions; empty (and no systemPorts): the
    // platform's list. Read at start-up and again each time the "Port" menu opens.
    std::function<QList<platform::SerialPort>()> serialPorts;
    // Shows a folder in the system's file browser ("Results Folder", "Open Folder" after an
    // export); false when it could not. Empty: platform::showFolder.
    std::function<bool(const QString& folder)> showFolder;
    // A results log to open once the start-up has run (LXReporter FILE); empty: none.
    QString startupLog;
};

class MainWindow : public QMainWindow, public UserInterface {
    Q_OBJECT

public:
    explicit MainWindow(MainOptions options = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The session controller (with the store module) and the about box, created after the
    // window as the program starts; both outlive the window's use of them.
    void setController(control::SessionController* controller);
    void setAbout(AboutBox* about) { m_about = about; }

    const Clock& clock() const { return m_clock; }
    control::SessionController& controller() { return *m_controller; }
    bool startupDone() const { return m_startupDone; }
    // The port items of the "Port" menu, in menu order.
    QList<QAction*> portItems() const;
    // The results logs of "File > Recent Logs", newest first.
    const QStringList& recentLogs() const { return m_recentLogs; }

    // The deferred start-up, run once by the one-shot timer 100 ms after the window appears.
    void deferredStartUp();

    // UserInterface
    MsgAnswer showMessage(MsgKind kind, const QString& text, MsgButtons buttons = MsgButtons::Ok) override;
    void reportParseFailure(const QString& text) override;
    void setBusyCursor(bool busy) override;
    void setCommandEnabled(Command cmd, bool enabled) override;
    void clearResultList() override;
    void clearResultDetails() override;
    void loadResultList(int column) override;
    void setResultDetails(const QStringList& lines) override;
    void setStatusPanel(int panel, const QString& text) override;
    void selectPage(int index) override;

signals:
    // The deferred start-up has run.
    void startupFinished();

protected:
    void closeEvent(QCloseEvent* e) override;
    // A results log dragged from a file browser opens as with Open Log.
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void buildMenus();
    void buildPages();
    void buildStatusBar();
    QString workingFolder() const;
    void refreshPortMenu();
    void fillPortMenu(const QList<platform::SerialPort>& systemPorts);
    // Before a command that would leave downloaded results kept nowhere: asks question, with
    // Cancel the default answer. True when nothing is at risk or the user answered OK.
    bool confirmUnsavedResults(const QString& question);
    // Before a log is opened, however it was chosen: a reply on its way is cancelled and
    // downloaded results kept nowhere else are given up, each only once the user agrees. True
    // when the log may be opened.
    bool readyForLog();
    // Opens a results log chosen outside the Open Log dialog (the start-up argument, a drop, a
    // recent log) after readyForLog().
    void openLogFile(const QString& path);
    void addRecentLog(const QString& path);
    void fillRecentLogsMenu();
    // The title names what the window shows: the results log of the listed tests, the set
    // and port while a set has answered, then the program.
    void updateTitle();
    void showOutcome(const QString& text, int timeoutMs, const QString& folder = QString());
    void updateMessageLine();
    // The count of the tests listed, and the commands that need a test listed.
    void listChanged();
    QAction* commandAction(Command cmd) const;
    void applyCommandState(Command cmd);

    // Menu commands.
    void openLogTriggered();
    void recentLogTriggered(const QString& path);
    void clearRecentLogsTriggered();
    void exportDataTriggered();
    // The save dialog of Export Data and Save Report as PDF, in the export folder: the file
    // name chosen, empty when cancelled.
    QString askSaveFileName(const QString& caption, const QString& filter, const QString& suffix,
                            const QString& proposed, bool confirmOverwrite);
    void copyTriggered();
    void selectAllTriggered();
    void resultsFolderTriggered();
    void logDataTriggered();
    void dateFormatTriggered(QAction* sender);
    void styleTriggered(const QString& name);
    void portItemTriggered(QAction* item);
    void closePortTriggered();
    void getResultsTriggered();
    void eraseResultsTriggered();
    void getThresholdsTriggered();
    void getTdrDataTriggered();
    void contentsTriggered();
    void aboutTriggered();
    void cancelTriggered();
    void openFolderTriggered();
    void printTriggered();
    void saveReportTriggered();
    void reportDetailsTriggered();

    // The report of the tests the list shows, now.
    report::Report currentReport();
    // Runs write (a report being painted), its progress on the message line with Cancel, while
    // the menus and the pages wait. False when it was cancelled.
    bool writeWithProgress(const std::function<bool(const report::ReportProgress&)>& write);
    // "Print" and "Save Report as PDF" while the list shows tests.
    void updateReportCommands();

    // The controller.
    void awaitingChanged(Awaiting awaiting);
    void progressReported(Awaiting awaiting, qint64 bytes, int tests, qint64 elapsedMs);
    void operationFinished(control::Operation operation, control::Outcome outcome, const QString& summary);
    void operationFailed(control::Operation operation, const QString& message);
    void portClosed();
    void setIdentified();
    void updateClock();

    MainOptions m_options;
    SystemClock m_systemClock;
    const Clock& m_clock;
    control::SessionController* m_controller = nullptr;
    AboutBox* m_about = nullptr;
    std::unique_ptr<settings::WorkFolder> m_workFolder;  // before the settings file: it lives in the folder
    std::unique_ptr<settings::IniFile> m_settingsFile;
    std::future<QList<platform::SerialPort>> m_systemPorts;  // listed while the window is being shown

    QAction *m_openLogAction, *m_exportDataAction, *m_resultsFolderAction, *m_exitAction;
    QAction *m_printAction, *m_saveReportAction, *m_reportDetailsAction;
    QAction *m_copyAction, *m_selectAllAction;
    QAction *m_logDataAction, *m_closeOnExportAction, *m_ddmmAction, *m_mmddAction;
    QAction* m_closePortAction;
    QAction *m_getResultsAction, *m_eraseResultsAction, *m_getThresholdsAction, *m_getTdrDataAction;
    QAction *m_contentsAction, *m_aboutAction;
    QMenu* m_recentLogsMenu;
    QMenu *m_fileMenu, *m_editMenu, *m_settingsMenu, *m_dateFormatMenu, *m_styleMenu, *m_portMenu, *m_lintrexMenu, *m_helpMenu;
    QActionGroup* m_portGroup;
    QActionGroup* m_styleGroup;
    QTabWidget* m_pages;
    ResultsPage* m_resultsPage;
    QTableView* m_thresholdsView;
    views::ThresholdModel* m_thresholdModel = nullptr;
    QLabel* m_statusPanels[4];
    QWidget* m_messageLine;      // above the panels, while there is a message or a button
    ElidedLabel* m_messageLabel;
    QLabel* m_testCount;         // at the message line's end, while tests are listed
    QPushButton* m_cancelButton;
    QPushButton* m_openFolderButton;  // beside the outcome of an export
    QString m_outcomeText;            // the outcome the button belongs to
    QString m_outcomeFolder;          // and the folder it shows
    QShortcut* m_cancelShortcut;
    QTimer* m_startupTimer;
    QTimer* m_clockTimer;

    settings::ReportDetails m_reportDetails;
    std::unique_ptr<QPrinter> m_printer;               // the preview's, while it is open
    std::unique_ptr<QPrintPreviewDialog> m_preview;
    bool m_reporting = false;                          // a report is being painted
    bool m_reportCancelled = false;

    QStringList m_recentLogs;
    QString m_lastAnsweredPort;  // the system's name of the port where a set last identified itself
    QString m_openLogFolder;
    QString m_exportFolder;
    QHash<Command, bool> m_wantedEnabled;  // what the logic asked for each command
    bool m_waitingForReply = false;        // device commands held back, Cancel offered
    bool m_startupDone = false;
};

}  // namespace lx::app
