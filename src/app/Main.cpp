/*
 * Builds the main window and carries out its commands. The constructor lays out the menus, tabs
 * and status bar, then starts a 100 ms single-shot timer; its handler does the start-up that needs
 * the window on screen: the port menu, the settings file, the window's place and the database.
 * setStore must run before any port, export or Lintrex command, because those use the store,
 * serial link, intake and reply dispatcher it creates without checking for them. Each Lintrex
 * command sets request flags in the shared state m_s, arms one of the link's two reply paths,
 * disarms the other and sends a command. The dispatcher then calls back through the window
 * interface for messages, the busy cursor and command enabling. Rows of the results list are
 * numbered from 1 with 0 standing for the header, and row n lives in widget row n-1.
 */
#include "app/Main.h"

#include "app/About.h"
#include "app/LogNames.h"
#include "app/Platform.h"
#include "app/Settings.h"
#include "app/Styles.h"
#include "core/Convert.h"
#include "export/Exporter.h"
#include "app/Application.h"
#include "core/Errors.h"
#include "core/Text.h"
#include "core/uConstants.h"
#include "link/ReplyDispatcher.h"
#include "link/SerialLink.h"
#include "parsing/ResultIntake.h"
#include "store/DM1.h"
#include "views/ResultDetails.h"
#include "views/ResultList.h"
#include "views/ThresholdModel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSerialPortInfo>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace lx::app {

namespace {

// Minimum widths of the four status panels in order. Panel 0 shows the hardware state, panel 2
// takes the spare width, and panel 3 is the clock.
const int kDesignedPanelWidths[4] = {160, 160, 160, 50};
// One designed width per result column, set once in buildPages; LoadResultList later fits the
// columns to their contents instead.
const int kDesignedColumnWidths[views::kResultColumns] = {100, 80, 60, 110, 41, 75, 239};

QString Caption() { return QStringLiteral("Lintrex Reporter"); }

}  // namespace

