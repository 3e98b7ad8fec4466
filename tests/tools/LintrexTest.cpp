// The batch tool: usage, exit codes, and the JSON it prints for a results log.

#include "BatchCommands.h"
#include "JsonWriter.h"
#include "XlrdBook.h"
#include "core/Codec.h"
#include "DumpBuilder.h"
#include "support/PdfText.h"
#include "support/PseudoTerminal.h"
#include "support/StoreFixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lx;
using namespace Qt::Literals::StringLiterals;

namespace {

// Holds one in-process run of the batch command: its exit status and the bytes it wrote to each
// stream. json() parses standard output, and output that is not a JSON object gives an empty
// object, so field checks fail instead of crashing.
struct Outcome {
    int code;
    QByteArray out;
    QByteArray err;
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

// Runs the command in this process against memory buffers instead of the real streams, so each
// stream's bytes can be checked without starting the executable.
Outcome lintrex(const QStringList& args)
{
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    const int code = batch::runBatchCommand(args, out, err);
    return {code, out.data(), err.data()};
}

class LintrexTest : public ::testing::Test {
protected:
    // Writes into the test's temporary folder and returns the full path. The file closes when f
    // goes out of scope, so its bytes are on disk before the caller uses the path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QTemporaryDir dir;
};

// The header line of a results log, ending in CR LF. Tests append data lines to it, and one test
// turns it into the tab-separated form the set sends.
const QByteArray kHeader = "Info, Date, Time, Test, Fail, Measurement\r\n";

}  // namespace

// Each list is incomplete or malformed: no command, an unknown command, convert with no log, no
// --json or -o, an option with no value, an unknown option, or --technician, which convert
// refuses. Each must exit with 2, print the usage on standard error and print nothing on standard
// output. Only --help succeeds, and it prints the usage on standard output.
TEST_F(LintrexTest, WrongUsageExitsWithTwo)
{
    const QString log = write(u"a.csv"_s, kHeader);
    for (const QStringList& args : {QStringList{}, QStringList{u"frobnicate"_s}, QStringList{u"convert"_s},
                                    QStringList{u"convert"_s, log}, QStringList{u"convert"_s, u"--json"_s}, QStringList{u"convert"_s, log, u"-o"_s},
                                    QStringList{u"convert"_s, log, u"--json"_s, u"--bogus"_s},
                                    QStringList{u"convert"_s, log, u"--json"_s, u"--date-format"_s},
                                    QStringList{u"convert"_s, log, u"--json"_s, u"--technician"_s, u"J. Smith"_s}}) {
        const Outcome r = lintrex(args);
        EXPECT_EQ(r.code, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains("Usage:")) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    const Outcome help = lintrex({u"--help"_s});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.contains("lintrex convert"));
}

TEST_F(LintrexTest, AnUnreadableLogIsNamedOnStandardErrorAndInTheObject)
{
    const QString missing = dir.filePath(u"missing.csv"_s);
    // One byte over 128 MiB, made by resizing, so it reaches the size limit without writing the
    // bytes.
    const QString oversized = dir.filePath(u"oversized.csv"_s);
    {
        QFile f(oversized);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(128 * 1024 * 1024 + 1));  // sparse: nothing is written
    }
    // Both the missing and the oversized log exit with 1. Each names the path with native
    // separators on standard error and in the error field, and leaves results as an empty array.
    for (const QString& log : {missing, oversized}) {
        const Outcome r = lintrex({u"convert"_s, log, u"--json"_s});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QDir::toNativeSeparators(log).toUtf8())) << r.err.constData();
        const QJsonObject doc = r.json();
        EXPECT_TRUE(doc[u"error"].toString().contains(QDir::toNativeSeparators(log))) << r.out.constData();
        EXPECT_EQ(doc[u"results"].toArray().size(), 0);
    }
}

// Every result object has all 63 stored columns, nulls included. Numbers come out as JSON numbers
// and the test date as an ISO 8601 text with no zone.
TEST_F(LintrexTest, PrintsEveryColumnOfEveryStoredTest)
{
    const Outcome r = lintrex({u"convert"_s, QStringLiteral(LX_TEST_DATA "/realistic-25.csv"), u"--json"_s});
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
    // The quotes make each search match the whole key, not a longer key that begins with the same
    // letters.
    EXPECT_LT(text.indexOf("\"ACVRG\""), text.indexOf("\"ACVTG\""));
    EXPECT_LT(text.indexOf("\"WBNoiseG\""), text.indexOf("\"WC\""));
    EXPECT_LT(text.indexOf("\"Pair\""), text.indexOf("\"PI\""));
}

