// The session controller against a pseudo-terminal that plays the test set byte by byte, on a
// clock the tests move by hand: the quiet line before a command, the one awaited reply and
// the commands it refuses, the silence that ends a reply, the identification that never
// comes, Cancel, the erase confirmation, a byte 0 in a reply, the raw serial log, progress.

#include "control/SessionController.h"

#include "DumpBuilder.h"
#include "core/Errors.h"
#include "core/RecordingUserInterface.h"
#include "link/ReplyCollector.h"
#include "link/SerialLink.h"
#include "store/Store.h"
#include "support/PseudoTerminal.h"
#include "support/StoreFixture.h"
#include "support/WindowProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>


using namespace lx;
using namespace lx::control;
using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray kVerReply = "VER\r\nLintrex LX-2 Copper Test Set\r\nModel Number: LX2E\r\n"
                             "Software Version: 2.61.4\r\nEquip. S/N 0012345678\r\nOK\r\n$";
const QByteArray kDumpReply = "DUMP\r\nSETF 1=3(Thresh. DC Volts T-G, Max;0 - 60)\r\n"
                              "SETF 2=5(Thresh. DC Volts R-G, Max;0 - 60)\r\nEND OF DUMP\r\n$";

struct Ending {
    Operation operation;
    std::optional<Outcome> outcome;  // empty: failed
    QString text;
};

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LX_SKIP_WITHOUT_PSEUDO_TERMINAL();
        ASSERT_TRUE(dir.isValid());
        ASSERT_FALSE(pty.device.isEmpty());
        ctl.setWorkingFolder(dir.path());
        ctl.startStore(dir.path());
        ASSERT_TRUE(ui.messages.isEmpty());
        QObject::connect(&ctl, &SessionController::finished, [this](Operation op, Outcome outcome, const QString& text) {
            endings.append({op, outcome, text});
        });
        QObject::connect(&ctl, &SessionController::failed,
                         [this](Operation op, const QString& text) { endings.append({op, std::nullopt, text}); });
    }
    void TearDown() override { ctl.closeDown(); }

    // Runs the event loop until the condition holds; false after a generous bound.
    template <typename Pred>
    bool spin(Pred pred, int boundMs = 5000)
    {
        return lx::testing::WaitFor(pred, boundMs);
    }
    // The set sends bytes; returns once the program has read them.
    void send(QByteArrayView bytes, int boundMs = 5000)
    {
        const qint64 until = ctl.receivedBytes() + bytes.size();
        ASSERT_TRUE(spin([&] {
            bytes = bytes.sliced(pty.send(bytes));
            return bytes.isEmpty() && ctl.receivedBytes() >= until;
        }, boundMs));
    }
    // Moves the clock and lets the controller look at its timers.
    void advance(qint64 ms)
    {
        clock.advanceMs(ms);
        ctl.checkTimers();
    }
    // What the program wrote, once a whole command has come.
    QByteArray command()
    {
        QByteArray got;
        spin([&] { return (got += pty.take()).endsWith('\r'); }, 2000);
        return got;
    }
    // A short look at the line: true when the program wrote nothing.
    bool silent()
    {
        spin([] { return false; }, 30);
        return pty.take().isEmpty();
    }
    // Opens the port and answers "VER".
    void connectSet()
    {
        ASSERT_TRUE(ctl.openPort(pty.device));
        advance(SessionController::QuietLineMs);
        ASSERT_EQ(command(), "VER\r");
        send(kVerReply);
        ASSERT_EQ(endings.size(), 1);
        ASSERT_EQ(endings[0].outcome, Outcome::Done);
        endings.clear();
    }

    ManualClock clock;
    QTemporaryDir dir;
    lx::testing::PseudoTerminal pty;
    RecordingUserInterface ui;
    SessionController ctl{ui, clock};
    QList<Ending> endings;
};

}  // namespace

TEST_F(ControllerTest, TheIdentificationIsAValueAndFillsTheStatusPanels)
{
    QList<Identification> identified;
    QObject::connect(&ctl, &SessionController::identified,
                     [&](const Identification& id) { identified.append(id); });
    connectSet();
    const Identification lx2e{u"LX2E"_s, u"2.61.4"_s, u"0012345678"_s};
    EXPECT_EQ(identified, QList<Identification>{lx2e});
    EXPECT_EQ(ctl.identification(), lx2e);
    EXPECT_EQ(ui.statusPanels.value(0), u"Hardware: LX2E");
    EXPECT_EQ(ui.statusPanels.value(2), u"Serial #: 0012345678");
    EXPECT_EQ(ctl.awaiting(), Awaiting::Nothing);
    // The set on a port that is closed, or chosen again, has not said who it is.
    ctl.closePort();
    EXPECT_EQ(ctl.identification(), Identification{});
    connectSet();
    ASSERT_TRUE(ctl.openPort(pty.device));
    EXPECT_EQ(ctl.identification(), Identification{});
    EXPECT_EQ(identified.size(), 2);
}

