// The main window under the offscreen platform: menus, start-up and close, the results list
// and the details pane.

#include "support/WindowProbe.h"
#include "app/AboutBox.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "control/SessionController.h"
#include "core/Errors.h"
#include "app/Styles.h"
#include "core/Constants.h"
#include "store/Store.h"
#include "DumpBuilder.h"
#include "support/PseudoTerminal.h"
#include "support/PdfText.h"
#include "support/StoreFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lx;
using namespace lx::app;
using namespace Qt::Literals::StringLiterals;

namespace {

// Each test gets a fresh window and controller working in a temporary folder. The next* fields are
// what the injected dialogs hand back, and the other fields record what the window passed to them.
// A test sets the next* values first, then triggers an action, then checks the recorded ones.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override { stop(); }

    // MainOptions is built from the fixture's fields only here. A test that changes clock,
    // extraPorts, systemPorts or realOpenDialog must therefore call stop() and then start() for
    // the change to reach the window. realBoxes leaves messageHandler unset so the window shows
    // its own message boxes.
    void start(std::optional<bool> debugging = false, bool realBoxes = false)
    {
        MainOptions o;
        o.clock = clock.get();
        o.extraPorts = extraPorts;
        o.workFolder = dir.path();
        o.debugging = debugging;
        o.helpFolder = dir.path();
        // The lambda reads systemPorts each time it is called, not once at start, so it sees the
        // field as it stands when the window asks.
        o.systemPorts = [this] { return systemPorts; };
        // Every message is recorded and answered Ok at once, so no modal box blocks the test and
        // tests can check kind and text afterwards.
        if (!realBoxes)
            o.messageHandler = [this](MsgKind kind, const QString& text, MsgButtons) {
                messages.append({kind, text});
                return MsgAnswer::Ok;
            };
        if (!realOpenDialog)
            o.openLogHandler = [this](const QString& folder) {
                dialogFolder = folder;
                return nextLog;
            };
        // saveDialogs counts how often the export dialog was asked for, so a test can tell that
        // Export Data reached the dialog at all.
        o.saveExportHandler = [this](const QString& folder, const QString& proposed) {
            ++saveDialogs;
            dialogFolder = folder;
            proposedName = proposed;
            return nextExport;
        };
        o.saveReportHandler = [this](const QString&, const QString& proposed) {
            proposedName = proposed;
            return nextReport;
        };
        // Printing goes to a PDF file at printedReport instead of a printer dialog, so the printed
        // report can be read back as text.
        o.printHandler = [this](const std::function<void(QPrinter*)>& paint) {
            QPrinter printer;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printedReport);
            paint(&printer);
        };
        // Records the details the window offered, then overwrites them with nextDetails; returning
        // true tells the window the dialog was accepted.
        o.reportDetailsHandler = [this](settings::ReportDetails& details) {
            shownDetails = details;
            details = nextDetails;
            return true;
        };
        win = std::make_unique<MainWindow>(o);
        // The controller is built from the window and the window's clock, so it can only be made
        // after the window. It is handed to the window before show() and deferredStartUp().
        ctl = std::make_unique<control::SessionController>(*win, win->clock());
        win->setController(ctl.get());
        win->show();
        win->deferredStartUp();
    }
    // Tests read LXR.ini and look for the database file right after stop, so closing the window is
    // what brings their effects about. The controller is reset before the window because it was
    // built over it.
    void stop()
    {
        if (win && win->isVisible())
            win->close();
        ctl.reset();
        win.reset();
    }
    QString iniText()
    {
        // Yields an empty string when the file cannot be opened, for example before the first run
        // has written it.
        QFile f(dir.filePath(u"LXR.ini"_s));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void writeIni(const QByteArray& text)
    {
        QFile f(dir.filePath(u"LXR.ini"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Each call rewrites the same test.csv with the given bytes and points nextLog at it, so the
    // open handler returns that file when Open Log is triggered.
    void openLog(const QByteArray& bytes)
    {
        nextLog = dir.filePath(u"test.csv"_s);
        QFile f(nextLog);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        action("openLogAction")->trigger();
    }
    // The window's widgets, by name.
    template <typename T>
    T* child(const char* name) const { return lx::testing::Child<T>(win.get(), name); }
    QAction* action(const char* name) const { return child<QAction>(name); }
    QMenu* menu(const char* name) const { return child<QMenu>(name); }
    QLabel* label(const char* name) const { return child<QLabel>(name); }
    QTableView* list() const { return child<QTableView>("resultsView"); }
    QString details() const { return child<QPlainTextEdit>("detailsPane")->toPlainText(); }
    Session& session() const { return win->controller().session(); }
    // dataRow is a model row counted from 0, unlike click(), where row 0 stands for the header.
    QString cell(int dataRow, int column) const { return list()->model()->index(dataRow, column).data().toString(); }
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < list()->model()->rowCount(); ++r)
            out << cell(r, c);
        return out;
    }
    // A click on the list as the user gives it: row 0 is the header.
    void click(int row, int column) const
    {
        if (row == 0)
            emit list()->horizontalHeader()->sectionClicked(column);
        else
            emit list()->clicked(list()->model()->index(row - 1, column));
    }

    // The temporary folder serves as both the work folder and the help folder; it and everything
    // written into it go away with the fixture.
    QTemporaryDir dir;
    std::unique_ptr<ManualClock> clock;  // empty: the system clock
    QStringList extraPorts;
    std::unique_ptr<MainWindow> win;
    std::unique_ptr<control::SessionController> ctl;
    QList<QPair<MsgKind, QString>> messages;
    QString nextLog;
    bool realOpenDialog = false;  // the window's own open-file dialog
    QString dialogFolder;
    QStringList systemPorts;
    int saveDialogs = 0;
    QString proposedName;
    QString nextExport;
    QString nextReport;
    QString printedReport;
    settings::ReportDetails shownDetails, nextDetails;
};

// A menu as "caption[state]" items: "-" a separator, ">" a submenu, "x" checked, "o" unchecked
// check item, "d" disabled, "h" hidden.
QStringList describe(const QMenu* menu)
{
    // Flags are added in a fixed order: submenu, check state, disabled, hidden. A disabled submenu
    // therefore reads "Recent Logs[>d]", and a hidden, disabled item reads "[dh]".
    QStringList out;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            out << u"-"_s;
            continue;
        }
        QString flags;
        if (a->menu())
            flags += u'>';
        if (a->isCheckable())
            flags += a->isChecked() ? u'x' : u'o';
        if (!a->isEnabled())
            flags += u'd';
        if (!a->isVisible())
            flags += u'h';
        out << (flags.isEmpty() ? a->text() : a->text() + u'[' + flags + u']');
    }
    return out;
}