// --date-format d/M/yyyy reads 14/1/2015 as 14 January, and 1:05:09 PM becomes 13:05:09. The exact
// texts, followed by their commas, check that numbers are printed in their shortest form, such as
// -1.03 and 0.1, and that the pair is an integer, 7.
TEST_F(LintrexTest, NumbersAreShortestAndDatesFollowTheFormat)
{
    const QString log = write(u"n.csv"_s, kHeader
                                              + "WC:N Ca:1 Pr:7, 14/1/2015, 1:05:09 PM, POTS Auto, , T-G  -1.03 VDC\r\n"
                                                "WC:N Ca:1 Pr:7, 14/1/2015, 1:05:09 PM, , , [0.1 VAC]\r\n");
    const Outcome r = lintrex({u"convert"_s, u"--date-format"_s, u"d/M/yyyy"_s, log, u"--json"_s});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("\"DCVTG\": -1.03,")) << r.out.constData();
    EXPECT_TRUE(r.out.contains("\"ACVTG\": 0.1,"));
    EXPECT_TRUE(r.out.contains("\"Pair\": 7,"));
    EXPECT_TRUE(r.out.contains("\"TestDate\": \"2015-01-14T13:05:09\""));
}

TEST_F(LintrexTest, ParseFailuresAreReportedAndTheTestStillStored)
{
    // The Load Coils item has no readable value.
    const QString log = write(u"r.csv"_s, kHeader + "WC:N Ca:1 Pr:7, 1/14/2015, 8:00 AM, POTS Auto, , Load Coils: x\r\n");
    const Outcome r = lintrex({u"convert"_s, log, u"--json"_s});
    // The run still succeeds and stores the test.
    EXPECT_EQ(r.code, 0);
    const QJsonArray reports = r.json()[u"reports"].toArray();
    ASSERT_EQ(reports.size(), 1);
    // The report names wire center, cable, pair and the item without its value, with CR LF between
    // lines. The same text also reaches standard error.
    EXPECT_EQ(reports[0].toString(),
              u"Unable to parse data item: \r\nWire Center: N\r\nCable: 1\r\nPair: 7\r\nTest: Load Coils:");
    EXPECT_EQ(r.json()[u"results"].toArray().size(), 1);
    EXPECT_TRUE(r.err.contains("Test: Load Coils:"));
}

// The third line's pair is x, which is not a number. The conversion stops there with exit 1 and
// the general log error, yet the two tests before it are still printed.
TEST_F(LintrexTest, AConversionFailureStillPrintsWhatWasStored)
{
    const QString log = write(u"f.csv"_s, kHeader
                                              + "WC:N Ca:1 Pr:7, 1/14/2015, 8:00 AM, Tone, , a\r\n"
                                                "WC:N Ca:1 Pr:8, 1/14/2015, 8:00 AM, Tone, , b\r\n"
                                                "WC:N Ca:1 Pr:x, 1/14/2015, 8:00 AM, Tone, , c\r\n");
    const Outcome r = lintrex({u"convert"_s, log, u"--json"_s});
    EXPECT_EQ(r.code, 1);
    const QJsonObject doc = r.json();
    EXPECT_EQ(doc[u"error"].toString(), u"Unable to parse log file.\r\nEnsure file is correctly formatted.");
    EXPECT_EQ(doc[u"results"].toArray().size(), 2);
}

// Runs the built executable instead of the in-process call, so this checks that the process's real
// standard output carries a document that parses.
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

// The sample dump holds 27 settings. Each row keeps its fields as text, as the set wrote them, so
// -2.5 stays a string.
TEST_F(LintrexTest, ConvertReadsAThresholdDumpAsTheSetSendsIt)
{
    const QString log = write(u"l.csv"_s, kHeader + "WC:N Ca:1 Pr:7, 1/14/2015, 8:00 AM, Tone, , a\r\n");
    const Outcome r = lintrex({u"convert"_s, log, u"--thresholds"_s, QStringLiteral(LX_SAMPLE_THRESHOLDS), u"--json"_s});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    const QJsonArray rows = r.json()[u"thresholds"].toArray();
    ASSERT_EQ(rows.size(), 27);
    const QJsonObject last = rows[26].toObject();
    EXPECT_EQ(last[u"Thresh_ID"].toInt(), 27);
    EXPECT_EQ(last[u"Threshold"].toString(), u"Threshold Temp. Offset");
    EXPECT_EQ(last[u"Setting"].toString(), u"-2.5");
    EXPECT_EQ(last[u"RangeLo"].toString(), u"-20");
    EXPECT_EQ(last[u"RangeHi"].toString(), u"20");
}

