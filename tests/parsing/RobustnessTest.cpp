// Bad input never crashes or hangs the intake: it ends in stored rows, reports, or the
// conversion message, with the rows stored before a failure kept.

#include "core/Codec.h"
#include "core/Errors.h"
#include "link/ReplyText.h"
#include "DumpBuilder.h"
#include "support/StoreFixture.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <gtest/gtest.h>

using namespace lx;
using namespace lx::testing;
using namespace lx::sample;
using namespace Qt::Literals::StringLiterals;

namespace {

class RobustnessTest : public StoreFixture {
protected:
    // Passes on a clean conversion or on exactly one message that refuses the log; a second
    // message, or one with other text, fails the check.
    bool convertedOrReported() const
    {
        return ui.messages.isEmpty()
               || (ui.messages.size() == 1 && ui.messages[0].text.startsWith(u"Unable to parse log file."));
    }
};

// One well-formed data line for the given pair, ending in CR LF, so noise can be framed by
// readable lines.
QByteArray valid(int pair)
{
    return QStringLiteral("WC:N1 Ca:12 Pr:%1, 1/14/2015, 10:23:45 AM, Tone, , Tone: 577 Hz\r\n").arg(pair).toLatin1();
}

}  // namespace

TEST_F(RobustnessTest, RandomBytesEndInRowsOrTheConversionMessage)
{
    // The fixed seed makes every run feed the same bytes, so a failing round can be repeated.
    QRandomGenerator rng(42);
    for (int round = 0; round < 20; ++round) {
        QByteArray bytes = "header\r\n" + valid(1);
        for (int i = 0; i < 4000; ++i)
            bytes += char(rng.bounded(256));
        bytes += "\r\n" + valid(2);
        // Cleared each round because convertedOrReported looks at every message collected so far.
        ui.messages.clear();
        openLog(bytes);
        EXPECT_TRUE(convertedOrReported()) << round;
        // The readable line before the noise must still be stored, whatever the noise does to the
        // rest.
        EXPECT_GE(dataLines().size(), 1) << round;
    }
}

TEST_F(RobustnessTest, NulBytesAndHugeLinesAreOrdinaryText)
{
    QByteArray bytes = "header\r\n" + valid(1);
    // The literal holds NUL bytes inside it, so it is copied by length; sizeof counts the
    // terminating NUL too, hence the minus one.
    static const char kWithNuls[] = "WC:N1 Ca:12 Pr:2, 1/14/2015, 10:23:45 AM, Tone, \0, Tone:\0 577 Hz\r\n";
    bytes += QByteArray(kWithNuls, sizeof kWithNuls - 1);
    bytes += "WC:N1 Ca:12 Pr:3, 1/14/2015, 10:23:45 AM, Tone, , " + QByteArray(100000, 'x') + "\r\n";
    bytes += QByteArray(100000, ',') + "\r\n";
    bytes += valid(4);
    openLog(bytes);
    EXPECT_TRUE(ui.messages.isEmpty());
    QStringList pairs;
    for (const Row& r : results())
        pairs << Text(r, u"Pair"_s);
    EXPECT_EQ(pairs, (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    // The third data line carries the 100000-character measurement, stored cut to 30 characters.
    EXPECT_EQ(Text(dataLines()[2], u"Measurement"_s), QString(30, u'x'));
}

TEST_F(RobustnessTest, AUtf16LogWithoutAMarkIsRefusedPlainly)
{
    const QString text = QString::fromLatin1("header\r\n" + valid(1) + valid(2));
    // The raw UTF-16 code units in the machine's byte order, with no byte order mark in front.
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    openLog(utf16);
    EXPECT_TRUE(convertedOrReported());
    EXPECT_TRUE(results().isEmpty());
}

TEST_F(RobustnessTest, GarbledDumpsNeverCrashTheParsers)
{
    // Every cut of a realistic dump, and the dump with bytes flipped, as a flaky line gives.
    const QByteArray dump = DumpBuilder().add(dslTest(u"N"_s, u"1"_s, 1, 4)).add(vfTest(u"N"_s, u"1"_s, 2, 7)).dump();
    QRandomGenerator rng(7);
    for (int round = 0; round < 60; ++round) {
        // A prefix of the dump, cut at a random length, then 30 bytes overwritten at random
        // positions.
        QByteArray bytes = dump.left(rng.bounded(dump.size()));
        for (int k = 0; k < 30; ++k)
            bytes[rng.bounded(bytes.size())] = char(rng.bounded(256));
        // The reply lines and both stores are emptied, so the row count below covers this round
        // only.
        session.replyLines.clear();
        store::Store::refill(dm->results);
        store::Store::refill(dm->dataLines);
        bool failed = false;
        try {
            intake->handleResultsReply(prepareReply(bytes));
        } catch (const LxError&) {
            failed = true;  // a date or pair that cannot be read: the general report shows it
        }
        if (failed)
            continue;
        // Otherwise every test block became exactly one row.
        QSet<QString> blocks;
        for (const Row& r : dataLines())
            blocks.insert(Text(r, u"TestNum"_s));
        // Each distinct TestNum among the data lines must match exactly one stored row.
        EXPECT_EQ(results().size(), blocks.size()) << round;
    }
}

// The size is what matters here, not memory checking: the sanitizer build reads a tenth.
#ifdef LX_SANITIZED
constexpr int kBigLogMegabytes = 5;
#else
constexpr int kBigLogMegabytes = 50;
#endif

TEST_F(RobustnessTest, AFiftyMegabyteLogIsReadWhole)
{
    QFile f(QStringLiteral(LX_TEST_DATA "/realistic-25.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray log = f.readAll();
    const QByteArray body = log.mid(log.indexOf('\n') + 1);
    // The extra copy makes up for the whole-number division, so the log reaches the target size;
    // for example, 52428800 bytes over a 100000-byte body gives 524 + 1 = 525 copies.
    const int copies = int(kBigLogMegabytes * 1024 * 1024 / body.size()) + 1;
    // The header line stays once; only the lines after it are repeated.
    QByteArray big = log.left(log.indexOf('\n') + 1);
    big.reserve(big.size() + copies * body.size());
    for (int i = 0; i < copies; ++i)
        big += body;
    ASSERT_GE(big.size(), kBigLogMegabytes * 1024 * 1024);
    openLog(big);
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_TRUE(ui.reports.isEmpty());
    dm->results.close();
    dm->results.open();
    // Every copy of the body adds the sample's 25 tests.
    EXPECT_EQ(dm->results.recordCount(), 25 * copies);
}