// The header line of a results log with CRLF endings; tests append data lines of six
// comma-separated fields after it.
const QByteArray kLogHeader = "Info, Date, Time, Test, Fail, Measurement\r\n";

}  // namespace

TEST_F(MainWindowTest, MenusAreLaidOutAsDesigned)
{
    EXPECT_EQ(win->windowTitle(), u"Lintrex Reporter");
    QStringList bar;
    for (const QAction* a : win->menuBar()->actions())
        bar << a->text();
    // The "&" in each caption marks the keyboard mnemonic, so it is part of the text compared
    // here.
    EXPECT_EQ(bar, (QStringList{u"&File"_s, u"&Edit"_s, u"&Settings"_s, u"&Port"_s, u"&Lintrex"_s, u"&Help"_s}));
    EXPECT_EQ(describe(menu("fileMenu")),
              (QStringList{u"Open Log"_s, u"Recent Logs[>d]"_s, u"-"_s, u"Export Data[d]"_s, u"Results Folder"_s, u"-"_s,
                           u"Print...[d]"_s, u"Save Report as PDF...[d]"_s, u"-"_s, u"Exit"_s}));
    EXPECT_EQ(describe(menu("editMenu")), (QStringList{u"Copy[d]"_s, u"Select All[d]"_s}));
    // A first run writes the defaults, which check both settings items.
    EXPECT_EQ(describe(menu("settingsMenu")), (QStringList{u"Log Data[x]"_s, u"Close Port on Export[x]"_s, u"Date Format[>]"_s,
                                                           u"Style[>]"_s, u"Report Details..."_s}));
    EXPECT_EQ(describe(menu("dateFormatMenu")), (QStringList{u"DD/MM[o]"_s, u"MM/DD[x]"_s}));
    EXPECT_EQ(describe(menu("portMenu")), (QStringList{u"-"_s, u"&Close[d]"_s}));
    EXPECT_EQ(describe(menu("lintrexMenu")), (QStringList{u"Get Results[d]"_s, u"Erase Results[d]"_s, u"-"_s,
                                                       u"Get Thresholds[d]"_s, u"Get TDR Data[dh]"_s}));
    EXPECT_EQ(describe(menu("helpMenu")), (QStringList{u"Contents"_s, u"-"_s, u"About"_s}));
    QStringList styles;
    for (const QAction* a : menu("styleMenu")->actions())
        if (a->isChecked())
            styles << a->text();
    EXPECT_EQ(styles, QStringList{u"Aqua Light Slate"_s});
    // Pages: the TDR page exists but its tab is never shown.
    ASSERT_EQ(child<QTabWidget>("pages")->count(), 3);
    EXPECT_EQ(child<QTabWidget>("pages")->tabText(0), u"Test Results");
    EXPECT_EQ(child<QTabWidget>("pages")->tabText(1), u"Thresholds");
    EXPECT_FALSE(child<QTabWidget>("pages")->isTabVisible(2));
    EXPECT_EQ(label("statusPanel0")->text(), u"Hardware: disconnected");
    // The clock panel must be at least as wide as a twelve-hour time with eight-wide digits, so no
    // time of day is cut off.
    EXPECT_GE(label("statusPanel3")->minimumWidth(), label("statusPanel3")->fontMetrics().horizontalAdvance(u"88:88:88 PM"_s));
}