TEST_F(ControllerTest, ACommandWaitsForAQuietLineAndDropsWhatCameBefore)
{
    connectSet();
    send(QByteArrayView("\0no", 3));  // noise after the identification's "$"
    ctl.getThresholds();
    EXPECT_EQ(ctl.awaiting(), Awaiting::Thresholds);
    EXPECT_TRUE(ui.busy);
    advance(SessionController::QuietLineMs - 1);
    EXPECT_TRUE(silent());
    send(QByteArrayView("ise$", 4));  // more noise: the quiet starts again
    advance(SessionController::QuietLineMs - 1);
    EXPECT_TRUE(silent());
    advance(1);
    EXPECT_EQ(command(), "DUMP\r");
    send(kDumpReply);
    ASSERT_EQ(endings.size(), 1);
    EXPECT_EQ(endings[0].operation, Operation::GetThresholds);
    EXPECT_EQ(endings[0].outcome, Outcome::Done);
    EXPECT_EQ(ctl.thresholdsTable().recordCount(), 2);
    EXPECT_EQ(ctl.awaiting(), Awaiting::Nothing);
    EXPECT_FALSE(ui.busy);
}

TEST_F(ControllerTest, ANoisyLineDelaysACommandByASecondAtMost)
{
    connectSet();
    ctl.getThresholds();
    qint64 waited = 0;
    for (; waited < SessionController::QuietWaitMaxMs; waited += 100) {
        EXPECT_TRUE(silent()) << waited;
        send("~");
        advance(100);
    }
    EXPECT_EQ(command(), "DUMP\r");
}

TEST_F(ControllerTest, WhileADumpIsAwaitedTheOtherCommandsAreRefused)
{
    connectSet();
    ctl.getResults();
    advance(SessionController::QuietLineMs);
    ASSERT_EQ(command(), "RESULTS TAB\r");
    for (void (SessionController::*refused)() :
         {&SessionController::getResults, &SessionController::eraseResults, &SessionController::getThresholds}) {
        EXPECT_THROW((ctl.*refused)(), LxError);
        EXPECT_EQ(ctl.awaiting(), Awaiting::Results);
    }
    EXPECT_TRUE(ui.messages.isEmpty());  // the erase was refused before its confirmation
    advance(SessionController::QuietLineMs);
    EXPECT_TRUE(silent());
    EXPECT_TRUE(endings.isEmpty());
}

