// Results logs opened the way desktop programs open files, on the real window under the
// offscreen platform: the log named at start, a log dropped onto the window, "File > Recent
// Logs" across runs, the window's title after each step, and the port where a set last
// answered.

#include "support/WindowProbe.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "control/SessionController.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "support/PseudoTerminal.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace lx;
using namespace lx::app;
using namespace Qt::Literals::StringLiterals;

namespace {

using lx::testing::WaitFor;

const QByteArray kLog = "Info, Date, Time, Test, Fail, Measurement\r\n"
                        "WC:N Ca:1 Pr:1, 1/14/2015, 8:00 AM, Tone, , a\r\n"
                        "WC:N Ca:1 Pr:2, 1/14/2015, 8:01 AM, Tone, , a\r\n";

const QString kSample = QStringLiteral(LX_TEST_DATA "/realistic-25.csv");

class DesktopWaysTest : public ::testing::Test {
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

    void start(const QString& startupLog = {})
    {
        MainOptions o;
        o.workFolder = dir.path();
        o.helpFolder = dir.path();
        o.debugging = false;
        o.extraPorts = extraPorts;
        o.serialPorts = [] { return QList<platform::SerialPort>{{u"COM1"_s, QString()}}; };
        o.startupLog = startupLog;
        o.messageHandler = [this](MsgKind kind, const QString& text, MsgButtons buttons) {
            messages.append({kind, text});
            return buttons == MsgButtons::Ok ? MsgAnswer::Ok : answer;
        };
        o.openLogHandler = [this](const QString&) { return nextLog; };
        win = std::make_unique<MainWindow>(o);
        ctl = std::make_unique<control::SessionController>(*win, win->clock());
        win->setController(ctl.get());
        win->show();
        win->deferredStartUp();
    }
    void stop()
    {
        answer = MsgAnswer::Ok;
        if (win && win->isVisible())
            win->close();
        ctl.reset();
        win.reset();
    }
    QString writeLog(const QString& name, const QByteArray& bytes = kLog)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    void openLog(const QString& path)
    {
        nextLog = path;
        action("openLogAction")->trigger();
    }
    // Drags mime data onto the window: whether the window takes it, and then drops it there.
    bool drag(const QMimeData& data, bool drop = true)
    {
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(win.get(), &enter);
        if (!enter.isAccepted() || !drop)
            return enter.isAccepted();
        QDropEvent event(QPointF(100, 100), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(win.get(), &event);
        EXPECT_EQ(event.dropAction(), Qt::CopyAction);  // the file browser leaves the file where it is
        QCoreApplication::processEvents();
        return event.isAccepted();
    }
    static std::unique_ptr<QMimeData> files(const QStringList& paths)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        return data;
    }
    QString startSim()
    {
        sim.start(QStringLiteral(LX_SIM_EXE), {u"--tests"_s, u"30"_s});
        if (!sim.waitForStarted(5000) || !WaitFor([&] { return sim.canReadLine(); }, 5000))
            return {};
        return QString::fromLocal8Bit(sim.readLine()).trimmed();
    }
    QStringList recentMenu() const
    {
        QStringList out;
        for (const QAction* a : menu("recentLogsMenu")->actions())
            out << (a->isSeparator() ? u"-"_s : a->isEnabled() ? a->text() : a->text() + u"[d]"_s);
        return out;
    }
    QStringList portCaptions() const
    {
        QStringList out;
        for (const QAction* a : win->portItems())
            out << (a->isChecked() ? a->text() + u"[x]"_s : a->text());
        return out;
    }

    template <typename T>
    T* child(const char* name) const { return lx::testing::Child<T>(win.get(), name); }
    QAction* action(const char* name) const { return child<QAction>(name); }
    QMenu* menu(const char* name) const { return child<QMenu>(name); }
    QString listCaption() const { return child<QLabel>("resultListCaption")->text(); }
    QString title() const { return win->windowTitle(); }
    QString iniPath() const { return dir.filePath(u"LXR.ini"_s); }

    QTemporaryDir dir;
    QProcess sim;
    QStringList extraPorts;
    std::unique_ptr<MainWindow> win;
    std::unique_ptr<control::SessionController> ctl;
    QList<QPair<MsgKind, QString>> messages;
    MsgAnswer answer = MsgAnswer::Ok;
    QString nextLog;
};

}  // namespace