TEST_F(MainWindowTest, PortsAreListedInTextOrderWithTheirNumbers)
{
    stop();
    // Mixed case, a name that is not COMn, a number longer than three digits and a duplicate are
    // all listed, so each rule below is checked.
    systemPorts = {u"COM2"_s, u"COM10"_s, u"ttyUSB0"_s, u"com1"_s, u"COM1234"_s, u"COM2"_s};
    start();
    QStringList items;
    for (const QAction* a : win->portItems())
        items << a->text() + u'=' + a->data().toString();
    // COM10 before COM2 (text order, letter case aside); the number is characters 4 to 6;
    // a name that is not COMn opens its device by name (-1); a name twice gives two items.
    EXPECT_EQ(items, (QStringList{u"com1=1"_s, u"COM10=10"_s, u"COM1234=123"_s, u"COM2=2"_s, u"COM2=2"_s,
                                  u"ttyUSB0=-1"_s}));
    // The port items follow the separator and Close, and each starts as an unchecked check item.
    EXPECT_EQ(describe(menu("portMenu")).mid(0, 3), (QStringList{u"-"_s, u"&Close[d]"_s, u"com1[o]"_s}));
}

// Changes made through the menu reach the file only at stop. The file is read there with CRLF
// endings, and a second start must restore the check states from it.
TEST_F(MainWindowTest, SettingsRoundTripThroughTheFile)
{
    EXPECT_EQ(session().fmt.shortDateFormat, u"M/d/yyyy");
    EXPECT_TRUE(session().logging);
    EXPECT_TRUE(iniText().contains(u"Date Format=M/d/yyyy"));
    action("ddmmAction")->trigger();
    action("logDataAction")->trigger();
    EXPECT_FALSE(session().logging);
    EXPECT_EQ(session().fmt.shortDateFormat, u"d/M/yyyy");
    stop();
    const QString ini = iniText();
    EXPECT_TRUE(ini.contains(u"Date Format=d/M/yyyy\r\n")) << ini.toStdString();
    EXPECT_TRUE(ini.contains(u"Logging=0\r\n"));
    EXPECT_TRUE(ini.contains(u"Close on Export=1\r\n"));
    EXPECT_TRUE(ini.contains(u"Style=Aqua Light Slate\r\n"));
    start();
    EXPECT_TRUE(action("ddmmAction")->isChecked());
    EXPECT_FALSE(action("mmddAction")->isChecked());
    EXPECT_FALSE(action("logDataAction")->isChecked());
}

// A [Reporter] section with no keys leaves both settings items unchecked, unlike a first run,
// which writes defaults that check them. The window opens at 725 by 645.
TEST_F(MainWindowTest, AnEmptySectionGivesTheReadDefaults)
{
    stop();
    writeIni("[Reporter]\r\n");
    start();
    EXPECT_FALSE(action("logDataAction")->isChecked());
    EXPECT_FALSE(action("closeOnExportAction")->isChecked());
    EXPECT_FALSE(session().logging);
    EXPECT_EQ(session().fmt.shortDateFormat, u"M/d/yyyy");
    EXPECT_TRUE(action("mmddAction")->isChecked());
    EXPECT_EQ(win->frameGeometry().size(), QSize(725, 645));
}

// The format is kept even though neither date item matches it. A non-numeric Width falls back to
// 725, and no message box is shown for any of the three odd values.
TEST_F(MainWindowTest, AnUnknownDateFormatIsKeptAndWrittenBack)
{
    stop();
    writeIni("[Reporter]\r\nDate Format=yyyy-MM-dd\r\nWidth=broad\r\nStyle=No Such Style\r\n");
    start();
    EXPECT_EQ(session().fmt.shortDateFormat, u"yyyy-MM-dd");
    EXPECT_TRUE(action("mmddAction")->isChecked());
    EXPECT_FALSE(action("ddmmAction")->isChecked());
    EXPECT_EQ(win->frameGeometry().width(), 725);
    EXPECT_EQ(activeStyleName(), defaultStyleName());  // an unknown style falls back quietly
    EXPECT_TRUE(messages.isEmpty());
    stop();
    EXPECT_TRUE(iniText().contains(u"Date Format=yyyy-MM-dd\r\n"));
}

// The database file is made at start-up and removed at close, unless the debugging option is true.
TEST_F(MainWindowTest, TheDatabaseLivesForOneRun)
{
    const QString db = dir.filePath(u"LXR.abs"_s);
    EXPECT_TRUE(QFile::exists(db));
    stop();
    EXPECT_FALSE(QFile::exists(db));
    start(true);  // debug mode keeps it
    stop();
    EXPECT_TRUE(QFile::exists(db));
}

