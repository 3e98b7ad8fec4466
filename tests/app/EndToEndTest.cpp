// The program against the simulated test set over a pseudo-terminal: the real serial code,
// collectors, dispatch, intake and window, end to end.

#include "app/Main.h"
#include "control/SessionController.h"
#include "link/SerialLink.h"
#include "store/DM1.h"
#include "DumpBuilder.h"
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
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace lx;
using namespace lx::app;
using namespace Qt::Literals::StringLiterals;

namespace {

// Runs the event loop until the condition holds; false after a generous bound, so that a
// broken link fails the test instead of hanging it.
template <typename Pred>
bool WaitFor(Pred pred, int boundMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

class EndToEndTest : public ::testing::Test {
protected:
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
        o.systemPorts = [] { return QStringList(); };  // the machine's own ports stay out of it
        o.saveExportHandler = [this](const QString&, const QString& proposed) { return dir.filePath(proposed); };
        o.messageHandler = [this](MsgKind kind, const QString& text, MsgButtons) {
            messages.append({kind, text});
            return MsgAnswer::Ok;
        };
        win = std::make_unique<TfrmMain>(o);
        ctl = std::make_unique<control::SessionController>(*win, win->clock());
        win->setController(ctl.get());
        win->show();
        win->Timer1Timer();
    }

    QAction* portItem(int i) { return win->portItems().value(i); }
    bool idle() const { return !QApplication::overrideCursor(); }

    QStringList files(const QString& pattern) const { return QDir(dir.path()).entryList({pattern}, QDir::Files); }

    QTemporaryDir dir;
    QProcess sim;
    std::unique_ptr<TfrmMain> win;
    std::unique_ptr<control::SessionController> ctl;
    QList<QPair<MsgKind, QString>> messages;
};

}  // namespace

TEST_F(EndToEndTest, ConnectDownloadEraseReadThresholdsAndClose)
{
    const QString dev = startSim({u"--tests"_s, u"30"_s, u"--seed"_s, u"1"_s});
    ASSERT_FALSE(dev.isEmpty());
    startWindow({dev});
    ASSERT_EQ(win->portItems().size(), 1);
    EXPECT_EQ(portItem(0)->text(), dev);

    win->CommPortClick(portItem(0));
    ASSERT_TRUE(WaitFor([&] { return win->statusPanels[0]->text() == u"Hardware: LX2E"; }));
    EXPECT_EQ(win->statusPanels[1]->text(), u"Firmware: 2.61.4");
    EXPECT_EQ(win->statusPanels[2]->text(), u"Serial #: 0012345678");
    EXPECT_TRUE(portItem(0)->isChecked());
    EXPECT_FALSE(portItem(0)->isEnabled());
    EXPECT_TRUE(win->CommClose1->isEnabled());
    EXPECT_TRUE(win->GetResults1->isEnabled());
    EXPECT_TRUE(win->EraseResults1->isEnabled());
    EXPECT_TRUE(win->GetThresholds1->isEnabled());
    EXPECT_FALSE(win->GetTDRData1->isEnabled());

    win->GetResults1Click();
    ASSERT_TRUE(WaitFor([&] { return win->stResultList->text() == u"30 Saved Test Results" && idle(); }));
    EXPECT_TRUE(win->ExportResults1->isEnabled());
    const QStringList logs = files(u"LXR-*.csv"_s);
    ASSERT_EQ(logs.size(), 1);
    QFile log(dir.filePath(logs[0]));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), lx::sample::DumpBuilder::Realistic(30, 1).log());

    win->EraseResults1Click();
    ASSERT_TRUE(WaitFor([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages[0].first, MsgKind::Confirmation);
    ASSERT_TRUE(WaitFor([&] { return messages.size() == 2; }));
    EXPECT_EQ(messages[1].second, u"Stored results erased.");

    win->GetThresholds1Click();
    ASSERT_TRUE(WaitFor([&] { return win->pcMain->currentIndex() == 1 && idle(); }));
    ASSERT_NE(win->dbagThresholds->model(), nullptr);
    EXPECT_EQ(win->dbagThresholds->model()->rowCount(), 27);
    EXPECT_EQ(win->dbagThresholds->model()->index(25, 0).data().toString(), u"Ringer Count - Max");

    win->CommClose1Click();
    EXPECT_EQ(win->statusPanels[0]->text(), u"Hardware: disconnected");
    EXPECT_TRUE(win->statusPanels[1]->text().isEmpty());
    EXPECT_TRUE(portItem(0)->isEnabled());
    EXPECT_FALSE(portItem(0)->isChecked());
    EXPECT_FALSE(win->CommClose1->isEnabled());
    EXPECT_FALSE(win->ExportResults1->isEnabled());
    EXPECT_EQ(win->pcMain->currentIndex(), 0);
    EXPECT_EQ(win->dbagThresholds->model()->rowCount(), 0);
    EXPECT_EQ(win->asgResults->rowCount(), 1);
    EXPECT_EQ(win->stResultList->text(), u"Saved Test Results");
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
    startWindow({dir.filePath(u"no-such-device"_s)});
    win->CommPortClick(portItem(0));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].first, MsgKind::Error);
    EXPECT_EQ(messages[0].second, u"Invalid COM port selected");
    EXPECT_FALSE(portItem(0)->isChecked());
    EXPECT_TRUE(portItem(0)->isEnabled());
    EXPECT_FALSE(win->CommClose1->isEnabled());
    EXPECT_FALSE(win->GetResults1->isEnabled());
    EXPECT_EQ(win->statusPanels[0]->text(), u"Hardware: disconnected");
}

