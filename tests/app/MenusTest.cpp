// The main window's menus and status bar under the offscreen platform: the shortcuts and Alt
// letters, the Port menu read again each time it opens, the outcome of an export with its
// folder, and the question before a command that would lose downloaded results.

#include "support/WindowProbe.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "control/SessionController.h"
#include "DumpBuilder.h"
#include "support/PseudoTerminal.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using namespace lx;
using namespace lx::app;
using namespace Qt::Literals::StringLiterals;

namespace {

using lx::testing::WaitFor;

struct Shown {
    MsgKind kind;
    QString text;
    MsgButtons buttons;
};

class MenusTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        stop();
        if (sim.state() != QProcess::NotRunning) {
            sim.terminate();
            sim.waitForFinished(5000);
        }
        Application::failureReporter = nullptr;
    }

    void start()
    {
        MainOptions o;
        o.workFolder = dir.path();
        o.helpFolder = dir.path();
        o.debugging = false;
        o.extraPorts = extraPorts;
        o.serialPorts = [this] {
            ++listings;
            return ports;
        };
        o.showFolder = [this](const QString& folder) {
            shownFolders << folder;
            return folderShows;
        };
        o.messageHandler = [this](MsgKind kind, const QString& text, MsgButtons buttons) {
            messages.append({kind, text, buttons});
            return buttons == MsgButtons::Ok ? MsgAnswer::Ok : answer;
        };
        o.openLogHandler = [this](const QString&) {
            ++openDialogs;
            return nextLog;
        };
        o.saveExportHandler = [this](const QString&, const QString&) {
            ++saveDialogs;
            return nextExport.isEmpty() ? QString() : dir.filePath(nextExport);  // empty: cancelled
        };
        win = std::make_unique<MainWindow>(o);
        ctl = std::make_unique<control::SessionController>(*win, win->clock());
        win->setController(ctl.get());
        win->show();
        win->deferredStartUp();
        win->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    }
    void stop()
    {
        answer = MsgAnswer::Ok;  // a question on the way out is answered
        if (win && win->isVisible())
            win->close();
        ctl.reset();
        win.reset();
    }
    QString startSim(int tests)
    {
        // --keep: the set acknowledges an erase and keeps its tests for the next download.
        sim.start(QStringLiteral(LX_SIM_EXE), {u"--tests"_s, QString::number(tests), u"--keep"_s});
        if (!sim.waitForStarted(5000) || !WaitFor([&] { return sim.canReadLine(); }, 5000))
            return {};
        return QString::fromLocal8Bit(sim.readLine()).trimmed();
    }
    // Connects to the simulated set and downloads its tests.
    void download(int tests)
    {
        QAction* item = win->portItems().constLast();
        if (!ctl->portOpen()) {
            item->trigger();
            ASSERT_TRUE(WaitFor([&] { return panel(0) == u"Hardware: LX2E"; }));
        }
        action("getResultsAction")->trigger();
        ASSERT_TRUE(WaitFor([&] {
            return label("resultListCaption")->text() == u"%1 Saved Test Results"_s.arg(tests)
                   && !QApplication::overrideCursor();
        }));
    }
    void openLog(const QByteArray& bytes)
    {
        nextLog = dir.filePath(u"test.csv"_s);
        QFile f(nextLog);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        action("openLogAction")->trigger();
    }
    void setLogging(bool on)
    {
        if (action("logDataAction")->isChecked() != on)
            action("logDataAction")->trigger();
    }

    template <typename T>

    T* child(const char* name) const { return lx::testing::Child<T>(win.get(), name); }
    QAction* action(const char* name) const { return child<QAction>(name); }
    QMenu* menu(const char* name) const { return child<QMenu>(name); }
    QLabel* label(const char* name) const { return child<QLabel>(name); }
    QString panel(int i) const { return label(QStringLiteral("statusPanel%1").arg(i).toLatin1().constData())->text(); }
    QStringList captions() const
    {
        QStringList out;
        for (const QAction* a : win->portItems())
            out << a->text();
        return out;
    }
    // Opens the Port menu as the user does, and closes it again.
    void openPortMenu()
    {
        QMenu* m = menu("portMenu");
        m->popup(QPoint(0, 0));
        EXPECT_TRUE(m->isVisible());
        m->hide();
    }
    QStringList questions() const
    {
        QStringList out;
        for (const Shown& m : messages)
            if (m.kind == MsgKind::Confirmation)
                out << m.text;
        return out;
    }

    QTemporaryDir dir;
    QProcess sim;
    QStringList extraPorts;
    QList<platform::SerialPort> ports;
    int listings = 0;
    QStringList shownFolders;
    bool folderShows = true;
    std::unique_ptr<MainWindow> win;
    std::unique_ptr<control::SessionController> ctl;
    QList<Shown> messages;
    MsgAnswer answer = MsgAnswer::Ok;
    QString nextLog;
    QString nextExport;
    int openDialogs = 0;
    int saveDialogs = 0;
};