TEST_F(MainWindowTest, OpenLogFillsTheListSortedByPair)
{
    // The open handler must have been offered the work folder, which is the temporary folder.
    openLog(lx::sample::DumpBuilder::realistic(25, 5).log());
    EXPECT_EQ(dialogFolder, dir.path());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(label("resultListCaption")->text(), u"25 Saved Test Results");
    EXPECT_EQ(list()->model()->rowCount(), 25);
    const QStringList pairs = column(2);
    // Pairs are compared as integers, so the order must be numeric, for example 2 before 10.
    for (int i = 1; i < pairs.size(); ++i)
        EXPECT_LE(pairs[i - 1].toInt(), pairs[i].toInt()) << i;
    EXPECT_TRUE(action("exportDataAction")->isEnabled());
    EXPECT_EQ(label("detailsCaption")->text(), u"POTS Test Results");  // row 1 shown
    EXPECT_TRUE(details().startsWith(u"Test Date:"));
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST_F(MainWindowTest, HeaderClicksSortAndTurnTheDirection)
{
    // Pairs 2, 10 and 1 sort numerically to 1, 2, 10; text order would have given 1, 10, 2.
    openLog(kLogHeader + "WC:A Ca:1 Pr:2, 1/14/2015, 8:00 AM, Tone, , a\r\n"
                         "WC:B Ca:1 Pr:10, 1/14/2015, 8:00 AM, Tone, , a\r\n"
                         "WC:C Ca:1 Pr:1, 1/14/2015, 8:00 AM, Tone, , a\r\n");
    EXPECT_EQ(column(2), (QStringList{u"1"_s, u"2"_s, u"10"_s}));
    click(0, 2);  // the pair column is already the sort column: descending
    EXPECT_EQ(column(2), (QStringList{u"10"_s, u"2"_s, u"1"_s}));
    click(0, 2);
    EXPECT_EQ(column(2), (QStringList{u"1"_s, u"2"_s, u"10"_s}));
    click(0, 0);  // another column starts ascending
    EXPECT_EQ(column(0), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    // Trace: after click(0, 0) column 0 is ascending; click(2, 0) turns it descending; click(0, 0)
    // turns it back to ascending, so A, B, C is expected again.
    click(2, 0);  // a data cell of the sort column turns the direction too
    click(0, 0);
    EXPECT_EQ(column(0), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
}

TEST_F(MainWindowTest, AClickOnAnEmptyListChangesNothing)
{
    // A header click with no rows leaves the default sort, column 2 ascending, and the caption
    // without a count.
    click(0, 4);
    EXPECT_EQ(session().sortColumn, 2);
    EXPECT_EQ(session().sortOrder, Qt::AscendingOrder);
    EXPECT_EQ(label("resultListCaption")->text(), u"Saved Test Results");
}

TEST_F(MainWindowTest, DetailsFollowTheChosenRowAndItsKind)
{
    // Two tests of pair 2 at 8:01 and 9:30 check that each row shows its own stored details. The
    // sorted list puts pairs 1, 2, 2, 3, so list rows 2 and 3 are the two pair-2 tests.
    openLog(kLogHeader + "WC:N Ca:1 Pr:1, 1/14/2015, 8:00 AM, DSL A-T Auto, , WB Noise 30 dBrnF\r\n"
                         "WC:N Ca:1 Pr:2, 1/14/2015, 8:01 AM, POTS Auto, , Nm: 11 dBrnC\r\n"
                         "WC:N Ca:1 Pr:3, 1/14/2015, 8:02 AM, Tone, , Tone: 577 Hz\r\n"
                         "WC:N Ca:1 Pr:2, 1/14/2015, 9:30 AM, POTS Auto, , Nm: 40 dBrnC\r\n");
    ASSERT_EQ(column(2), (QStringList{u"1"_s, u"2"_s, u"2"_s, u"3"_s}));
    EXPECT_EQ(label("detailsCaption")->text(), u"DSL Test Results");
    EXPECT_TRUE(details().contains(u"WB Noise F:                  30 dBrnF"));
    click(2, 1);
    EXPECT_EQ(label("detailsCaption")->text(), u"POTS Test Results");
    EXPECT_TRUE(details().contains(u"Metallic Noise:              11 dBrnC"));
    // The retest of pair 2 shows its own details, not the first test's.
    click(3, 1);
    EXPECT_TRUE(details().contains(u"Metallic Noise:              40 dBrnC"));
    // A test of another kind names itself and shows what it stored, then what the set sent.
    click(4, 1);
    EXPECT_EQ(label("detailsCaption")->text(), u"Tone Test Results");
    // Six lines in all, the last being the measurement the set sent.
    EXPECT_EQ(details().split(u'\n').size(), 6);
    EXPECT_TRUE(details().endsWith(u"\nTone:                        577 Hz"));
}

TEST_F(MainWindowTest, ExportDataFollowsWhatALogLeaves)
{
    // Three loads in turn: a good log enables Export Data; a file with only the header keeps it
    // enabled; a date with month 13 fails to parse and disables it.
    openLog(kLogHeader + "WC:N Ca:1 Pr:1, 1/14/2015, 8:00 AM, Tone, , a\r\n");
    EXPECT_TRUE(action("exportDataAction")->isEnabled());
    // A file without a result line says so and leaves the loaded tests as they were.
    openLog(kLogHeader);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].first, MsgKind::Information);
    EXPECT_TRUE(messages[0].second.startsWith(u"No test results were found in"));
    EXPECT_TRUE(action("exportDataAction")->isEnabled());
    messages.clear();
    openLog(kLogHeader + "WC:N Ca:1 Pr:2, 13/14/2015, 8:00 AM, Tone, , a\r\n");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].second, msg::kUnableToParseLog.toString());
    EXPECT_FALSE(action("exportDataAction")->isEnabled());
    EXPECT_FALSE(QApplication::overrideCursor());
}