namespace {

// The simulated test set, started with options; its device path once it is ready.
class SimulatedSet {
public:
    // Starts the simulator and takes its first line of output as the device path. If the simulator
    // does not start, or prints nothing, within 5 seconds each, device stays empty and the tests
    // assert on that.
    explicit SimulatedSet(const QStringList& args)
    {
        m_p.start(QStringLiteral(LX_SIM_EXE), args);
        if (m_p.waitForStarted(5000) && m_p.waitForReadyRead(5000))
            device = QString::fromLocal8Bit(m_p.readLine()).trimmed();
    }
    ~SimulatedSet()
    {
        // terminate asks the process to stop, and the bounded wait keeps the destructor from
        // hanging on a simulator that will not exit.
        m_p.terminate();
        m_p.waitForFinished(5000);
    }
    QString device;

private:
    QProcess m_p;
};

// Runs the executable with a home of its own, so the settings file it reads is the test's, and
// under the locale given (LC_ALL) unless it is empty.
Outcome executable(const QStringList& args, const QString& home, const QString& locale = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME points into the temporary folder. The settings file the executable finds under
    // Documents is then the one the test wrote, and a download's results log lands there too.
    env.insert(u"HOME"_s, home);
    if (!locale.isEmpty())
        env.insert(u"LC_ALL"_s, locale);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LX_LINTREX_EXE), args);
    p.waitForFinished(60000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

}  // namespace

// The set's numbers are written with a point: they read under a locale whose decimal separator
// is a comma as well, and what is shown as text (a threshold's setting) follows the locale.
TEST_F(LintrexTest, TheSetsNumbersReadUnderEveryLocale)
{
#ifdef _WIN32
    GTEST_SKIP() << "chooses the process's locale through LC_ALL, as POSIX systems do; Windows takes it from the user's settings";
#endif
    QFile known(QStringLiteral(LX_TEST_DATA "/realistic-25.json"));
    ASSERT_TRUE(known.open(QIODevice::ReadOnly));
    const QJsonArray expected = QJsonDocument::fromJson(known.readAll()).object()[u"results"].toArray();
    ASSERT_EQ(expected.size(), 25);
    // Each locale is paired with how the 14th threshold's setting must print: with a point under
    // C, and with a comma under the German and French locales. The results must match the stored
    // document exactly in every locale, so only text shown to a reader changes.
    for (const auto& [locale, setting] : {std::pair{u"C.UTF-8"_s, u"8.5"_s}, std::pair{u"de_DE.UTF-8"_s, u"8,5"_s},
                                          std::pair{u"fr_FR.UTF-8"_s, u"8,5"_s}}) {
        const Outcome r = executable({u"convert"_s, QStringLiteral(LX_TEST_DATA "/realistic-25.csv"), u"--thresholds"_s,
                                      QStringLiteral(LX_SAMPLE_THRESHOLDS), u"--json"_s},
                                     dir.path(), locale);
        EXPECT_EQ(r.code, 0) << locale.toStdString() << ": " << r.err.constData();
        const QJsonObject doc = r.json();
        EXPECT_EQ(doc[u"results"].toArray(), expected) << locale.toStdString();
        EXPECT_EQ(doc[u"reports"].toArray().size(), 0) << locale.toStdString();
        const QJsonArray thresholds = doc[u"thresholds"].toArray();
        ASSERT_EQ(thresholds.size(), 27) << locale.toStdString();
        EXPECT_EQ(thresholds[13].toObject()[u"Setting"].toString(), setting) << locale.toStdString();  // "SETF 14=8.5"
    }
}

