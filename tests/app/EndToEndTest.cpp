// The program against the simulated test set over a pseudo-terminal: the real serial code,
// collectors, dispatch, intake and window, end to end.

#include "support/WindowProbe.h"
#include "app/MainWindow.h"
#include "control/SessionController.h"
#include "link/SerialLink.h"
#include "store/Store.h"
#include "DumpBuilder.h"
#include "support/PseudoTerminal.h"
#include "support/StoreFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace lx;
using namespace lx::app;
using namespace Qt::Literals::StringLiterals;

namespace {

using lx::testing::WaitFor;

// Fixture for runs against the simulated set. Each test starts the simulator, takes its device
// path from the first line it prints, and builds the real window and controller on that port.
// Message boxes and file dialogs are replaced by recording handlers.
class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override { LX_SKIP_WITHOUT_PSEUDO_TERMINAL(); }
    // The window is closed first, then the controller is destroyed before the window it was built
    // on. The simulator is stopped last, with a five-second wait for it to exit.
    void TearDown() override
    {
        if (win && win->isVisible())
            win->close();
        ctl.reset();
        win.reset();
        if (sim.state() != QProcess::NotRunning) {
            sim.terminate();
            sim.waitForFinished(5000);
        }
    }

    // Starts the simulated set with the given options; returns its device path.
    QString startSim(const QStringList& args)
    {
        sim.start(QStringLiteral(LX_SIM_EXE), args);
        // An empty path comes back when the process does not start, or prints no line within five
        // seconds; each test asserts the path is non-empty before going on.
        if (!sim.waitForStarted(5000) || !WaitFor([&] { return sim.canReadLine(); }, 5000))
            return {};
        return QString::fromLocal8Bit(sim.readLine()).trimmed();
    }

    void startWindow(const QStringList& ports)
    {
        MainOptions o;
        o.workFolder = dir.path();
        o.helpFolder = dir.path();
        o.debugging = false;
        o.extraPorts = ports;
        // With no system ports, the Port menu holds only the ports given, so portItem(0) is the
        // simulator's device.
        o.systemPorts = [] { return QStringList(); };  // the machine's own ports stay out of it
        // Exports land in the temporary folder under the proposed name, where files() can find
        // them.
        o.saveExportHandler = [this](const QString&, const QString& proposed) { return dir.filePath(proposed); };
        o.messageHandler = [this](MsgKind kind, const QString& text, MsgButtons buttons) {
            messages.append({kind, text});
            // Messages with only an OK button are answered Ok. Questions get the fixture's
            // `answer`, which a test sets before the action that asks.
            return buttons == MsgButtons::Ok ? MsgAnswer::Ok : answer;
        };
        o.openLogHandler = [this](const QString&) {
            // Counting dialog requests lets a test prove that refusing a confirmation opened no
            // file dialog.
            ++openDialogs;
            return nextLog;
        };
        win = std::make_unique<MainWindow>(o);
        ctl = std::make_unique<control::SessionController>(*win, win->clock());
        win->setController(ctl.get());
        win->show();
        win->deferredStartUp();
    }

    QAction* portItem(int i) { return win->portItems().value(i); }
    template <typename T>
    T* child(const char* name) const { return lx::testing::Child<T>(win.get(), name); }
    QAction* action(const char* name) const { return child<QAction>(name); }
    QLabel* label(const char* name) const { return child<QLabel>(name); }
    QString panel(int i) const { return label(QStringLiteral("statusPanel%1").arg(i).toLatin1().constData())->text(); }
    QTableView* thresholds() const { return child<QTableView>("thresholdsView"); }
    int listRows() const { return child<QTableView>("resultsView")->model()->rowCount(); }
    // A set override cursor is what marks the window busy, so its absence is read as idle.
    bool idle() const { return !QApplication::overrideCursor(); }

    QStringList files(const QString& pattern) const { return QDir(dir.path()).entryList({pattern}, QDir::Files); }

    QTemporaryDir dir;
    QProcess sim;
    std::unique_ptr<MainWindow> win;
    std::unique_ptr<control::SessionController> ctl;
    QList<QPair<MsgKind, QString>> messages;
    MsgAnswer answer = MsgAnswer::Ok;  // to a question
    QString nextLog;
    int openDialogs = 0;
};

}  // namespace