const QByteArray kLog = "Info, Date, Time, Test, Fail, Measurement\r\n"
                        "WC:N Ca:1 Pr:1, 1/14/2015, 8:00 AM, Tone, , a\r\n"
                        "WC:N Ca:1 Pr:2, 1/14/2015, 8:01 AM, Tone, , a\r\n";

}  // namespace

// ---------------------------------------------------------------------------------------
// Keyboard

TEST_F(MenusTest, EachShortcutTriggersItsCommandOnlyWhileItIsEnabled)
{
    start();
    struct Case {
        const char* action;
        QKeyCombination key;
    };
    const Case cases[] = {
        {"openLogAction", Qt::CTRL | Qt::Key_O},   {"exportDataAction", Qt::CTRL | Qt::Key_E},
        {"getResultsAction", QKeyCombination(Qt::Key_F5)}, {"contentsAction", QKeyCombination(Qt::Key_F1)},
        {"exitAction", Qt::CTRL | Qt::Key_Q},
    };
    QStringList reported;
    Application::failureReporter = [&reported](const QString& d) { reported << d; };
    for (const Case& c : cases) {
        QAction* a = action(c.action);
        EXPECT_TRUE(a->shortcuts().contains(QKeySequence(c.key))) << c.action;
        EXPECT_EQ(a->shortcutContext(), Qt::WindowShortcut) << c.action;
    }
    // Disabled as the window starts: their keys do nothing.
    for (const Case& c : {cases[1], cases[2]}) {
        int fired = 0;
        const auto connection = QObject::connect(action(c.action), &QAction::triggered, [&fired] { ++fired; });
        ASSERT_FALSE(action(c.action)->isEnabled());
        QTest::keyClick(win.get(), c.key.key(), c.key.keyboardModifiers());
        EXPECT_EQ(fired, 0) << c.action;
        QObject::disconnect(connection);
    }
    EXPECT_EQ(saveDialogs, 0);
    EXPECT_TRUE(reported.isEmpty());

    win->setCommandEnabled(Command::ExportData, true);
    win->setCommandEnabled(Command::GetResults, true);
    for (const Case& c : cases) {
        int fired = 0;
        const auto connection = QObject::connect(action(c.action), &QAction::triggered, [&fired] { ++fired; });
        QTest::keyClick(win.get(), c.key.key(), c.key.keyboardModifiers());
        EXPECT_EQ(fired, 1) << c.action;
        QObject::disconnect(connection);
    }
    // What each did: the open and save dialogs came up, Get Results found no open port, the
    // help document was looked for, and the window closed.
    EXPECT_EQ(openDialogs, 1);
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_EQ(reported, QStringList{u"The serial port is not open."_s});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.startsWith(u"Unable to locate \""));
    EXPECT_FALSE(win->isVisible());
}