// The report beside the JSON, with the settings file's technician and the company given; a
// report that cannot be written is said, and fails the command.
TEST_F(LintrexTest, ConvertWritesTheReportOfEveryTest)
{
    // The check reads the PDF's text through pdftotext, so the test is skipped without it.
    LX_SKIP_WITHOUT_PDFTOTEXT();
    QDir(dir.path()).mkpath(u"Documents/Tarvonel Networks/LXR"_s);
    // The settings file gives a technician and a company. --company on the command line takes the
    // company's place, and the report must show the command-line value.
    write(u"Documents/Tarvonel Networks/LXR/LXR.ini"_s, "[Report]\r\nTechnician=J. Smith\r\nCompany=Old Name\r\n");
    const QString pdf = dir.filePath(u"day.pdf"_s);
    const Outcome r = executable({u"convert"_s, QStringLiteral(LX_TEST_DATA "/realistic-25.csv"), u"--json"_s, u"--report"_s,
                                  pdf, u"--company"_s, u"Northline Cabling"_s},
                                 dir.path());
    ASSERT_EQ(r.code, 0) << r.err.constData();
    EXPECT_EQ(r.json()[u"results"].toArray().size(), 25);
    const QString text = lx::testing::PdfText(pdf);
    // simplified() folds the layout's runs of spaces and line breaks into single spaces, so each
    // phrase matches wherever the page put it.
    for (const char* expected : {"Technician: J. Smith", "Company: Northline Cabling", "Tests shown: all 25 tests",
                                 "1. POTS Test Results \u2013 Wire Center CO12, Cable 0010, Pair 100",
                                 "25. POTS Test Results \u2013 Wire Center CO12, Cable 0011, Pair 124"})
        EXPECT_TRUE(text.simplified().contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();

    // A folder given as the report path cannot be written as a file, so the run exits with 1 and
    // names the path on standard error.
    const Outcome folder = executable({u"convert"_s, QStringLiteral(LX_TEST_DATA "/realistic-25.csv"), u"--report"_s,
                                       dir.path()}, dir.path());
    EXPECT_EQ(folder.code, 1);
    EXPECT_TRUE(folder.err.contains(dir.path().toUtf8())) << folder.err.constData();
}

TEST_F(LintrexTest, DownloadStoresWhatTheSetHoldsAsTheProgramDoes)
{
    LX_SKIP_WITHOUT_PSEUDO_TERMINAL();
    SimulatedSet set({u"--tests"_s, u"25"_s, u"--seed"_s, u"5"_s});
    ASSERT_FALSE(set.device.isEmpty());
    QDir(dir.path()).mkpath(u"Documents/Tarvonel Networks/LXR"_s);
    QFile ini(dir.filePath(u"Documents/Tarvonel Networks/LXR/LXR.ini"_s));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // With logging on, the download writes a results log into the settings folder. The test
    // converts that log by itself, and the two result arrays must be equal.
    ini.write("[Reporter]\r\nLogging=1\r\n");
    ini.close();

    const Outcome r = executable({u"download"_s, u"--port"_s, set.device, u"--thresholds"_s, u"--json"_s}, dir.path());
    ASSERT_EQ(r.code, 0) << r.err.constData();
    const QJsonObject doc = r.json();
    EXPECT_EQ(doc[u"identification"].toArray(),
              (QJsonArray{u"Hardware: LX2E"_s, u"Firmware: 2.61.4"_s, u"Serial #: 0012345678"_s}));
    EXPECT_EQ(doc[u"thresholds"].toArray().size(), 27);
    // The same tests as "Open Log" of the results log that the download wrote.
    const QStringList logs = QDir(dir.filePath(u"Documents/Tarvonel Networks/LXR"_s)).entryList({u"LXR-*.csv"_s});
    // Exactly one LXR-*.csv must be present, which holds because each test starts in an empty
    // temporary folder.
    ASSERT_EQ(logs.size(), 1);
    const Outcome converted = lintrex({u"convert"_s, dir.filePath(u"Documents/Tarvonel Networks/LXR/"_s + logs[0]), u"--json"_s});
    EXPECT_EQ(doc[u"results"].toArray(), converted.json()[u"results"].toArray());
    EXPECT_EQ(doc[u"results"].toArray().size(), 25);
}

TEST_F(LintrexTest, ADownloadWithoutAnswerEndsPlainly)
{
    LX_SKIP_WITHOUT_PSEUDO_TERMINAL();
    // With these options the reply to RESULTS TAB never completes.
    SimulatedSet set({u"--no-dollar"_s, u"--faults-on"_s, u"RESULTS TAB"_s});
    ASSERT_FALSE(set.device.isEmpty());
    // With a reply timeout of 1 second, the download gives up, exits with 1, prints no JSON, and
    // says how much arrived and that nothing was stored.
    const Outcome r = executable({u"download"_s, u"--port"_s, set.device, u"--reply-timeout"_s, u"1"_s, u"--json"_s}, dir.path());
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty());
    // Which command, how much came, and that nothing was stored.
    EXPECT_TRUE(r.err.contains("No complete answer to \"RESULTS TAB\" came from the test set: ")) << r.err.constData();
    EXPECT_TRUE(r.err.contains(" bytes arrived, then nothing for 1 second. Nothing was stored.")) << r.err.constData();
    // A port path that does not exist fails with "cannot open" and exit 1.
    const Outcome missing = executable({u"download"_s, u"--port"_s, dir.filePath(u"nothing"_s), u"--json"_s}, dir.path());
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains("cannot open")) << missing.err.constData();
}