// After a failed Open Log the list, its caption, "Export Data" and the status line all tell
// what the window holds.
TEST_F(MainWindowTest, AFailedOpenLogLeavesATruePicture)
{
    // Each file gets its own name, and messages are cleared before the trigger so each step sees
    // only its own box. It returns the native path as the status line shows it.
    const auto open = [&](const QString& name, const QByteArray& bytes) {
        nextLog = dir.filePath(name);
        QFile f(nextLog);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        messages.clear();
        action("openLogAction")->trigger();
        return QDir::toNativeSeparators(nextLog);
    };
    const auto status = [&] { return win->statusBar()->currentMessage(); };
    const QString good = open(u"good.csv"_s, lx::sample::DumpBuilder::realistic(25, 5).log());
    ASSERT_EQ(label("resultListCaption")->text(), u"25 Saved Test Results");
    ASSERT_EQ(status(), u"Opened \""_s + good + u"\"."_s);

    // An empty file says so in a box and changes nothing else.
    open(u"empty.csv"_s, {});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].second, u"No test results found.");
    EXPECT_EQ(status(), u"Opened \""_s + good + u"\"."_s);
    EXPECT_EQ(label("resultListCaption")->text(), u"25 Saved Test Results");
    EXPECT_EQ(list()->model()->rowCount(), 25);

    // A file that fails part way: the tests read before the line that failed.
    const QString part = open(u"part.csv"_s, kLogHeader + "WC:N Ca:1 Pr:1, 1/14/2015, 8:00 AM, Tone, , a\r\n"
                                                          "WC:N Ca:1 Pr:x2, 1/14/2015, 8:01 AM, Tone, , a\r\n");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].second, msg::kUnableToParseLog.toString());
    EXPECT_EQ(status(), u"Only part of \""_s + part + u"\" could be read: 1 test."_s);
    EXPECT_EQ(label("resultListCaption")->text(), u"1 Saved Test Result");
    EXPECT_EQ(column(2), QStringList{u"1"_s});
    EXPECT_TRUE(action("exportDataAction")->isEnabled());

    // An image with a line of six fields: nothing could be read, and every part says so.
    QByteArray png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\x01\xFF,\x80,\x02\x7F,\x90,\xC3,\xFE\r\n", 31);
    // 512 generated bytes follow, so the rest of the file is not text.
    for (int i = 0; i < 512; ++i)
        png += char((i * 37 + i / 256) & 0xFF);
    const QString image = open(u"photo.png"_s, png);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].second, msg::kUnableToParseLog.toString());
    EXPECT_EQ(status(), u"No tests could be read from \""_s + image + u"\"."_s);
    EXPECT_EQ(label("resultListCaption")->text(), u"No Test Results Found");
    EXPECT_EQ(list()->model()->rowCount(), 0);
    EXPECT_TRUE(details().isEmpty());
    EXPECT_EQ(label("detailsCaption")->text(), u"Test Results");  // no test's kind over no test
    EXPECT_FALSE(action("exportDataAction")->isEnabled());
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST_F(MainWindowTest, AFileThatCannotBeReadAsALogIsNamed)
{
    openLog(kLogHeader + "WC:N Ca:1 Pr:1, 1/14/2015, 8:00 AM, Tone, , a\r\n");
    // The three entries are a folder, a missing file and, outside Windows, a device node. Each
    // must go to failureReporter rather than a message box, and the log loaded before stays
    // loaded.
    QStringList unreadable = {dir.path(), dir.filePath(u"missing.csv"_s)};
#ifndef _WIN32
    unreadable << u"/dev/null"_s;  // a device node
#endif
    for (const QString& path : std::as_const(unreadable)) {
        messages.clear();
        nextLog = path;
        QStringList reported;
        // failureReporter is a static hook capturing a local by reference, so it is cleared right
        // after the trigger before the list goes out of scope.
        Application::failureReporter = [&reported](const QString& d) { reported << d; };
        action("openLogAction")->trigger();
        Application::failureReporter = nullptr;
        EXPECT_TRUE(messages.isEmpty());
        ASSERT_EQ(reported.size(), 1) << path.toStdString();
        EXPECT_TRUE(reported[0].contains(QDir::toNativeSeparators(path))) << reported[0].toStdString();
        EXPECT_TRUE(action("exportDataAction")->isEnabled());
        EXPECT_FALSE(QApplication::overrideCursor());
    }
}