// A log read while a dump arrives would put its lines into the buffer the dump is read into.
TEST_F(ControllerTest, OpenLogIsRefusedWhileTheDumpArrivesAndTheDumpIsStoredWhole)
{
    const QString log = dir.filePath(u"small.csv"_s);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(lx::sample::DumpBuilder::realistic(2, 3).log());
    f.close();
    connectSet();
    ctl.getResults();
    advance(SessionController::QuietLineMs);
    ASSERT_EQ(command(), "RESULTS TAB\r");
    const QByteArray dump = lx::sample::DumpBuilder::realistic(5, 1).dump();
    send(dump.first(dump.size() / 2));
    EXPECT_THROW(ctl.openLog(log), LxError);
    EXPECT_EQ(ctl.awaiting(), Awaiting::Results);
    send(dump.sliced(dump.size() / 2));
    ASSERT_EQ(endings.size(), 1);
    EXPECT_EQ(endings[0].outcome, Outcome::Done);
    EXPECT_EQ(endings[0].text, u"Results received: 5 tests.");
    EXPECT_EQ(ctl.resultsTable().recordCount(), 5);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(ControllerTest, AnotherCommandReplacesTheIdentification)
{
    ASSERT_TRUE(ctl.openPort(pty.device));
    EXPECT_EQ(ctl.awaiting(), Awaiting::Identification);
    ctl.getThresholds();  // before "VER" has gone out: it never does
    EXPECT_EQ(ctl.awaiting(), Awaiting::Thresholds);
    advance(SessionController::QuietLineMs);
    EXPECT_EQ(command(), "DUMP\r");
    send(kDumpReply);
    EXPECT_EQ(ui.statusPanels.value(0), QString());  // not taken for an identification
    EXPECT_EQ(ctl.thresholdsTable().recordCount(), 2);
}

TEST_F(ControllerTest, SilenceEndsAReplyButAReplyStillArrivingGoesOn)
{
    connectSet();
    ctl.getResults();
    advance(SessionController::QuietLineMs);
    ASSERT_EQ(command(), "RESULTS TAB\r");
    const QByteArray dump = lx::sample::DumpBuilder::realistic(3, 1).dump();
    const qint64 limit = ReplyCollector::kTimeLimitMs;
    send(dump.first(100));
    advance(limit - 1);
    send(dump.sliced(100, 100));
    advance(limit - 1);  // four minutes in all, never silent for the limit
    EXPECT_TRUE(endings.isEmpty());
    EXPECT_EQ(ctl.awaiting(), Awaiting::Results);
    advance(1);
    ASSERT_EQ(endings.size(), 1);
    EXPECT_FALSE(endings[0].outcome);
    EXPECT_EQ(endings[0].operation, Operation::GetResults);
    EXPECT_EQ(endings[0].text, u"No complete answer to \"RESULTS TAB\" came from the test set: 200 bytes arrived, then "
                               "nothing for 120.12 seconds. Nothing was stored.");
    EXPECT_EQ(ctl.awaiting(), Awaiting::Nothing);
    EXPECT_FALSE(ui.busy);
    send(dump.sliced(200));  // the rest, too late: dropped
    EXPECT_EQ(ctl.resultsTable().recordCount(), 0);
    EXPECT_EQ(endings.size(), 1);
}

TEST_F(ControllerTest, NoIdentificationIsNotedAndThePortStaysOpen)
{
    ASSERT_TRUE(ctl.openPort(pty.device));
    advance(SessionController::QuietLineMs);
    ASSERT_EQ(command(), "VER\r");
    advance(SessionController::IdentificationLimitMs - 1);
    EXPECT_TRUE(endings.isEmpty());
    advance(1);
    ASSERT_EQ(endings.size(), 1);
    EXPECT_EQ(endings[0].operation, Operation::Connect);
    EXPECT_EQ(endings[0].outcome, Outcome::NoAnswer);
    EXPECT_EQ(endings[0].text, u"No test set answered on "_s + pty.device + u'.');
    EXPECT_TRUE(ctl.portOpen());
    EXPECT_TRUE(ui.messages.isEmpty());  // a note, not a box
    EXPECT_FALSE(ui.commandEnabled.contains(Command::GetResults));
}

// A command given before the identification came replaces it; on a port where nothing
// answers, it ends as the identification would have, with the note. A set that is there gets
// the full wait for its reply.
TEST_F(ControllerTest, ACommandOnAPortThatNeverAnsweredEndsWithTheNote)
{
    ASSERT_TRUE(ctl.openPort(pty.device));
    ctl.getResults();  // at once: "VER" never goes out
    advance(SessionController::QuietLineMs);
    ASSERT_EQ(command(), "RESULTS TAB\r");
    advance(SessionController::IdentificationLimitMs - 1);
    EXPECT_TRUE(endings.isEmpty());
    advance(1);
    ASSERT_EQ(endings.size(), 1);
    EXPECT_EQ(endings[0].operation, Operation::GetResults);
    EXPECT_EQ(endings[0].outcome, Outcome::NoAnswer);
    EXPECT_EQ(endings[0].text, u"No test set answered on "_s + pty.device + u'.');
    EXPECT_EQ(ctl.awaiting(), Awaiting::Nothing);
    EXPECT_FALSE(ui.busy);
    EXPECT_TRUE(ctl.portOpen());
    EXPECT_TRUE(ui.messages.isEmpty());

    ctl.getThresholds();  // the line has long been quiet: at once
    ASSERT_EQ(command(), "DUMP\r");
    advance(SessionController::IdentificationLimitMs - 1);
    send(kDumpReply.first(10));  // the set is there after all
    advance(SessionController::IdentificationLimitMs * 2);
    EXPECT_EQ(endings.size(), 1);
    send(kDumpReply.sliced(10));
    ASSERT_EQ(endings.size(), 2);
    EXPECT_EQ(endings[1].outcome, Outcome::Done);
    EXPECT_EQ(ctl.thresholdsTable().recordCount(), 2);
}

// While the next command waits for the rest of a cancelled dump, progress says so and counts
// that dump's bytes; the command goes out as soon as the line is quiet.
TEST_F(ControllerTest, WhileACancelledDumpDrainsProgressSaysSo)
{
    QList<std::tuple<bool, qint64, qint64>> reports;  // draining, bytes, elapsed
    QObject::connect(&ctl, &SessionController::progress, [&](Awaiting, qint64 bytes, int, qint64 elapsedMs) {
        reports.append({ctl.draining(), bytes, elapsedMs});
    });
    connectSet();
    ctl.getResults();
    advance(SessionController::QuietLineMs);
    ASSERT_EQ(command(), "RESULTS TAB\r");
    const QByteArray dump = lx::sample::DumpBuilder::realistic(25, 5).dump();
    send(dump.first(1000));
    ctl.cancel();
    ctl.getThresholds();
    EXPECT_TRUE(ctl.draining());
    reports.clear();
    ASSERT_GT(dump.size(), 9000);
    for (int i = 1; i <= 8; ++i) {  // 1.2 s, more than the wait for noise
        send(QByteArrayView(dump).sliced(1000 * i, 1000));
        advance(150);
    }
    EXPECT_TRUE(silent());
    ASSERT_EQ(reports.size(), 4);  // every 250 ms
    EXPECT_EQ(reports.last(), std::make_tuple(true, qint64(9000), qint64(1200)));
    advance(SessionController::QuietLineMs);
    EXPECT_FALSE(ctl.draining());
    EXPECT_EQ(command(), "DUMP\r");
}

// Cancelled before the set began to answer: the line has been quiet since the last reply, yet
// the answer may be on its way; the next command counts the quiet from the cancelled one.
TEST_F(ControllerTest, ACancelBeforeTheAnswerBeganStillWaitsForIt)
{
    connectSet();
    advance(SessionController::QuietLineMs);
    ctl.getThresholds();
    ASSERT_EQ(command(), "DUMP\r");
    ctl.cancel();
    ctl.getResults();
    EXPECT_TRUE(silent());
    advance(SessionController::QuietLineMs - 1);
    send(kDumpReply);  // the cancelled answer
    advance(SessionController::QuietLineMs - 1);
    EXPECT_TRUE(silent());
    advance(1);
    EXPECT_EQ(command(), "RESULTS TAB\r");
    send(lx::sample::DumpBuilder::realistic(3, 1).dump());
    EXPECT_EQ(endings.last().text, u"Results received: 3 tests.");
}

TEST_F(ControllerTest, CancelEndsTheWaitAndStoresNothing)
{
    connectSet();
    ctl.getThresholds();
    ctl.cancel();  // before the command went out: it never does
    advance(SessionController::QuietLineMs);
    EXPECT_TRUE(silent());
    ASSERT_EQ(endings.size(), 1);
    EXPECT_EQ(endings[0].outcome, Outcome::Cancelled);

    ctl.getResults();
    advance(SessionController::QuietLineMs);
    ASSERT_EQ(command(), "RESULTS TAB\r");
    const QByteArray dump = lx::sample::DumpBuilder::realistic(3, 1).dump();
    send(dump.first(300));
    ctl.cancel();
    EXPECT_EQ(ctl.awaiting(), Awaiting::Nothing);
    EXPECT_FALSE(ui.busy);
    ASSERT_EQ(endings.size(), 2);
    EXPECT_EQ(endings[1].operation, Operation::GetResults);
    EXPECT_EQ(endings[1].outcome, Outcome::Cancelled);

    // The set goes on sending the cancelled dump: the next command waits for all of it,
    // longer than for noise, and nothing of it is stored.
    ctl.getThresholds();
    const qsizetype piece = (dump.size() - 300) / 15 + 1;
    for (qsizetype at = 300; at < dump.size(); at += piece) {
        send(QByteArrayView(dump).sliced(at, std::min(piece, dump.size() - at)));
        advance(100);
        EXPECT_TRUE(silent()) << at;
    }
    advance(SessionController::QuietLineMs);
    EXPECT_EQ(command(), "DUMP\r");
    send(kDumpReply);
    EXPECT_EQ(ctl.thresholdsTable().recordCount(), 2);
    EXPECT_EQ(ctl.resultsTable().recordCount(), 0);
}

// A cancelled download leaves no tests: "Export Data" would write an empty workbook, so it
// goes off; thresholds already read keep it on.
TEST_F(ControllerTest, ACancelledDownloadLeavesNothingToExportButTheThresholds)
{
    connectSet();
    const QByteArray dump = lx::sample::DumpBuilder::realistic(3, 1).dump();
    ctl.getResults();
    advance(SessionController::QuietLineMs);
    ASSERT_EQ(command(), "RESULTS TAB\r");
    send(dump);
    ASSERT_TRUE(ui.commandEnabled.value(Command::ExportData));

    ctl.getResults();
    EXPECT_FALSE(ui.commandEnabled.value(Command::ExportData));
    ctl.cancel();
    EXPECT_FALSE(ui.commandEnabled.value(Command::ExportData));

    advance(SessionController::QuietLineMs);
    ctl.getThresholds();
    advance(SessionController::QuietLineMs);
    ASSERT_EQ(command(), "DUMP\r");
    send(kDumpReply);
    ASSERT_TRUE(ui.commandEnabled.value(Command::ExportData));
    ctl.getResults();
    EXPECT_TRUE(ui.commandEnabled.value(Command::ExportData));
}

TEST_F(ControllerTest, EraseAsksWithCancelAsTheDefaultAnswer)
{
    connectSet();
    ui.answer = MsgAnswer::Cancel;
    ctl.eraseResults();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, u"Erase all saved data on Lintrex?");
    EXPECT_EQ(ui.messages[0].buttons, MsgButtons::OkCancelDefaultCancel);
    advance(SessionController::QuietLineMs);
    EXPECT_TRUE(silent());
    EXPECT_EQ(ctl.awaiting(), Awaiting::Nothing);

    ui.answer = MsgAnswer::Ok;
    ctl.eraseResults();
    advance(SessionController::QuietLineMs);
    EXPECT_EQ(command(), "RESULTS ERASE\r");
    send("RESULTS ERASE\r\nOK\r\n$");
    EXPECT_EQ(ui.messages.last().text, u"Stored results erased.");
}