TEST_F(LintrexTest, NoiseAfterAReplyNeverHeadsTheNextOne)
{
    LX_SKIP_WITHOUT_PSEUDO_TERMINAL();
    // A byte 0 and a "$" a moment after each reply: at the head of the next reply they would
    // end it at once and the dump would be lost.
    for (const QString& delay : {u"5"_s, u"150"_s, u"5-150"_s}) {
        SimulatedSet set({u"--tests"_s, u"25"_s, u"--seed"_s, u"5"_s, u"--noise-after"_s, u"\\x00noise$"_s,
                          u"--noise-delay"_s, delay});
        ASSERT_FALSE(set.device.isEmpty());
        const Outcome r =
            executable({u"download"_s, u"--port"_s, set.device, u"--thresholds"_s, u"--json"_s}, dir.path());
        ASSERT_EQ(r.code, 0) << delay.toStdString() << ": " << r.err.constData();
        const QJsonObject doc = r.json();
        EXPECT_EQ(doc[u"identification"].toArray().first().toString(), u"Hardware: LX2E") << delay.toStdString();
        EXPECT_EQ(doc[u"results"].toArray().size(), 25) << delay.toStdString();
        EXPECT_EQ(doc[u"thresholds"].toArray().size(), 27) << delay.toStdString();
    }
}

TEST_F(LintrexTest, AByteZeroInTheDumpIsToldAndTheWorkIsPartial)
{
    LX_SKIP_WITHOUT_PSEUDO_TERMINAL();
    // The first test, a byte 0, then a second test that the program ignores.
    const QByteArray dump = kHeader.left(kHeader.size() - 2).replace(", ", "\t") + "\r\n"
                            + "WC:N Ca:1 Pr:7\t1/14/2015\t8:00 AM\tTone\t\ta\r\n" + QByteArray(1, '\0')
                            + "WC:N Ca:1 Pr:8\t1/14/2015\t8:00 AM\tTone\t\tb\r\n$";
    const QString results = write(u"zero.dump"_s, dump);
    SimulatedSet set({u"--results"_s, results});
    ASSERT_FALSE(set.device.isEmpty());
    const Outcome r = executable({u"download"_s, u"--port"_s, set.device, u"--json"_s}, dir.path());
    // Status 3 marks the work as partial: the first test is stored and printed.
    EXPECT_EQ(r.code, 3) << r.err.constData();
    EXPECT_EQ(r.json()[u"results"].toArray().size(), 1);
    EXPECT_TRUE(r.err.contains("The answer to \"RESULTS TAB\" holds a byte 0 after 80 bytes; the 42 bytes after it "
                               "were ignored."))
        << r.err.constData();
}

// A threshold dump that fails after the results came: what the set sent is printed and
// written all the same, the failure is said, and the status tells it from a plain failure.
TEST_F(LintrexTest, ADumpThatFailsAfterTheResultsLosesNothing)
{
    LX_SKIP_WITHOUT_PSEUDO_TERMINAL();
    // Two good settings open each dump. The first case then repeats ID 1; the second gives a
    // setting that is not a number.
    const QByteArray head = "DUMP\r\nLintrex Threshold Settings\r\nSETF 1=3(A;0 - 1)\r\nSETF 2=4(B;0 - 1)\r\n";
    const std::pair<QByteArray, QByteArray> dumps[] = {
        {head + "SETF 1=5(C;0 - 1)\r\nSETF 3=6(D;0 - 1)\r\nEND OF DUMP\r\n$", "Thresh_ID"},
        {head + "SETF 3=8.5x(C;0 - 1)\r\nEND OF DUMP\r\n$", "'8.5x' is not a valid floating point value"},
    };
    // In both cases the two good settings are kept, all 25 results are printed and written, and
    // exit 4 tells this apart from a plain failure.
    for (const auto& [dump, why] : dumps) {
        SimulatedSet set({u"--tests"_s, u"25"_s, u"--seed"_s, u"5"_s, u"--thresholds"_s, write(u"bad.thr"_s, dump)});
        ASSERT_FALSE(set.device.isEmpty());
        const QString book = dir.filePath(u"got.xls"_s);
        // Removed before each run, so the existence check sees this run's workbook, not the last
        // one.
        QFile::remove(book);
        const Outcome r =
            executable({u"download"_s, u"--port"_s, set.device, u"--thresholds"_s, u"--json"_s, u"-o"_s, book}, dir.path());
        EXPECT_EQ(r.code, 4) << r.err.constData();
        EXPECT_TRUE(r.err.contains("lintrex: ") && r.err.contains(why)) << r.err.constData();
        const QJsonObject doc = r.json();
        EXPECT_EQ(doc[u"results"].toArray().size(), 25) << r.out.constData();
        EXPECT_EQ(doc[u"thresholds"].toArray().size(), 2);
        EXPECT_TRUE(doc[u"error"].toString().contains(QString::fromUtf8(why)));
        EXPECT_EQ(doc[u"identification"].toArray().first().toString(), u"Hardware: LX2E");
        ASSERT_TRUE(QFileInfo::exists(book));
        const xls::test::XlrdBook written(book);
        // The workbook holds the same counts as the printed document: 25 on the results sheet and
        // 2 on the thresholds sheet.
        EXPECT_EQ(written.lastUsedRow(0), 25);
        EXPECT_EQ(written.lastUsedRow(2), 2);
    }
}