// The dialog offers what Open Log reads, the results logs, and not the raw serial logs.
TEST_F(MainWindowTest, TheOpenLogDialogOffersTheResultsLogs)
{
    // The real file dialog is needed here, which start() only uses when realOpenDialog is set, so
    // the window is rebuilt.
    stop();
    realOpenDialog = true;
    start();
    QStringList filters;
    QString suffix;
    int looks = 0;
    // trigger() blocks in the dialog's own loop, so this polls every 10 ms, up to 500 tries, for
    // the modal widget. It reads the filters and closes the dialog, which cancels it. look is a
    // std::function so it can reschedule itself.
    std::function<void()> look = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && ++looks < 500) {
            QTimer::singleShot(10, win.get(), look);
            return;
        }
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            filters = dialog->nameFilters();
            suffix = dialog->defaultSuffix();
        }
        if (modal)
            modal->close();
    };
    QTimer::singleShot(0, win.get(), look);
    action("openLogAction")->trigger();
    EXPECT_EQ(filters, (QStringList{u"Results Logs (*.csv)"_s, u"All Files (*)"_s}));
    EXPECT_EQ(suffix, u"csv");
    EXPECT_EQ(label("resultListCaption")->text(), u"Saved Test Results");  // cancelled: nothing opened
}

TEST_F(MainWindowTest, AMissingHelpDocumentIsNamed)
{
    action("contentsAction")->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].first, MsgKind::Error);
    EXPECT_TRUE(messages[0].second.startsWith(u"Unable to locate \""));
    EXPECT_TRUE(messages[0].second.endsWith(u"LXReporter.pdf\""));
}

TEST_F(MainWindowTest, TheAboutBoxClosesWithEscapeAndEnter)
{
    // exec() runs twice on one box, once per key. The key goes to the focused widget, or to the
    // box when none has focus, and both keys must end with Accepted.
    AboutBox about(win.get());
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        QTimer::singleShot(0, &about, [&about, key] {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : &about, &press);
        });
        EXPECT_EQ(about.exec(), QDialog::Accepted);
    }
    EXPECT_EQ(about.lines[0]->text(), u"Tarvonel Networks Lintrex Reporter");
    EXPECT_EQ(about.lines[1]->text(), u"Version 2.6");
    EXPECT_TRUE(about.lines[2]->text().startsWith(u"Running "));
    EXPECT_TRUE(about.lines[2]->text().contains(u" on "));
}

namespace {

// An object whose events fail, as a handler whose operation throws.
class FailingObject : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw LxError(u"'12a' is not a valid integer value"_s);
        return QObject::event(e);
    }
};

}  // namespace

TEST_F(MainWindowTest, AFailureNoHandlerCatchesIsReportedAndTheProgramGoesOn)
{
    QStringList reported;
    Application::failureReporter = [&reported](const QString& d) { reported << d; };
    // The busy cursor is set first so the test can show that an unhandled failure also takes the
    // override cursor away.
    win->setBusyCursor(true);
    FailingObject o;
    QCoreApplication::postEvent(&o, new QEvent(QEvent::User));
    // Delivers the posted event at once, so the throw happens during this call.
    QCoreApplication::sendPostedEvents(&o, QEvent::User);
    Application::failureReporter = nullptr;
    EXPECT_EQ(reported, QStringList{u"'12a' is not a valid integer value"_s});
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST_F(MainWindowTest, ExportSavesWhereChosenAndCancelLeavesEverything)
{
    openLog(kLogHeader + "WC:N Ca:1 Pr:1, 1/14/2015, 8:00 AM, Tone, , a\r\n");
    // From the Thresholds page as from the first.
    child<QTabWidget>("pages")->setCurrentIndex(1);
    action("exportDataAction")->trigger();
    EXPECT_EQ(saveDialogs, 1);
    child<QTabWidget>("pages")->setCurrentIndex(0);

    const QString folderBefore = session().workFolder;
    action("exportDataAction")->trigger();  // cancelled: nextExport is empty
    EXPECT_EQ(saveDialogs, 2);
    EXPECT_TRUE(proposedName.startsWith(u"LXII-Results-"));
    EXPECT_TRUE(proposedName.endsWith(u".xls"));
    // Even a cancelled export renews the proposed path as the work folder plus "/" plus the
    // proposed name, while the work folder itself stays put.
    EXPECT_EQ(session().exportPath, folderBefore + u'/' + proposedName);  // the names were renewed
    EXPECT_EQ(session().workFolder, folderBefore);
    EXPECT_TRUE(QDir(dir.path()).entryList({u"*.xls"_s}).isEmpty());

    QDir(dir.path()).mkpath(u"exports"_s);
    // A file already at the chosen path checks that the export overwrites it rather than failing
    // or appending.
    nextExport = dir.filePath(u"exports/day.xls"_s);
    QFile old(nextExport);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file of that name");
    old.close();
    action("exportDataAction")->trigger();
    QFile saved(nextExport);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("\xD0\xCF\x11\xE0"));  // replaced by a compound file
    // After a save, the work folder becomes the folder of the saved file, written with a trailing
    // slash.
    EXPECT_EQ(session().workFolder, dir.filePath(u"exports/"_s));
    EXPECT_FALSE(QApplication::overrideCursor());
    // A later export proposes the new folder's names; the database stays where it was. (The
    // export closed the port, which disabled "Export Data": a log enables it again.)
    openLog(kLogHeader + "WC:N Ca:1 Pr:1, 1/14/2015, 8:00 AM, Tone, , a\r\n");
    action("exportDataAction")->trigger();
    EXPECT_TRUE(session().exportPath.startsWith(dir.filePath(u"exports//LXII-Results-"_s)));
    // The database file stays in the first work folder even though the work folder moved.
    EXPECT_TRUE(QFile::exists(dir.filePath(u"LXR.abs"_s)));
}

