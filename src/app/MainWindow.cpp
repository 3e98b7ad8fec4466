#include "app/MainWindow.h"

#include "app/AboutBox.h"
#include "app/Application.h"
#include "app/ElidedLabel.h"
#include "app/HeaderFit.h"
#include "app/OpenCommands.h"
#include "app/RecentLogs.h"
#include "app/ResultsPage.h"
#include "app/Styles.h"
#include "app/WindowPlacement.h"
#include "control/ReplyProgress.h"
#include "control/SessionController.h"
#include "core/Convert.h"
#include "core/Errors.h"
#include "core/Text.h"
#include "platform/Desktop.h"
#include "platform/Platform.h"
#include "report/Report.h"
#include "settings/Settings.h"
#include "settings/WorkFolder.h"
#include "views/ResultListModel.h"
#include "views/ThresholdModel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLineEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace lx::app {

namespace {

const int kDesignedPanelWidths[4] = {160, 160, 160, 50};
constexpr int kSummaryShownMs = 10000;

QString programCaption() { return QStringLiteral("Lintrex Reporter"); }

// The commands that talk to the test set: held back while a reply is awaited.
bool isDeviceCommand(Command c)
{
    return c == Command::GetResults || c == Command::EraseResults || c == Command::GetThresholds
           || c == Command::GetTDRData;
}

// The system's serial ports as the options give them, else as the platform lists them.
QList<platform::SerialPort> listSystemPorts(const std::function<QList<platform::SerialPort>()>& serialPorts,
                                            const std::function<QStringList()>& systemPorts)
{
    if (serialPorts)
        return serialPorts();
    if (!systemPorts)
        return platform::serialPorts();
    QList<platform::SerialPort> ports;
    for (const QString& name : systemPorts())
        ports.append({name, QString()});
    return ports;
}

// The shortcut of a menu command: the platform's standard keys for it where it has them,
// else key.
void setActionShortcut(QAction* action, QKeySequence::StandardKey standard, const QKeySequence& key)
{
    const QList<QKeySequence> keys = QKeySequence::keyBindings(standard);
    if (keys.isEmpty())
        action->setShortcut(key);
    else
        action->setShortcuts(keys);
}

// The command whose answer is awaited, as its menu names it.
QString awaitedCommand(Awaiting awaiting)
{
    switch (awaiting) {
    case Awaiting::Results: return QStringLiteral("Get Results");
    case Awaiting::Thresholds: return QStringLiteral("Get Thresholds");
    case Awaiting::EraseAcknowledgement: return QStringLiteral("Erase Results");
    case Awaiting::Nothing:
    case Awaiting::Identification:
    case Awaiting::Waveform: break;
    }
    return {};
}

// The file of a drop that can be a results log: one local file.
QString droppedFile(const QMimeData* data)
{
    const QList<QUrl> urls = data ? data->urls() : QList<QUrl>();
    return urls.size() == 1 && urls.first().isLocalFile() ? urls.first().toLocalFile() : QString();
}

// The questions before a command that would leave downloaded results kept nowhere.
const QString kUnsaved = QStringLiteral("The results downloaded from the test set have been neither exported nor "
                                        "written to a results log, so they are kept nowhere else.");

}  // namespace

// ---------------------------------------------------------------------------------------
// Creation

MainWindow::MainWindow(MainOptions options, QWidget* parent)
    : QMainWindow(parent), m_options(std::move(options)), m_clock(m_options.clock ? *m_options.clock : m_systemClock)
{
    setWindowTitle(programCaption());
    setAcceptDrops(true);
    buildMenus();
    buildPages();
    buildStatusBar();
    m_resultsPage->setListActions({m_copyAction, m_selectAllAction});
    connect(m_resultsPage, &ResultsPage::listChanged, this, [this] { guarded([this] { listChanged(); }); });
    // The client area of a first run, centred on the screen: wide enough for every column of
    // the results list.
    ensurePolished();  // measured in the style it will be shown in
    resize(std::max(717, m_pages->sizeHint().width()), 595);
    const QRect centred = centredPlacement(*this);
    placeWindow(*this, centred.topLeft(), centred.size());

    // The first listing of the machine's serial ports runs beside the window's first showing,
    // and the deferred start-up takes the list; the menu reads it again whenever it opens.
    m_systemPorts = std::async(std::launch::async, [serialPorts = m_options.serialPorts,
                                                    systemPorts = m_options.systemPorts] {
        return listSystemPorts(serialPorts, systemPorts);
    });

    // The one-shot start-up timer (the session starts sorted by pair, ascending).
    m_startupTimer = new QTimer(this);
    m_startupTimer->setSingleShot(true);
    m_startupTimer->setInterval(100);
    connect(m_startupTimer, &QTimer::timeout, this, [this] { guarded([this] { deferredStartUp(); }); });
    m_startupTimer->start();
}

MainWindow::~MainWindow() = default;

void MainWindow::setController(control::SessionController* controller)
{
    using control::SessionController;
    m_controller = controller;
    m_resultsPage->setController(controller);
    connect(&m_resultsPage->resultList(), &QAbstractItemModel::modelReset, this, &MainWindow::updateReportCommands);
    m_thresholdModel = new views::ThresholdModel([this] { return m_controller->thresholdRows(); }, this);
    m_thresholdsView->setModel(m_thresholdModel);
    const QList<int> widths = {255, 65, 65, 64, 64};
    for (int c = 0; c < 5; ++c)
        m_thresholdsView->setColumnWidth(c, widths[c]);
    new HeaderMinimums(*m_thresholdsView, widths);  // the designed widths are minimums
    m_thresholdsView->horizontalHeader()->setStretchLastSection(true);  // the grid fills the page
    m_controller->setThresholdListener([this] { m_thresholdModel->refresh(); });

    connect(m_controller, &SessionController::portClosed, this, &MainWindow::portClosed);
    connect(m_controller, &SessionController::awaitingChanged, this, &MainWindow::awaitingChanged);
    connect(m_controller, &SessionController::progress, this, &MainWindow::progressReported);
    connect(m_controller, &SessionController::finished, this, &MainWindow::operationFinished);
    connect(m_controller, &SessionController::failed, this, &MainWindow::operationFailed);
    connect(m_controller, &SessionController::identified, this, &MainWindow::setIdentified);
    connect(m_closeOnExportAction, &QAction::toggled, m_controller, &SessionController::setCloseOnExport);
    m_controller->setCloseOnExport(m_closeOnExportAction->isChecked());
}