TEST_F(LintrexTest, AReplyTimeoutIsAFinitePositiveNumber)
{
    // Infinity, NaN, a negative number, zero and a word are all usage errors with exit 2.
    for (const QString& bad : {u"inf"_s, u"nan"_s, u"-1"_s, u"0"_s, u"soon"_s}) {
        const Outcome r = lintrex({u"download"_s, u"--port"_s, u"/dev/null"_s, u"--reply-timeout"_s, bad, u"--json"_s});
        EXPECT_EQ(r.code, 2) << bad.toStdString();
        EXPECT_TRUE(r.err.contains("--reply-timeout needs a number of seconds above 0")) << bad.toStdString();
    }
}

TEST_F(LintrexTest, TestsBeyondTheWorkbooksRowsMakeThePartialStatus)
{
#ifdef LX_SANITIZED
    GTEST_SKIP() << "65,536 tests take too long under the sanitizers";
#endif
    // Holds 65,536 tests. An .xls sheet has 65,536 rows and the header takes one, so 65,535 tests
    // fit and exactly one is left out, which gives exit 3.
    QByteArray log = kHeader;
    for (int i = 0; i < 65536; ++i)
        log += "WC:N Ca:1 Pr:" + QByteArray::number(i % 3000) + ", 1/14/2015, 8:00 AM, Tone, , a\r\n";
    const QString out = dir.filePath(u"big.xls"_s);
    const Outcome r = lintrex({u"convert"_s, write(u"big.csv"_s, log), u"-o"_s, out});
    EXPECT_EQ(r.code, 3);
    EXPECT_TRUE(r.err.contains("The other 1 were left out.")) << r.err.constData();
    EXPECT_TRUE(QFileInfo(out).size() > 0);  // the workbook is kept
}

TEST_F(LintrexTest, ConvertWritesTheWorkbookThatExportDataWrites)
{
    const QString out = dir.filePath(u"day.xls"_s);
    const Outcome r = lintrex({u"convert"_s, QStringLiteral(LX_TEST_DATA "/realistic-25.csv"), u"--thresholds"_s,
                               QStringLiteral(LX_SAMPLE_THRESHOLDS), u"-o"_s, out});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    // Without --json nothing goes to standard output.
    EXPECT_TRUE(r.out.isEmpty());  // no --json: the workbook alone
    const xls::test::XlrdBook book(out);
    // The workbook has three sheets: 25 result rows, a second sheet whose last used column is 25,
    // and 27 threshold rows.
    ASSERT_EQ(book.sheetCount(), 3);
    EXPECT_EQ(book.lastUsedRow(0), 25);
    EXPECT_EQ(book.lastUsedColumn(1), 25);
    EXPECT_EQ(book.lastUsedRow(2), 27);

    // The path points into a folder that does not exist, so the write fails with exit 1 and the
    // file's name on standard error.
    const Outcome bad = lintrex({u"convert"_s, QStringLiteral(LX_TEST_DATA "/realistic-25.csv"), u"-o"_s,
                                 dir.filePath(u"no/such/folder/day.xls"_s)});
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(bad.err.contains("day.xls")) << bad.err.constData();
}