TEST_F(MenusTest, EachMenuOpensWithAltAndALetterOfItsOwn)
{
    start();
    const QStringList words{u"File"_s, u"Edit"_s, u"Settings"_s, u"Port"_s, u"Lintrex"_s, u"Help"_s};
    const QList<QAction*> bar = win->menuBar()->actions();
    ASSERT_EQ(bar.size(), words.size());
    QList<QKeySequence> letters;
    for (int i = 0; i < bar.size(); ++i) {
        EXPECT_EQ(QString(bar[i]->text()).remove(u'&'), words[i]);  // the same words
        const QKeySequence letter = QKeySequence::mnemonic(bar[i]->text());
        EXPECT_FALSE(letter.isEmpty()) << words[i].toStdString();
        EXPECT_FALSE(letters.contains(letter)) << words[i].toStdString();
        letters << letter;
    }
    EXPECT_EQ(letters, (QList<QKeySequence>{QKeySequence(Qt::ALT | Qt::Key_F), QKeySequence(Qt::ALT | Qt::Key_E),
                                            QKeySequence(Qt::ALT | Qt::Key_S),
                                            QKeySequence(Qt::ALT | Qt::Key_P), QKeySequence(Qt::ALT | Qt::Key_L),
                                            QKeySequence(Qt::ALT | Qt::Key_H)}));
    // Inside each menu no two items share a letter ("&Close" is the only one with a letter).
    for (const QAction* top : bar) {
        QList<QKeySequence> inMenu;
        for (const QAction* item : top->menu()->actions()) {
            const QKeySequence letter = QKeySequence::mnemonic(item->text());
            if (letter.isEmpty())
                continue;
            EXPECT_FALSE(inMenu.contains(letter)) << item->text().toStdString();
            inMenu << letter;
        }
    }
    // Alt and the letter open the menu.
    QTest::keyClick(win.get(), Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(WaitFor([&] { return menu("portMenu")->isVisible(); }, 2000));
    menu("portMenu")->hide();
}

// ---------------------------------------------------------------------------------------
// The Port menu

TEST_F(MenusTest, ThePortMenuIsReadAgainEachTimeItOpens)
{
    ports = {{u"COM3"_s, u"USB Serial Port"_s}, {u"COM1"_s, QString()}};
    extraPorts = {u"/tmp/lintrex-sim"_s};
    start();
    EXPECT_EQ(captions(), (QStringList{u"COM1"_s, u"COM3 - USB Serial Port"_s, u"/tmp/lintrex-sim"_s}));
    const QList<QAction*> before = win->portItems();
    const int listed = listings;

    openPortMenu();  // the same list: the same items
    EXPECT_EQ(listings, listed + 1);
    EXPECT_EQ(win->portItems(), before);

    // An adapter plugged in (with an "&" in its description), another pulled out.
    ports = {{u"COM3"_s, u"USB Serial Port"_s}, {u"COM10"_s, u"Prolific USB-to-Serial Comm Port & Co"_s}};
    openPortMenu();
    EXPECT_EQ(captions(), (QStringList{u"COM10 - Prolific USB-to-Serial Comm Port && Co"_s, u"COM3 - USB Serial Port"_s,
                                       u"/tmp/lintrex-sim"_s}));
    QStringList devices;
    for (const QAction* a : win->portItems()) {
        devices << portDevice(*a);
        EXPECT_TRUE(a->isCheckable());
        EXPECT_TRUE(a->isEnabled());
        EXPECT_FALSE(a->isChecked());
        ASSERT_NE(a->actionGroup(), nullptr);
        EXPECT_EQ(a->actionGroup(), win->portItems().value(0)->actionGroup());  // one radio group
        EXPECT_TRUE(a->actionGroup()->isExclusive());
    }
    // The description is for the eye only: each item opens its port by the system's name.
    EXPECT_EQ(devices, (QStringList{u"COM10"_s, u"COM3"_s, u"/tmp/lintrex-sim"_s}));
    QStringList menuOrder;
    for (const QAction* a : menu("portMenu")->actions())
        menuOrder << (a->isSeparator() ? u"-"_s : a->text());
    EXPECT_EQ(menuOrder.mid(0, 3), (QStringList{u"-"_s, u"&Close"_s, u"COM10 - Prolific USB-to-Serial Comm Port && Co"_s}));
}

TEST_F(MenusTest, TheOpenPortStaysListedUntilItIsClosed)
{
    LX_SKIP_WITHOUT_PSEUDO_TERMINAL();
    lx::testing::PseudoTerminal pty;  // a port that opens, with nothing on it
    ASSERT_FALSE(pty.device.isEmpty());
    ports = {{pty.device, u"Test Port"_s}, {u"COM2"_s, QString()}};
    start();
    QAction* open = win->portItems().value(0);
    ASSERT_EQ(open->text(), pty.device + u" - Test Port"_s);
    open->trigger();
    ASSERT_TRUE(ctl->portOpen());

    // The adapter is pulled out and another one plugged in while the port is open.
    ports = {{u"COM2"_s, QString()}, {u"COM7"_s, u"USB Serial Port"_s}};
    openPortMenu();
    EXPECT_EQ(captions(), (QStringList{pty.device + u" - Test Port"_s, u"COM2"_s, u"COM7 - USB Serial Port"_s}));
    EXPECT_EQ(win->portItems().value(0), open);
    for (const QAction* a : win->portItems()) {
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        EXPECT_EQ(a->isChecked(), a == open) << a->text().toStdString();
    }

    action("closePortAction")->trigger();
    for (const QAction* a : win->portItems()) {
        EXPECT_TRUE(a->isEnabled());
        EXPECT_FALSE(a->isChecked());
    }
    openPortMenu();
    EXPECT_EQ(captions(), (QStringList{u"COM2"_s, u"COM7 - USB Serial Port"_s}));
}

// ---------------------------------------------------------------------------------------
// The outcome of an export

TEST_F(MenusTest, AnExportSaysWhatWentWhereAndOffersItsFolder)
{
    start();
    openLog(kLog);
    QDir(dir.path()).mkpath(u"out"_s);
    nextExport = u"out/day.xls"_s;
    action("exportDataAction")->trigger();
    const QString saved = QDir::toNativeSeparators(dir.filePath(u"out/day.xls"_s));
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_EQ(win->statusBar()->currentMessage(), u"2 tests exported to "_s + saved);
    auto* button = child<QPushButton>("openFolderButton");
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), u"Open Folder");
    EXPECT_TRUE(label("statusMessage")->isVisible());
    // The whole text is there, or shortened in the middle with the whole of it in its tip.
    const QString shown = label("statusMessage")->text();
    EXPECT_TRUE(shown == win->statusBar()->currentMessage()
                || label("statusMessage")->toolTip() == win->statusBar()->currentMessage())
        << shown.toStdString();

    button->click();
    EXPECT_EQ(shownFolders, QStringList{dir.filePath(u"out"_s)});
    EXPECT_TRUE(messages.isEmpty());
    // A folder the system cannot show is named, as "Results Folder" does.
    folderShows = false;
    button->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].kind, MsgKind::Warning);
    EXPECT_TRUE(messages[0].text.contains(QDir::toNativeSeparators(dir.filePath(u"out"_s)))) << messages[0].text.toStdString();
    EXPECT_EQ(win->statusBar()->currentMessage(), u"2 tests exported to "_s + saved);  // still said

    // The next operation's message takes its place, and the button goes with it.
    openLog(kLog);
    EXPECT_TRUE(win->statusBar()->currentMessage().startsWith(u"Opened "));
    EXPECT_FALSE(button->isVisible());
}