TEST_F(EndToEndTest, ConnectDownloadEraseReadThresholdsAndClose)
{
    const QString dev = startSim({u"--tests"_s, u"30"_s, u"--seed"_s, u"1"_s});
    ASSERT_FALSE(dev.isEmpty());
    startWindow({dev});
    ASSERT_EQ(win->portItems().size(), 1);
    EXPECT_EQ(portItem(0)->text(), dev);

    portItem(0)->trigger();
    // WaitFor polls while events run, so the asynchronous connect can finish before the panels are
    // read.
    ASSERT_TRUE(WaitFor([&] { return panel(0) == u"Hardware: LX2E"; }));
    EXPECT_EQ(panel(1), u"Firmware: 2.61.4");
    EXPECT_EQ(panel(2), u"Serial #: 0012345678");
    EXPECT_TRUE(portItem(0)->isChecked());
    EXPECT_FALSE(portItem(0)->isEnabled());
    EXPECT_TRUE(action("closePortAction")->isEnabled());
    EXPECT_TRUE(action("getResultsAction")->isEnabled());
    EXPECT_TRUE(action("eraseResultsAction")->isEnabled());
    EXPECT_TRUE(action("getThresholdsAction")->isEnabled());
    EXPECT_FALSE(action("getTdrDataAction")->isEnabled());

    action("getResultsAction")->trigger();
    // Both conditions are awaited so the checks that follow run only once the download command has
    // fully finished.
    ASSERT_TRUE(WaitFor([&] { return label("resultListCaption")->text() == u"30 Saved Test Results" && idle(); }));
    EXPECT_TRUE(action("exportDataAction")->isEnabled());
    const QStringList logs = files(u"LXR-*.csv"_s);
    ASSERT_EQ(logs.size(), 1);
    QFile log(dir.filePath(logs[0]));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The simulator was started with 30 tests and seed 1, so the stored log must match, byte for
    // byte, the builder's log for the same count and seed.
    EXPECT_EQ(log.readAll(), lx::sample::DumpBuilder::realistic(30, 1).log());

    action("eraseResultsAction")->trigger();
    // The erase first asks for confirmation, answered Ok by the default answer, and then reports
    // its result as a second message.
    ASSERT_TRUE(WaitFor([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages[0].first, MsgKind::Confirmation);
    ASSERT_TRUE(WaitFor([&] { return messages.size() == 2; }));
    EXPECT_EQ(messages[1].second, u"Stored results erased.");

    action("getThresholdsAction")->trigger();
    // Page 1 of the tabs is the thresholds page, which the window switches to when the thresholds
    // arrive.
    ASSERT_TRUE(WaitFor([&] { return child<QTabWidget>("pages")->currentIndex() == 1 && idle(); }));
    ASSERT_NE(thresholds()->model(), nullptr);
    EXPECT_EQ(thresholds()->model()->rowCount(), 27);
    EXPECT_EQ(thresholds()->model()->index(25, 0).data().toString(), u"Ringer Count - Max");

    action("closePortAction")->trigger();
    EXPECT_EQ(panel(0), u"Hardware: disconnected");
    EXPECT_TRUE(panel(1).isEmpty());
    EXPECT_TRUE(portItem(0)->isEnabled());
    EXPECT_FALSE(portItem(0)->isChecked());
    EXPECT_FALSE(action("closePortAction")->isEnabled());
    EXPECT_FALSE(action("exportDataAction")->isEnabled());
    EXPECT_EQ(child<QTabWidget>("pages")->currentIndex(), 0);
    EXPECT_EQ(thresholds()->model()->rowCount(), 0);
    EXPECT_EQ(listRows(), 0);  // no blank row is left to choose
    EXPECT_EQ(label("resultListCaption")->text(), u"Saved Test Results");
    // The raw serial log of the connection, written at its close.
    const QStringList raw = files(u"RAW-*.log"_s);
    ASSERT_EQ(raw.size(), 1);
    QFile rawLog(dir.filePath(raw[0]));
    ASSERT_TRUE(rawLog.open(QIODevice::ReadOnly));
    const QByteArray traffic = rawLog.readAll();
    EXPECT_TRUE(traffic.contains("VER\r")) << traffic.left(200).constData();
    EXPECT_TRUE(traffic.contains("Model Number: LX2E"));
    EXPECT_TRUE(traffic.contains("END OF DUMP"));
}

TEST_F(EndToEndTest, APortThatFailsToOpenIsReported)
{
    // A path with no device behind it makes the port fail to open. That gives one error message
    // and leaves every port and command state as it was before.
    startWindow({dir.filePath(u"no-such-device"_s)});
    portItem(0)->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].first, MsgKind::Error);
    EXPECT_EQ(messages[0].second, u"Invalid COM port selected");
    EXPECT_FALSE(portItem(0)->isChecked());
    EXPECT_TRUE(portItem(0)->isEnabled());
    EXPECT_FALSE(action("closePortAction")->isEnabled());
    EXPECT_FALSE(action("getResultsAction")->isEnabled());
    EXPECT_EQ(panel(0), u"Hardware: disconnected");
}

