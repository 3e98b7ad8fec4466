// The reply collectors: cutting replies out of the byte stream however the port chunks it,
// discarding what lies outside a reply, the time limit on a clock that tests move by hand,
// and the TDR waveform's start text and size.

#include "link/ReplyCollector.h"

#include <QByteArray>
#include <QList>
#include <gtest/gtest.h>

using namespace lx;

namespace {

// The test set's answer to "VER", as it arrives on the line.
const QByteArray kVerReply = "VER\r\nLintrex LX-2 Copper Test Set\r\nModel Number: LX2E\r\n"
                             "Software Version: 2.61.4\r\nEquip. S/N 0012345678\r\nOK\r\n$";

constexpr qint64 kLimit = ReplyCollector::kTimeLimitMs;

class CollectorTest : public ::testing::Test {
protected:
    explicit CollectorTest(ReplyCollector::Mode mode = ReplyCollector::Mode::Reply) : collector(mode, clock)
    {
        collector.setOnPacket([this](qsizetype n) { events.append("count " + QByteArray::number(n)); });
        collector.setOnStringPacket([this](const QByteArray& bytes) {
            events.append("bytes");
            replies.append(bytes);
        });
    }

    ManualClock clock;
    ReplyCollector collector;
    QList<QByteArray> replies;  // what the handlers got, in order
    QList<QByteArray> events;
};

using MainCollectorTest = CollectorTest;

TEST_F(MainCollectorTest, DeliversOnceWhateverTheChunking)
{
    // Every way of cutting the reply into one, two or three pieces.
    const qsizetype n = kVerReply.size();
    for (qsizetype a = 0; a <= n; ++a) {
        for (qsizetype b = a; b <= n; ++b) {
            replies.clear();
            collector.arm();
            collector.feed(QByteArrayView(kVerReply).first(a));
            collector.feed(QByteArrayView(kVerReply).sliced(a, b - a));
            collector.feed(QByteArrayView(kVerReply).sliced(b));
            ASSERT_EQ(replies, QList<QByteArray>{kVerReply}) << "cut at " << a << " and " << b;
            ASSERT_FALSE(collector.isArmed());
        }
    }
}

TEST_F(MainCollectorTest, DeliversOnceFedByteByByte)
{
    collector.arm();
    for (char b : kVerReply) {
        EXPECT_TRUE(replies.isEmpty());
        collector.feed(QByteArrayView(&b, 1));
    }
    EXPECT_EQ(replies, QList<QByteArray>{kVerReply});
}

TEST_F(MainCollectorTest, BytesAfterTheDollarAreDiscarded)
{
    collector.arm();
    collector.feed("abc$def");
    EXPECT_EQ(replies, QList<QByteArray>{"abc$"});
    EXPECT_FALSE(collector.isArmed());

    collector.arm();
    collector.feed("gh$");
    EXPECT_EQ(replies, (QList<QByteArray>{"abc$", "gh$"}));  // "def" never joins a later reply
}

TEST_F(MainCollectorTest, BytesWhileDisarmedAreDiscarded)
{
    collector.feed("before arming");  // a new collector is disarmed
    collector.arm();
    collector.feed("ok$");
    collector.feed("after the reply");
    collector.arm();
    collector.feed("$");
    EXPECT_EQ(replies, (QList<QByteArray>{"ok$", "$"}));
}

TEST_F(MainCollectorTest, ArmingAgainKeepsWhatWasCollected)
{
    collector.arm();
    collector.feed("RES");
    collector.arm();  // "Get Results" chosen again while the dump is arriving
    collector.feed("ULTS$");
    EXPECT_EQ(replies, QList<QByteArray>{"RESULTS$"});
}

TEST_F(MainCollectorTest, ArmingAgainDoesNotRestartTheTimeLimit)
{
    collector.arm();
    clock.advanceMs(kLimit - 1000);
    collector.arm();
    clock.advanceMs(1000);
    EXPECT_TRUE(collector.checkTimeout());
}

TEST_F(MainCollectorTest, HandlerMayArmAndFeedAgain)
{
    // A handler that arms for the next command and, from a nested event loop, gets its bytes.
    collector.setOnStringPacket([this](const QByteArray& bytes) {
        replies.append(bytes);
        if (replies.size() == 1) {
            collector.arm();
            collector.feed("next$");
        }
    });
    collector.arm();
    collector.feed("first$tail");
    EXPECT_EQ(replies, (QList<QByteArray>{"first$", "next$"}));
    EXPECT_FALSE(collector.isArmed());
}

// The time limit counts silence: from arming, and again from every byte.
TEST_F(MainCollectorTest, AReplyStillArrivingIsNeverCutOff)
{
    collector.arm();
    for (int i = 0; i < 4; ++i) {  // four pieces, far more than the limit in all
        clock.advanceMs(kLimit - 1);
        EXPECT_FALSE(collector.checkTimeout()) << i;
        collector.feed("part ");
    }
    collector.feed("end$");
    EXPECT_EQ(replies, QList<QByteArray>{"part part part part end$"});
}

TEST_F(MainCollectorTest, SilenceEndsTheReplyAndTellsHowMuchWasDropped)
{
    QList<qsizetype> dropped;
    collector.setOnTimeout([&](qsizetype n) {
        EXPECT_FALSE(collector.isArmed());
        dropped.append(n);
    });
    collector.setTimeLimit(5000);
    collector.arm();
    EXPECT_EQ(collector.deadline(), 5000);
    clock.advanceMs(3000);
    collector.feed("VER\r\nLintrex");
    EXPECT_EQ(collector.collected(), "VER\r\nLintrex");
    EXPECT_EQ(collector.deadline(), 8000);
    clock.advanceMs(4999);
    EXPECT_FALSE(collector.checkTimeout());
    clock.advanceMs(1);
    EXPECT_TRUE(collector.checkTimeout());
    EXPECT_EQ(dropped, QList<qsizetype>{12});
    EXPECT_EQ(collector.deadline(), -1);
    EXPECT_FALSE(collector.checkTimeout());  // told once
    collector.feed(" LX-2$");
    EXPECT_TRUE(replies.isEmpty());
}

// A set that never stops sending and is never silent: the reply ends at 16 MB, told once,
// and nothing of it is delivered; a reply of exactly the limit before its "$" still is.
TEST_F(MainCollectorTest, AReplyPastTheSizeLimitIsDropped)
{
    int overflows = 0;
    collector.setOnOverflow([&] {
        EXPECT_FALSE(collector.isArmed());
        ++overflows;
    });
    const QByteArray chunk(64 * 1024, 'x');
    collector.arm();
    qsizetype fed = 0;
    while (fed <= ReplyCollector::kSizeLimit) {
        collector.feed(chunk);
        fed += chunk.size();
    }
    EXPECT_EQ(fed, ReplyCollector::kSizeLimit + chunk.size());
    EXPECT_EQ(overflows, 1);
    collector.feed("end$");
    EXPECT_TRUE(replies.isEmpty());

    collector.setSizeLimit(10);
    collector.arm();
    collector.feed("0123456789$tail");
    EXPECT_EQ(replies, QList<QByteArray>{"0123456789$"});
    collector.arm();
    collector.feed("0123456789");
    collector.feed("A$");
    EXPECT_EQ(replies.size(), 1);
    EXPECT_EQ(overflows, 2);
}

// The time limit, checked on arrival and by the owner's timer.
struct LimitCase {
    const char* name;
    qint64 elapsedMs;
    bool byTimer;  // the owner's timer looks before the last bytes arrive
    bool delivered;
};

const LimitCase kLimitCases[] = {
    {"just_before_on_arrival", kLimit - 1, false, true},
    {"at_the_limit_on_arrival", kLimit, false, false},
    {"just_before_by_timer", kLimit - 1, true, true},
    {"at_the_limit_by_timer", kLimit, true, false},
};

class MainCollectorLimitTest : public CollectorTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(MainCollectorLimitTest, DropsTheReplyWhenTheLimitRunsOut)
{
    const LimitCase& c = GetParam();
    collector.arm();
    collector.feed("partial ");
    clock.advanceMs(c.elapsedMs);
    if (c.byTimer) {
        EXPECT_EQ(collector.checkTimeout(), !c.delivered);
    }
    collector.feed("reply$");
    EXPECT_EQ(replies, c.delivered ? QList<QByteArray>{"partial reply$"} : QList<QByteArray>{});
    EXPECT_FALSE(collector.isArmed());

