// The batch tool: usage, exit codes, and the JSON it prints for a results log.

#include "BatchCommands.h"
#include "core/Codec.h"
#include "DumpBuilder.h"
#include "support/StoreFixture.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lx;
using namespace Qt::Literals::StringLiterals;

namespace {

struct Outcome {
    int code;
    QByteArray out;
    QByteArray err;
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

Outcome Lintrex(const QStringList& args)
{
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    const int code = batch::Run(args, out, err);
    return {code, out.data(), err.data()};
}

class LintrexTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QTemporaryDir dir;
};

const QByteArray kHeader = "Info, Date, Time, Test, Fail, Measurement\r\n";

}  // namespace

TEST_F(LintrexTest, WrongUsageExitsWithTwo)
{
    const QString log = write(u"a.csv"_s, kHeader);
    for (const QStringList& args : {QStringList{}, QStringList{u"frobnicate"_s}, QStringList{u"convert"_s},
                                    QStringList{u"convert"_s, log}, QStringList{u"convert"_s, u"--json"_s},
                                    QStringList{u"convert"_s, log, u"--json"_s, u"--bogus"_s},
                                    QStringList{u"convert"_s, log, u"--json"_s, u"--date-format"_s}}) {
        const Outcome r = Lintrex(args);
        EXPECT_EQ(r.code, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains("Usage:")) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    const Outcome help = Lintrex({u"--help"_s});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.contains("lintrex convert"));
}

TEST_F(LintrexTest, AnUnreadableLogIsNamedOnStandardError)
{
    const QString missing = dir.filePath(u"missing.csv"_s);
    const Outcome r = Lintrex({u"convert"_s, missing, u"--json"_s});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains(missing.toUtf8())) << r.err.constData();
}

TEST_F(LintrexTest, PrintsEveryColumnOfEveryStoredTest)
{
    const Outcome r = Lintrex({u"convert"_s, QStringLiteral(LX_TEST_DATA "/realistic-25.csv"), u"--json"_s});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    const QJsonObject doc = r.json();
    const QJsonArray results = doc[u"results"].toArray();
    ASSERT_EQ(results.size(), 25);
    EXPECT_EQ(doc[u"reports"].toArray().size(), 0);
    EXPECT_FALSE(doc.contains(u"error"));
    const QJsonObject first = results[0].toObject();
    EXPECT_EQ(first.size(), 63);
    EXPECT_TRUE(first[u"Pair"].isDouble());
    EXPECT_TRUE(first[u"DCVTG"].isDouble());
    EXPECT_TRUE(first[u"Side"].isNull());
    EXPECT_EQ(first[u"TestType"].toString(), u"POTS");
    EXPECT_EQ(first[u"TestDate"].toString(), u"2015-11-17T10:20:20"_s);  // "11/17/2015, 10:20:20 AM"
    // Columns come in the order of the table, which a JSON object reader does not keep.
    const QByteArray text = r.out;
    EXPECT_LT(text.indexOf("\"ACVRG\""), text.indexOf("\"ACVTG\""));
    EXPECT_LT(text.indexOf("\"WBNoiseG\""), text.indexOf("\"WC\""));
    EXPECT_LT(text.indexOf("\"Pair\""), text.indexOf("\"PI\""));
}

TEST_F(LintrexTest, NumbersAreShortestAndDatesFollowTheFormat)
{
    const QString log = write(u"n.csv"_s, kHeader
                                              + "WC:N Ca:1 Pr:7, 14/1/2015, 1:05:09 PM, POTS Auto, , T-G  -1.03 VDC\r\n"
                                                "WC:N Ca:1 Pr:7, 14/1/2015, 1:05:09 PM, , , [0.1 VAC]\r\n");
    const Outcome r = Lintrex({u"convert"_s, u"--date-format"_s, u"d/M/yyyy"_s, log, u"--json"_s});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("\"DCVTG\": -1.03,")) << r.out.constData();
    EXPECT_TRUE(r.out.contains("\"ACVTG\": 0.1,"));
    EXPECT_TRUE(r.out.contains("\"Pair\": 7,"));
    EXPECT_TRUE(r.out.contains("\"TestDate\": \"2015-01-14T13:05:09\""));
}

TEST_F(LintrexTest, ParseFailuresAreReportedAndTheTestStillStored)
{
    const QString log = write(u"r.csv"_s, kHeader + "WC:N Ca:1 Pr:7, 1/14/2015, 8:00 AM, POTS Auto, , Load Coils: x\r\n");
    const Outcome r = Lintrex({u"convert"_s, log, u"--json"_s});
    EXPECT_EQ(r.code, 0);
    const QJsonArray reports = r.json()[u"reports"].toArray();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].toString(),
              u"Unable to parse data item: \r\nWire Center: N\r\nCable: 1\r\nPair: 7\r\nTest: Load Coils:");
    EXPECT_EQ(r.json()[u"results"].toArray().size(), 1);
    EXPECT_TRUE(r.err.contains("Test: Load Coils:"));
}

TEST_F(LintrexTest, AConversionFailureStillPrintsWhatWasStored)
{
    const QString log = write(u"f.csv"_s, kHeader
                                              + "WC:N Ca:1 Pr:7, 1/14/2015, 8:00 AM, Tone, , a\r\n"
                                                "WC:N Ca:1 Pr:8, 1/14/2015, 8:00 AM, Tone, , b\r\n"
                                                "WC:N Ca:1 Pr:x, 1/14/2015, 8:00 AM, Tone, , c\r\n");
    const Outcome r = Lintrex({u"convert"_s, log, u"--json"_s});
    EXPECT_EQ(r.code, 1);
    const QJsonObject doc = r.json();
    EXPECT_EQ(doc[u"error"].toString(), u"Unable to parse log file.\r\nEnsure file is correctly formatted.");
    EXPECT_EQ(doc[u"results"].toArray().size(), 2);
}

TEST_F(LintrexTest, TheExecutableWritesJsonToStandardOutput)
{
    QProcess p;
    p.start(QStringLiteral(LX_LINTREX_EXE), {u"convert"_s, QStringLiteral(LX_TEST_DATA "/realistic-25.csv"), u"--json"_s});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(doc.object()[u"results"].toArray().size(), 25);
}