// ---------------------------------------------------------------------------------------
// Downloaded results kept nowhere else

TEST_F(MenusTest, WithLogDataOffExitCloseAndEraseAskBeforeLosingADownload)
{
    LX_SKIP_WITHOUT_PSEUDO_TERMINAL();
    const QString dev = startSim(4);
    ASSERT_FALSE(dev.isEmpty());
    extraPorts = {dev};
    start();
    setLogging(false);
    action("closeOnExportAction")->setChecked(false);
    download(4);
    EXPECT_TRUE(messages.isEmpty());

    // Cancel, the default answer, changes nothing.
    answer = MsgAnswer::Cancel;
    action("closePortAction")->trigger();
    EXPECT_TRUE(ctl->portOpen());
    EXPECT_EQ(label("resultListCaption")->text(), u"4 Saved Test Results");
    action("eraseResultsAction")->trigger();
    EXPECT_EQ(ctl->awaiting(), Awaiting::Nothing);  // nothing sent, not even the erase question
    win->close();
    EXPECT_TRUE(win->isVisible());
    ASSERT_EQ(messages.size(), 3);
    for (const Shown& m : messages) {
        EXPECT_EQ(m.kind, MsgKind::Confirmation);
        EXPECT_EQ(m.buttons, MsgButtons::OkCancelDefaultCancel);
        EXPECT_TRUE(m.text.startsWith(u"The results downloaded from the test set have been neither exported nor "
                                      "written to a results log, so they are kept nowhere else.\r\n"))
            << m.text.toStdString();
    }
    EXPECT_TRUE(messages[0].text.endsWith(u"Close anyway?"));
    EXPECT_TRUE(messages[1].text.endsWith(u"Erase anyway?"));
    EXPECT_TRUE(messages[2].text.endsWith(u"\r\nExit anyway?"));

    // OK goes on: the erase question of the test set follows.
    messages.clear();
    answer = MsgAnswer::Ok;
    action("eraseResultsAction")->trigger();
    ASSERT_EQ(questions().size(), 2);
    EXPECT_EQ(questions()[1], u"Erase all saved data on Lintrex?");
    ASSERT_TRUE(WaitFor([&] { return messages.size() == 3; }));
    EXPECT_EQ(messages[2].text, u"Stored results erased.");

    // An export saves them: no more questions, and the export's own close asks none.
    messages.clear();
    nextExport = u"saved.xls"_s;
    action("exportDataAction")->trigger();
    ASSERT_TRUE(QFile::exists(dir.filePath(u"saved.xls"_s)));
    action("closePortAction")->trigger();
    EXPECT_FALSE(ctl->portOpen());
    EXPECT_TRUE(questions().isEmpty());

    // A later download is at risk again, until OK on the way out.
    download(4);
    answer = MsgAnswer::Cancel;
    win->close();
    EXPECT_TRUE(win->isVisible());
    answer = MsgAnswer::Ok;
    action("exitAction")->trigger();
    EXPECT_FALSE(win->isVisible());
    EXPECT_EQ(questions().size(), 2);
}