// m_clock is the options' clock when one is given, else the window's own system clock. The status
// clock, the log file names and the serial link all read it.
TfrmMain::TfrmMain(MainOptions options, QWidget* parent)
    : QMainWindow(parent), m_options(std::move(options)), m_clock(m_options.clock ? *m_options.clock : m_systemClock)
{
    setWindowTitle(Caption());
    m_s.fmt = FormatSettings::fromSystemLocale();
    buildMenus();
    buildPages();
    buildStatusBar();
    resize(717, 595);  // client area, centred on the screen for the first showing
    if (const QScreen* sc = screen())
        move(sc->availableGeometry().center() - QPoint(717 / 2, 595 / 2));

    // Listing the machine's serial ports takes a while; it runs beside the window's first
    // showing, and the deferred start-up takes the list.
    m_systemPorts = std::async(std::launch::async, [systemPorts = m_options.systemPorts] {
        // The lambda holds its own copy of the injected lister, so the worker thread reads nothing
        // of the window. When a lister is given, its list replaces the machine's ports.
        if (systemPorts)
            return systemPorts();
        QStringList names;
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
            names << info.portName();
        return names;
    });

    // FormCreate: the sort state, then the one-shot start-up timer.
    m_s.sortDir = QStringLiteral("ASC");
    // The list starts sorted ascending on column 2. Every click in the list passes its column
    // through UpdateSortState, together with this state.
    m_s.sortCol = 2;
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    // The 100 ms delay lets the window show before Timer1Timer runs the slow start-up.
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
    Timer1->start();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::setStore(store::TdmMain* dm)
{
    m_dm = dm;
    // The intake, the threshold model, the serial link and the dispatcher are all created here,
    // each from the same m_s and store.
    m_intake = std::make_unique<ResultIntake>(m_s, *m_dm, *this);
    m_thresholdModel = new views::ThresholdModel(m_dm->tblThresholds, this);
    dbagThresholds->setModel(m_thresholdModel);
    const int widths[5] = {255, 65, 65, 64, 64};
    for (int c = 0; c < 5; ++c)
        dbagThresholds->setColumnWidth(c, widths[c]);
    // Every change to the thresholds table refreshes the grid's model, so the Thresholds tab
    // follows the table without being reloaded by hand.
    m_dm->tblThresholds.setChangeListener([this] { m_thresholdModel->refresh(); });

    acpMain = std::make_unique<SerialLink>(m_s, m_clock);
    m_dispatch = std::make_unique<ReplyDispatcher>(m_s, *m_dm, *this, *m_intake);
    // The dispatcher listens on both reply paths of the link. The commands below arm the path that
    // is to take the reply and disarm the other.
    m_dispatch->attach(acpMain->adpMain, acpMain->adpTDR);
    m_dispatch->setFailureReport([](const std::exception& e) { Application::ReportFailure(DescribeException(e)); });
    connect(acpMain.get(), &SerialLink::connectionLost, this, &TfrmMain::connectionLost);
    // A reply that never came: its busy cursor does not stay.
    connect(acpMain.get(), &SerialLink::replyTimedOut, this, [this] { setBusyCursor(false); });
}

// ---------------------------------------------------------------------------------------
// Layout

void TfrmMain::buildMenus()
{
    QMenuBar* bar = menuBar();
    mnuFile = bar->addMenu(QStringLiteral("File"));
    OpenLog1 = mnuFile->addAction(QStringLiteral("Open Log"), this, &TfrmMain::OpenLog1Click);
    mnuFile->addSeparator();
    ExportResults1 = mnuFile->addAction(QStringLiteral("Export Data"), this, &TfrmMain::ExportResults1Click);
    // Export stays off until it is enabled through setCommandEnabled.
    ExportResults1->setEnabled(false);
    ResultsFolder1 = mnuFile->addAction(QStringLiteral("Results Folder"), this, &TfrmMain::ResultsFolder1Click);
    mnuFile->addSeparator();
    Exit1 = mnuFile->addAction(QStringLiteral("Exit"), this, &TfrmMain::Exit1Click);

    mnuSettings = bar->addMenu(QStringLiteral("Settings"));
    LogData1 = mnuSettings->addAction(QStringLiteral("Log Data"));
    LogData1->setCheckable(true);
    LogData1->setChecked(true);
    // The check flips first (Qt does it on trigger), then the handler follows it.
    connect(LogData1, &QAction::triggered, this, &TfrmMain::LogData1Click);
    cpOnEx = mnuSettings->addAction(QStringLiteral("Close Port on Export"));  // cpOnExClick: flips its own check
    cpOnEx->setCheckable(true);
    cpOnEx->setChecked(true);
    mnuDateFormat = mnuSettings->addMenu(QStringLiteral("Date Format"));
    auto* dateGroup = new QActionGroup(this);
    DDMM1 = mnuDateFormat->addAction(QStringLiteral("DD/MM"));
    MMDD1 = mnuDateFormat->addAction(QStringLiteral("MM/DD"));
    for (QAction* a : {DDMM1, MMDD1}) {
        a->setCheckable(true);
        dateGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] { SetDateFormat(a); });
    }
    // The data values 1 and 2 pick the branch in SetDateFormat. MM/DD stays checked until
    // Timer1Timer reads the stored format.
    DDMM1->setData(1);
    MMDD1->setData(2);
    MMDD1->setChecked(true);
    mnuStyle = mnuSettings->addMenu(QStringLiteral("Style"));
    m_styleGroup = new QActionGroup(this);
    for (const QString& name : StyleNames()) {
        QAction* a = mnuStyle->addAction(name);
        a->setCheckable(true);
        m_styleGroup->addAction(a);
        // StyleClick rechecks the whole group from the style actually in force, so choosing an
        // item always leaves exactly the active style's item checked.
        connect(a, &QAction::triggered, this, [this, name] { StyleClick(name); });
    }

    mnuPort = bar->addMenu(QStringLiteral("Port"));
    mnuPort->addSeparator();
    CommClose1 = mnuPort->addAction(QStringLiteral("&Close"), this, &TfrmMain::CommClose1Click);
    CommClose1->setEnabled(false);
    m_portGroup = new QActionGroup(this);
    // ExclusiveOptional allows at most one checked port and lets CommClose1Click uncheck them all.
    m_portGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);

    mnuLintrex = bar->addMenu(QStringLiteral("Lintrex"));
    GetResults1 = mnuLintrex->addAction(QStringLiteral("Get Results"));
    EraseResults1 = mnuLintrex->addAction(QStringLiteral("Erase Results"));
    mnuLintrex->addSeparator();
    GetThresholds1 = mnuLintrex->addAction(QStringLiteral("Get Thresholds"));
    GetTDRData1 = mnuLintrex->addAction(QStringLiteral("Get TDR Data"));
    connect(GetResults1, &QAction::triggered, this, &TfrmMain::GetResults1Click);
    connect(EraseResults1, &QAction::triggered, this, &TfrmMain::EraseResults1Click);
    connect(GetThresholds1, &QAction::triggered, this, &TfrmMain::GetThresholds1Click);
    connect(GetTDRData1, &QAction::triggered, this, &TfrmMain::GetTDRData1Click);
    for (QAction* a : {GetResults1, EraseResults1, GetThresholds1, GetTDRData1})
        a->setEnabled(false);
    // The TDR command stays hidden, like its tab. GetTDRData1Click also does nothing outside
    // debugging.
    GetTDRData1->setVisible(false);

    mnuHelp = bar->addMenu(QStringLiteral("Help"));
    Contents1 = mnuHelp->addAction(QStringLiteral("Contents"), this, &TfrmMain::Contents1Click);
    mnuHelp->addSeparator();
    About1 = mnuHelp->addAction(QStringLiteral("About"), this, &TfrmMain::About1Click);
}