TEST_F(LintrexTest, TheSampleLogGivesItsKnownDocumentByteForByte)
{
    QFile expected(QStringLiteral(LX_TEST_DATA "/realistic-25.json"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    const Outcome r = lintrex({u"convert"_s, QStringLiteral(LX_TEST_DATA "/realistic-25.csv"), u"--json"_s});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    // The stored document is the exact expected output, so any change in spacing, key order or
    // number form fails here. The locale test compares against the same file's results.
    EXPECT_TRUE(r.out == expected.readAll());
}

// A device node and a folder are each refused by kind, with the path in quotes and exit 1.
TEST_F(LintrexTest, WhatIsNotALogFileIsRefusedByName)
{
#ifndef _WIN32  // a device node; Windows has none to name
    const Outcome device = lintrex({u"convert"_s, u"/dev/null"_s, u"--json"_s});
    EXPECT_EQ(device.code, 1);
    EXPECT_TRUE(device.json()[u"error"].toString().contains(u"\"/dev/null\" is not a regular file")) << device.out.constData();
    EXPECT_TRUE(device.err.contains("\"/dev/null\" is not a regular file")) << device.err.constData();
#endif
    const Outcome folder = lintrex({u"convert"_s, dir.path(), u"--json"_s});
    EXPECT_EQ(folder.code, 1);
    EXPECT_TRUE(folder.err.contains(QDir::toNativeSeparators(dir.path()).toUtf8() + "\" is a folder")) << folder.err.constData();
}

namespace {

// A convert that fails, and what standard error must say.
struct FailedConvert {
    const char* name;
    QByteArray log;   // empty: the log is missing
    QByteArray dump;  // empty: no --thresholds
    QByteArray why;
    // Prints only the name, so a failing case is shown by its name instead of its bytes.
    friend void PrintTo(const FailedConvert& c, std::ostream* os) { *os << c.name; }
};

// One readable test, for the cases whose fault lies in the threshold dump.
const QByteArray kGoodLog = kHeader + "WC:N Ca:1 Pr:7, 1/14/2015, 8:00 AM, Tone, , a\r\n";

// 13/13/13 is no valid date, so the log itself fails. The duplicate ID and the setting that is not
// a number fail in the dump after a good log.
const FailedConvert kFailedConverts[] = {
    {"unreadable_date", kHeader + "WC:N Ca:1 Pr:7, 13/13/13, 8:00 AM, Tone, , a\r\n", {},
     "lintrex: Unable to parse log file. Ensure file is correctly formatted.\n"},
    {"missing_log", {}, {}, "lintrex: Cannot open file"},
    {"duplicate_threshold_id", kGoodLog, "SETF 1=3(A;0 - 1)\r\nSETF 1=4(B;0 - 1)\r\n$", "Thresh_ID"},
    {"threshold_not_a_number", kGoodLog, "SETF 1=3(A;0 - 1)\r\nSETF 2=x(B;0 - 1)\r\n$",
     "lintrex: 'x' is not a valid floating point value\n"},
};

class FailedConvertTest : public LintrexTest, public ::testing::WithParamInterface<FailedConvert> {};

}  // namespace

// A workbook and a report are written only when there is a result to write: a failed convert
// leaves the files that were there as they were, and says why.
TEST_P(FailedConvertTest, SaysWhyAndLeavesTheWorkbookAlone)
{
    const FailedConvert& c = GetParam();
    const QString book = dir.filePath(u"keep.xls"_s);
    // A good workbook is written first, so the test can show that a failed run leaves it byte for
    // byte.
    ASSERT_EQ(lintrex({u"convert"_s, QStringLiteral(LX_TEST_DATA "/realistic-25.csv"), u"-o"_s, book}).code, 0);
    QFile f(book);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    // Text that is not a PDF, kept only to be compared after the run.
    const QString report = write(u"keep.pdf"_s, "the report of yesterday");

    // An empty log in the case means the path names a file that was never written.
    QStringList args{u"convert"_s, c.log.isEmpty() ? dir.filePath(u"missing.csv"_s) : write(u"l.csv"_s, c.log)};
    if (!c.dump.isEmpty())
        args << u"--thresholds"_s << write(u"t.thr"_s, c.dump);
    const Outcome r = lintrex(args << u"-o"_s << book << u"--report"_s << report);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(c.why)) << r.err.constData();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == before);
    QFile kept(report);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the report of yesterday");
}

// Names each instance after its case, for example
// Failures/FailedConvertTest.SaysWhyAndLeavesTheWorkbookAlone/missing_log.
INSTANTIATE_TEST_SUITE_P(Failures, FailedConvertTest, ::testing::ValuesIn(kFailedConverts),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(LintrexTest, AThresholdDumpThatIsNotADumpFileIsRefused)
{
    // One byte over 1 MiB, resized so no data is written.
    const QString huge = dir.filePath(u"huge.txt"_s);
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(1024 * 1024 + 1));
    }
    QList<std::pair<QString, QByteArray>> cases = {
        {dir.path(), "is not a regular file"},
        {huge, "is too large to be a threshold dump"},
    };