TEST_F(ControllerTest, AByteZeroInAReplyIsToldAndTheReplyStaysInTheRawLog)
{
    ctl.setLogging(true);
    connectSet();
    ctl.getResults();
    advance(SessionController::QuietLineMs);
    ASSERT_EQ(command(), "RESULTS TAB\r");
    const QByteArray first = "Info\tDate\tTime\tTest\tFail\tMeasurement\r\n"
                             "WC:N Ca:1 Pr:7\t1/14/2015\t8:00 AM\tTone\t\ta\r\n";
    const QByteArray after = "WC:N Ca:1 Pr:8\t1/14/2015\t8:00 AM\tTone\t\tb\r\n$";
    send(first + QByteArray(1, '\0') + after);
    ASSERT_EQ(endings.size(), 1);
    EXPECT_EQ(endings[0].outcome, Outcome::Partial);
    EXPECT_EQ(ctl.resultsTable().recordCount(), 1);  // the text before the byte 0
    ASSERT_FALSE(ui.messages.isEmpty());
    const RecordingUserInterface::Message warning = ui.messages.last();
    EXPECT_EQ(warning.kind, MsgKind::Warning);
    EXPECT_TRUE(warning.text.startsWith(u"The answer to \"RESULTS TAB\" holds a byte 0 after 80 bytes; the 42 bytes "
                                        "after it were ignored.\r\nEverything that came is kept in the raw serial log"))
        << warning.text.toStdString();
    ctl.closePort();
    QFile raw(ctl.session().rawLogPath);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.readAll().contains(QByteArray(1, '\0') + after));
}