// ---------------------------------------------------------------------------------------
// Layout

void MainWindow::buildMenus()
{
    // Every command runs guarded: its failure is reported at its own slot.
    // While a report is being painted the menus wait (their keys too).
    auto command = [this](QMenu* menu, const QString& caption, const char* name, void (MainWindow::*slot)()) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, slot] {
            if (!m_reporting)
                guarded([this, slot] { (this->*slot)(); });
        });
        return a;
    };

    // The menus open with Alt and their underlined letter: F, E, S, P, L, H. The only item with
    // a letter of its own is "&Close" of the Port menu.
    QMenuBar* bar = menuBar();
    m_fileMenu = bar->addMenu(QStringLiteral("&File"));
    m_fileMenu->setObjectName(QStringLiteral("fileMenu"));
    m_openLogAction = command(m_fileMenu, QStringLiteral("Open Log"), "openLogAction", &MainWindow::openLogTriggered);
    setActionShortcut(m_openLogAction, QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O));
    m_recentLogsMenu = m_fileMenu->addMenu(QStringLiteral("Recent Logs"));
    m_recentLogsMenu->setObjectName(QStringLiteral("recentLogsMenu"));
    // A log deleted since the menu was filled shows greyed the next time it opens.
    connect(m_recentLogsMenu, &QMenu::aboutToShow, this, [this] { guarded([this] { fillRecentLogsMenu(); }); });
    fillRecentLogsMenu();
    m_fileMenu->addSeparator();
    m_exportDataAction =
        command(m_fileMenu, QStringLiteral("Export Data"), "exportDataAction", &MainWindow::exportDataTriggered);
    m_exportDataAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    m_exportDataAction->setEnabled(false);
    m_resultsFolderAction = command(m_fileMenu, QStringLiteral("Results Folder"), "resultsFolderAction",
                                    &MainWindow::resultsFolderTriggered);
    m_fileMenu->addSeparator();
    m_printAction = command(m_fileMenu, QStringLiteral("Print..."), "printAction", &MainWindow::printTriggered);
    m_printAction->setShortcuts(QKeySequence::Print);
    m_saveReportAction = command(m_fileMenu, QStringLiteral("Save Report as PDF..."), "saveReportAction",
                                 &MainWindow::saveReportTriggered);
    for (QAction* a : {m_printAction, m_saveReportAction})
        a->setEnabled(false);
    m_fileMenu->addSeparator();
    m_exitAction = m_fileMenu->addAction(QStringLiteral("Exit"), this, &QWidget::close);
    m_exitAction->setObjectName(QStringLiteral("exitAction"));
    setActionShortcut(m_exitAction, QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q));

    // Copy and Select All act on the tests of the list, while it lists any.
    m_editMenu = bar->addMenu(QStringLiteral("&Edit"));
    m_editMenu->setObjectName(QStringLiteral("editMenu"));
    m_copyAction = command(m_editMenu, QStringLiteral("Copy"), "copyAction", &MainWindow::copyTriggered);
    m_copyAction->setShortcut(QKeySequence::Copy);
    m_selectAllAction =
        command(m_editMenu, QStringLiteral("Select All"), "selectAllAction", &MainWindow::selectAllTriggered);
    m_selectAllAction->setShortcut(QKeySequence::SelectAll);
    for (QAction* a : {m_copyAction, m_selectAllAction})
        a->setEnabled(false);

    m_settingsMenu = bar->addMenu(QStringLiteral("&Settings"));
    m_settingsMenu->setObjectName(QStringLiteral("settingsMenu"));
    // The check flips first (Qt does it on trigger), then the handler follows it.
    m_logDataAction = command(m_settingsMenu, QStringLiteral("Log Data"), "logDataAction", &MainWindow::logDataTriggered);
    m_logDataAction->setCheckable(true);
    m_logDataAction->setChecked(true);
    m_closeOnExportAction = m_settingsMenu->addAction(QStringLiteral("Close Port on Export"));  // flips its own check
    m_closeOnExportAction->setObjectName(QStringLiteral("closeOnExportAction"));
    m_closeOnExportAction->setCheckable(true);
    m_closeOnExportAction->setChecked(true);
    m_dateFormatMenu = m_settingsMenu->addMenu(QStringLiteral("Date Format"));
    m_dateFormatMenu->setObjectName(QStringLiteral("dateFormatMenu"));
    auto* dateGroup = new QActionGroup(this);
    m_ddmmAction = m_dateFormatMenu->addAction(QStringLiteral("DD/MM"));
    m_mmddAction = m_dateFormatMenu->addAction(QStringLiteral("MM/DD"));
    m_ddmmAction->setObjectName(QStringLiteral("ddmmAction"));
    m_mmddAction->setObjectName(QStringLiteral("mmddAction"));
    for (QAction* a : {m_ddmmAction, m_mmddAction}) {
        a->setCheckable(true);
        dateGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] { guarded([this, a] { dateFormatTriggered(a); }); });
    }
    m_ddmmAction->setData(1);
    m_mmddAction->setData(2);
    m_mmddAction->setChecked(true);
    m_styleMenu = m_settingsMenu->addMenu(QStringLiteral("Style"));
    m_styleMenu->setObjectName(QStringLiteral("styleMenu"));
    m_styleGroup = new QActionGroup(this);
    for (const QString& name : styleNames()) {
        QAction* a = m_styleMenu->addAction(name);
        a->setCheckable(true);
        m_styleGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, name] { guarded([this, name] { styleTriggered(name); }); });
    }
    m_reportDetailsAction = command(m_settingsMenu, QStringLiteral("Report Details..."), "reportDetailsAction",
                                    &MainWindow::reportDetailsTriggered);

    m_portMenu = bar->addMenu(QStringLiteral("&Port"));
    m_portMenu->setObjectName(QStringLiteral("portMenu"));
    m_portMenu->addSeparator();
    m_closePortAction = command(m_portMenu, QStringLiteral("&Close"), "closePortAction", &MainWindow::closePortTriggered);
    m_closePortAction->setEnabled(false);
    m_portGroup = new QActionGroup(this);
    m_portGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // The ports are read again each time the menu opens: an adapter plugged in since shows.
    connect(m_portMenu, &QMenu::aboutToShow, this, [this] { guarded([this] { refreshPortMenu(); }); });

    m_lintrexMenu = bar->addMenu(QStringLiteral("&Lintrex"));
    m_lintrexMenu->setObjectName(QStringLiteral("lintrexMenu"));
    m_getResultsAction =
        command(m_lintrexMenu, QStringLiteral("Get Results"), "getResultsAction", &MainWindow::getResultsTriggered);
    m_getResultsAction->setShortcut(QKeySequence(Qt::Key_F5));
    m_eraseResultsAction =
        command(m_lintrexMenu, QStringLiteral("Erase Results"), "eraseResultsAction", &MainWindow::eraseResultsTriggered);
    m_lintrexMenu->addSeparator();
    m_getThresholdsAction = command(m_lintrexMenu, QStringLiteral("Get Thresholds"), "getThresholdsAction",
                                    &MainWindow::getThresholdsTriggered);
    m_getTdrDataAction =
        command(m_lintrexMenu, QStringLiteral("Get TDR Data"), "getTdrDataAction", &MainWindow::getTdrDataTriggered);
    // The window's own, named as such: while it is being built no override would be called.
    for (const Command c : {Command::GetResults, Command::EraseResults, Command::GetThresholds, Command::GetTDRData})
        MainWindow::setCommandEnabled(c, false);
    m_getTdrDataAction->setVisible(false);

    m_helpMenu = bar->addMenu(QStringLiteral("&Help"));
    m_helpMenu->setObjectName(QStringLiteral("helpMenu"));
    m_contentsAction = command(m_helpMenu, QStringLiteral("Contents"), "contentsAction", &MainWindow::contentsTriggered);
    setActionShortcut(m_contentsAction, QKeySequence::HelpContents, QKeySequence(Qt::Key_F1));
    m_helpMenu->addSeparator();
    m_aboutAction = command(m_helpMenu, QStringLiteral("About"), "aboutAction", &MainWindow::aboutTriggered);
}