TEST_F(EndToEndTest, AReplyInPiecesWithJunkAfterItArrivesWhole)
{
    const QString dev = startSim({u"--tests"_s, u"12"_s, u"--chunk"_s, u"97"_s, u"--pause"_s, u"3"_s,
                                  u"--junk-after"_s, u"\\r\\nnoise after the end"_s, u"--faults-on"_s, u"RESULTS TAB"_s});
    ASSERT_FALSE(dev.isEmpty());
    startWindow({dev});
    win->CommPortClick(portItem(0));
    ASSERT_TRUE(WaitFor([&] { return win->statusPanels[0]->text() == u"Hardware: LX2E"; }));
    win->GetResults1Click();
    ASSERT_TRUE(WaitFor([&] { return win->stResultList->text() == u"12 Saved Test Results" && idle(); }));
    EXPECT_TRUE(messages.isEmpty());
    // The junk after the "$" joins no later reply: the next command is answered cleanly.
    win->GetThresholds1Click();
    ASSERT_TRUE(WaitFor([&] { return win->pcMain->currentIndex() == 1 && idle(); }));
    EXPECT_EQ(win->dbagThresholds->model()->rowCount(), 27);
}

TEST_F(EndToEndTest, AHangUpInTheMiddleOfADumpEndsTheConnectionPlainly)
{
    const QString dev = startSim({u"--tests"_s, u"30"_s, u"--hangup-after"_s, u"9000"_s, u"--faults-on"_s, u"RESULTS TAB"_s});
    ASSERT_FALSE(dev.isEmpty());
    startWindow({dev});
    win->CommPortClick(portItem(0));
    ASSERT_TRUE(WaitFor([&] { return win->statusPanels[0]->text() == u"Hardware: LX2E"; }));
    win->GetResults1Click();
    ASSERT_TRUE(WaitFor([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages[0].first, MsgKind::Error);
    EXPECT_TRUE(messages[0].second.startsWith(u"The connection to the test set was lost")) << messages[0].second.toStdString();
    EXPECT_TRUE(idle());
    EXPECT_FALSE(win->serialLink()->isOpen());
    EXPECT_EQ(win->statusPanels[0]->text(), u"Hardware: disconnected");
    EXPECT_TRUE(portItem(0)->isEnabled());
    EXPECT_FALSE(win->GetResults1->isEnabled());
    EXPECT_EQ(win->stResultList->text(), u"Saved Test Results");
}

TEST_F(EndToEndTest, AnExportClosesThePortWhenTheSettingSaysSo)
{
    const QString dev = startSim({u"--tests"_s, u"5"_s});
    ASSERT_FALSE(dev.isEmpty());
    startWindow({dev});
    for (const bool closeOnExport : {false, true}) {
        win->cpOnEx->setChecked(closeOnExport);
        win->CommPortClick(portItem(0));
        ASSERT_TRUE(WaitFor([&] { return win->statusPanels[0]->text() == u"Hardware: LX2E"; }));
        win->GetResults1Click();
        ASSERT_TRUE(WaitFor([&] { return win->stResultList->text() == u"5 Saved Test Results" && idle(); }));
        win->ExportResults1Click();
        EXPECT_EQ(win->serialLink()->isOpen(), !closeOnExport);
        EXPECT_EQ(win->ExportResults1->isEnabled(), !closeOnExport);
        EXPECT_EQ(win->stResultList->text(), closeOnExport ? u"Saved Test Results"_s : u"5 Saved Test Results"_s);
        if (!closeOnExport)
            win->CommClose1Click();
    }
    EXPECT_FALSE(files(u"LXII-Results-*.xls"_s).isEmpty());
}