// Noise that comes after the quiet line let the command go heads the reply. Holding a byte 0,
// it must not end the reply's text.
TEST_F(ControllerTest, NoiseWithAByteZeroAheadOfAReplyCostsNothing)
{
    const QByteArrayView noise("n\0oise\xff", 7);
    connectSet();
    ctl.getResults();
    advance(SessionController::QuietLineMs);
    ASSERT_EQ(command(), "RESULTS TAB\r");
    send(noise);
    send(lx::sample::DumpBuilder::realistic(25, 5).dump());
    ASSERT_EQ(endings.size(), 1);
    EXPECT_EQ(endings[0].outcome, Outcome::Done);
    EXPECT_EQ(endings[0].text, u"Results received: 25 tests.");
    EXPECT_EQ(ctl.resultsTable().recordCount(), 25);

    ctl.getThresholds();
    advance(SessionController::QuietLineMs);
    ASSERT_EQ(command(), "DUMP\r");
    send(noise.toByteArray() + kDumpReply);
    ASSERT_EQ(endings.size(), 2);
    EXPECT_EQ(endings[1].outcome, Outcome::Done);
    EXPECT_EQ(ctl.thresholdsTable().recordCount(), 2);
    EXPECT_TRUE(ui.messages.isEmpty());
}

namespace {

// The raw serial log with the time of each change of direction made plain.
QByteArray rawLog(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    static const QRegularExpression stamp(u"^--- (sent|received) \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d ---\r$"_s,
                                          QRegularExpression::MultilineOption);
    return QString::fromLatin1(f.readAll()).replace(stamp, u"--- \\1 ---\r"_s).toLatin1();
}

}  // namespace