void MainWindow::buildPages()
{
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pages"));
    setCentralWidget(m_pages);

    // "Test Results": the list, its caption, the details caption and pane.
    m_resultsPage = new ResultsPage;
    m_resultsPage->setObjectName(QStringLiteral("resultsPage"));
    m_pages->addTab(m_resultsPage, QStringLiteral("Test Results"));

    // "Thresholds": the Threshold table as the table presents it.
    auto* thresholdsPage = new QWidget;
    auto* tv = new QVBoxLayout(thresholdsPage);
    tv->addWidget(new QLabel(QStringLiteral("  Current Threshold Settings")));
    m_thresholdsView = new QTableView;
    m_thresholdsView->setObjectName(QStringLiteral("thresholdsView"));
    m_thresholdsView->verticalHeader()->hide();
    m_thresholdsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tv->addWidget(m_thresholdsView, 1);
    m_pages->addTab(thresholdsPage, QStringLiteral("Thresholds"));

    // "TDR Data": laid out for waveform captures, never shown.
    auto* tdrPage = new QWidget;
    auto* dv = new QVBoxLayout(tdrPage);
    dv->addWidget(new QLabel(QStringLiteral(" TDR Waveform Data recorded")));
    dv->addWidget(new QLabel(QStringLiteral(" TDR Waveform")), 1);
    m_pages->addTab(tdrPage, QStringLiteral("TDR Data"));
    m_pages->setTabVisible(2, false);
}