TEST_F(EndToEndTest, AReplyInPiecesWithJunkAfterItArrivesWhole)
{
    // The reply to the results command comes in 97-byte pieces with pauses, followed by extra
    // text; the fault options apply only to that command.
    const QString dev = startSim({u"--tests"_s, u"12"_s, u"--chunk"_s, u"97"_s, u"--pause"_s, u"3"_s,
                                  u"--junk-after"_s, u"\\r\\nnoise after the end"_s, u"--faults-on"_s, u"RESULTS TAB"_s});
    ASSERT_FALSE(dev.isEmpty());
    startWindow({dev});
    portItem(0)->trigger();
    ASSERT_TRUE(WaitFor([&] { return panel(0) == u"Hardware: LX2E"; }));
    action("getResultsAction")->trigger();
    ASSERT_TRUE(WaitFor([&] { return label("resultListCaption")->text() == u"12 Saved Test Results" && idle(); }));
    EXPECT_TRUE(messages.isEmpty());
    // The junk after the "$" joins no later reply: the next command is answered cleanly.
    action("getThresholdsAction")->trigger();
    ASSERT_TRUE(WaitFor([&] { return child<QTabWidget>("pages")->currentIndex() == 1 && idle(); }));
    EXPECT_EQ(thresholds()->model()->rowCount(), 27);
}