// Every byte of the connection goes to the file as it comes, more than a ring in memory once
// kept (4,000,000 bytes), and the file holds the exchange before the port closes.
TEST_F(ControllerTest, TheRawLogKeepsEveryByteAsItComes)
{
    ctl.setLogging(true);
    connectSet();
    QByteArray noise;
    for (int i = 0; noise.size() < 4'100'000; ++i)
        noise += "noise on the line " + QByteArray::number(i) + "\r\n";
    send(noise, 120000);
    ctl.getThresholds();
    advance(SessionController::QuietLineMs);
    ASSERT_EQ(command(), "DUMP\r");
    const QByteArray sofar = "--- sent ---\r\nVER\r\r\n--- received ---\r\n" + kVerReply + noise + "\r\n--- sent ---\r\nDUMP\r";
    const QByteArray before = rawLog(ctl.session().rawLogPath);
    EXPECT_TRUE(before == sofar) << before.size() << " bytes, not " << sofar.size();
    send(kDumpReply);
    ctl.closePort();
    const QByteArray after = rawLog(ctl.session().rawLogPath);
    EXPECT_TRUE(after == sofar + "\r\n--- received ---\r\n" + kDumpReply) << after.right(200).constData();
}

// A device that is always full stands in for a full disk.
TEST_F(ControllerTest, ARawLogOnAFullDiskSaysSo)
{
    ctl.setLogging(true);
    connectSet();
    ctl.closePort();
    const QString raw = ctl.session().rawLogPath;  // the next connection in the same second takes it again
    ASSERT_TRUE(QFile::remove(raw));
    ASSERT_TRUE(QFile::link(u"/dev/full"_s, raw));
    connectSet();
    ctl.closePort();
    ASSERT_EQ(ctl.session().rawLogPath, raw);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].kind, MsgKind::Warning);
    EXPECT_TRUE(ui.messages[0].text.startsWith(u"The raw serial log \""_s + QDir::toNativeSeparators(raw)
                                               + u"\" cannot be written (the disk is full)"_s))
        << ui.messages[0].text.toStdString();
}

// A set that never stops sending and is never silent: the reply ends at the size limit,
// nothing is stored, and the next command waits for the line to be quiet.
TEST_F(ControllerTest, AnAnswerWithoutEndIsCutOffNamingTheCommand)
{
    ctl.setLogging(true);
    connectSet();
    ctl.setReplySizeLimit(1000);
    ctl.getResults();
    advance(SessionController::QuietLineMs);
    ASSERT_EQ(command(), "RESULTS TAB\r");
    const QByteArray dump = lx::sample::DumpBuilder::realistic(25, 5).dump();
    send(dump.first(1500));
    ASSERT_EQ(endings.size(), 1);
    EXPECT_EQ(endings[0].operation, Operation::GetResults);
    EXPECT_FALSE(endings[0].outcome);
    EXPECT_EQ(endings[0].text, u"The answer to \"RESULTS TAB\" ran past 1,000 bytes without its end: the test set seems "
                               "to be sending without stopping. Nothing was stored.\r\nEverything that came is kept in "
                               "the raw serial log \""_s
                                   + QDir::toNativeSeparators(ctl.session().rawLogPath) + u"\"."_s);
    EXPECT_EQ(ctl.awaiting(), Awaiting::Nothing);
    EXPECT_FALSE(ui.busy);
    EXPECT_EQ(ctl.resultsTable().recordCount(), 0);

    ctl.getThresholds();
    for (int i = 0; i < 12; ++i) {  // longer than any wait for noise
        send(QByteArrayView(dump).sliced(1500 + i * 100, 100));
        advance(100);
        EXPECT_TRUE(silent()) << i;
    }
    advance(SessionController::QuietLineMs);
    EXPECT_EQ(command(), "DUMP\r");
    send(kDumpReply);
    EXPECT_EQ(ctl.thresholdsTable().recordCount(), 2);
    EXPECT_EQ(ctl.resultsTable().recordCount(), 0);
}