void MainWindow::buildStatusBar()
{
    // Two lines. Below, always: the four panels (hardware, firmware, serial number, clock).
    // Above them, only while there is something to say: the message (the progress of a reply,
    // the outcome of a command) with, beside it, Cancel while a reply is awaited and "Open
    // Folder" after an export, and at its end the count of the tests listed. The panels leave
    // no room for a message beside them at the window's designed width, so it gets a line of
    // its own.
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("statusArea"));
    auto* lines = new QVBoxLayout(area);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    m_messageLine = new QWidget;
    m_messageLine->setObjectName(QStringLiteral("messageLine"));
    auto* message = new QHBoxLayout(m_messageLine);
    message->setContentsMargins(0, 0, 0, 0);
    m_messageLabel = new ElidedLabel;
    m_messageLabel->setObjectName(QStringLiteral("statusMessage"));
    message->addWidget(m_messageLabel, 1);
    auto* panels = new QHBoxLayout;
    panels->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        m_statusPanels[i] = new QLabel;
        m_statusPanels[i]->setObjectName(QStringLiteral("statusPanel%1").arg(i));
        m_statusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m_statusPanels[i]->setMinimumWidth(kDesignedPanelWidths[i]);
        panels->addWidget(m_statusPanels[i], i == 2 ? 1 : 0);
    }
    lines->addWidget(m_messageLine);
    lines->addLayout(panels);
    statusBar()->addPermanentWidget(area, 1);

    // While a reply is awaited: its progress as the status bar's message, and a way out.
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"));
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setVisible(false);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { guarded([this] { cancelTriggered(); }); });
    m_cancelShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_cancelShortcut->setEnabled(false);
    connect(m_cancelShortcut, &QShortcut::activated, this, [this] { guarded([this] { cancelTriggered(); }); });
    // After an export: a way to the workbook's folder, for as long as its message stands.
    m_openFolderButton = new QPushButton(QStringLiteral("Open Folder"));
    m_openFolderButton->setObjectName(QStringLiteral("openFolderButton"));
    m_openFolderButton->setVisible(false);
    connect(m_openFolderButton, &QPushButton::clicked, this, [this] { guarded([this] { openFolderTriggered(); }); });
    message->addWidget(m_openFolderButton);
    message->addWidget(m_cancelButton);
    m_testCount = new QLabel;
    m_testCount->setObjectName(QStringLiteral("testCount"));
    message->addWidget(m_testCount);
    // The status bar's own message (showMessage, its time-out, clearMessage) is shown on the
    // message line; the next message takes "Open Folder" away.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& text) {
        m_messageLabel->setFullText(text);
        if (text != m_outcomeText)
            m_openFolderButton->setVisible(false);
        updateMessageLine();
    });
    updateMessageLine();

    setStatusPanel(0, QStringLiteral("Hardware: disconnected"));
    m_clockTimer = new QTimer(this);
    connect(m_clockTimer, &QTimer::timeout, this, &MainWindow::updateClock);
    m_clockTimer->start(1000);
    updateClock();
}

void MainWindow::setStatusPanel(int panel, const QString& text)
{
    QLabel* l = m_statusPanels[panel];
    l->setText(text);
    // The designed widths are minimums: a panel grows with what it shows, never clips it.
    QString widest = text;
    if (panel == 3)
        widest = QStringLiteral("88:88:88 PM");
    const int needed = l->fontMetrics().horizontalAdvance(widest) + 2 * l->frameWidth() + 12;
    l->setMinimumWidth(std::max(kDesignedPanelWidths[panel], needed));
}

void MainWindow::selectPage(int index) { m_pages->setCurrentIndex(index); }

void MainWindow::updateClock() { setStatusPanel(3, m_clock.now().time().toString(QStringLiteral("h:mm:ss AP"))); }

// ---------------------------------------------------------------------------------------
// Start-up and close

QString MainWindow::workingFolder() const
{
    if (!m_options.workFolder.isEmpty())
        return m_options.workFolder;
    return settings::defaultWorkingFolder();
}

void MainWindow::deferredStartUp()
{
    m_startupTimer->stop();
    Session& s = m_controller->session();
    s.replyLines.clear();
    fillPortMenu(m_systemPorts.valid() ? m_systemPorts.get() : QList<platform::SerialPort>());
    // The working folder, or a private temporary one for this run when it cannot be made.
    m_workFolder = std::make_unique<settings::WorkFolder>(QDir::cleanPath(workingFolder()));
    const QString folder = m_workFolder->path();
    m_controller->setWorkingFolder(folder);
    if (!m_workFolder->isWorkingFolder())
        showMessage(MsgKind::Warning, m_workFolder->failure());
    // The window at its present size, centred on its screen's available area: the place of a
    // first run and the read defaults of "Left" and "Top".
    settings::StartupSettings opened = settings::openSettings(*m_workFolder, centredPlacement(*this), *this);
    m_settingsFile = std::move(opened.file);
    const settings::ReporterSettings& st = opened.values;

    styleTriggered(st.style);

    placeWindow(*this, QPoint(st.left, st.top), QSize(st.width, st.height));
    if (m_settingsFile) {
        m_resultsPage->restoreLayout(settings::readLayoutSettings(*m_settingsFile));
        m_reportDetails = settings::readReportDetails(*m_settingsFile);
    }

    m_controller->setDateFormat(st.dateFormat);
    m_ddmmAction->setChecked(st.dateFormat == u"d/M/yyyy");
    m_mmddAction->setChecked(!m_ddmmAction->isChecked());

    m_logDataAction->setChecked(st.logging);
    m_controller->setLogging(st.logging);
    m_closeOnExportAction->setChecked(st.closeOnExport);

    m_openLogFolder = m_workFolder->dialogFolder();
    m_exportFolder = m_workFolder->dialogFolder();
    m_controller->setDebugging(m_options.debugging.value_or(platform::debuggerPresent()));

    m_controller->startStore(folder);
    m_startupDone = true;
    if (m_settingsFile) {
        m_recentLogs = settings::readRecentLogs(*m_settingsFile);
        m_lastAnsweredPort = settings::readLastAnsweredPort(*m_settingsFile);
    }
    fillRecentLogsMenu();
    markLastAnswered(*m_portGroup, m_lastAnsweredPort);
    // A log that cannot be read is reported as Open Log reports it, and the start-up goes on.
    if (!m_options.startupLog.isEmpty())
        guarded([this] { openLogFile(m_options.startupLog); });
    emit startupFinished();
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    if (m_reporting) {  // the report stops first; the window closes at the next request
        m_reportCancelled = true;
        e->ignore();
        return;
    }
    if (!confirmUnsavedResults(kUnsaved + QStringLiteral("\r\nExit anyway?"))) {
        e->ignore();
        return;
    }
    if (m_settingsFile) {
        settings::ReporterSettings st;
        const QRect outer = frameGeometry();
        st.left = outer.left();
        st.top = outer.top();
        st.width = outer.width();
        st.height = outer.height();
        st.style = activeStyleName();
        st.dateFormat = m_controller->session().fmt.shortDateFormat;
        st.logging = m_logDataAction->isChecked();
        st.closeOnExport = m_closeOnExportAction->isChecked();
        try {
            settings::writeSettings(*m_settingsFile, st);
            settings::writeLayoutSettings(*m_settingsFile, m_resultsPage->layoutSettings());
            settings::writeReportDetails(*m_settingsFile, m_reportDetails);
            settings::writeRecentLogs(*m_settingsFile, m_recentLogs);
            settings::writeLastAnsweredPort(*m_settingsFile, m_lastAnsweredPort);
            m_settingsFile->save();
        } catch (const std::exception& ex) {
            showMessage(MsgKind::Error, describeException(ex));
        }
    }
    if (m_controller)
        guarded([this] { m_controller->closeDown(); });  // a raw log being collected is written
    e->accept();
}