#ifndef _WIN32
    cases.append({u"/dev/zero"_s, "is not a regular file"});  // a device that never ends
#endif
    // Each dump is refused with exit 1, and standard error gives its quoted native path followed
    // by the reason.
    for (const auto& [dump, why] : cases) {
        const Outcome r = lintrex({u"convert"_s, QStringLiteral(LX_TEST_DATA "/realistic-25.csv"), u"--thresholds"_s,
                                   dump, u"--json"_s});
        EXPECT_EQ(r.code, 1) << dump.toStdString();
        EXPECT_TRUE(r.err.contains('"' + QDir::toNativeSeparators(dump).toUtf8() + "\" " + why)) << r.err.constData();
    }
}

// Output that cannot be written is a failure, not success with a truncated document.
TEST_F(LintrexTest, JsonThatCannotBeWrittenFails)
{
#ifdef _WIN32
    GTEST_SKIP() << "needs /dev/full, a device Windows has not";
#else
    QProcess p;
    // Every write to /dev/full fails with ENOSPC. The executable must report that as a full disk
    // and exit with 1.
    p.setStandardOutputFile(u"/dev/full"_s);
    p.start(QStringLiteral(LX_LINTREX_EXE), {u"convert"_s, QStringLiteral(LX_TEST_DATA "/realistic-25.csv"), u"--json"_s});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    // A full disk is told as such, and where the output went.
    const QByteArray err = p.readAllStandardError();
    EXPECT_TRUE(err.contains("lintrex: cannot write to standard output: the disk is full\n")) << err.constData();
#endif
}

// A text and the exact bytes stringText must give for it, surrounding quotes included.
struct Escape {
    QString text;
    QByteArray json;
};

class JsonStringTest : public ::testing::TestWithParam<Escape> {};

TEST_P(JsonStringTest, EscapesWhatJsonAndUtf8Require)
{
    EXPECT_EQ(json::stringText(GetParam().text), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonStringTest,
    ::testing::Values(Escape{QString(), "\"\""}, Escape{u"Tip: 8458 ft"_s, "\"Tip: 8458 ft\""},
                      Escape{u"a\"b\\c/d"_s, "\"a\\\"b\\\\c/d\""}, Escape{u"\r\n\t"_s, "\"\\r\\n\\t\""},
                      Escape{QString(QChar(0)) + QChar(0x1F) + QChar(0x7F), QByteArray("\"\\u0000\\u001f\x7F\"")},
                      Escape{u"\u00E9\u2022\u20AC\uFFFF"_s, "\"\xC3\xA9\xE2\x80\xA2\xE2\x82\xAC\xEF\xBF\xBF\""},
                      Escape{QString(QChar(0xD83D)) + QChar(0xDE00) + QChar(0xDC00), "\"\\ud83d\\ude00\\udc00\""}));

// Writes the same items to a writer that keeps everything in memory and to one that streams to a
// QBuffer, then compares the bytes. flush must succeed and push out the last partial chunk.
TEST(JsonWriter, ADeviceGetsTheSameBytesInChunks)
{
    // Far more than one chunk, with texts of every size, some longer than a chunk.
    json::Writer whole;
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    json::Writer chunked(&device);
    for (int i = 0; i < 3000; ++i) {
        // At i = 0, and at every 97th i, the text is 70,000 letters. Otherwise it is 0 to 39
        // letters, so i = 1 gives one b. Each text ends with a bullet, a quote and a newline, so
        // escaping and multibyte output cross chunk edges.
        const QString text = QString(i % 97 == 0 ? 70000 : i % 40, QChar(u'a' + i % 26)) + u"\u2022\"\n"_s;
        for (json::Writer* w : {&whole, &chunked}) {
            // The first item opens the array with [ and each later item is preceded by a comma.
            w->raw(i ? ", " : "[");
            w->string(text);
            w->raw(": ");
            w->number(i / 7.0);
            w->raw(" ");
            w->integer(-i);
            w->dateTime(DateTime{QDate(2015, 1 + i % 12, 1 + i % 28), QTime(i % 24, i % 60, i % 60)});
        }
    }
    whole.raw("]");
    chunked.raw("]");
    ASSERT_TRUE(chunked.flush());
    const QByteArray expected = whole.take();
    // There are 31 long texts (i = 0, 97 … 2910), which alone give 2,170,000 letters, so the
    // output is well over a million bytes.
    EXPECT_GT(expected.size(), 1'000'000);
    EXPECT_TRUE(device.data() == expected);
}