TEST_F(EndToEndTest, AHangUpInTheMiddleOfADumpEndsTheConnectionPlainly)
{
    // The simulator hangs up partway through the results dump, so the window must end the
    // connection and clear the list rather than show part of a dump.
    const QString dev = startSim({u"--tests"_s, u"30"_s, u"--hangup-after"_s, u"9000"_s, u"--faults-on"_s, u"RESULTS TAB"_s});
    ASSERT_FALSE(dev.isEmpty());
    startWindow({dev});
    portItem(0)->trigger();
    ASSERT_TRUE(WaitFor([&] { return panel(0) == u"Hardware: LX2E"; }));
    action("getResultsAction")->trigger();
    ASSERT_TRUE(WaitFor([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages[0].first, MsgKind::Error);
    EXPECT_TRUE(messages[0].second.startsWith(u"The connection to the test set was lost")) << messages[0].second.toStdString();
    EXPECT_TRUE(idle());
    EXPECT_FALSE(win->controller().portOpen());
    EXPECT_EQ(panel(0), u"Hardware: disconnected");
    EXPECT_TRUE(portItem(0)->isEnabled());
    EXPECT_FALSE(action("getResultsAction")->isEnabled());
    EXPECT_EQ(label("resultListCaption")->text(), u"Saved Test Results");
}

TEST_F(EndToEndTest, AnExportClosesThePortWhenTheSettingSaysSo)
{
    const QString dev = startSim({u"--tests"_s, u"5"_s});
    ASSERT_FALSE(dev.isEmpty());
    startWindow({dev});
    // Each pass reconnects and downloads. When close-on-export is off the port is closed by hand,
    // so the second pass starts from the same disconnected state.
    for (const bool closeOnExport : {false, true}) {
        action("closeOnExportAction")->setChecked(closeOnExport);
        portItem(0)->trigger();
        ASSERT_TRUE(WaitFor([&] { return panel(0) == u"Hardware: LX2E"; }));
        action("getResultsAction")->trigger();
        ASSERT_TRUE(WaitFor([&] { return label("resultListCaption")->text() == u"5 Saved Test Results" && idle(); }));
        action("exportDataAction")->trigger();
        EXPECT_EQ(win->controller().portOpen(), !closeOnExport);
        EXPECT_EQ(action("exportDataAction")->isEnabled(), !closeOnExport);
        EXPECT_EQ(label("resultListCaption")->text(), closeOnExport ? u"Saved Test Results"_s : u"5 Saved Test Results"_s);
        if (!closeOnExport)
            action("closePortAction")->trigger();
    }
    // At least one export file must exist from the two passes, written through saveExportHandler.
    EXPECT_FALSE(files(u"LXII-Results-*.xls"_s).isEmpty());
}

TEST_F(EndToEndTest, WhileResultsArriveTheWindowShowsProgressAndCancelEndsTheWait)
{
    // With pacing the dump takes long enough for the in-progress state to be observed and
    // cancelled mid-way.
    const QString dev = startSim({u"--tests"_s, u"8"_s, u"--seed"_s, u"2"_s, u"--pace"_s});  // the real line speed
    ASSERT_FALSE(dev.isEmpty());
    startWindow({dev});
    portItem(0)->trigger();
    ASSERT_TRUE(WaitFor([&] { return panel(0) == u"Hardware: LX2E"; }));

    action("getResultsAction")->trigger();
    auto* cancel = child<QPushButton>("cancelButton");
    auto* escape = win->findChild<QShortcut*>();  // the window's one shortcut
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_TRUE(escape->isEnabled());
    EXPECT_EQ(escape->key(), QKeySequence(Qt::Key_Escape));
    // While a download is pending the other set commands are disabled, but Close Port stays
    // enabled.
    for (const char* held : {"getResultsAction", "eraseResultsAction", "getThresholdsAction"})
        EXPECT_FALSE(action(held)->isEnabled()) << held;
    EXPECT_TRUE(action("closePortAction")->isEnabled());
    ASSERT_TRUE(WaitFor([&] {
        const QString m = win->statusBar()->currentMessage();
        return m.startsWith(u"Receiving results: ") && m.contains(u" bytes, ") && m.contains(u" tests, 0:0");
    }));
    EXPECT_FALSE(idle());

    cancel->click();
    // Cancel takes effect at once: the busy cursor, the cancel button and the Escape shortcut all
    // go away together.
    EXPECT_TRUE(idle());
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_FALSE(escape->isEnabled());
    EXPECT_TRUE(action("getResultsAction")->isEnabled());
    EXPECT_EQ(win->statusBar()->currentMessage(), u"Get Results cancelled.");
    EXPECT_TRUE(messages.isEmpty());

    // The set still sends the cancelled dump; the next download waits for it and stores
    // exactly the tests of its own dump.
    action("getResultsAction")->trigger();
    // The longer timeout covers the cancelled dump, which must finish arriving at line speed
    // before the new one begins.
    ASSERT_TRUE(WaitFor([&] { return label("resultListCaption")->text() == u"8 Saved Test Results" && idle(); }, 30000));
    const QStringList logs = files(u"LXR-*.csv"_s);
    ASSERT_EQ(logs.size(), 1);
    QFile log(dir.filePath(logs[0]));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // A log equal to the seed-2, 8-test log shows that no bytes of the cancelled dump were mixed
    // in.
    EXPECT_EQ(log.readAll(), lx::sample::DumpBuilder::realistic(8, 2).log());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(EndToEndTest, AfterCancelTheStatusLineSaysTheCancelledDumpIsStillArriving)
{
    const QString dev = startSim({u"--tests"_s, u"60"_s, u"--pace"_s});  // about 5 seconds of dump
    ASSERT_FALSE(dev.isEmpty());
    startWindow({dev});
    portItem(0)->trigger();
    ASSERT_TRUE(WaitFor([&] { return panel(0) == u"Hardware: LX2E"; }));
    action("getResultsAction")->trigger();
    ASSERT_TRUE(WaitFor([&] {
        const QString m = win->statusBar()->currentMessage();
        // Waiting for a non-zero byte count makes sure the cancel lands in the middle of the dump,
        // not before it.
        return m.startsWith(u"Receiving results: ") && !m.startsWith(u"Receiving results: 0 bytes");
    }));
    auto* cancel = child<QPushButton>("cancelButton");
    cancel->click();

    // The repeated command cannot be sent until the rest of the cancelled dump has arrived, so the
    // status line says so while it waits.
    action("getResultsAction")->trigger();
    ASSERT_TRUE(WaitFor([&] {
        return win->statusBar()->currentMessage().startsWith(
            u"Waiting for the test set to finish the cancelled answer: "_s);
    })) << win->statusBar()->currentMessage().toStdString();
    EXPECT_TRUE(cancel->isVisible());
    cancel->click();  // the waiting command can be cancelled too
    EXPECT_EQ(win->statusBar()->currentMessage(), u"Get Results cancelled.");
    EXPECT_TRUE(messages.isEmpty());
}

// Open Log while the results arrive: the log's lines never mix with the dump's. Cancel leaves
// the download to end as it would have; OK cancels it and the log is shown.
TEST_F(EndToEndTest, OpenLogDuringADownloadAsksToCancelItFirst)
{
    const QString dev = startSim({u"--tests"_s, u"8"_s, u"--seed"_s, u"2"_s, u"--pace"_s});
    ASSERT_FALSE(dev.isEmpty());
    nextLog = dir.filePath(u"small.csv"_s);
    QFile small(nextLog);
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write(lx::sample::DumpBuilder::realistic(2, 3).log());
    small.close();
    startWindow({dev});
    portItem(0)->trigger();
    ASSERT_TRUE(WaitFor([&] { return panel(0) == u"Hardware: LX2E"; }));
    const auto receiving = [&] { return win->statusBar()->currentMessage().startsWith(u"Receiving results: "); };

    action("getResultsAction")->trigger();
    ASSERT_TRUE(WaitFor(receiving));
    // Refusing the confirmation must leave the download running to completion, with no dialog
    // opened.
    answer = MsgAnswer::Cancel;
    action("openLogAction")->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].first, MsgKind::Confirmation);
    EXPECT_EQ(messages[0].second, u"\"Get Results\" is still waiting for the test set's answer.\r\n"
                                  "Cancel it and open a log?");
    EXPECT_EQ(openDialogs, 0);
    EXPECT_EQ(ctl->awaiting(), Awaiting::Results);
    ASSERT_TRUE(WaitFor([&] { return label("resultListCaption")->text() == u"8 Saved Test Results" && idle(); }, 30000));
    EXPECT_EQ(ctl->resultsTable().recordCount(), 8);

    messages.clear();
    // The byte count before the second download lets the test wait until the whole abandoned dump
    // has been received.
    const qint64 before = ctl->receivedBytes();
    action("getResultsAction")->trigger();
    ASSERT_TRUE(WaitFor(receiving));
    answer = MsgAnswer::Ok;
    action("openLogAction")->trigger();
    EXPECT_EQ(openDialogs, 1);
    EXPECT_EQ(ctl->awaiting(), Awaiting::Nothing);
    EXPECT_EQ(label("resultListCaption")->text(), u"2 Saved Test Results");
    EXPECT_EQ(listRows(), 2);
    EXPECT_TRUE(win->statusBar()->currentMessage().startsWith(u"Opened "));
    // The rest of the cancelled dump comes and goes: nothing of it is stored or said.
    const qint64 total = lx::sample::DumpBuilder::realistic(8, 2).dump().size();
    ASSERT_TRUE(WaitFor([&] { return ctl->receivedBytes() >= before + total; }, 30000));
    // The short sleep and event pass give any late handling of the abandoned dump a chance to run
    // before the checks that nothing changed.
    QThread::msleep(300);
    QCoreApplication::processEvents();
    EXPECT_EQ(label("resultListCaption")->text(), u"2 Saved Test Results");
    EXPECT_EQ(ctl->resultsTable().recordCount(), 2);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].first, MsgKind::Confirmation);
    EXPECT_TRUE(idle());
}