void TfrmMain::buildPages()
{
    pcMain = new QTabWidget(this);
    setCentralWidget(pcMain);

    // "Test Results": the list, its caption, the details caption and pane.
    auto* tsResults = new QWidget;
    auto* v = new QVBoxLayout(tsResults);
    stResultList = new QLabel(QStringLiteral("Saved Test Results"));
    // The list always keeps at least one row: an empty list is a single blank row, which
    // asgResultsClickCell tests for.
    asgResults = new QTableWidget(1, views::kResultColumns);
    QStringList headers;
    for (QStringView h : views::kResultListHeaders)
        headers << h.toString();
    asgResults->setHorizontalHeaderLabels(headers);
    asgResults->verticalHeader()->hide();
    asgResults->verticalHeader()->setDefaultSectionSize(22);
    asgResults->horizontalHeader()->setFixedHeight(34);
    asgResults->horizontalHeader()->setSectionsClickable(true);
    asgResults->horizontalHeader()->setStretchLastSection(true);
    QFont headerFont = asgResults->horizontalHeader()->font();
    headerFont.setBold(true);
    // The header's bold font is the one headerSectionNeed-style measuring of label widths expects;
    // the fixed 34-pixel height leaves room for it.
    asgResults->horizontalHeader()->setFont(headerFont);
    asgResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    asgResults->setSelectionMode(QAbstractItemView::SingleSelection);
    asgResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < views::kResultColumns; ++c)
        asgResults->setColumnWidth(c, kDesignedColumnWidths[c]);
    // A header click arrives as row 0 and a cell click as row + 1, matching the numbering that
    // asgResultsClickCell and ShowResultRow use.
    connect(asgResults->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { asgResultsClickCell(0, column); });
    connect(asgResults, &QTableWidget::cellClicked, this, [this](int row, int column) { asgResultsClickCell(row + 1, column); });
    connect(asgResults, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        // A new current row, reached by keyboard or by click, shows its details only while a port
        // is open. A change of column alone does nothing.
        if (row != previous && row >= 0 && portOpen())
            ShowResultRow(row + 1);
    });
    stResults = new QLabel(QStringLiteral("Test Results"));
    memResultsDetails = new QPlainTextEdit;
    memResultsDetails->setReadOnly(true);
    memResultsDetails->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed(QStringLiteral("Lucida Console"));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setFixedPitch(true);
    // Lucida Console is kept only when the font that resolves for it really is fixed-pitch;
    // otherwise the system's fixed font is used. Either way it is set to 13 pixels.
    if (!QFontInfo(fixed).fixedPitch())
        fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(13);
    memResultsDetails->setFont(fixed);
    for (QLabel* l : {stResultList, stResults}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    v->addWidget(stResultList);
    // With stretch factors 3 and 2, the list takes three fifths of the spare height and the
    // details pane two fifths.
    v->addWidget(asgResults, 3);
    v->addWidget(stResults);
    v->addWidget(memResultsDetails, 2);
    pcMain->addTab(tsResults, QStringLiteral("Test Results"));

    // "Thresholds": the Threshold table as the table presents it.
    auto* tsThresholds = new QWidget;
    auto* tv = new QVBoxLayout(tsThresholds);
    tv->addWidget(new QLabel(QStringLiteral("  Current Threshold Settings")));
    dbagThresholds = new QTableView;
    dbagThresholds->verticalHeader()->hide();
    dbagThresholds->setSelectionBehavior(QAbstractItemView::SelectRows);
    tv->addWidget(dbagThresholds, 1);
    pcMain->addTab(tsThresholds, QStringLiteral("Thresholds"));

    // "TDR Data": laid out for waveform captures, never shown.
    auto* tsTDR = new QWidget;
    auto* dv = new QVBoxLayout(tsTDR);
    dv->addWidget(new QLabel(QStringLiteral(" TDR Waveform Data recorded")));
    dv->addWidget(new QLabel(QStringLiteral(" TDR Waveform")), 1);
    pcMain->addTab(tsTDR, QStringLiteral("TDR Data"));
    // Tab 2 stays hidden. Because CommPortClick enables Get TDR Data only when that tab is
    // visible, the command stays off.
    pcMain->setTabVisible(2, false);
}

