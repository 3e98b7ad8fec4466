#pragma once
// The main window `TfrmMain`: menus, the page control with the results list and details pane,
// the Thresholds page, and the four-panel status bar. It owns the program's state (Session)
// and wires menu commands and grid events to the logic of the subsystems; it holds no parsing,
// storing or exporting code of its own.

#include "app/IniFile.h"
#include "core/Clock.h"
#include "core/Session.h"
#include "core/UserInterface.h"

#include <QMainWindow>
#include <functional>
#include <future>
#include <optional>
#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTimer;
class QSerialPortInfo;

namespace lx {
class SerialLink;
namespace control {
class SessionController;
}
namespace views {
class ThresholdModel;
}
}  // namespace lx

namespace lx::app {

class TfrmAbout;

// What tests and measurements change of the program's surroundings.
struct MainOptions {
    QString workFolder;                      // empty: the documents folder + "Tarvonel Networks/LXR"
    const Clock* clock = nullptr;            // empty: the system clock
    std::optional<bool> debugging;           // empty: a debugger attached
    QString helpFolder;                      // empty: the executable's folder
    // Message boxes and the open-file dialog, replaced by recorders in tests.
    std::function<MsgAnswer(MsgKind, const QString&, MsgButtons)> messageHandler;
    std::function<QString(const QString& folder)> openLogHandler;
    // The export's save dialog: the starting folder and the proposed file name in, the chosen
    // path out (empty: cancelled).
    std::function<QString(const QString& folder, const QString& proposedName)> saveExportHandler;
    // Device paths added to the "Port" menu after the system's serial ports (adapters the
    // system does not list, the simulated test set).
    QStringList extraPorts;
    // The system's serial ports; empty: QSerialPortInfo.
    std::function<QStringList()> systemPorts;
};

class TfrmMain : public QMainWindow, public IUserInterface {
    Q_OBJECT

public:
    explicit TfrmMain(MainOptions options = {}, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The session controller (with the store module) and the about box, created after the
    // window as the program starts.
    void setController(control::SessionController* controller);
    void setAbout(TfrmAbout* about) { m_about = about; }
    const Clock& clock() const { return m_clock; }

    Session& session();
    bool startupDone() const { return m_startupDone; }

    // IUserInterface
    MsgAnswer showMessage(MsgKind kind, const QString& text, MsgButtons buttons = MsgButtons::Ok) override;
    void reportParseFailure(const QString& text) override;
    void setBusyCursor(bool busy) override;
    void setCommandEnabled(Command cmd, bool enabled) override;
    void clearResultList() override;
    void resetResultList() override;
    void clearResultDetails() override;
    void loadResultList(int column) override { LoadResultList(column); }
    void setResultDetails(const QStringList& lines) override;
    void setStatusPanel(int panel, const QString& text) override;
    void selectPage(int index) override;

    // The deferred start-up, run once by the one-shot timer 100 ms after the window appears.
    void Timer1Timer();

    // The serial link.
    void BuildPortMenu();
    void CommPortClick(QAction* item);
    void CommClose1Click();
    void GetResults1Click();
    void EraseResults1Click();
    void GetThresholds1Click();
    void GetTDRData1Click();
    SerialLink* serialLink();

    // Menu commands.
    void ExportResults1Click();
    void OpenLog1Click();
    void LogData1Click();
    void SetDateFormat(QAction* sender);
    void Exit1Click();
    void ResultsFolder1Click();
    void Contents1Click();
    void About1Click();
    void StyleClick(const QString& name);

    // The results list and the details pane.
    void LoadResultList(int column);
    void asgResultsClickCell(int row, int column);  // row 0 is the header row
    void ShowResultRow(int row);                    // data rows count from 1
    void ShowResultDetails(int row, const QString& testType);

    bool portOpen() const;
    QList<QAction*> portItems() const;

signals:
    // The deferred start-up has run.
    void startupFinished();

public:
    // Widgets, for the window's own use and for tests.
    QAction *OpenLog1, *ExportResults1, *ResultsFolder1, *Exit1;
    QAction *LogData1, *cpOnEx, *DDMM1, *MMDD1;
    QAction *CommClose1;
    QAction *GetResults1, *EraseResults1, *GetThresholds1, *GetTDRData1;
    QAction *Contents1, *About1;
    QMenu *mnuFile, *mnuSettings, *mnuDateFormat, *mnuStyle, *mnuPort, *mnuLintrex, *mnuHelp;
    QTabWidget* pcMain;
    QLabel* stResultList;
    QTableWidget* asgResults;
    QLabel* stResults;
    QPlainTextEdit* memResultsDetails;
    QTableView* dbagThresholds;
    QLabel* statusPanels[4];

protected:
    void closeEvent(QCloseEvent* e) override;  // FormClose

private:
    void buildMenus();
    void buildPages();
    void buildStatusBar();
    void updateClock();
    QString cellText(int dataRow, int column) const;
    QString workingFolder() const;

    MainOptions m_options;
    SystemClock m_systemClock;
    const Clock& m_clock;
    control::SessionController* m_ctl = nullptr;
    QActionGroup* m_portGroup;
    std::future<QStringList> m_systemPorts;  // listed while the window is being shown
    std::unique_ptr<IniFile> LXRIni;
    TfrmAbout* m_about = nullptr;
    views::ThresholdModel* m_thresholdModel = nullptr;
    QTimer* Timer1;
    QTimer* m_clockTimer;
    QActionGroup* m_styleGroup;
    QString m_openLogFolder;
    QString m_exportFolder;
    QString m_dbFolder;
    bool m_busy = false;
    bool m_startupDone = false;
};

}  // namespace lx::app