// A pulled cable is said as such, not in the system's words of a later failure, and so are
// downloaded results that no file held. Parameter: Log Data, which keeps them in a file.
class LostConnectionTest : public ControllerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LostConnectionTest, SaysWhatHappenedAndWhatWasLost)
{
    const bool logging = GetParam();
    ctl.setLogging(logging);
    connectSet();
    ctl.getResults();
    advance(SessionController::QuietLineMs);
    ASSERT_EQ(command(), "RESULTS TAB\r");
    send(lx::sample::DumpBuilder::realistic(3, 1).dump());
    ASSERT_EQ(ctl.unsavedResults(), !logging);
    endings.clear();
    pty.hangUp();
    ASSERT_TRUE(spin([&] { return !endings.isEmpty(); }));
    EXPECT_FALSE(endings[0].outcome);
    QString expected = u"The connection to the test set was lost: the adapter was unplugged or the set switched off.\r\n"
                       "The port has been closed; check the cable and choose the port again."_s;
    if (!logging)
        expected += u"\r\nThe results downloaded from the set were in no file (no results log, no export): they are "
                    "gone from the program, but the set still holds them unless they were erased there."_s;
    EXPECT_EQ(endings[0].text, expected);
    EXPECT_FALSE(ctl.portOpen());
    EXPECT_EQ(ui.statusPanels.value(0), u"Hardware: disconnected");
}

INSTANTIATE_TEST_SUITE_P(LogData, LostConnectionTest, ::testing::Bool());

TEST_F(ControllerTest, ARawLogThatCannotBeWrittenIsToldOnceNamingTheFile)
{
    ctl.setWorkingFolder(dir.filePath(u"no/such/folder"_s));
    ctl.setLogging(true);
    for (int i = 0; i < 2; ++i) {  // the same second: the same names
        connectSet();
        ctl.closePort();
    }
    QStringList warnings;
    for (const auto& m : std::as_const(ui.messages))
        if (m.kind == MsgKind::Warning)
            warnings << m.text;
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(u"The raw serial log \""_s + QDir::toNativeSeparators(ctl.session().rawLogPath)
                                       + u"\" cannot be written"_s))
        << warnings[0].toStdString();
}

TEST_F(ControllerTest, ProgressCountsTheBytesAndTestsOfTheDump)
{
    QList<std::tuple<Awaiting, qint64, int>> reports;
    QObject::connect(&ctl, &SessionController::progress, [&](Awaiting a, qint64 bytes, int tests, qint64) {
        reports.append({a, bytes, tests});
    });
    connectSet();
    ctl.getResults();
    advance(SessionController::QuietLineMs);
    ASSERT_EQ(command(), "RESULTS TAB\r");
    const QByteArray dump = lx::sample::DumpBuilder::realistic(25, 5).dump();
    const qsizetype part = dump.indexOf("WC:", dump.size() / 2);  // halfway, at the start of a line
    send(dump.first(part));
    reports.clear();
    advance(SessionController::ProgressIntervalMs);
    ASSERT_EQ(reports.size(), 1);
    const auto [awaiting, bytes, tests] = reports[0];
    EXPECT_EQ(awaiting, Awaiting::Results);
    EXPECT_EQ(bytes, part);
    ReplyProgress whole;
    whole.update(dump);
    EXPECT_EQ(whole.tests(), 25);
    EXPECT_GT(tests, 5);
    EXPECT_LT(tests, 25);
    send(dump.sliced(part));
    EXPECT_EQ(endings.last().text, u"Results received: 25 tests.");
}