// Ten logs opened, one of them twice under another spelling: the last eight, newest first,
// each once, come back in the next run; a log deleted since shows greyed, one deleted while
// the menu was open is said and dropped, and Clear empties the list in the file too.
TEST_F(DesktopWaysTest, TheRecentLogsAreKeptAcrossRunsNewestFirst)
{
    start();
    EXPECT_FALSE(menu("recentLogsMenu")->menuAction()->isEnabled());  // nothing to offer yet
    QStringList logs;
    for (int i = 0; i < 10; ++i)
        logs << writeLog(u"log%1.csv"_s.arg(i));
    for (const QString& log : logs)
        openLog(log);
    openLog(dir.path() + u"//./log3.csv"_s);
    const QStringList expected = {logs[3], logs[9], logs[8], logs[7], logs[6], logs[5], logs[4], logs[2]};
    EXPECT_EQ(win->recentLogs(), expected);
    stop();
    EXPECT_EQ(settings::readRecentLogs(settings::IniFile(iniPath())), expected);

    QFile::remove(logs[9]);
    start();
    EXPECT_TRUE(menu("recentLogsMenu")->menuAction()->isEnabled());
    EXPECT_EQ(recentMenu(), (QStringList{u"&1 log3.csv"_s, u"&2 log9.csv[d]"_s, u"&3 log8.csv"_s, u"&4 log7.csv"_s,
                                         u"&5 log6.csv"_s, u"&6 log5.csv"_s, u"&7 log4.csv"_s, u"&8 log2.csv"_s,
                                         u"-"_s, u"Clear"_s}));
    const QList<QAction*> items = menu("recentLogsMenu")->actions();
    EXPECT_EQ(items[0]->toolTip(), QDir::toNativeSeparators(logs[3]));
    EXPECT_EQ(items[0]->statusTip(), QDir::toNativeSeparators(logs[3]));

    QFile::remove(logs[8]);
    items[2]->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].first, MsgKind::Warning);
    EXPECT_TRUE(messages[0].second.contains(QDir::toNativeSeparators(logs[8]))) << messages[0].second.toStdString();
    EXPECT_FALSE(win->recentLogs().contains(logs[8]));
    EXPECT_EQ(listCaption(), u"Saved Test Results");

    menu("recentLogsMenu")->actions().value(6)->trigger();  // log2, now seventh
    EXPECT_EQ(listCaption(), u"2 Saved Test Results");
    EXPECT_EQ(title(), u"log2.csv - Lintrex Reporter");
    EXPECT_EQ(win->recentLogs().first(), logs[2]);

    action("clearRecentLogsAction")->trigger();
    EXPECT_TRUE(win->recentLogs().isEmpty());
    EXPECT_FALSE(menu("recentLogsMenu")->menuAction()->isEnabled());
    stop();
    EXPECT_TRUE(settings::readRecentLogs(settings::IniFile(iniPath())).isEmpty());
}

// "LXReporter FILE": the log opens once the window has started, or, when it cannot be read, is
// reported as Open Log reports it and the program starts all the same.
TEST_F(DesktopWaysTest, TheLogNamedAtStartOpens)
{
    start(kSample);
    EXPECT_TRUE(win->startupDone());
    EXPECT_EQ(listCaption(), u"25 Saved Test Results");
    EXPECT_EQ(title(), u"realistic-25.csv - Lintrex Reporter");
    EXPECT_EQ(win->recentLogs(), QStringList{QFileInfo(kSample).absoluteFilePath()});
    stop();

    QStringList reported;
    Application::failureReporter = [&reported](const QString& d) { reported << d; };
    const QString missing = dir.filePath(u"gone.csv"_s);
    start(missing);
    EXPECT_TRUE(win->startupDone());
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(QDir::toNativeSeparators(missing))) << reported[0].toStdString();
    EXPECT_EQ(listCaption(), u"Saved Test Results");
    EXPECT_EQ(title(), u"Lintrex Reporter");
    EXPECT_EQ(win->recentLogs(), QStringList{QFileInfo(kSample).absoluteFilePath()});
}

// The program itself, as a file browser starts it: a log named relative to the current folder
// opens, and is remembered by its whole path.
TEST_F(DesktopWaysTest, TheProgramTakesTheLogFromItsCommandLine)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the working folder is the public Documents folder, which a test cannot move";
#endif
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, dir.path());
    env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u".config"_s));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"LX_QUIT_AFTER_STARTUP"_s, u"1"_s);
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(QFileInfo(kSample).absolutePath());
    program.start(QStringLiteral(LX_REPORTER_EXE), {u"realistic-25.csv"_s});
    ASSERT_TRUE(program.waitForFinished(60000)) << program.errorString().toStdString();
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().constData();
    const settings::IniFile ini(dir.filePath(u"Documents/Tarvonel Networks/LXR/LXR.ini"_s));
    EXPECT_EQ(settings::readRecentLogs(ini), QStringList{QFileInfo(kSample).absoluteFilePath()});
}

