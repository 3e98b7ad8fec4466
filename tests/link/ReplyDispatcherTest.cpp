// Reply dispatch: the branch of what a reply answers, the cursor at the end of a branch, the
// TDR waveform handlers, and replies that arrive while a handler is still running.

#include "link/ReplyDispatcher.h"

#include "core/Errors.h"
#include "link/ReplyCollector.h"
#include "support/StoreFixture.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace lx;
using namespace lx::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// Reads a file from the test data folder, giving an empty array when it cannot be opened, which is
// why the caller below asserts that the sample is not empty before using it.
QByteArray sample(const char* name)
{
    QFile f(QStringLiteral(LX_LINK_TEST_DATA "/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray kVerReply = "VER\r\nLintrex LX-2 Copper Test Set\r\nModel Number: LX2E\r\n"
                             "Software Version: 2.61.4\r\nEquip. S/N 0012345678\r\nOK\r\n$";
// Two SETF lines, so the threshold table gets two rows; the second name begins with byte 0x95,
// which the test below expects to be gone.
const QByteArray kDumpReply = "DUMP\r\nLintrex Threshold Settings\r\nSETF 1=3(Thresh. DC Volts T-G, Max;0 - 60)\r\n"
                              "SETF 26=5(\x95 Ringer Count, Max;0 - 10)\r\nEND OF DUMP\r\n$";

// Builds the dispatcher over the store fixture's session, data model, ui and intake, and wires one
// reply collector and one waveform collector to it, both on a clock that tests move by hand.
class ReplyDispatcherTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        session.workFolder = dir.path();
        dm->thresholds.open();
        dispatcher = std::make_unique<ReplyDispatcher>(session, *dm, ui, *intake);
        // The collectors' replies go through the queue, as the session controller hands them.
        replyCollector.setOnStringPacket([this](const QByteArray& reply) { deliver(reply, answers); });
        // Both waveform callbacks go through run, so the size and then the bytes are handled in
        // arrival order and wait behind any handler still running.
        waveformCollector.setOnPacket([this](qsizetype count) { dispatcher->run([this, count] { dispatcher->takeWaveformSize(count, waveformCollector); }); });
        waveformCollector.setOnStringPacket([this](const QByteArray& bytes) {
            dispatcher->run([this, bytes] { dispatcher->takeWaveform(bytes, waveformAwaited); });
        });
        // Busy cursor on and the counter zeroed, so each test sees only the cursor changes that
        // the dispatch itself makes.
        ui.setBusyCursor(true);  // as the command left it
        ui.cursorChanges = 0;
    }

    // What the reply did, by the marks each branch leaves.
    QString branchTaken() const
    {
        // Marks are joined in a fixed order: panels, then message texts, then the thresholds page.
        // An erase acknowledgement gives "Stored results erased." and Awaiting::Nothing gives "".
        QStringList seen;
        if (!ui.statusPanels.isEmpty())
            seen << u"identification"_s;
        for (const auto& m : ui.messages)
            seen << m.text;
        if (ui.page == 1)
            seen << u"thresholds"_s;
        return seen.join(u" + "_s);
    }
    QList<Row> thresholdRows() { return rowsOf(dm->thresholds); }
    // Queues the reply through run, as the session controller does, rather than calling
    // dispatchReply at once; a reply delivered inside a running handler therefore waits for that
    // handler to return.
    void deliver(const QByteArray& reply, Awaiting a)
    {
        dispatcher->run([this, reply, a] { dispatcher->dispatchReply(reply, a); });
    }

    ManualClock clock;
    ReplyCollector replyCollector{ReplyCollector::Mode::Reply, clock};
    ReplyCollector waveformCollector{ReplyCollector::Mode::Waveform, clock};
    std::unique_ptr<ReplyDispatcher> dispatcher;
    Awaiting answers = Awaiting::Nothing;  // what the main collector's next reply answers
    bool waveformAwaited = false;
};

// A reply goes to the branch of what it answers, whatever it says.
struct DispatchCase {
    const char* name;
    Awaiting answers;
    const char* branch;
};

const DispatchCase kDispatchCases[] = {
    {"identification", Awaiting::Identification, "identification"},
    {"result_dump", Awaiting::Results, "No test results found."},
    {"threshold_dump", Awaiting::Thresholds, "thresholds"},
    {"erase_whatever_the_reply_says", Awaiting::EraseAcknowledgement, "Stored results erased."},
    {"nothing_only_resets_the_cursor", Awaiting::Nothing, ""},
};

class DispatchTest : public ReplyDispatcherTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(DispatchTest, ServesWhatTheReplyAnswers)
{
    const DispatchCase& c = GetParam();
    // Every case gets the same error text, so only the awaited value can pick the branch; the call
    // bypasses the queue.
    dispatcher->dispatchReply("ERR 7\r\n$", c.answers);
    EXPECT_EQ(branchTaken(), QString::fromLatin1(c.branch));
    EXPECT_FALSE(ui.busy);
}

INSTANTIATE_TEST_SUITE_P(Replies, DispatchTest, ::testing::ValuesIn(kDispatchCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ReplyDispatcherTest, IdentificationFillsThePanels)
{
    answers = Awaiting::Identification;
    replyCollector.arm();
    replyCollector.feed(kVerReply);
    EXPECT_EQ(ui.statusPanels,
              (QMap<int, QString>{{0, u"Hardware: LX2E"_s}, {1, u"Firmware: 2.61.4"_s}, {2, u"Serial #: 0012345678"_s}}));
    EXPECT_FALSE(ui.busy);
}

TEST_F(ReplyDispatcherTest, TheBulletOfTheDumpIsRemovedFromTheNames)
{
    deliver(kDumpReply, Awaiting::Thresholds);
    const QList<Row> rows = thresholdRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(Text(rows[1], u"Threshold"_s), u"Ringer Count - Max"_s);  // the byte 0x95 was the bullet
    EXPECT_EQ(ui.page, 1);
}

TEST_F(ReplyDispatcherTest, TheSetsThresholdDumpFillsTheTable)
{
    // One table row is expected for each "SETF" occurrence in the sample file.
    const QByteArray dump = sample("thresholds.thr");
    ASSERT_FALSE(dump.isEmpty());
    answers = Awaiting::Thresholds;
    replyCollector.arm();
    replyCollector.feed(dump);
    const QList<Row> rows = thresholdRows();
    ASSERT_EQ(rows.size(), dump.count("SETF"));
    EXPECT_EQ(Text(rows.first(), u"Threshold"_s), u"Threshold DC Volts T-G - Max"_s);
    EXPECT_EQ(ui.commandEnabled.value(Command::ExportData), true);
}

TEST_F(ReplyDispatcherTest, AFailingBranchThrowsWithTheCursorRestoredByTheIntake)
{
    // The value "x" fails conversion and the exception escapes, yet the busy cursor is already
    // off.
    EXPECT_THROW(dispatcher->dispatchReply("SETF 1=x(A;0 - 1)\r\n$", Awaiting::Thresholds), ConvertError);
    EXPECT_FALSE(ui.busy);
}

// The VER reply fed from inside the message box is queued, not run. The panels stay empty while
// the box is open and fill once the erase handler returns. Each of the two replies changes the
// cursor once, giving 2.
TEST_F(ReplyDispatcherTest, RepliesArrivingDuringAHandlerWaitForIt)
{
    // The erase acknowledgement shows a modal box; while it is open the set answers "VER".
    answers = Awaiting::EraseAcknowledgement;
    bool panelsDuringTheBox = true;
    ui.onMessage = [&](MsgKind, const QString&) {
        answers = Awaiting::Identification;
        replyCollector.arm();
        replyCollector.feed(kVerReply);
        panelsDuringTheBox = !ui.statusPanels.isEmpty();
    };
    replyCollector.arm();
    replyCollector.feed("OK\r\n$");

    EXPECT_FALSE(panelsDuringTheBox);
    EXPECT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.statusPanels.value(0), u"Hardware: LX2E"_s);
    EXPECT_EQ(ui.cursorChanges, 2);
}

// The first acknowledgement's message queues a bad threshold dump and a second acknowledgement.
// The dump throws and is reported, and the queue still runs the second acknowledgement. The size
// check stops the second message from queuing more.
TEST_F(ReplyDispatcherTest, AFailureInTheQueueIsReportedAndTheQueueGoesOn)
{
    QStringList reported;
    dispatcher->setFailureReport([&](const std::exception& e) { reported << describeException(e); });
    ui.onMessage = [&](MsgKind, const QString&) {
        if (ui.messages.size() > 1)
            return;
        deliver("SETF 1=x(A;0 - 1)\r\n$", Awaiting::Thresholds);
        deliver("OK\r\n$", Awaiting::EraseAcknowledgement);
    };
    deliver("OK\r\n$", Awaiting::EraseAcknowledgement);
    EXPECT_EQ(reported, QStringList{u"'x' is not a valid floating point value"_s});
    EXPECT_EQ(ui.messages.size(), 2);
}

struct WaveformCase {
    const char* name;
    bool debugging, awaited, shown;
};

const WaveformCase kWaveformCases[] = {
    {"shown_in_debug_mode", true, true, true},
    {"not_outside_debug_mode", false, true, false},
    {"not_when_not_awaited", true, false, false},
};

class WaveformDispatchTest : public ReplyDispatcherTest, public ::testing::WithParamInterface<WaveformCase> {};

TEST_P(WaveformDispatchTest, RecordsTheSizeAndShowsTheLines)
{
    const WaveformCase& c = GetParam();
    session.debugging = c.debugging;
    waveformAwaited = c.awaited;
    // The start text is lowercase, behind the junk line "press f4". The samples bring the waveform
    // to exactly kWaveformSize, so the trailing "$" lies past its end and is discarded.
    const QByteArray head = "tdr waveform data\r\n[ 12\r\n";
    const qsizetype samples = ReplyCollector::kWaveformSize - head.size();
    waveformCollector.arm();
    waveformCollector.feed("press f4\r\n" + head + QByteArray(samples, '7') + "$");

    // The size is recorded in all three cases, whether or not the lines are shown.
    EXPECT_EQ(session.tdrSize, 49212);
    EXPECT_EQ(waveformCollector.packetSize(), 49212);
    if (c.shown) {
        // Carriage returns go, "[ " stays: waveform lines are not result text.
        ASSERT_EQ(ui.details.size(), 3);
        EXPECT_EQ(ui.details[0], u"tdr waveform data"_s);
        EXPECT_EQ(ui.details[1], u"[ 12"_s);
        EXPECT_TRUE(ui.details[2] == QString(samples, u'7')) << "last line of " << ui.details[2].size() << " characters";
    } else {
        EXPECT_TRUE(ui.details.isEmpty());
    }
    // No case touches the cursor: waveform handling leaves it as the command set it.
    EXPECT_EQ(ui.cursorChanges, 0);
}

INSTANTIATE_TEST_SUITE_P(Waveforms, WaveformDispatchTest, ::testing::ValuesIn(kWaveformCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