void TfrmMain::buildStatusBar()
{
    for (int i = 0; i < 4; ++i) {
        statusPanels[i] = new QLabel;
        statusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusPanels[i]->setMinimumWidth(kDesignedPanelWidths[i]);
        // Only panel 2 stretches; the others keep their minimum widths.
        statusBar()->addPermanentWidget(statusPanels[i], i == 2 ? 1 : 0);
    }
    setStatusPanel(0, QStringLiteral("Hardware: disconnected"));
    m_clockTimer = new QTimer(this);
    connect(m_clockTimer, &QTimer::timeout, this, &TfrmMain::updateClock);
    m_clockTimer->start(1000);
    updateClock();
}

void TfrmMain::setStatusPanel(int panel, const QString& text)
{
    QLabel* l = statusPanels[panel];
    l->setText(text);
    // The designed widths are minimums: a panel grows with what it shows, never clips it.
    QString widest = text;
    // The clock is sized for a wide sample time rather than its current text, so its width does
    // not change as the seconds tick. For example, a text 100 px wide with a 2 px frame needs 100
    // + 4 + 12 = 116, which is below 160, so the panel stays at 160.
    if (panel == 3)
        widest = QStringLiteral("88:88:88 PM");
    const int needed = l->fontMetrics().horizontalAdvance(widest) + 2 * l->frameWidth() + 12;
    l->setMinimumWidth(std::max(kDesignedPanelWidths[panel], needed));
}

void TfrmMain::selectPage(int index) { pcMain->setCurrentIndex(index); }

// h:mm:ss AP gives a 12-hour time with AM or PM.
void TfrmMain::updateClock() { setStatusPanel(3, m_clock.now().time().toString(QStringLiteral("h:mm:ss AP"))); }

// ---------------------------------------------------------------------------------------
// Start-up and close

QString TfrmMain::workingFolder() const
{
    // A work folder given in the options replaces the shared documents folder.
    if (!m_options.workFolder.isEmpty())
        return m_options.workFolder;
    return platform::CommonDocumentsFolder() + QStringLiteral("/Tarvonel Networks/LXR");
}

void TfrmMain::Timer1Timer()
{
    Timer1->stop();
    // By this point the window is shown, so frameGeometry includes the window frame and the port
    // listing has had time to run.
    m_s.slResults.clear();
    BuildPortMenu();
    m_s.strSavePath = QDir::cleanPath(workingFolder());
    const QString iniPath = m_s.strSavePath + QStringLiteral("/LXR.ini");
    m_s.EraseResults = false;
    const QRect screen = this->screen() ? this->screen()->geometry() : QRect(0, 0, 1024, 768);
    const QRect outer = frameGeometry();
    // These defaults centre the outer frame on the whole screen, using 1024×768 when there is no
    // screen, and go to ReadSettings as the left and top defaults.
    const int leftDefault = screen.width() / 2 - outer.width() / 2;
    const int topDefault = screen.height() / 2 - outer.height() / 2;
    QDir().mkpath(m_s.strSavePath);
    LXRIni = std::make_unique<IniFile>(iniPath);
    // On a first run the current frame is written as the settings, then read back like any stored
    // ones.
    if (!LXRIni->exists())
        WriteDefaultSettings(*LXRIni, frameGeometry());
    const ReporterSettings st = ReadSettings(*LXRIni, leftDefault, topDefault);

    StyleClick(st.style);

    // The settings hold the size of the outer frame. The frame's extra width and height come off
    // to give the client size that resize() takes: a 733×634 frame around a 717×595 client gives
    // back 717×595. max(1, …) keeps the size positive.
    const int frameW = frameGeometry().width() - width();
    const int frameH = frameGeometry().height() - height();
    move(st.left, st.top);
    resize(std::max(1, st.width - frameW), std::max(1, st.height - frameH));

    m_s.fmt.shortDateFormat = st.dateFormat;
    // Any stored format other than d/M/yyyy checks MM/DD, while the stored format itself is used
    // unchanged.
    DDMM1->setChecked(st.dateFormat == u"d/M/yyyy");
    MMDD1->setChecked(!DDMM1->isChecked());

    m_s.Logging = st.logging;
    LogData1->setChecked(st.logging);
    // The serial link exists only after setStore, so logging reaches it only then.
    if (acpMain)
        acpMain->setLogging(st.logging);
    cpOnEx->setChecked(st.closeOnExport);

    m_openLogFolder = m_s.strSavePath;
    m_exportFolder = m_s.strSavePath;
    // The options can force debugging on or off; otherwise it follows whether a debugger is
    // attached.
    m_s.DeBugging = m_options.debugging.value_or(platform::DebuggerPresent());

    if (m_dm) {
        m_dbFolder = m_s.strSavePath;
        m_dm->StartDatabase(m_s.strSavePath, *this);
    }
    m_startupDone = true;
    // m_startupDone and the signal mark the point after which the settings file and the database
    // are in use.
    emit startupFinished();
}