TEST_F(MainWindowTest, AFailingMenuCommandIsReportedAndTheWindowGoesOn)
{
    QStringList reported;
    Application::failureReporter = [&reported](const QString& d) { reported << d; };
    nextLog = dir.filePath(u"no-such-log.csv"_s);
    // A path with no file behind it makes the command itself throw. The failure must reach
    // failureReporter, and a later Open Log must still work.
    action("openLogAction")->trigger();  // the log cannot be read: thrown in the command
    Application::failureReporter = nullptr;
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(u"no-such-log.csv")) << reported[0].toStdString();
    EXPECT_FALSE(QApplication::overrideCursor());
    openLog(kLogHeader + "WC:N Ca:1 Pr:1, 1/14/2015, 8:00 AM, Tone, , a\r\n");
    EXPECT_EQ(label("resultListCaption")->text(), u"1 Saved Test Result");
}

TEST_F(MainWindowTest, OnlyAClickOnOkConfirms)
{
    stop();
    start(false, true);  // the window's own message boxes
    // Each case pairs a button set and a key with the answer the real box must give.
    struct Case {
        MsgButtons buttons;
        Qt::Key key;
        MsgAnswer answer;
    };
    const Case cases[] = {
        {MsgButtons::OkCancelDefaultCancel, Qt::Key_Return, MsgAnswer::Cancel},  // "Erase all saved data?"
        {MsgButtons::OkCancelDefaultCancel, Qt::Key_Escape, MsgAnswer::Cancel},
        {MsgButtons::OkCancel, Qt::Key_Return, MsgAnswer::Ok},
        {MsgButtons::OkCancel, Qt::Key_Escape, MsgAnswer::Cancel},
    };
    for (const Case& c : cases) {
        // The timer fires once the box's own loop runs. The key goes to the box's focus widget, or
        // to the box itself. Return answers Cancel when Cancel is the default and Ok otherwise;
        // Escape always answers Cancel.
        QTimer::singleShot(0, win.get(), [key = c.key] {
            QWidget* box = QApplication::activeModalWidget();
            QWidget* target = box && box->focusWidget() ? box->focusWidget() : box;
            if (!target)
                return;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
        });
        EXPECT_EQ(win->showMessage(MsgKind::Confirmation, msg::kConfirmErase.toString(), c.buttons), c.answer)
            << int(c.buttons) << " " << c.key;
    }
}

TEST_F(MainWindowTest, EveryColumnIsAsWideAsItsWidestText)
{
    openLog(lx::sample::DumpBuilder::realistic(25, 5).log());
    const QFontMetrics fm(list()->font());
    // Each width must cover the header's size hint as well as the widest cell text in that column.
    for (int c = 0; c < 6; ++c) {  // the last column stretches to the view's width
        int widest = list()->horizontalHeader()->sectionSizeHint(c);
        for (int r = 0; r < list()->model()->rowCount(); ++r)
            widest = std::max(widest, fm.horizontalAdvance(cell(r, c)));
        EXPECT_GE(list()->columnWidth(c), widest) << c;
    }
}

TEST_F(MainWindowTest, ASetThatNeverAnswersIsNotedInTheStatusBar)
{
    // A pseudo terminal stands in for a port on which nothing answers, and the manual clock lets
    // the test step time instead of waiting.
    LX_SKIP_WITHOUT_PSEUDO_TERMINAL();
    lx::testing::PseudoTerminal pty;  // a port with nothing on it
    ASSERT_FALSE(pty.device.isEmpty());
    stop();
    clock = std::make_unique<ManualClock>();
    extraPorts = {pty.device};
    start();
    // Triggering the first port item opens the port. Stepping past QuietLineMs and checking the
    // timers makes the controller send its identification request.
    win->portItems().value(0)->trigger();
    clock->advanceMs(control::SessionController::QuietLineMs);
    win->controller().checkTimers();
    QElapsedTimer waited;
    waited.start();
    QByteArray sent;
    // Bytes are gathered until a carriage return arrives or two seconds pass, whichever is first.
    while (!(sent += pty.take()).endsWith('\r') && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);  // the port writes from the event loop
    EXPECT_EQ(sent, "VER\r");
    // Stepping past IdentificationLimitMs only notes the silence in the status bar. The port stays
    // open, its commands stay enabled and the hardware panel still reads disconnected.
    clock->advanceMs(control::SessionController::IdentificationLimitMs);
    win->controller().checkTimers();
    EXPECT_EQ(win->statusBar()->currentMessage(), u"No test set answered on "_s + pty.device + u'.');
    EXPECT_TRUE(messages.isEmpty());  // no box
    EXPECT_TRUE(win->controller().portOpen());
    EXPECT_TRUE(action("getResultsAction")->isEnabled());
    EXPECT_TRUE(action("closePortAction")->isEnabled());
    EXPECT_EQ(label("statusPanel0")->text(), u"Hardware: disconnected");
}