    // Whatever happened, the next command's reply starts afresh.
    collector.arm();
    collector.feed("next$");
    EXPECT_EQ(replies.last(), "next$");
}

INSTANTIATE_TEST_SUITE_P(Limits, MainCollectorLimitTest, ::testing::ValuesIn(kLimitCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(MainCollectorTest, ReopeningThePortStartsTheReplyAfresh)
{
    collector.arm();
    collector.feed("stale");
    clock.advanceMs(kLimit - 1);
    collector.portReopened();
    EXPECT_TRUE(collector.isArmed());
    clock.advanceMs(kLimit - 1);  // the limit runs from the reopening
    collector.feed("fresh$");
    EXPECT_EQ(replies, QList<QByteArray>{"fresh$"});

    collector.portReopened();  // a disarmed collector stays disarmed
    collector.feed("x$");
    EXPECT_EQ(replies.size(), 1);
}

class WaveformCollectorTest : public CollectorTest {
protected:
    WaveformCollectorTest() : CollectorTest(ReplyCollector::Mode::Waveform) {}

    // A waveform of exactly the collector's size, beginning with the given start text.
    static QByteArray waveform(const QByteArray& start)
    {
        QByteArray w = start + "\r\n";
        for (int i = 0; w.size() < ReplyCollector::kWaveformSize; ++i)
            w.append(char('0' + i % 10));
        return w;
    }
};

TEST_F(WaveformCollectorTest, FindsTheStartTextInAnyCaseAfterJunk)
{
    const struct {
        QByteArray junk;
        QByteArray start;
    } cases[] = {
        {"", "TDR Waveform Data"},
        {"menu text\r\n", "tdr waveform data"},
        {"TTDR WAVE", "TdR wAvEfOrM dAtA"},     // a false start just before the real one
        {"TDR Waveform Dat", "TDR Waveform Data"},  // one byte short of the start text
    };
    for (const auto& c : cases) {
        for (const bool byteByByte : {false, true}) {
            replies.clear();
            events.clear();
            const QByteArray w = waveform(c.start);
            const QByteArray stream = c.junk + w + "trailing";
            collector.arm();
            if (byteByByte) {
                for (char b : stream)
                    collector.feed(QByteArrayView(&b, 1));
            } else {
                collector.feed(stream);
            }
            ASSERT_EQ(replies, QList<QByteArray>{w}) << c.junk.constData() << c.start.constData();
            EXPECT_EQ(events, (QList<QByteArray>{"count 49212", "bytes"}));
        }
    }
}

TEST_F(WaveformCollectorTest, EndsAtExactlyItsSize)
{
    const QByteArray w = waveform("TDR Waveform Data");
    collector.arm();
    collector.feed(QByteArrayView(w).chopped(1));
    EXPECT_TRUE(replies.isEmpty());
    collector.feed(w.right(1) + "more");
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies[0].size(), 49212);
    EXPECT_FALSE(collector.isArmed());
}

TEST_F(WaveformCollectorTest, WaitsForTheStartTextWithoutALimit)
{
    collector.arm();
    collector.feed("no start text here");
    clock.advanceMs(10 * kLimit);
    EXPECT_FALSE(collector.checkTimeout());
    collector.feed("TDR Waveform Data");  // the limit runs from here
    clock.advanceMs(kLimit - 1);
    EXPECT_FALSE(collector.checkTimeout());
    clock.advanceMs(1);
    EXPECT_TRUE(collector.checkTimeout());
    EXPECT_FALSE(collector.isArmed());
    EXPECT_TRUE(replies.isEmpty());
}

TEST_F(WaveformCollectorTest, AWaveformStillArrivingIsNeverCutOff)
{
    const QByteArray w = waveform("TDR Waveform Data");
    collector.arm();
    const qsizetype piece = w.size() / 4 + 1;
    for (qsizetype at = 0; at < w.size(); at += piece) {
        collector.feed(QByteArrayView(w).sliced(at, std::min(piece, w.size() - at)));
        clock.advanceMs(kLimit - 1);
        EXPECT_FALSE(collector.checkTimeout());
    }
    EXPECT_EQ(replies, QList<QByteArray>{w});
}

TEST_F(WaveformCollectorTest, ReopeningThePortLooksForTheStartTextAgain)
{
    collector.arm();
    collector.feed("TDR Waveform Data partial");
    collector.portReopened();
    EXPECT_EQ(collector.state(), ReplyCollector::State::Waiting);
    const QByteArray w = waveform("TDR Waveform Data");
    collector.feed(w);
    EXPECT_EQ(replies, QList<QByteArray>{w});
}

}  // namespace