void TfrmMain::closeEvent(QCloseEvent* e)
{
    if (LXRIni) {
        // The settings are saved from the outer frame, the same measure Timer1Timer reads back. A
        // write that fails is reported but does not stop the window from closing.
        ReporterSettings st;
        const QRect outer = frameGeometry();
        st.left = outer.left();
        st.top = outer.top();
        st.width = outer.width();
        st.height = outer.height();
        st.style = ActiveStyleName();
        st.dateFormat = m_s.fmt.shortDateFormat;
        st.logging = LogData1->isChecked();
        st.closeOnExport = cpOnEx->isChecked();
        try {
            WriteSettings(*LXRIni, st);
        } catch (const std::exception& ex) {
            showMessage(MsgKind::Error, DescribeException(ex));
        }
    }
    if (acpMain)
        acpMain->close();  // a raw log being collected is written
    if (m_dm)
        m_dm->CloseDatabase(m_s.DeBugging);
    e->accept();
}

void TfrmMain::Exit1Click() { close(); }

// ---------------------------------------------------------------------------------------
// Settings commands

void TfrmMain::LogData1Click()
{
    // The check has already flipped; logging follows it. The raw serial log follows it too,
    // once the serial link exists.
    m_s.Logging = LogData1->isChecked();
    if (acpMain)
        acpMain->setLogging(LogData1->isChecked());
}

void TfrmMain::SetDateFormat(QAction* sender)
{
    // A null sender, or a tag other than 1 or 2, leaves the checks and the format as they were.
    const int tag = sender ? sender->data().toInt() : 0;
    if (tag == 1) {
        DDMM1->setChecked(true);
        MMDD1->setChecked(false);
        m_s.fmt.shortDateFormat = QStringLiteral("d/M/yyyy");
    } else if (tag == 2) {
        DDMM1->setChecked(false);
        MMDD1->setChecked(true);
        m_s.fmt.shortDateFormat = QStringLiteral("M/d/yyyy");
    }
}

void TfrmMain::StyleClick(const QString& name)
{
    if (name != ActiveStyleName())
        ApplyStyle(*qApp, name);  // an unknown name falls back to the default style
    for (QAction* a : m_styleGroup->actions())
        a->setChecked(a->text() == ActiveStyleName());
}

// ---------------------------------------------------------------------------------------
// File and Help commands