// Print and Save Report as PDF write what the list shows, in its order, while it shows tests.
TEST_F(MainWindowTest, TheReportHoldsTheTestsTheListShows)
{
    LX_SKIP_WITHOUT_PDFTOTEXT();
    // The bundled 25-test log is used so that the "failed only" box leaves exactly 10 rows.
    nextLog = QStringLiteral(LX_TEST_DATA "/realistic-25.csv");
    action("openLogAction")->trigger();
    ASSERT_EQ(list()->model()->rowCount(), 25);
    EXPECT_TRUE(action("printAction")->isEnabled());
    EXPECT_TRUE(action("saveReportAction")->isEnabled());
    child<QCheckBox>("failedOnlyBox")->setChecked(true);
    ASSERT_EQ(list()->model()->rowCount(), 10);

    nextReport = dir.filePath(u"failed.pdf"_s);
    action("saveReportAction")->trigger();
    // The proposed report name is the log's base name plus " Report.pdf".
    EXPECT_EQ(proposedName, u"realistic-25 Report.pdf");
    EXPECT_EQ(win->statusBar()->currentMessage(), u"Report of 10 tests saved to "_s + QDir::toNativeSeparators(nextReport));
    printedReport = dir.filePath(u"printed.pdf"_s);
    QTest::keyClick(win.get(), Qt::Key_P, Qt::ControlModifier);  // File > Print...
    for (const QString& pdf : {nextReport, printedReport}) {
        const QString text = lx::testing::PdfText(pdf);
        EXPECT_TRUE(text.contains(u"10 of 25 tests (failed only)"_s)) << text.toStdString();
        // The failed tests, by pair, in the list's order.
        qsizetype at = 0;
        // Each search starts where the last pair was found, so the pairs must appear in the list's
        // order. The "\b" keeps pair 1 from matching "Pair 10".
        for (const QString& pair : column(2)) {
            at = text.indexOf(QRegularExpression(u", Pair "_s + pair + u"\\b"_s), at);
            EXPECT_GE(at, 0) << pair.toStdString();
        }
        EXPECT_EQ(text.count(u", Pair "_s), 10);
    }
    EXPECT_TRUE(messages.isEmpty());

    // A filter that matches no test empties the list, and both report actions turn off with it.
    child<QLineEdit>("resultFilter")->setText(u"no such cable"_s);
    EXPECT_FALSE(action("printAction")->isEnabled());
    EXPECT_FALSE(action("saveReportAction")->isEnabled());
}

// Cancel while the report is written: nothing is saved, a file of that name stays as it was,
// and the window is usable again.
TEST_F(MainWindowTest, ACancelledReportSavesNothing)
{
    nextLog = QStringLiteral(LX_TEST_DATA "/realistic-25.csv");
    action("openLogAction")->trigger();
    nextReport = dir.filePath(u"kept.pdf"_s);
    QFile kept(nextReport);
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("the report of yesterday");
    kept.close();
    // The click waits in the queue until the report shows its progress.
    QTimer::singleShot(0, child<QPushButton>("cancelButton"), [this] {
        EXPECT_TRUE(child<QPushButton>("cancelButton")->isVisible());
        EXPECT_FALSE(win->menuBar()->isEnabled());
        child<QPushButton>("cancelButton")->click();
    });
    action("saveReportAction")->trigger();
    EXPECT_EQ(win->statusBar()->currentMessage(), u"The report was cancelled; nothing was saved.");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the report of yesterday");
    EXPECT_FALSE(child<QPushButton>("cancelButton")->isVisible());
    EXPECT_TRUE(win->menuBar()->isEnabled());
    EXPECT_TRUE(messages.isEmpty());
}

// The technician and company are kept in a section of their own, and only once given.
TEST_F(MainWindowTest, ReportDetailsRoundTripThroughTheFile)
{
    stop();
    // A first run writes no [Report] section until details are given.
    EXPECT_FALSE(iniText().contains(u"[Report]"_s));
    start();
    nextDetails = {u"J. Smith"_s, u"Northline Cabling"_s};
    action("reportDetailsAction")->trigger();
    // The first dialog is shown empty details, since none were saved before.
    EXPECT_EQ(shownDetails, settings::ReportDetails{});
    stop();
    EXPECT_TRUE(iniText().endsWith(u"[Report]\r\nTechnician=J. Smith\r\nCompany=Northline Cabling\r\n"_s)) << iniText().toStdString();
    start();
    // The company given before is offered in the dialog; when it is cleared, it is written back as
    // an empty value, not dropped.
    nextDetails = {u"J. Smith"_s, {}};  // a name taken out stays out
    action("reportDetailsAction")->trigger();
    EXPECT_EQ(shownDetails, (settings::ReportDetails{u"J. Smith"_s, u"Northline Cabling"_s}));
    stop();
    EXPECT_TRUE(iniText().endsWith(u"[Report]\r\nTechnician=J. Smith\r\nCompany=\r\n"_s)) << iniText().toStdString();
}