// A download whose tests no file holds is marked until an export saves it or something takes
// it out of reach; the window asks before a command that would lose it.
TEST_F(ControllerTest, ADownloadNoFileHoldsIsMarkedUntilSavedOrOutOfReach)
{
    const QByteArray dump = lx::sample::DumpBuilder::realistic(3, 1).dump();
    const auto download = [&] {
        ctl.getResults();
        EXPECT_FALSE(ctl.unsavedResults());  // the earlier tests are gone from the store
        advance(SessionController::QuietLineMs);
        ASSERT_EQ(command(), "RESULTS TAB\r");
        send(dump);
        ASSERT_EQ(endings.last().text, u"Results received: 3 tests.");
    };
    struct Case {
        bool logging;
        bool logWritable;  // the working folder is there for the results log
        bool unsaved;
    };
    const Case cases[] = {
        {false, true, true},
        {true, true, false},
        {true, false, true},  // the intake warned that the log could not be written
    };
    for (const Case& c : cases) {
        ctl.setLogging(c.logging);
        ctl.setWorkingFolder(c.logWritable ? dir.path() : dir.filePath(u"missing"_s));
        endings.clear();
        connectSet();
        download();
        EXPECT_EQ(ctl.unsavedResults(), c.unsaved) << c.logging << c.logWritable;
        // The log that holds the listed tests, when one does.
        EXPECT_EQ(ctl.resultsLog(), c.unsaved ? QString() : ctl.session().resultsLogPath);
        ctl.closePort();
        EXPECT_FALSE(ctl.unsavedResults());  // no longer in the list, no longer exportable
        EXPECT_TRUE(ctl.resultsLog().isEmpty());
    }

    ctl.setLogging(false);
    ctl.setWorkingFolder(dir.path());
    endings.clear();
    connectSet();
    download();
    ASSERT_TRUE(ctl.unsavedResults());
    // A file without a test leaves the store, and the mark, as they were.
    const QString empty = dir.filePath(u"empty.csv"_s);
    QFile(empty).open(QIODevice::WriteOnly);
    ctl.openLog(empty);
    EXPECT_TRUE(ctl.unsavedResults());

    const QString saved = dir.filePath(u"saved.xls"_s);
    ctl.exportTo(saved);
    EXPECT_FALSE(ctl.unsavedResults());
    EXPECT_EQ(ctl.exportedFile(), saved);
    EXPECT_EQ(endings.last().operation, Operation::Export);
    EXPECT_EQ(endings.last().text, u"3 tests exported to "_s + QDir::toNativeSeparators(saved));
    EXPECT_TRUE(ctl.portOpen());  // "Close Port on Export" is off

    download();  // a later download is at risk again
    EXPECT_TRUE(ctl.unsavedResults());
    const QString log = dir.filePath(u"tests.csv"_s);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(lx::sample::DumpBuilder::realistic(1, 2).log());
    f.close();
    ctl.openLog(log);  // the log's tests take their place
    EXPECT_FALSE(ctl.unsavedResults());
    EXPECT_EQ(ctl.resultsTable().recordCount(), 1);
    EXPECT_EQ(ctl.resultsLog(), log);
    ctl.openLog(empty);  // nothing read: the list, and the log it came from, stay
    EXPECT_EQ(ctl.resultsLog(), log);
}

TEST(ReplyProgressText, SaysWhatArrivesHowMuchAndHowLong)
{
    EXPECT_EQ(progressText(Awaiting::Results, 123456, 87, 32500), u"Receiving results: 123,456 bytes, 87 tests, 0:32");
    EXPECT_EQ(progressText(Awaiting::Results, 10, 1, 61000), u"Receiving results: 10 bytes, 1 test, 1:01");
    EXPECT_EQ(progressText(Awaiting::Thresholds, 2048, 0, 999), u"Receiving thresholds: 2,048 bytes, 0:00");
    EXPECT_EQ(progressText(Awaiting::Nothing, 1, 1, 1), QString());
    EXPECT_EQ(drainText(12345, 65000), u"Waiting for the test set to finish the cancelled answer: 12,345 bytes so far, 1:05");
}

TEST(ReplyProgressCount, CountsEachTestOnceHoweverTheDumpIsCut)
{
    const QByteArray dump = lx::sample::DumpBuilder::realistic(12, 3).dump();
    for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(500), dump.size()}) {
        ReplyProgress p;
        QByteArray sofar;
        for (qsizetype at = 0; at < dump.size(); at += piece) {
            sofar += dump.sliced(at, std::min(piece, dump.size() - at));
            p.update(sofar);
        }
        EXPECT_EQ(p.tests(), 12) << piece;
        EXPECT_EQ(p.bytes(), dump.size());
        p.update("Info\tDate");  // a shorter reply is a new one
        EXPECT_EQ(p.tests(), 0);
    }
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