void TfrmMain::ExportResults1Click()
{
    // Export runs only from the Test Results tab. Fresh log names are made from the clock first,
    // and the proposed file name is the file part of EXPLog.
    if (pcMain->currentIndex() != 0 || !m_dm)
        return;
    MakeLogFileNames(m_s, m_clock);
    exporting::Exporter ex(QLocale::system(), m_s.fmt);
    exporting::ExportCounts counts;
    {
        BusyCursor busy(*this);
        ex.OpenTemplate();
        counts = exporting::FillWorkbook(ex, *m_dm);
    }
    const QString proposed = QFileInfo(m_s.EXPLog).fileName();
    QString path;
    if (m_options.saveExportHandler) {
        path = m_options.saveExportHandler(m_exportFolder, proposed);
    } else {
        QFileDialog dialog(this, QStringLiteral("Export Data"), m_exportFolder,
                           QStringLiteral("Excel 97-2003 (*.xls);;All Files (*)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("xls"));
        dialog.setOption(QFileDialog::DontConfirmOverwrite);  // a file of that name is replaced
        dialog.selectFile(proposed);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().first();
    }
    if (path.isEmpty())
        return;  // nothing saved; the port and the working folder stay as they were
    {
        BusyCursor busy(*this);
        ex.SaveAs(path);
    }
    // Rows left out of the workbook are reported only after the file is saved.
    if (counts.leftOut > 0)
        showMessage(MsgKind::Warning, exporting::LeftOutMessage(counts));
    if (cpOnEx->isChecked())
        CommClose1Click();
    // After a save, strSavePath, which the Results Folder command opens, points at the export's
    // folder with a trailing slash. m_exportFolder is left unchanged.
    m_s.strSavePath = QFileInfo(path).absolutePath() + u'/';
}

void TfrmMain::OpenLog1Click()
{
    QString path;
    if (m_options.openLogHandler)
        path = m_options.openLogHandler(m_openLogFolder);
    else {
        QFileDialog dialog(this, QStringLiteral("Open Log"), m_openLogFolder,
                           QStringLiteral("Log Files (*.log *.csv);;All Files (*)"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(QStringLiteral("log"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().first();
    }
    // m_intake exists only after setStore; without it, a chosen file is ignored.
    if (path.isEmpty() || !m_intake)
        return;
    BusyCursor busy(*this);
    try {
        m_intake->OpenLogFile(path);
    } catch (const std::exception& e) {
        // A file that cannot be read (missing, not a regular file, far too large), by name.
        showMessage(MsgKind::Error, DescribeException(e));
    }
}

void TfrmMain::ResultsFolder1Click() { QDesktopServices::openUrl(QUrl::fromLocalFile(m_s.strSavePath)); }

void TfrmMain::Contents1Click()
{
    // The help file is looked for in the options' help folder, or else beside the executable.
    const QString folder = m_options.helpFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_options.helpFolder;
    const QString path = folder + QStringLiteral("/LXReporter.pdf");
    if (QFileInfo::exists(path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    else
        showMessage(MsgKind::Error, QStringLiteral("Unable to locate \"%1\"").arg(QDir::toNativeSeparators(path)));
}

void TfrmMain::About1Click()
{
    if (m_about)
        m_about->exec();
}

// ---------------------------------------------------------------------------------------
// The window interface of the logic

MsgAnswer TfrmMain::showMessage(MsgKind kind, const QString& text, MsgButtons buttons)
{
    // A handler given in the options answers in place of a message box.
    if (m_options.messageHandler)
        return m_options.messageHandler(kind, text, buttons);
    QMessageBox box(this);
    box.setWindowTitle(Caption());
    // The texts use \r\n line breaks; the box gets \n.
    box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    switch (kind) {
    case MsgKind::Information: box.setIcon(QMessageBox::Information); break;
    case MsgKind::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgKind::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgKind::Confirmation: box.setIcon(QMessageBox::Question); break;
    }
    if (buttons == MsgButtons::OkCancel)
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    else
        box.setStandardButtons(QMessageBox::Ok);
    // A message box shows the normal cursor even in the middle of a long operation.
    const bool wasBusy = QApplication::overrideCursor() != nullptr;
    if (wasBusy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int r = box.exec();
    if (wasBusy)
        QApplication::restoreOverrideCursor();
    // Only the Cancel button answers Cancel; every other result reads as Ok.
    return r == QMessageBox::Cancel ? MsgAnswer::Cancel : MsgAnswer::Ok;
}

void TfrmMain::reportParseFailure(const QString& text) { showMessage(MsgKind::Error, text); }

void TfrmMain::setBusyCursor(bool busy)
{
    // One busy state, not a stack: the normal cursor returns with the first "not busy".
    m_busy = busy;
    if (busy) {
        if (!QApplication::overrideCursor())
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        // Every override is restored until none is left, including one set by showMessage or by
        // any other caller.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
}

void TfrmMain::setCommandEnabled(Command cmd, bool enabled)
{
    QAction* a = nullptr;
    switch (cmd) {
    case Command::ExportData: a = ExportResults1; break;
    case Command::GetResults: a = GetResults1; break;
    case Command::EraseResults: a = EraseResults1; break;
    case Command::GetThresholds: a = GetThresholds1; break;
    case Command::GetTDRData: a = GetTDRData1; break;
    case Command::ClosePort: a = CommClose1; break;
    case Command::LogData: a = LogData1; break;
    }
    if (a)
        a->setEnabled(enabled);
}

// ---------------------------------------------------------------------------------------
// The serial link

bool TfrmMain::portOpen() const { return acpMain && acpMain->isOpen(); }

QList<QAction*> TfrmMain::portItems() const { return m_portGroup->actions(); }

void TfrmMain::BuildPortMenu()
{
    // get() waits if the listing has not finished, and a future can be read only once. A second
    // call therefore finds it spent and lists only the extra ports.
    QStringList names = m_systemPorts.valid() ? m_systemPorts.get() : QStringList();
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    names += m_options.extraPorts;
    for (const QString& name : std::as_const(names)) {
        QAction* item = mnuPort->addAction(name);
        item->setCheckable(true);
        m_portGroup->addAction(item);
        // A name of the form COMn is opened by its number: characters 4 to 6, so COM1234
        // gives 123. Any other name is opened as it is (a device path, "ttyUSB0").
        int number = -1;
        if (name.startsWith(u"COM", Qt::CaseInsensitive)) {
            try {
                number = StrToInt(TrimView(CopyView(name, 4, 3)));
            } catch (const ConvertError&) {
                number = -1;
            }
        }
        // The number, or -1, is stored on the item, and CommPortClick reads it back from there.
        item->setData(number);
        connect(item, &QAction::triggered, this, [this, item] { CommPortClick(item); });
    }
}

void TfrmMain::resetResultList()
{
    clearResultList();
    asgResults->setRowCount(1);
}

void TfrmMain::CommPortClick(QAction* item)
{
    // Each port choice makes fresh log names, hands the raw log name to the link, empties the list
    // and details, and closes both queries before the link reopens.
    MakeLogFileNames(m_s, m_clock);
    acpMain->setRawLogName(m_s.RAWLog);
    resetResultList();
    clearResultDetails();
    m_dm->qryResults.close();
    m_dm->qryExport.close();
    const int number = item->data().toInt();
    item->setChecked(true);
    // An item whose number came out as 0 is not opened. It is still checked, and the commands
    // below follow whether a port is open.
    if (number != 0) {
        bool ok = false;
        try {
            acpMain->close();
            // A positive number is opened as COMn; -1 opens the item's text as the port name.
            acpMain->setPortName(number > 0 ? QStringLiteral("COM%1").arg(number) : item->text());
            QString why;
            ok = acpMain->open(&why);
            if (ok) {
                // rxHWVer is set before VER is sent, so the flag is already in place when the
                // reply arrives.
                m_s.rxHWVer = true;
                acpMain->adpMain.arm();
                acpMain->adpTDR.disarm();
                acpMain->SendData("VER");
            }
        } catch (const std::exception&) {
            ok = false;
        }
        if (!ok) {
            // A failed open shows the error, unchecks the item and runs the full close, which
            // re-enables every port item.
            showMessage(MsgKind::Error, msg::InvalidComPort.toString());
            item->setChecked(false);
            CommClose1Click();
            return;
        }
    }
    stResults->setText(QStringLiteral("Test Results"));
    // Get Results, Erase Results and Close follow whether the link is open. Get Thresholds and Get
    // TDR Data follow whether their tabs are visible. Every port item stays disabled until the
    // port is closed.
    GetResults1->setEnabled(portOpen());
    GetThresholds1->setEnabled(pcMain->isTabVisible(1));
    GetTDRData1->setEnabled(pcMain->isTabVisible(2));
    CommClose1->setEnabled(GetResults1->isEnabled());
    EraseResults1->setEnabled(GetResults1->isEnabled());
    for (QAction* a : portItems())
        a->setEnabled(false);
}

void TfrmMain::CommClose1Click()
{
    // This returns the window to its state with no port: commands off, the list and details
    // emptied, the tables closed, and the first tab shown. It also runs after a failed open, after
    // a lost connection, and after an export when Close Port on Export is checked.
    acpMain->close();
    setStatusPanel(0, QStringLiteral("Hardware: disconnected"));
    setStatusPanel(1, QString());
    setStatusPanel(2, QString());
    for (QAction* a : {EraseResults1, ExportResults1, GetResults1, GetTDRData1, GetThresholds1})
        a->setEnabled(false);
    resetResultList();
    clearResultDetails();
    m_dm->qryResults.close();
    m_dm->qryExport.close();
    m_dm->tblThresholds.close();
    m_dm->tblTDR.close();
    m_thresholdModel->refresh();
    pcMain->setCurrentIndex(0);
    for (QAction* a : portItems()) {
        a->setChecked(false);
        a->setEnabled(true);
    }
    stResultList->setText(QStringLiteral("Saved Test Results"));
    CommClose1->setEnabled(false);
}

void TfrmMain::connectionLost(const QString& reason)
{
    // The busy cursor is cleared first so that the message box and the reset window show the
    // normal cursor.
    setBusyCursor(false);
    CommClose1Click();
    showMessage(MsgKind::Error, QStringLiteral("The connection to the test set was lost (%1).\r\n"
                                               "The port has been closed; check the cable and choose the port again.")
                                    .arg(reason));
}

void TfrmMain::GetResults1Click()
{
    // The busy cursor stays on until a call to setBusyCursor(false), such as the one a timed-out
    // reply makes. Of the four request flags, only rxResults is left set.
    setBusyCursor(true);
    clearResultList();
    clearResultDetails();
    store::TdmMain::Refill(m_dm->tblResults);
    store::TdmMain::Refill(m_dm->tblLines);
    m_s.rxResults = true;
    m_s.rxHWVer = false;
    m_s.rxTDRData = false;
    m_s.rxThresholds = false;
    acpMain->adpMain.arm();
    acpMain->adpTDR.disarm();
    acpMain->SendData("RESULTS TAB");
}

void TfrmMain::EraseResults1Click()
{
    // Erasing asks for confirmation first and sends only on Ok. Unlike the other requests, it sets
    // no busy cursor.
    if (showMessage(MsgKind::Confirmation, msg::ConfirmErase.toString(), MsgButtons::OkCancel)
        != MsgAnswer::Ok)
        return;
    m_s.EraseResults = true;
    acpMain->adpMain.arm();
    acpMain->adpTDR.disarm();
    acpMain->SendData("RESULTS ERASE");
}

void TfrmMain::GetThresholds1Click()
{
    m_s.rxThresholds = true;
    acpMain->adpMain.arm();
    acpMain->adpTDR.disarm();
    setBusyCursor(true);
    acpMain->SendData("DUMP");
}

void TfrmMain::GetTDRData1Click()
{
    // This works only while debugging. The command is sent only once the user confirms that the
    // test set shows the waveform selection.
    if (!m_s.DeBugging)
        return;
    m_s.rxTDRData = true;
    acpMain->adpMain.disarm();
    acpMain->adpTDR.arm();
    if (showMessage(MsgKind::Warning,
                    QStringLiteral("Make sure that \"TDR Waveform Select\" is\r\ndisplayed on Lintrex screen before\r\n"
                                   "clicking \"OK\""),
                    MsgButtons::OkCancel)
        == MsgAnswer::Ok) {
        acpMain->SendData("press f4");
        setBusyCursor(true);
    } else {
        setBusyCursor(false);
    }
}

// ---------------------------------------------------------------------------------------
// The results list and the details pane

QString TfrmMain::cellText(int dataRow, int column) const
{
    const QTableWidgetItem* it = asgResults->item(dataRow, column);
    // A cell that has no item reads as empty.
    return it ? it->text() : QString();
}

void TfrmMain::clearResultList()
{
    // Rows and items are kept, and only their texts and row ids are emptied, so the row count
    // stays as it was.
    for (int r = 0; r < asgResults->rowCount(); ++r)
        for (int c = 0; c < asgResults->columnCount(); ++c)
            if (QTableWidgetItem* it = asgResults->item(r, c)) {
                it->setText(QString());
                it->setData(Qt::UserRole, QVariant());
            }
}

void TfrmMain::clearResultDetails() { memResultsDetails->clear(); }

void TfrmMain::setResultDetails(const QStringList& lines) { memResultsDetails->setPlainText(lines.join(u'\n')); }

void TfrmMain::LoadResultList(int column)
{
    if (!m_dm)
        return;
    const QList<views::ResultListRow> rows = views::LoadResultRows(*m_dm, column, m_s.sortDir);
    // Updates stay off while the cells are filled, so the table repaints once at the end instead
    // of once per item.
    asgResults->setUpdatesEnabled(false);
    // An empty result leaves the rows as they are instead of setting the count to 0, so the single
    // blank row of an empty list remains.
    if (!rows.isEmpty())
        asgResults->setRowCount(int(rows.size()));
    for (int n = 0; n < rows.size(); ++n) {
        for (int c = 0; c < views::kResultColumns; ++c) {
            QTableWidgetItem* it = asgResults->item(n, c);
            if (!it) {
                it = new QTableWidgetItem;
                asgResults->setItem(n, c, it);
            }
            it->setText(rows[n].cells[c]);
            // The row id rides on the column-0 item as user data; ShowResultDetails reads it back
            // into the details key.
            it->setData(Qt::UserRole, c == 0 ? QVariant(rows[n].rowId) : QVariant());
        }
    }
    asgResults->horizontalHeader()->setSortIndicatorShown(true);
    // A column out of range puts the indicator on column 0.
    asgResults->horizontalHeader()->setSortIndicator(column >= 0 && column < views::kResultColumns ? column : 0,
                                                     m_s.sortDir == u"DESC" ? Qt::DescendingOrder : Qt::AscendingOrder);
    asgResults->setUpdatesEnabled(true);
    stResultList->setText(views::ResultListCaption(int(rows.size())));
    // The designed column widths give way to the widths the contents need.
    asgResults->resizeColumnsToContents();
    // After a load, the details show the first row.
    if (asgResults->rowCount() >= 1)
        ShowResultRow(1);
}

void TfrmMain::asgResultsClickCell(int row, int column)
{
    // A single row with empty first and second cells is the empty list, so clicks on it do
    // nothing.
    if (asgResults->rowCount() == 1 && cellText(0, 0).isEmpty() && cellText(0, 1).isEmpty())
        return;  // the list is empty
    // UpdateSortState sees every click, on cells as well as headers, but only a header click, row
    // 0, reloads the list.
    views::UpdateSortState(m_s, column);
    if (row == 0)
        LoadResultList(column);
    else
        ShowResultRow(row);
}

void TfrmMain::ShowResultRow(int row)
{
    // Column 3 holds the test type of list row n, which lives in widget row n-1.
    const QString testType = cellText(row - 1, 3);
    stResults->setText(views::DetailsCaption(testType, stResults->text()));
    ShowResultDetails(row, testType);
}

void TfrmMain::ShowResultDetails(int row, const QString& testType)
{
    if (!m_dm)
        return;
    views::DetailsKey key;
    // The details are found from the row's first three cells, the test type and the row id kept on
    // column 0.
    key.wc = cellText(row - 1, 0);
    key.cable = cellText(row - 1, 1);
    key.pair = cellText(row - 1, 2);
    key.testType = testType;
    if (const QTableWidgetItem* it = asgResults->item(row - 1, 0))
        key.rowId = it->data(Qt::UserRole).toLongLong();
    setResultDetails(views::ShowResultDetails(*m_dm, key));
}

}  // namespace lx::app
