// Reply dispatch: which branch a reply serves by the response-mode flags, what stale flags do,
// the cursor at the end of a branch, the TDR waveform handlers, and replies that arrive while
// a handler is still running.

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

QByteArray Sample(const char* name)
{
    QFile f(QStringLiteral(LX_LINK_TEST_DATA "/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray kVerReply = "VER\r\nLintrex LX-2 Copper Test Set\r\nModel Number: LX2E\r\n"
                             "Software Version: 2.61.4\r\nEquip. S/N 0012345678\r\nOK\r\n$";
const QByteArray kDumpReply = "DUMP\r\nLintrex Threshold Settings\r\nSETF 1=3(Thresh. DC Volts T-G, Max;0 - 60)\r\n"
                              "SETF 26=5(\x95 Ringer Count, Max;0 - 10)\r\nEND OF DUMP\r\n$";

class ReplyDispatcherTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        session.strSavePath = dir.path();
        dm->tblThresholds.open();
        dispatcher = std::make_unique<ReplyDispatcher>(session, *dm, ui, *intake);
        dispatcher->attach(adpMain, adpTDR);
        ui.setBusyCursor(true);  // as the command left it
        ui.cursorChanges = 0;
    }

    // What the reply did, by the marks each branch leaves.
    QString branchTaken() const
    {
        QStringList seen;
        if (!ui.statusPanels.isEmpty())
            seen << u"identification"_s;
        for (const auto& m : ui.messages)
            seen << m.text;
        if (ui.page == 1)
            seen << u"thresholds"_s;
        return seen.join(u" + "_s);
    }
    QList<Row> thresholdRows() { return rowsOf(dm->tblThresholds); }

    ManualClock clock;
    ReplyCollector adpMain{ReplyCollector::Mode::Reply, clock};
    ReplyCollector adpTDR{ReplyCollector::Mode::Waveform, clock};
    std::unique_ptr<ReplyDispatcher> dispatcher;
};

struct Flags {
    bool hwVer = false, results = false, thresholds = false, erase = false;
    friend bool operator==(const Flags&, const Flags&) = default;
    friend void PrintTo(const Flags& f, std::ostream* os)
    {
        *os << "{hwVer " << f.hwVer << ", results " << f.results << ", thresholds " << f.thresholds << ", erase "
            << f.erase << "}";
    }
};

struct DispatchCase {
    const char* name;
    Flags before;
    const char* branch;
    Flags after;
};

const DispatchCase kDispatchCases[] = {
    {"identification_first", {true, true, true, true}, "identification", {false, true, true, true}},
    {"results_before_thresholds", {false, true, true, true}, "No test results found.", {false, false, true, true}},
    {"thresholds_before_erase", {false, false, true, true}, "thresholds", {false, false, false, true}},
    {"erase_whatever_the_reply_says", {false, false, false, true}, "Stored results erased.", {}},
    {"no_flag_only_resets_the_cursor", {}, "", {}},
};

class DispatchOrderTest : public ReplyDispatcherTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(DispatchOrderTest, ServesTheFirstFlagAndClearsItAlone)
{
    const DispatchCase& c = GetParam();
    session.rxHWVer = c.before.hwVer;
    session.rxResults = c.before.results;
    session.rxThresholds = c.before.thresholds;
    session.EraseResults = c.before.erase;
    session.rxTDRData = true;  // takes no part in the dispatch

    dispatcher->adpMainStringPacket("ERR 7\r\n$");

    EXPECT_EQ(branchTaken(), QString::fromLatin1(c.branch));
    EXPECT_EQ((Flags{session.rxHWVer, session.rxResults, session.rxThresholds, session.EraseResults}), c.after);
    EXPECT_TRUE(session.rxTDRData);
    EXPECT_FALSE(ui.busy);
}

INSTANTIATE_TEST_SUITE_P(Flags, DispatchOrderTest, ::testing::ValuesIn(kDispatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplyDispatcherTest, IdentificationFillsThePanels)
{
    session.rxHWVer = true;
    adpMain.arm();
    adpMain.feed(kVerReply);
    EXPECT_EQ(ui.statusPanels,
              (QMap<int, QString>{{0, u"Hardware: LX2E"_s}, {1, u"Firmware: 2.61.4"_s}, {2, u"Serial #: 0012345678"_s}}));
    EXPECT_FALSE(ui.busy);
}

TEST_F(ReplyDispatcherTest, AStaleIdentificationFlagTakesTheDumpAndTheNextReplyGetsIt)
{
    // "VER" never got its answer; then "Get Thresholds" sends "DUMP" twice.
    session.rxHWVer = true;
    session.rxThresholds = true;
    dispatcher->deliver(kDumpReply);
    EXPECT_EQ(ui.statusPanels,
              (QMap<int, QString>{{0, u"Hardware: "_s}, {1, u"Firmware: "_s}, {2, u"Serial #: "_s}}));
    EXPECT_TRUE(thresholdRows().isEmpty());
    EXPECT_TRUE(session.rxThresholds);

    dispatcher->deliver(kDumpReply);
    const QList<Row> rows = thresholdRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(Text(rows[1], u"Threshold"_s), u"Ringer Count - Max"_s);  // the byte 0x95 was the bullet
    EXPECT_FALSE(session.rxThresholds);
    EXPECT_EQ(ui.page, 1);
}

TEST_F(ReplyDispatcherTest, TheSetsThresholdDumpFillsTheTable)
{
    const QByteArray dump = Sample("thresholds.thr");
    ASSERT_FALSE(dump.isEmpty());
    session.rxThresholds = true;
    adpMain.arm();
    adpMain.feed(dump);
    const QList<Row> rows = thresholdRows();
    ASSERT_EQ(rows.size(), dump.count("SETF"));
    EXPECT_EQ(Text(rows.first(), u"Threshold"_s), u"Threshold DC Volts T-G - Max"_s);
    EXPECT_EQ(ui.commandEnabled.value(Command::ExportData), true);
}

TEST_F(ReplyDispatcherTest, AFailingBranchThrowsWithTheCursorRestoredByTheIntake)
{
    session.rxThresholds = true;
    EXPECT_THROW(dispatcher->adpMainStringPacket("SETF 1=x(A;0 - 1)\r\n$"), ConvertError);
    EXPECT_FALSE(session.rxThresholds);
    EXPECT_FALSE(ui.busy);
}

TEST_F(ReplyDispatcherTest, RepliesArrivingDuringAHandlerWaitForIt)
{
    // The erase acknowledgement shows a modal box; while it is open the set answers "VER".
    session.EraseResults = true;
    bool panelsDuringTheBox = true;
    ui.onMessage = [&](MsgKind, const QString&) {
        session.rxHWVer = true;
        adpMain.arm();
        adpMain.feed(kVerReply);
        panelsDuringTheBox = !ui.statusPanels.isEmpty();
    };
    adpMain.arm();
    adpMain.feed("OK\r\n$");

    EXPECT_FALSE(panelsDuringTheBox);
    EXPECT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.statusPanels.value(0), u"Hardware: LX2E"_s);
    EXPECT_EQ(ui.cursorChanges, 2);
}

TEST_F(ReplyDispatcherTest, AFailureInTheQueueIsReportedAndTheQueueGoesOn)
{
    QStringList reported;
    dispatcher->setFailureReport([&](const std::exception& e) { reported << DescribeException(e); });
    session.EraseResults = true;
    ui.onMessage = [&](MsgKind, const QString&) {
        if (ui.messages.size() > 1)
            return;
        session.rxThresholds = true;  // served first: it ranks before the erase flag
        dispatcher->deliver("SETF 1=x(A;0 - 1)\r\n$");
        session.EraseResults = true;
        dispatcher->deliver("OK\r\n$");
    };
    dispatcher->deliver("OK\r\n$");
    EXPECT_EQ(reported, QStringList{u"'x' is not a valid floating point value"_s});
    EXPECT_EQ(ui.messages.size(), 2);
}

struct WaveformCase {
    const char* name;
    bool debugging, rxTDRData, shown;
};

const WaveformCase kWaveformCases[] = {
    {"shown_in_debug_mode", true, true, true},
    {"not_outside_debug_mode", false, true, false},
    {"not_without_the_flag", true, false, false},
};

class WaveformDispatchTest : public ReplyDispatcherTest, public ::testing::WithParamInterface<WaveformCase> {};

TEST_P(WaveformDispatchTest, RecordsTheSizeAndShowsTheLines)
{
    const WaveformCase& c = GetParam();
    session.DeBugging = c.debugging;
    session.rxTDRData = c.rxTDRData;
    const QByteArray head = "tdr waveform data\r\n[ 12\r\n";
    const qsizetype samples = ReplyCollector::WaveformSize - head.size();
    adpTDR.arm();
    adpTDR.feed("press f4\r\n" + head + QByteArray(samples, '7') + "$");

    EXPECT_EQ(session.TDRSize, 49212);
    EXPECT_EQ(adpTDR.packetSize(), 49212);
    if (c.shown) {
        // Carriage returns go, "[ " stays: waveform lines are not result text.
        ASSERT_EQ(ui.details.size(), 3);
        EXPECT_EQ(ui.details[0], u"tdr waveform data"_s);
        EXPECT_EQ(ui.details[1], u"[ 12"_s);
        EXPECT_TRUE(ui.details[2] == QString(samples, u'7')) << "last line of " << ui.details[2].size() << " characters";
    } else {
        EXPECT_TRUE(ui.details.isEmpty());
    }
    EXPECT_EQ(session.rxTDRData, c.rxTDRData);
    EXPECT_EQ(ui.cursorChanges, 0);
}

INSTANTIATE_TEST_SUITE_P(Waveforms, WaveformDispatchTest, ::testing::ValuesIn(kWaveformCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