TEST_F(DesktopWaysTest, ALogDroppedOntoTheWindowOpens)
{
    start();
    const QString a = writeLog(u"a.csv"_s);
    const QString b = writeLog(u"b.csv"_s);
    // Only one local file is taken.
    EXPECT_FALSE(drag(*files({a, b}), false));
    auto web = std::make_unique<QMimeData>();
    web->setUrls({QUrl(u"https://example.com/a.csv"_s)});
    EXPECT_FALSE(drag(*web, false));
    auto text = std::make_unique<QMimeData>();
    text->setText(a);
    EXPECT_FALSE(drag(*text, false));

    EXPECT_TRUE(drag(*files({kSample})));
    EXPECT_EQ(listCaption(), u"25 Saved Test Results");
    EXPECT_EQ(title(), u"realistic-25.csv - Lintrex Reporter");
    EXPECT_EQ(win->recentLogs().first(), QFileInfo(kSample).absoluteFilePath());
    EXPECT_TRUE(messages.isEmpty());
}

// The title says what is shown and where from at each step; the Port menu marks the port
// where the set answered, in this run and the next; a log opened by a drop asks what Open Log
// asks before downloaded results kept nowhere else give way.
TEST_F(DesktopWaysTest, TheTitleAndThePortMenuFollowTheSet)
{
    LX_SKIP_WITHOUT_PSEUDO_TERMINAL();
    const QString dev = startSim();
    ASSERT_FALSE(dev.isEmpty());
    extraPorts = {dev};
    start();
    EXPECT_EQ(title(), u"Lintrex Reporter");
    EXPECT_EQ(portCaptions(), (QStringList{u"COM1"_s, dev}));
    const QString log = writeLog(u"job 7.csv"_s);
    openLog(log);
    EXPECT_EQ(title(), u"job 7.csv - Lintrex Reporter");

    win->portItems().constLast()->trigger();
    EXPECT_EQ(title(), u"Lintrex Reporter");  // the list is cleared; no set has answered yet
    ASSERT_TRUE(WaitFor([&] { return title() == u"LX2E on "_s + dev + u" - Lintrex Reporter"_s; }));
    EXPECT_EQ(portCaptions(), (QStringList{u"COM1"_s, dev + u" (last answered)[x]"_s}));

    const auto download = [&] {
        action("getResultsAction")->trigger();
        return WaitFor([&] { return listCaption() == u"30 Saved Test Results" && !QApplication::overrideCursor(); });
    };
    ASSERT_TRUE(download());  // Log Data is on after a first run
    const QString dated = QFileInfo(ctl->session().resultsLogPath).fileName();
    ASSERT_TRUE(dated.startsWith(u"LXR-"));
    EXPECT_EQ(title(), dated + u" - LX2E on "_s + dev + u" - Lintrex Reporter"_s);
    EXPECT_EQ(win->recentLogs().first(), QDir::cleanPath(ctl->session().resultsLogPath));

    openLog(log);
    EXPECT_EQ(title(), u"job 7.csv - LX2E on "_s + dev + u" - Lintrex Reporter"_s);

    action("logDataAction")->trigger();
    ASSERT_TRUE(download());
    EXPECT_EQ(title(), u"LX2E on "_s + dev + u" - Lintrex Reporter"_s);  // no log holds them
    answer = MsgAnswer::Cancel;
    EXPECT_TRUE(drag(*files({log})));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].first, MsgKind::Confirmation);
    EXPECT_EQ(listCaption(), u"30 Saved Test Results");

    answer = MsgAnswer::Ok;
    action("closePortAction")->trigger();
    EXPECT_EQ(title(), u"Lintrex Reporter");
    EXPECT_EQ(portCaptions(), (QStringList{u"COM1"_s, dev + u" (last answered)"_s}));
    stop();
    EXPECT_EQ(settings::readLastAnsweredPort(settings::IniFile(iniPath())), dev);
    start();
    EXPECT_EQ(portCaptions(), (QStringList{u"COM1"_s, dev + u" (last answered)"_s}));
}