// ---------------------------------------------------------------------------------------
// Settings commands

void MainWindow::logDataTriggered()
{
    // The check has already flipped; the results log and the raw serial log follow it.
    m_controller->setLogging(m_logDataAction->isChecked());
}

void MainWindow::dateFormatTriggered(QAction* sender)
{
    const int tag = sender ? sender->data().toInt() : 0;
    if (tag == 1) {
        m_ddmmAction->setChecked(true);
        m_mmddAction->setChecked(false);
        m_controller->setDateFormat(QStringLiteral("d/M/yyyy"));
    } else if (tag == 2) {
        m_ddmmAction->setChecked(false);
        m_mmddAction->setChecked(true);
        m_controller->setDateFormat(QStringLiteral("M/d/yyyy"));
    }
}

void MainWindow::styleTriggered(const QString& name)
{
    if (name != activeStyleName())
        applyStyle(*qApp, name);  // an unknown name falls back to the default style
    for (QAction* a : m_styleGroup->actions())
        a->setChecked(a->text() == activeStyleName());
}

// ---------------------------------------------------------------------------------------
// File and Help commands

QString MainWindow::askSaveFileName(const QString& caption, const QString& filter, const QString& suffix,
                                   const QString& proposed, bool confirmOverwrite)
{
    QFileDialog dialog(this, caption, m_exportFolder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    if (!confirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(proposed);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        return dialog.selectedFiles().first();
    return {};
}

void MainWindow::exportDataTriggered()
{
    const QString proposed = m_controller->beginExport();
    // A file of that name is replaced without a question.
    const QString path = m_options.saveExportHandler
                             ? m_options.saveExportHandler(m_exportFolder, proposed)
                             : askSaveFileName(QStringLiteral("Export Data"),
                                               QStringLiteral("Excel 97-2003 (*.xls);;All Files (*)"),
                                               QStringLiteral("xls"), proposed, false);
    m_controller->finishExport(path);  // an empty path: nothing is saved
}

bool MainWindow::readyForLog()
{
    // A log is never read while the set's answer is on its way: its lines would mix with the
    // answer's. The user waits for the answer, or cancels it here.
    if (blocksCommands(m_controller->awaiting())) {
        const QString question = QStringLiteral("\"%1\" is still waiting for the test set's answer.\r\n"
                                                "Cancel it and open a log?")
                                     .arg(awaitedCommand(m_controller->awaiting()));
        if (showMessage(MsgKind::Confirmation, question, MsgButtons::OkCancelDefaultCancel) != MsgAnswer::Ok)
            return false;
        m_controller->cancel();  // nothing, if the answer came while the question was shown
    }
    return confirmUnsavedResults(kUnsaved + QStringLiteral("\r\nThe log's tests take their place. Open a log anyway?"));
}

void MainWindow::openLogFile(const QString& path)
{
    if (readyForLog())
        m_controller->openLog(path);
}

void MainWindow::openLogTriggered()
{
    if (!readyForLog())
        return;
    QString path;
    if (m_options.openLogHandler) {
        path = m_options.openLogHandler(m_openLogFolder);
    } else {
        QFileDialog dialog(this, QStringLiteral("Open Log"), m_openLogFolder,
                           QStringLiteral("Results Logs (*.csv);;All Files (*)"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().first();
    }
    if (!path.isEmpty())
        m_controller->openLog(path);
}

void MainWindow::recentLogTriggered(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        m_recentLogs = withoutRecentLog(m_recentLogs, path);
        fillRecentLogsMenu();
        showMessage(MsgKind::Warning, QStringLiteral("The results log \"%1\" is no longer there. It has been taken off "
                                                     "the recent logs.")
                                          .arg(QDir::toNativeSeparators(path)));
        return;
    }
    openLogFile(path);
}

void MainWindow::clearRecentLogsTriggered()
{
    m_recentLogs.clear();
    fillRecentLogsMenu();
}

void MainWindow::addRecentLog(const QString& path)
{
    m_recentLogs = withRecentLog(m_recentLogs, path);
    fillRecentLogsMenu();
}

void MainWindow::fillRecentLogsMenu()
{
    // Not deleted at once: the entry being chosen may be among them.
    for (QAction* a : m_recentLogsMenu->actions()) {
        m_recentLogsMenu->removeAction(a);
        a->deleteLater();
    }
    for (int i = 0; i < m_recentLogs.size(); ++i) {
        const QString path = m_recentLogs[i];
        QAction* item = m_recentLogsMenu->addAction(recentLogCaption(i, path));
        item->setToolTip(QDir::toNativeSeparators(path));
        item->setStatusTip(item->toolTip());
        item->setEnabled(QFileInfo::exists(path));
        connect(item, &QAction::triggered, this, [this, path] { guarded([this, path] { recentLogTriggered(path); }); });
    }
    m_recentLogsMenu->addSeparator();
    QAction* clear = m_recentLogsMenu->addAction(QStringLiteral("Clear"));
    clear->setObjectName(QStringLiteral("clearRecentLogsAction"));
    connect(clear, &QAction::triggered, this, [this] { guarded([this] { clearRecentLogsTriggered(); }); });
    m_recentLogsMenu->menuAction()->setEnabled(!m_recentLogs.isEmpty());
}

void MainWindow::dragEnterEvent(QDragEnterEvent* e)
{
    if (!droppedFile(e->mimeData()).isEmpty() && (e->possibleActions() & Qt::CopyAction)) {
        e->setDropAction(Qt::CopyAction);  // the file stays where it is
        e->accept();
    }
}

void MainWindow::dropEvent(QDropEvent* e)
{
    const QString path = droppedFile(e->mimeData());
    if (path.isEmpty() || !(e->possibleActions() & Qt::CopyAction))
        return;
    e->setDropAction(Qt::CopyAction);
    e->accept();
    // Opened once the drop has ended: the file browser is not kept waiting on a question.
    QTimer::singleShot(0, this, [this, path] { guarded([this, path] { openLogFile(path); }); });
}

void MainWindow::updateTitle()
{
    QStringList parts;
    if (!m_controller->resultsLog().isEmpty())
        parts << QFileInfo(m_controller->resultsLog()).fileName();
    const QString model = m_controller->identification().model;
    if (m_controller->portOpen() && !model.isEmpty())
        parts << QStringLiteral("%1 on %2").arg(model, m_controller->portName());
    parts << programCaption();
    setWindowTitle(parts.join(QStringLiteral(" - ")));
}

void MainWindow::resultsFolderTriggered()
{
    openResultsFolder(m_controller->session().workFolder, *this,
                      m_options.showFolder ? m_options.showFolder : platform::showFolder);
}

void MainWindow::openFolderTriggered()
{
    openResultsFolder(m_outcomeFolder, *this, m_options.showFolder ? m_options.showFolder : platform::showFolder);
}

// ---------------------------------------------------------------------------------------
// The report

report::Report MainWindow::currentReport()
{
    const FormatSettings& fmt = m_controller->session().fmt;
    const QString written = QLocale::c().toString(m_clock.now(), fmt.shortDateFormat + u' ' + fmt.shortTimeFormat);
    return report::collectReport(*m_controller, m_resultsPage->resultList(), m_reportDetails, written);
}

void MainWindow::updateReportCommands()
{
    const bool listed = m_resultsPage->resultList().rowCount() > 0;
    m_printAction->setEnabled(listed);
    m_saveReportAction->setEnabled(listed);
}

bool MainWindow::writeWithProgress(const std::function<bool(const report::ReportProgress&)>& write)
{
    if (m_reporting)
        return false;
    m_reporting = true;
    m_reportCancelled = false;
    const bool cancelShown = !m_cancelButton->isHidden();
    menuBar()->setEnabled(false);
    m_pages->setEnabled(false);
    if (m_preview)
        m_preview->setEnabled(false);
    m_cancelButton->setVisible(true);
    m_cancelShortcut->setEnabled(true);
    updateMessageLine();
    const auto restore = qScopeGuard([&] {
        m_reporting = false;
        menuBar()->setEnabled(true);
        m_pages->setEnabled(true);
        if (m_preview)
            m_preview->setEnabled(true);
        m_cancelButton->setVisible(cancelShown);
        m_cancelShortcut->setEnabled(cancelShown);
        statusBar()->clearMessage();
        updateMessageLine();
    });
    QElapsedTimer sinceShown;
    const QLocale locale = QLocale::system();
    return write([&](int done, int total) {
        // A few times a second: the count, and the events (Cancel) that came meanwhile.
        if (!sinceShown.isValid() || sinceShown.elapsed() >= 100 || done == total) {
            sinceShown.start();
            statusBar()->showMessage(QStringLiteral("Writing the report: %1 of %2 tests")
                                         .arg(locale.toString(done), locale.toString(total)));
            QCoreApplication::processEvents();
        }
        return !m_reportCancelled;
    });
}

void MainWindow::printTriggered()
{
    // What the list shows now, painted as often as the preview asks, and then on the printer.
    auto shown = std::make_shared<report::Report>(currentReport());
    auto paint = [this, shown](QPrinter* printer) {
        guarded([&] {
            writeWithProgress([&](const report::ReportProgress& progress) {
                return report::writeReport(*printer, *shown, progress);
            });
        });
    };
    if (m_options.printHandler) {
        m_options.printHandler(paint);
        return;
    }
    // The preview keeps no hold on the window, so that its Cancel stays at hand while pages
    // are painted; each Print replaces it.
    m_preview.reset();
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setDocName(QStringLiteral("Test Report"));
    m_printer->setPageSize(report::defaultPageSize());  // also where no printer is set up
    m_preview = std::make_unique<QPrintPreviewDialog>(m_printer.get(), this);
    m_preview->setWindowTitle(QStringLiteral("Print Preview"));
    m_preview->setWindowModality(Qt::NonModal);
    connect(m_preview.get(), &QPrintPreviewDialog::paintRequested, this, paint);
    m_preview->resize(std::max(width(), 760), std::max(height(), 700));
    m_preview->show();
}

void MainWindow::saveReportTriggered()
{
    const QString source = m_controller->testsFile();
    const QString proposed = source.isEmpty() ? QStringLiteral("Test Report.pdf")
                                              : QFileInfo(source).completeBaseName() + QStringLiteral(" Report.pdf");
    const QString path = m_options.saveReportHandler
                             ? m_options.saveReportHandler(m_exportFolder, proposed)
                             : askSaveFileName(QStringLiteral("Save Report as PDF"),
                                               QStringLiteral("PDF Documents (*.pdf);;All Files (*)"),
                                               QStringLiteral("pdf"), proposed, true);
    if (path.isEmpty())
        return;
    const report::Report shown = currentReport();
    const bool saved = writeWithProgress([&](const report::ReportProgress& progress) {
        return report::saveReportPdf(path, shown, report::defaultPageSize(), progress);
    });
    if (!saved) {
        showOutcome(QStringLiteral("The report was cancelled; nothing was saved."), kSummaryShownMs);
        return;
    }
    const int tests = int(shown.tests.size());
    showOutcome(QStringLiteral("Report of %1 %2 saved to %3")
                    .arg(QLocale::system().toString(tests), tests == 1 ? QStringLiteral("test") : QStringLiteral("tests"),
                         QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())),
                0, QFileInfo(path).absolutePath());
}

void MainWindow::reportDetailsTriggered()
{
    settings::ReportDetails details = m_reportDetails;
    if (m_options.reportDetailsHandler) {
        if (!m_options.reportDetailsHandler(details))
            return;
    } else {
        QDialog dialog(this);
        dialog.setWindowTitle(QStringLiteral("Settings"));
        auto* form = new QFormLayout(&dialog);
        auto* technician = new QLineEdit(details.technician);
        auto* company = new QLineEdit(details.company);
        for (QLineEdit* e : {technician, company})
            e->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 36);
        form->addRow(QStringLiteral("Technician:"), technician);
        form->addRow(QStringLiteral("Company:"), company);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        form->addRow(buttons);
        connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        if (dialog.exec() != QDialog::Accepted)
            return;
        details = {technician->text(), company->text()};
    }
    m_reportDetails = {details.technician.trimmed(), details.company.trimmed()};
}

void MainWindow::contentsTriggered()
{
    const QString folder = m_options.helpFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_options.helpFolder;
    openHelpDocument(folder, *this, platform::openDocument);
}

void MainWindow::aboutTriggered()
{
    if (m_about)
        m_about->exec();
}

// ---------------------------------------------------------------------------------------
// The port and the device commands

QList<QAction*> MainWindow::portItems() const { return m_portGroup->actions(); }

void MainWindow::refreshPortMenu()
{
    if (m_startupDone)
        fillPortMenu(listSystemPorts(m_options.serialPorts, m_options.systemPorts));
}

void MainWindow::fillPortMenu(const QList<platform::SerialPort>& systemPorts)
{
    for (QAction* item : buildPortMenu(*m_portMenu, *m_portGroup, systemPorts, m_options.extraPorts))
        connect(item, &QAction::triggered, this, [this, item] { guarded([this, item] { portItemTriggered(item); }); });
    markLastAnswered(*m_portGroup, m_lastAnsweredPort);
}

void MainWindow::setIdentified()
{
    if (const QAction* open = m_portGroup->checkedAction()) {
        m_lastAnsweredPort = itemPortName(*open);
        markLastAnswered(*m_portGroup, m_lastAnsweredPort);
    }
}

void MainWindow::portItemTriggered(QAction* item)
{
    item->setChecked(true);
    const bool opened = m_controller->openPort(portDevice(*item));
    updateTitle();  // the list was cleared
    if (!opened)
        return;  // told, and closed: the items are enabled and unchecked again
    m_resultsPage->restoreDetailsCaption();
    const bool open = m_controller->portOpen();
    setCommandEnabled(Command::GetResults, open);
    setCommandEnabled(Command::GetThresholds, m_pages->isTabVisible(1));
    setCommandEnabled(Command::GetTDRData, m_pages->isTabVisible(2));
    setCommandEnabled(Command::ClosePort, open);
    setCommandEnabled(Command::EraseResults, open);
    for (QAction* a : portItems())
        a->setEnabled(false);
}

void MainWindow::closePortTriggered()
{
    if (confirmUnsavedResults(kUnsaved + QStringLiteral("\r\nClosing the port takes them out of the list. Close anyway?")))
        m_controller->closePort();
}

void MainWindow::portClosed()
{
    m_thresholdModel->refresh();
    for (QAction* a : portItems()) {
        a->setChecked(false);
        a->setEnabled(true);
    }
    m_resultsPage->restoreListCaption();
    updateTitle();
}

void MainWindow::getResultsTriggered()
{
    if (confirmUnsavedResults(kUnsaved + QStringLiteral("\r\nA new download takes their place. Get the results anyway?"))) {
        m_controller->getResults();
        updateTitle();  // the list was cleared
    }
}

void MainWindow::eraseResultsTriggered()
{
    if (confirmUnsavedResults(kUnsaved + QStringLiteral("\r\nOnce the test set is erased, this program holds "
                                                        "the only copy. Erase anyway?")))
        m_controller->eraseResults();
}

bool MainWindow::confirmUnsavedResults(const QString& question)
{
    if (!m_controller || !m_controller->unsavedResults())
        return true;
    return showMessage(MsgKind::Confirmation, question, MsgButtons::OkCancelDefaultCancel) == MsgAnswer::Ok;
}

void MainWindow::getThresholdsTriggered() { m_controller->getThresholds(); }

void MainWindow::getTdrDataTriggered() { m_controller->getTdrData(); }

void MainWindow::cancelTriggered()
{
    if (m_reporting)
        m_reportCancelled = true;
    else
        m_controller->cancel();
}

void MainWindow::awaitingChanged(Awaiting awaiting)
{
    // While a reply is on its way the other device commands wait, and Cancel is offered.
    const bool waiting = awaiting != Awaiting::Nothing && awaiting != Awaiting::Identification;
    m_waitingForReply = blocksCommands(awaiting);
    for (const Command c : {Command::GetResults, Command::EraseResults, Command::GetThresholds, Command::GetTDRData})
        applyCommandState(c);
    m_cancelButton->setVisible(waiting);
    m_cancelShortcut->setEnabled(waiting);
    updateMessageLine();
    if (!waiting)
        statusBar()->clearMessage();
}

void MainWindow::progressReported(Awaiting awaiting, qint64 bytes, int tests, qint64 elapsedMs)
{
    statusBar()->showMessage(m_controller->draining() ? control::drainText(bytes, elapsedMs)
                                                      : control::progressText(awaiting, bytes, tests, elapsedMs));
}

void MainWindow::operationFinished(control::Operation operation, control::Outcome outcome, const QString& summary)
{
    if ((operation == control::Operation::OpenLog || operation == control::Operation::GetResults)
        && !m_controller->resultsLog().isEmpty())
        addRecentLog(m_controller->resultsLog());
    updateTitle();
    // A set that did not answer, and the workbook an export wrote, stay said until something
    // else is; the export's message offers the workbook's folder.
    if (operation == control::Operation::Export && outcome != control::Outcome::Cancelled)
        showOutcome(summary, 0, QFileInfo(m_controller->exportedFile()).absolutePath());
    else
        showOutcome(summary, outcome == control::Outcome::NoAnswer ? 0 : kSummaryShownMs);
}

void MainWindow::showOutcome(const QString& text, int timeoutMs, const QString& folder)
{
    m_outcomeText = folder.isEmpty() ? QString() : text;
    m_outcomeFolder = folder;
    statusBar()->showMessage(text, timeoutMs);
    m_openFolderButton->setVisible(!folder.isEmpty() && !text.isEmpty());
    updateMessageLine();
}

void MainWindow::updateMessageLine()
{
    m_messageLine->setVisible(!m_messageLabel->fullText().isEmpty() || !m_cancelButton->isHidden()
                              || !m_openFolderButton->isHidden() || !m_testCount->text().isEmpty());
}

void MainWindow::listChanged()
{
    m_testCount->setText(m_resultsPage->testCountText());
    updateMessageLine();
    const bool listed = m_resultsPage->listsTests();
    m_copyAction->setEnabled(listed);
    m_selectAllAction->setEnabled(listed);
}

void MainWindow::operationFailed(control::Operation, const QString& message)
{
    updateTitle();
    statusBar()->clearMessage();
    showMessage(MsgKind::Error, message);
}

// ---------------------------------------------------------------------------------------
// The window interface of the logic

MsgAnswer MainWindow::showMessage(MsgKind kind, const QString& text, MsgButtons buttons)
{
    if (m_options.messageHandler)
        return m_options.messageHandler(kind, text, buttons);
    QMessageBox box(this);
    box.setWindowTitle(programCaption());
    box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    switch (kind) {
    case MsgKind::Information: box.setIcon(QMessageBox::Information); break;
    case MsgKind::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgKind::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgKind::Confirmation: box.setIcon(QMessageBox::Question); break;
    }
    if (buttons == MsgButtons::Ok) {
        box.setStandardButtons(QMessageBox::Ok);
    } else {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(buttons == MsgButtons::OkCancelDefaultCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    }
    // A message box shows the normal cursor even in the middle of a long operation.
    const bool wasBusy = QApplication::overrideCursor() != nullptr;
    if (wasBusy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    if (wasBusy)
        QApplication::restoreOverrideCursor();
    // Only OK confirms: Cancel, Escape and the close box all answer Cancel.
    return buttons == MsgButtons::Ok || box.clickedButton() == box.button(QMessageBox::Ok) ? MsgAnswer::Ok
                                                                                          : MsgAnswer::Cancel;
}

void MainWindow::reportParseFailure(const QString& text) { showMessage(MsgKind::Error, text); }

void MainWindow::setBusyCursor(bool busy)
{
    // One busy state, not a stack: the normal cursor returns with the first "not busy".
    if (busy) {
        if (!QApplication::overrideCursor())
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
}

QAction* MainWindow::commandAction(Command cmd) const
{
    switch (cmd) {
    case Command::ExportData: return m_exportDataAction;
    case Command::GetResults: return m_getResultsAction;
    case Command::EraseResults: return m_eraseResultsAction;
    case Command::GetThresholds: return m_getThresholdsAction;
    case Command::GetTDRData: return m_getTdrDataAction;
    case Command::ClosePort: return m_closePortAction;
    case Command::LogData: return m_logDataAction;
    }
    return nullptr;
}

void MainWindow::setCommandEnabled(Command cmd, bool enabled)
{
    m_wantedEnabled[cmd] = enabled;
    applyCommandState(cmd);
}

void MainWindow::applyCommandState(Command cmd)
{
    if (QAction* a = commandAction(cmd))
        a->setEnabled(m_wantedEnabled.value(cmd, a->isEnabled()) && !(m_waitingForReply && isDeviceCommand(cmd)));
}

// ---------------------------------------------------------------------------------------
// The results list and the details pane

void MainWindow::copyTriggered() { m_resultsPage->copy(); }

void MainWindow::selectAllTriggered() { m_resultsPage->selectAll(); }

void MainWindow::clearResultList() { m_resultsPage->clearResultList(); }

void MainWindow::clearResultDetails() { m_resultsPage->clearResultDetails(); }

void MainWindow::setResultDetails(const QStringList& lines) { m_resultsPage->setResultDetails(lines); }

void MainWindow::loadResultList(int column) { m_resultsPage->loadResultList(column); }

}  // namespace lx::app