TEST_F(MenusTest, WithLogDataOffOpenLogAndGetResultsAskBeforeReplacingADownload)
{
    LX_SKIP_WITHOUT_PSEUDO_TERMINAL();
    const QString dev = startSim(4);
    ASSERT_FALSE(dev.isEmpty());
    extraPorts = {dev};
    start();
    setLogging(false);
    download(4);
    nextLog = dir.filePath(u"test.csv"_s);
    QFile log(nextLog);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(kLog);
    log.close();

    // Cancel, the default answer, changes nothing: no file is asked for, nothing is sent.
    answer = MsgAnswer::Cancel;
    action("openLogAction")->trigger();
    EXPECT_EQ(openDialogs, 0);
    action("getResultsAction")->trigger();
    EXPECT_EQ(ctl->awaiting(), Awaiting::Nothing);
    EXPECT_EQ(label("resultListCaption")->text(), u"4 Saved Test Results");
    EXPECT_TRUE(ctl->unsavedResults());
    ASSERT_EQ(messages.size(), 2);
    for (const Shown& m : messages) {
        EXPECT_EQ(m.kind, MsgKind::Confirmation);
        EXPECT_EQ(m.buttons, MsgButtons::OkCancelDefaultCancel);
        EXPECT_TRUE(m.text.startsWith(u"The results downloaded from the test set have been neither exported nor "
                                      "written to a results log, so they are kept nowhere else.\r\n"))
            << m.text.toStdString();
    }
    EXPECT_TRUE(messages[0].text.endsWith(u"Open a log anyway?"));
    EXPECT_TRUE(messages[1].text.endsWith(u"Get the results anyway?"));

    // OK goes on: a new download, then the log in its place; the log's tests are in a file,
    // so the way out asks nothing.
    answer = MsgAnswer::Ok;
    download(4);
    EXPECT_EQ(questions().size(), 3);
    action("openLogAction")->trigger();
    EXPECT_EQ(openDialogs, 1);
    EXPECT_EQ(label("resultListCaption")->text(), u"2 Saved Test Results");
    EXPECT_EQ(questions().size(), 4);
    answer = MsgAnswer::Cancel;
    win->close();
    EXPECT_FALSE(win->isVisible());
    EXPECT_EQ(questions().size(), 4);
}

TEST_F(MenusTest, WithLogDataOnOrAfterAnExportNothingIsAsked)
{
    LX_SKIP_WITHOUT_PSEUDO_TERMINAL();
    const QString dev = startSim(3);
    ASSERT_FALSE(dev.isEmpty());
    extraPorts = {dev};
    start();
    answer = MsgAnswer::Cancel;  // a question would stop the command
    setLogging(true);
    download(3);
    action("closePortAction")->trigger();
    EXPECT_FALSE(ctl->portOpen());

    // Logging off, then saved by an export that closes the port.
    setLogging(false);
    action("closeOnExportAction")->setChecked(true);
    download(3);
    nextExport = u"saved.xls"_s;
    action("exportDataAction")->trigger();
    EXPECT_FALSE(ctl->portOpen());
    action("exitAction")->trigger();
    EXPECT_FALSE(win->isVisible());
    EXPECT_TRUE(questions().isEmpty());
}
