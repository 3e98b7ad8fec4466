// Result intake: cleaning a result dump, reading a results log, grouping lines into test
// blocks and handing each block to its parser.

#include "core/Codec.h"
#include "core/Errors.h"
#include "core/Constants.h"
#include "link/ReplyText.h"
#include "parsing/ResultLines.h"
#include "store/DataLines.h"
#include "store/Query.h"
#include "DumpBuilder.h"
#include "support/StoreFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace lx;
using namespace lx::testing;
using namespace lx::sample;
using namespace Qt::Literals::StringLiterals;

namespace {

// The header line of a results log, CR LF ended; Log places it first, and a reader treats the
// first line as the header.
const char kHeader[] = "Info, Date, Time, Test, Fail, Measurement\r\n";

// Builds a results log: the header, then each given line with CR LF appended.
QByteArray Log(std::initializer_list<const char*> lines)
{
    QByteArray out = kHeader;
    for (const char* l : lines)
        out += QByteArray(l) + "\r\n";
    return out;
}

// Gives "<missing>" for a file that cannot be opened, so an absent log never equals an empty one.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class IntakeTest : public StoreFixture {
protected:
    // One entry per Results row in the order results() returns them; a null value appears as
    // "<null>".
    QStringList column(const QString& name)
    {
        QStringList out;
        for (const Row& r : results())
            out << Text(r, name);
        return out;
    }
    // Delivers a result dump as the reply handler does once "Get Results" was sent.
    void deliverDump(const QByteArray& bytes)
    {
        // The line buffer is cleared and both tables are refilled before the hand-over, so each
        // delivery starts from an empty buffer and freshly read tables.
        session.replyLines.clear();
        store::Store::refill(dm->results);
        store::Store::refill(dm->dataLines);
        // The bytes go through prepareReply first, so carriage returns, "[ " and the code page are
        // handled as for a real reply.
        intake->handleResultsReply(prepareReply(bytes));
    }
};

}  // namespace

TEST_F(IntakeTest, DumpLinesAreCleanedIntoResultLines)
{
    // Tabs become ", " and commas inside a field are dropped ("1,000" becomes "1000"). A line too
    // short is dropped, and so is a line that is empty after cleaning; the "$" line does not reach
    // the result.
    const QStringList reply{
        u"Info\tDate\tTime\tTest\tFail\tMeasurement"_s,
        u"abc"_s,                                                        // too short: dropped
        u",,,,,,,,,,,,"_s,                                               // long enough, then empty
        u"WC:N1 Ca:12 Pr:7\t1/14/2015\t10:23:45 AM\tPOTS Auto\t\tLoad Coils: 1,000"_s,
        u"$"_s,
    };
    EXPECT_EQ(cleanResultLines(reply),
              (QStringList{u"Info, Date, Time, Test, Fail, Measurement"_s,
                           u"WC:N1 Ca:12 Pr:7, 1/14/2015, 10:23:45 AM, POTS Auto, , Load Coils: 1000"_s}));
}

TEST_F(IntakeTest, ADumpLineBecomesAPotsTestOfItsPair)
{
    // Logging is on, so the results log is written to the given path.
    session.logging = true;
    session.resultsLogPath = dir.filePath(u"LXR-1-14-2015-5.csv"_s);
    // The second line has no test name and a "*" in Fail, so it continues the POTS test and marks
    // it failed; "[ 0.5 VAC]" reaches the parser as "[0.5 VAC]".
    deliverDump("Info\tDate\tTime\tTest\tFail\tMeasurement\r\n"
                "WC:N1 Ca:12 Pr:7\t1/14/2015\t10:23:45 AM\tPOTS Auto\t\tT-G  -1.5 VDC\r\n"
                "WC:N1 Ca:12 Pr:7\t1/14/2015\t10:23:45 AM\t\t*\t[ 0.5 VAC]\r\n$");
    ASSERT_EQ(results().size(), 1);
    const Row r = results()[0];
    EXPECT_EQ(Text(r, u"TestType"_s), u"POTS");
    EXPECT_EQ(Text(r, u"WC"_s), u"N1");
    EXPECT_EQ(Text(r, u"Cable"_s), u"12");
    EXPECT_EQ(Text(r, u"Pair"_s), u"7");
    EXPECT_EQ(Text(r, u"TestDate"_s), u"2015-01-14 10:23:45");
    EXPECT_EQ(Text(r, u"DCVTG"_s), u"-1.5");
    EXPECT_EQ(Text(r, u"ACVTG"_s), u"0.5");
    EXPECT_EQ(Text(r, u"Failed"_s), u"Y");
    EXPECT_EQ(ui.listLoads, QList<int>{2});
    EXPECT_TRUE(ui.commandEnabled.value(Command::ExportData));
    // The results log holds the cleaned lines, CR LF ended; its first line is the header.
    EXPECT_EQ(readFile(session.resultsLogPath),
              QByteArray("Info, Date, Time, Test, Fail, Measurement\r\n"
                         "WC:N1 Ca:12 Pr:7, 1/14/2015, 10:23:45 AM, POTS Auto, , T-G  -1.5 VDC\r\n"
                         "WC:N1 Ca:12 Pr:7, 1/14/2015, 10:23:45 AM, , *, [0.5 VAC]\r\n"));
}

TEST_F(IntakeTest, AnEmptyDumpSaysSoAndStoresNothing)
{
    session.logging = true;
    session.resultsLogPath = dir.filePath(u"empty.csv"_s);
    // "OK" and "$" give no result line at all.
    deliverDump("OK\r\n$");
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, u"No test results found.");
    EXPECT_TRUE(ui.listLoads.isEmpty());
    // readFile would give "<missing>" for an absent file, so an empty result proves the log was
    // created.
    EXPECT_EQ(readFile(session.resultsLogPath), QByteArray());  // the (empty) log is still written
}

TEST_F(IntakeTest, TheResultsLogIsWindows1252AndDebugModeKeepsACopy)
{
    // The debug copy slResults.txt is written relative to the current folder, so the test moves
    // into its temporary folder and moves back at the end.
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    session.debugging = true;
    session.logging = true;
    session.resultsLogPath = dir.filePath(u"log.csv"_s);
    deliverDump("Info\tDate\tTime\tTest\tFail\tMeasurement\r\n"
                "WC:N1 Ca:12 Pr:7\t1/14/2015\t10:23:45 AM\tTone\t\tLevel \x95 -3 dBm\r\n$");
    const QByteArray expected = "Info, Date, Time, Test, Fail, Measurement\r\n"
                                "WC:N1 Ca:12 Pr:7, 1/14/2015, 10:23:45 AM, Tone, , Level \x95 -3 dBm\r\n";
    EXPECT_EQ(readFile(session.resultsLogPath), expected);
    // The debug copy holds the same bytes as the results log, bullet byte included.
    EXPECT_EQ(readFile(dir.filePath(u"slResults.txt"_s)), expected);
    QDir::setCurrent(cwd);
}

// A copy of the dump that cannot be written (here a folder stands where the file should go,
// which stops even a privileged user) costs nothing the set sent: the tests are stored and
// shown, then a warning names the file.
class UnwritableCopyTest : public IntakeTest, public ::testing::WithParamInterface<bool> {};

// With the parameter true only the debug copy is written and it is blocked; with false only the
// results log is written and it is blocked.
TEST_P(UnwritableCopyTest, StoresAndShowsTheTestsThenNamesTheFile)
{
    const bool debugCopy = GetParam();
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    session.logging = !debugCopy;
    session.debugging = debugCopy;
    session.resultsLogPath = dir.filePath(u"LXR-1-14-2015-5.csv"_s);
    const QString blocked = debugCopy ? dir.filePath(u"slResults.txt"_s) : session.resultsLogPath;
    // A folder made at the file's own path makes opening that file for writing fail.
    ASSERT_TRUE(QDir().mkpath(blocked));
    deliverDump("Info\tDate\tTime\tTest\tFail\tMeasurement\r\n"
                "WC:N1 Ca:12 Pr:7\t1/14/2015\t10:23:45 AM\tTone\t\tTone: 577 Hz\r\n$");
    // The folder is restored before the checks, so a failed ASSERT below cannot leave it changed.
    QDir::setCurrent(cwd);
    EXPECT_EQ(results().size(), 1);
    EXPECT_EQ(dataLines().size(), 1);
    EXPECT_EQ(ui.listLoads, QList<int>{2});
    EXPECT_TRUE(ui.commandEnabled.value(Command::ExportData));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].kind, MsgKind::Warning);
    // The warning quotes the blocked path in the platform's native separators.
    EXPECT_TRUE(ui.messages[0].text.contains(u'"' + QDir::toNativeSeparators(blocked) + u'"'))
        << ui.messages[0].text.toStdString();
}

// Runs the test once with false and once with true.
INSTANTIATE_TEST_SUITE_P(ResultsLogAndDebugCopy, UnwritableCopyTest, ::testing::Bool());

TEST_F(IntakeTest, AnUnwritableLogIsStillNamedWhenTheGroupingFails)
{
    session.logging = true;
    // The folder does not exist, so the log cannot be written; the "14/14/2015" date then makes
    // the grouping throw.
    session.resultsLogPath = dir.filePath(u"no/such/folder/log.csv"_s);
    EXPECT_THROW(deliverDump("Info\tDate\tTime\tTest\tFail\tMeasurement\r\n"
                             "WC:N1 Ca:12 Pr:7\t14/14/2015\t10:23:45 AM\tTone\t\tTone: 577 Hz\r\n$"),
                 ConvertError);
    // Even though ConvertError leaves the handler, the warning naming the unwritable log has
    // already been shown.
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].kind, MsgKind::Warning);
    EXPECT_TRUE(ui.messages[0].text.contains(QDir::toNativeSeparators(session.resultsLogPath)));
}

// A device that is always full stands in for a full disk.
TEST_F(IntakeTest, AFullDiskIsSaidInWordsNamingTheResultsLog)
{
#ifdef _WIN32
    // GTEST_SKIP ends the test here, so the rest never runs on Windows.
    GTEST_SKIP() << "needs /dev/full, a device Windows has not";
#endif
    session.logging = true;
    // Writing to /dev/full always fails with "no space", which the message must put in words.
    session.resultsLogPath = u"/dev/full"_s;
    deliverDump("Info\tDate\tTime\tTest\tFail\tMeasurement\r\n"
                "WC:N1 Ca:12 Pr:7\t1/14/2015\t10:23:45 AM\tTone\t\tTone: 577 Hz\r\n$");
    EXPECT_EQ(results().size(), 1);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, u"The results were stored, but the results log could not be written.\r\n"
                                   "Cannot write the file \"/dev/full\": the disk is full."_s);
}

TEST_F(IntakeTest, ADateThatCannotBeReadInADumpGoesToTheGeneralReport)
{
    // The first line is valid and the second has month 14; the thrown message names the date
    // exactly as it was written.
    EXPECT_THAT([&] {
        deliverDump("Info\tDate\tTime\tTest\tFail\tMeasurement\r\n"
                    "WC:N1 Ca:12 Pr:7\t1/14/2015\t10:23:45 AM\tTone\t\tTone: 577 Hz\r\n"
                    "WC:N1 Ca:12 Pr:8\t14/14/2015\t10:23:45 AM\tTone\t\tTone: 577 Hz\r\n$");
    }, ::testing::ThrowsMessage<ConvertError>(::testing::StrEq("'14/14/2015' is not a valid date")));
    // Only the valid line was stored. The list was never loaded and export was never touched,
    // since the failure stopped the intake before either step.
    EXPECT_EQ(dataLines().size(), 1);
    EXPECT_TRUE(ui.listLoads.isEmpty());
    EXPECT_FALSE(ui.commandEnabled.contains(Command::ExportData));
}

TEST_F(IntakeTest, OpenLogNeverStoresTheFirstLine)
{
    // No header is given, so the first result line is taken as the header and only pair 8 is
    // stored.
    openLog("WC:N1 Ca:12 Pr:7, 1/14/2015, 10:23:45 AM, Tone, , Tone: 577 Hz\r\n"
            "WC:N1 Ca:12 Pr:8, 1/14/2015, 10:24:00 AM, Noise, , Nm: 11 dBrnC\r\n");
    EXPECT_EQ(column(u"Pair"_s), QStringList{u"8"_s});
    EXPECT_TRUE(ui.messages.isEmpty());
}

// A file without a single result line (no line from the second on that splits into six
// fields) is not a results log: it says so, naming the file, and what was loaded stays.
struct NotALog {
    const char* name;
    QByteArray bytes;
    friend void PrintTo(const NotALog& p, std::ostream* os) { *os << p.name; }
};

class NotALogTest : public IntakeTest, public ::testing::WithParamInterface<NotALog> {};

TEST_P(NotALogTest, SaysSoAndKeepsWhatWasLoaded)
{
    // A valid log is loaded first so the test can see that the rejected file leaves it in place.
    openLog(Log({"WC:N1 Ca:12 Pr:7, 1/14/2015, 10:23:45 AM, Tone, , Tone: 577 Hz"}));
    ASSERT_EQ(results().size(), 1);
    ASSERT_TRUE(ui.messages.isEmpty());
    // The name ends in ".png" whatever the bytes, so rejection depends on the content and not on
    // the extension.
    const QString path = writeFile(u"picture.png"_s, GetParam().bytes);
    intake->openLogFile(path);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].kind, MsgKind::Information);
    EXPECT_EQ(ui.messages[0].text,
              u"No test results were found in \""_s + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) + u"\"."_s);
    EXPECT_EQ(results().size(), 1);
    EXPECT_EQ(dataLines().size(), 1);
    // The counts stay at the one clear and one load made by the first open, so the rejected file
    // cleared and loaded nothing.
    EXPECT_EQ(ui.listClears, 1);
    EXPECT_EQ(ui.detailClears, 1);
    EXPECT_EQ(ui.listLoads, QList<int>{2});
    EXPECT_TRUE(ui.commandEnabled.value(Command::ExportData));
}

QByteArray binary()
{
    // An image's signature and header, then bytes of every value (commas and line ends too).
    QByteArray b("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    // 37 is odd, so i * 37 runs through all 256 byte values within each run of 256; adding i / 256
    // shifts each run.
    for (int i = 0; i < 4096; ++i)
        b += char((i * 37 + i / 256) & 0xFF);
    return b;
}

// FiveFieldLines: the first line lacks the Fail field (five fields), and the second splits into
// eight because its place fields are comma separated; neither gives six.
INSTANTIATE_TEST_SUITE_P(
    Files, NotALogTest,
    ::testing::Values(NotALog{"OnlyAHeader", kHeader}, NotALog{"AnImage", binary()},
                      NotALog{"ASpreadsheet", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0')},
                      NotALog{"FiveFieldLines", Log({"WC:N1 Ca:12 Pr:7, 1/14/2015, 10:23:45 AM, Tone, Tone: 577 Hz",
                                                     "WC:N1, Ca:12, Pr:7, 1/14/2015, 10:23:45 AM, Tone, , x"})}),
    [](const ::testing::TestParamInfo<NotALog>& test) { return std::string(test.param.name); });

// What is not a regular file is refused, named, before it is opened and before anything
// changes: a pipe would wait for a writer for ever, a device like /dev/zero would never end.
struct Refused {
    // make creates the object inside the given folder and returns its path, or an empty string
    // when it cannot. says is a phrase the error message must contain.
    const char* name;
    QString (*make)(const QString& folder);
    const char* says;
    friend void PrintTo(const Refused& p, std::ostream* os) { *os << p.name; }
};

class RefusedFileTest : public IntakeTest, public ::testing::WithParamInterface<Refused> {};

// Should a pipe ever be opened, a writer comes and goes so that the test ends, and fails.
class PipeWriter {
public:
    // Keeps trying to open the path write-only and non-blocking. On a pipe such an open fails
    // until a reader has it open, so it succeeds only once the intake has opened the pipe; closing
    // it again ends the reader's wait. For a folder the open fails until the destructor stops the
    // loop, while for a regular file or /dev/null it succeeds at once and the thread ends.
    explicit PipeWriter(const QString& path)
    {
#ifndef _WIN32
        m_writer = std::thread([this, name = QFile::encodeName(path)] {
            while (!m_done) {
                const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ::close(fd);
                    return;
                }
                // A short pause between tries keeps the loop from spinning at full speed.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
#else
        Q_UNUSED(path);  // Windows gives a program no pipes by name among its files
#endif
    }
    // Stops the loop and waits for the thread, so no thread outlives the test or the folder.
    ~PipeWriter()
    {
        m_done = true;
        if (m_writer.joinable())
            m_writer.join();
    }
    PipeWriter(const PipeWriter&) = delete;
    PipeWriter& operator=(const PipeWriter&) = delete;

private:
    // Atomic because the test thread sets it while the writer thread reads it.
    std::atomic<bool> m_done = false;
    std::thread m_writer;
};

TEST_P(RefusedFileTest, IsNamedAndChangesNothing)
{
    openLog(Log({"WC:N1 Ca:12 Pr:7, 1/14/2015, 10:23:45 AM, Tone, , Tone: 577 Hz"}));
    ASSERT_EQ(results().size(), 1);
    const QString path = GetParam().make(dir.path());
    // An empty path means the object could not be made, and the test cannot go on.
    ASSERT_FALSE(path.isEmpty());
    QString message;
    {
        const PipeWriter writer(path);
        try {
            intake->openLogFile(path);
        } catch (const LxError& e) {
            message = e.message();
        }
    }
    // The path is quoted in native separators and the message says why the file was refused.
    EXPECT_TRUE(message.contains(u'"' + QDir::toNativeSeparators(path) + u'"')) << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1StringView(GetParam().says))) << message.toStdString();
    EXPECT_EQ(results().size(), 1);
    // Still one clear and no shown message: the refusal is thrown to the caller before anything is
    // cleared or shown.
    EXPECT_EQ(ui.listClears, 1);
    EXPECT_TRUE(ui.messages.isEmpty());
}

#ifndef _WIN32
QString MakePipe(const QString& folder)
{
    const QString path = folder + u"/pipe.csv"_s;
    // mkfifo gives 0 on success; any failure yields an empty path, which the test then rejects.
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
}
#endif

std::vector<Refused> refusedFiles()
{
    std::vector<Refused> files = {
        {"AFolder",
         [](const QString& folder) {
             QDir(folder).mkdir(u"logs.csv"_s);
             return folder + u"/logs.csv"_s;
         },
         "is a folder"},
        {"AFileFarTooLarge",
         [](const QString& folder) {
             // Sparse: it takes no room on the disk.
             QFile f(folder + u"/huge.csv"_s);
             // The file is one byte over LogLineReader::kMaxLogBytes, the smallest size that must
             // be refused; an empty path means it could not be made.
             return f.open(QIODevice::WriteOnly) && f.resize(LogLineReader::kMaxLogBytes + 1) ? f.fileName()
                                                                                           : QString();
         },
         "too large"},
    };
#ifndef _WIN32
    // Pipes and devices by name: Windows gives a program none among its files.
    files.push_back({"APipe", MakePipe, "not a regular file"});
    // A link that leads to a pipe must be refused like the pipe itself, with the same reason.
    files.push_back({"ALinkToAPipe",
                     [](const QString& folder) {
                         const QString link = folder + u"/link.csv"_s;
                         return QFile::link(MakePipe(folder), link) ? link : QString();
                     },
                     "not a regular file"});
    // A device opens like a file but never ends, so it must be refused as not a regular file.
    files.push_back({"ADevice", [](const QString&) { return u"/dev/null"_s; }, "not a regular file"});
#endif
    return files;
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFileTest, ::testing::ValuesIn(refusedFiles()),
    [](const ::testing::TestParamInfo<Refused>& test) { return std::string(test.param.name); });

// QFile::link makes a symbolic link here, and the reader follows it to the log's contents.
TEST_F(IntakeTest, ALinkToAResultsLogIsRead)
{
#ifdef _WIN32
    GTEST_SKIP() << "QFile::link makes a shell shortcut on Windows, not a link the file system follows";
#endif
    const QString log = writeFile(u"real.csv"_s, Log({"WC:N1 Ca:12 Pr:7, 1/14/2015, 10:23:45 AM, Tone, , a"}));
    const QString link = dir.filePath(u"link.csv"_s);
    ASSERT_TRUE(QFile::link(log, link));
    intake->openLogFile(link);
    EXPECT_EQ(column(u"Pair"_s), QStringList{u"7"_s});
}

TEST_F(IntakeTest, EachResultRowKnowsTheBlockOfItsLines)
{
    // Reads the block of each Results row in rowid order, one entry per stored row.
    auto blocksOfRows = [&] {
        store::Query q(dm->database);
        q.setSql(u"SELECT rowid FROM Results ORDER BY rowid"_s);
        QList<int> blocks;
        for (q.open(); !q.eof(); q.next())
            blocks << intake->testNumOfResult(q.asInteger(0));
        return blocks;
    };
    openLog(Log({"WC:N1 Ca:1 Pr:1, 1/14/2015, 8:00 AM, , , orphan before any test",
                 "WC:N1 Ca:1 Pr:2, 1/14/2015, 8:01 AM, Tone, , first",
                 "WC:N1 Ca:1 Pr:2, 1/14/2015, 8:01 AM, , *, second",
                 "WC:N1 Ca:1 Pr:3, 1/14/2015, 8:02 AM, POTS Auto, , Nm: 11 dBrnC",
                 "WC:N1 Ca:1 Pr:4, 1/14/2015, 8:03 AM, DSL A-T Auto, , WB Noise 30 dBrnF"}));
    // The orphan line forms block 0, and each line with a test name starts the next block, so the
    // four rows map to 0, 1, 2 and 3.
    ASSERT_EQ(blocksOfRows(), (QList<int>{0, 1, 2, 3}));
    // The block's lines come back as measurements, with the failure star placed before the
    // measurement of the marked line.
    EXPECT_EQ(dm->blockLines(1), (QStringList{u"first"_s, u"*second"_s}));
    EXPECT_EQ(dm->blockLines(intake->testNumOfResult(3)), QStringList{u"Nm: 11 dBrnC"_s});
    // A rowid beyond the stored rows, or a negative one, gives -1.
    EXPECT_EQ(intake->testNumOfResult(5), -1);
    EXPECT_EQ(intake->testNumOfResult(-1), -1);
    // The next intake keeps its own record: the rows it did not make are unknown.
    ui.messages.clear();
    // After the new dump only its one row is known, with block 1. Rowid 4 from the earlier log now
    // gives -1.
    deliverDump("Info\tDate\tTime\tTest\tFail\tMeasurement\r\n"
                "WC:N1 Ca:12 Pr:7\t1/14/2015\t10:23:45 AM\tTone\t\tTone: 577 Hz\r\n$");
    EXPECT_EQ(blocksOfRows(), QList<int>{1});
    EXPECT_EQ(intake->testNumOfResult(4), -1);
}

TEST_F(IntakeTest, OpenLogOfAnEmptyFileKeepsWhatWasLoaded)
{
    openLog(Log({"WC:N1 Ca:12 Pr:7, 1/14/2015, 10:23:45 AM, Tone, , Tone: 577 Hz"}));
    ASSERT_EQ(results().size(), 1);
    ui.messages.clear();
    // An empty file leaves the loaded rows and gives only the information message; listLoads still
    // holds only the first load.
    openLog("");
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].kind, MsgKind::Information);
    EXPECT_EQ(ui.messages[0].text, u"No test results found.");
    EXPECT_EQ(results().size(), 1);
    EXPECT_EQ(ui.listLoads.size(), 1);
}

TEST_F(IntakeTest, OpenLogKeepsTheRowsStoredBeforeAConversionFailure)
{
    // "25:00 AM" cannot be read, so the third line fails after the first two were stored.
    openLog(Log({"WC:N1 Ca:12 Pr:7, 1/14/2015, 10:23:45 AM, Tone, , Tone: 577 Hz",
                 "WC:N1 Ca:12 Pr:8, 1/14/2015, 10:24:00 AM, Noise, , Nm: 11 dBrnC",
                 "WC:N1 Ca:12 Pr:9, 1/14/2015, 25:00 AM, Noise, , Nm: 11 dBrnC"}));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].kind, MsgKind::Error);
    EXPECT_EQ(ui.messages[0].text, u"Unable to parse log file.\r\nEnsure file is correctly formatted.");
    EXPECT_EQ(dataLines().size(), 2);
    EXPECT_TRUE(results().isEmpty());  // the failure came before the grouping
    EXPECT_EQ(ui.listLoads, QList<int>{2});  // the list shows that: no test
    // The fallback true makes an absent entry fail the check, so export must have been explicitly
    // disabled.
    EXPECT_FALSE(ui.commandEnabled.value(Command::ExportData, true));
}

TEST_F(IntakeTest, AnEmptyDateOrTimeIsAConversionFailure)
{
    // An empty date and an empty time each fail conversion; the message is the general one and no
    // line is stored.
    for (const char* line : {"WC:N1 Ca:12 Pr:7, , 10:23:45 AM, Tone, , Tone: 577 Hz",
                             "WC:N1 Ca:12 Pr:7, 1/14/2015, , Tone, , Tone: 577 Hz"}) {
        ui.messages.clear();
        openLog(Log({line}));
        ASSERT_EQ(ui.messages.size(), 1) << line;
        EXPECT_EQ(ui.messages[0].text, msg::kUnableToParseLog.toString()) << line;
        EXPECT_TRUE(dataLines().isEmpty()) << line;
    }
}

TEST_F(IntakeTest, APairThatIsNotANumberEndsTheGroupingAfterTheTestsBeforeIt)
{
    // The first test is stored; "Pr:x8" ends the grouping, so pair 9 is never reached, and export
    // follows the rows that are stored.
    openLog(Log({"WC:N1 Ca:12 Pr:7, 1/14/2015, 10:23:45 AM, Tone, , Tone: 577 Hz",
                 "WC:N1 Ca:12 Pr:x8, 1/14/2015, 10:24:00 AM, Noise, , Nm: 11 dBrnC",
                 "WC:N1 Ca:12 Pr:9, 1/14/2015, 10:25:00 AM, Noise, , Nm: 11 dBrnC"}));
    EXPECT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(column(u"Pair"_s), QStringList{u"7"_s});
    EXPECT_TRUE(ui.commandEnabled.value(Command::ExportData));  // follows the export view's rows
}

TEST_F(IntakeTest, LogFilesInUnicodeAndWithAnyLineEndsAreRead)
{
    // The header ends in LF and the next line in CR, so mixed line ends are read, and "Ö" checks
    // that the encoding is detected.
    const QString text = u"Info, Date, Time, Test, Fail, Measurement\n"
                         u"WC:NÖRD Ca:12 Pr:7, 1/14/2015, 10:23:45 AM, Tone, , Tone: 577 Hz\r"
                         u"WC:NÖRD Ca:12 Pr:8, 1/14/2015, 10:23:45 AM, Tone, , Tone: 578 Hz"_s;
    // A UTF-16 byte-order mark followed by the string's UTF-16 code units as they lie in memory.
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // UTF-8 with its byte-order mark, UTF-16, and Windows-1252 through encodeCp1252 must all yield
    // the same two rows.
    for (const QByteArray& bytes : {QByteArray("\xEF\xBB\xBF") + text.toUtf8(), utf16, encodeCp1252(text)}) {
        // Each open replaces the rows, so every pass expects exactly two.
        openLog(bytes);
        EXPECT_EQ(column(u"WC"_s), (QStringList{u"NÖRD"_s, u"NÖRD"_s}));
    }
}

TEST_F(IntakeTest, AnUnreadableLogIsThrownWithItsName)
{
    const QString path = dir.filePath(u"missing.csv"_s);
    try {
        intake->openLogFile(path);
        // Reaching this line means openLogFile returned without throwing.
        FAIL() << "no error";
    } catch (const LxError& e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << e.what();
    }
}

TEST_F(IntakeTest, LinesAreNumberedIntoTestBlocks)
{
    // "not a result line" and "second, with a comma" do not split into six fields and are not
    // stored. A line with a test name starts a new block, and the line before any test name goes
    // into block 0.
    openLog(Log({"WC:N1 Ca:1 Pr:1, 1/14/2015, 8:00 AM, , , orphan before any test",
                 "WC:N1 Ca:1 Pr:2, 1/14/2015, 8:01 AM, Tone, , first",
                 "not a result line",
                 "WC:N1 Ca:1 Pr:2, 1/14/2015, 8:01 AM, , , second, with a comma",
                 "WC:N1 Ca:1 Pr:2, 1/14/2015, 8:01 AM, , *, third",
                 "WC:N1 Ca:1 Pr:3, 1/14/2015, 8:02 AM, Noise, , fourth"}));
    QStringList numbered;
    for (const Row& r : dataLines())
        numbered << Text(r, u"TestNum"_s) + u':' + Text(r, u"Measurement"_s);
    // The dropped lines leave no gap in the numbering: "third" stays in block 1 and "fourth" opens
    // block 2.
    EXPECT_EQ(numbered, (QStringList{u"0:orphan before any test"_s, u"1:first"_s, u"1:third"_s, u"2:fourth"_s}));
    // Block 0 comes first, as a test with an empty name, no place and the zero date-time.
    ASSERT_EQ(results().size(), 3);
    const Row b0 = results()[0];
    EXPECT_EQ(Text(b0, u"TestType"_s), u"");
    EXPECT_EQ(Text(b0, u"WC"_s), u"");
    EXPECT_EQ(Text(b0, u"Pair"_s), u"0");
    EXPECT_EQ(Text(b0, u"TestDate"_s), u"1899-12-30 00:00:00");
    // Only block 1 holds a starred line, so only its row is marked failed.
    EXPECT_EQ(column(u"Failed"_s), (QStringList{u"<null>"_s, u"Y"_s, u"<null>"_s}));
    // The line buffer ends with the last test's rebuilt lines.
    EXPECT_EQ(session.replyLines, QStringList{u"fourth"_s});
}

TEST_F(IntakeTest, TestValuesCarryOverWhenAFirstLineLacksThem)
{
    // Line b lacks WC and Pr and keeps the previous line's N1 and 7, while taking Cable 13. Line c
    // gives B and 2. Line d gives ":Q" and keeps cable 13 and pair 2.
    openLog(Log({"WC:N1 Ca:12 Pr:7, 1/14/2015, 10:23:45 AM, Tone, , a",
                 "Ca:13, 1/15/2015, 11:00:00 AM, Tone, , b",
                 "WC:A WC:B Pr:1 Pr:2, 1/15/2015, 11:00:00 AM, Tone, , c",
                 "xWC:Q, 1/15/2015, 11:00:00 AM, Tone, , d"}));
    EXPECT_EQ(column(u"WC"_s), (QStringList{u"N1"_s, u"N1"_s, u"B"_s, u":Q"_s}));
    EXPECT_EQ(column(u"Cable"_s), (QStringList{u"12"_s, u"13"_s, u"13"_s, u"13"_s}));
    EXPECT_EQ(column(u"Pair"_s), (QStringList{u"7"_s, u"7"_s, u"2"_s, u"2"_s}));
}

TEST_F(IntakeTest, TheTestNameChoosesTheParser)
{
    // Both "POTS" names give type POTS, "Term VF Auto" gives VF-AT, and "DSL A-T POTS Auto" gives
    // DSL. "Term VF" keeps its name as the type, and none of its values are read.
    openLog(Log({"WC:N Ca:1 Pr:1, 1/14/2015, 8:00 AM, POTS, , T-G  1.0 VDC",
                 "WC:N Ca:1 Pr:2, 1/14/2015, 8:00 AM, POTS Auto, , Nm: 11 dBrnC",
                 "WC:N Ca:1 Pr:3, 1/14/2015, 8:00 AM, Term VF Auto, , Loss: 5.2 dB",
                 "WC:N Ca:1 Pr:4, 1/14/2015, 8:00 AM, DSL A-T POTS Auto, , Loss: 5.2 dB",
                 "WC:N Ca:1 Pr:5, 1/14/2015, 8:00 AM, Term VF, , Loss: 5.2 dB"}));
    EXPECT_EQ(column(u"TestType"_s), (QStringList{u"POTS"_s, u"POTS"_s, u"VF-AT"_s, u"DSL"_s, u"Term VF"_s}));
    EXPECT_EQ(column(u"NM"_s), (QStringList{u"<null>"_s, u"11 dBrnC"_s, u"<null>"_s, u"<null>"_s, u"<null>"_s}));
    EXPECT_EQ(column(u"Loss"_s), (QStringList{u"<null>"_s, u"<null>"_s, u"5.2 dB"_s, u"5.2 dB"_s, u"<null>"_s}));
}

TEST_F(IntakeTest, LongFieldsAreCutBeforeTheyAreRead)
{
    // The Info field is cut to 30 characters before it is read, so "Pr:99" beyond the cut never
    // counts. The measurement is cut to 30 characters with its star included.
    openLog(Log({"WC:N Ca:1 Pr:1 and more words beyond Pr:99, 1/14/2015, 8:00 AM, Tone, , "
                 "*1234567890123456789012345678901234567890"}));
    const QList<Row> lines = dataLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(Text(lines[0], u"Info"_s).size(), 30);
    EXPECT_EQ(Text(lines[0], u"Measurement"_s), u"*12345678901234567890123456789");
    EXPECT_EQ(column(u"Pair"_s), QStringList{u"1"_s});  // "Pr:99" was cut away
}

TEST_F(IntakeTest, DayFirstDatesFollowTheFormat)
{
    // With a day-first short date format, "14/1/2015" is 14 January, and "1:05:09 PM" becomes
    // 13:05:09.
    session.fmt.shortDateFormat = u"d/M/yyyy"_s;
    openLog(Log({"WC:N Ca:1 Pr:1, 14/1/2015, 1:05:09 PM, Tone, , a"}));
    EXPECT_EQ(column(u"TestDate"_s), QStringList{u"2015-01-14 13:05:09"_s});
}

TEST_F(IntakeTest, ARealisticDumpOfEveryKindEndsInOneRowPerTest)
{
    // The builder gives 60 tests here; the counts below are what it makes of each kind.
    const DumpBuilder dump = DumpBuilder::realistic(60, 3);
    session.logging = true;
    session.resultsLogPath = dir.filePath(u"realistic.csv"_s);
    deliverDump(dump.dump());
    ASSERT_EQ(results().size(), 60);
    QMap<QString, int> kinds;
    for (const QString& t : column(u"TestType"_s))
        ++kinds[t];
    EXPECT_EQ(kinds[u"DSL"_s], 5);
    EXPECT_EQ(kinds[u"VF-AT"_s], 5);
    EXPECT_EQ(kinds[u"POTS"_s], 20);
    EXPECT_EQ(kinds[u"Tone"_s] + kinds[u"Noise"_s] + kinds[u"Open Meter"_s] + kinds[u"Volt Meter"_s], 30);
    EXPECT_TRUE(ui.reports.isEmpty()) << ui.reports.value(0).toStdString();
    // The log the reply wrote reads back into the same rows.
    const QList<Row> fromDump = results();
    // The log written during the reply equals the builder's log, and reading it back must give the
    // same rows, values included.
    EXPECT_EQ(readFile(session.resultsLogPath), dump.log());
    openLog(dump.log());
    EXPECT_EQ(results(), fromDump);
}

// The grouping keeps the stored lines in memory within its budget, and reads them back from
// the store past it; either way the same tests come out.
class GroupingBudgetTest : public IntakeTest, public ::testing::WithParamInterface<qsizetype> {};

TEST_P(GroupingBudgetTest, GivesTheRowsOfTheWholeInMemoryGrouping)
{
    // The first delivery runs with the fixture's default budget and records the block of each
    // rowid from 1 to 60.
    const QByteArray dump = DumpBuilder::realistic(60, 3).dump();
    deliverDump(dump);
    const QList<Row> inMemory = results();
    QList<int> blocks;
    for (qint64 id = 1; id <= inMemory.size(); ++id)
        blocks << intake->testNumOfResult(id);
    ASSERT_EQ(inMemory.size(), 60);

    // Budget 0 makes the grouping read every line back from the store, while the larger budgets
    // keep some or all of the lines in memory.
    intake->setGroupingBudget(GetParam());
    deliverDump(dump);
    EXPECT_EQ(results(), inMemory);
    for (qint64 id = 1; id <= inMemory.size(); ++id)
        EXPECT_EQ(intake->testNumOfResult(id), blocks[id - 1]) << id;
    EXPECT_TRUE(ui.reports.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Budgets, GroupingBudgetTest, ::testing::Values(0, 2000, 20000));

// Lines are stored many at a time: a failure keeps every line before it, whatever the count.
class LinesBeforeAFailureTest : public IntakeTest, public ::testing::WithParamInterface<int> {};

TEST_P(LinesBeforeAFailureTest, AllStay)
{
    const int count = GetParam();
    QByteArray log = kHeader;
    for (int i = 0; i < count; ++i)
        log += QStringLiteral("WC:N1 Ca:12 Pr:%1, 1/14/2015, 10:23:45 AM, %2, , line %1\r\n")
                   .arg(i)
                   .arg(i % 3 == 0 ? u"Tone"_s : QString())
                   .toLatin1();
    // The pair and the date both fail here, and the line after it is never stored.
    log += "WC:N1 Ca:12 Pr:x, 13/14/2015, 10:23:45 AM, Tone, , bad\r\n";
    log += "WC:N1 Ca:12 Pr:9, 1/14/2015, 10:23:45 AM, Tone, , after\r\n";
    openLog(log);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, msg::kUnableToParseLog.toString());
    const QList<Row> lines = dataLines();
    // Every line before the failure is kept, whether or not the count fills whole batches.
    ASSERT_EQ(lines.size(), count);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(Text(lines[i], u"Measurement"_s), u"line "_s + QString::number(i));
        EXPECT_EQ(Text(lines[i], u"TestNum"_s), QString::number(i / 3 + 1));
    }
    EXPECT_TRUE(results().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Counts, LinesBeforeAFailureTest, ::testing::Values(1, 31, 32, 33, 70));

// A long log of DSL tests of four lines each, whose side cannot be read: each test reports a
// parse failure.
namespace {

QByteArray dslTests(int tests)
{
    QByteArray log = kHeader;
    for (int t = 0; t < tests; ++t) {
        log += QStringLiteral("WC:N1 Ca:12 Pr:%1, 1/14/2015, 10:23:45 AM, DSL A-T, , Side: x\r\n").arg(t + 1).toLatin1();
        for (int k = 1; k < 4; ++k)
            log += QStringLiteral("WC:N1 Ca:12 Pr:%1, 1/14/2015, 10:23:45 AM, , , line %2\r\n").arg(t + 1).arg(4 * t + k).toLatin1();
    }
    return log;
}

}  // namespace

TEST_F(IntakeTest, ALongLogGivesEveryLineAndOneRowAndOneReportPerTestInOrder)
{
    const int tests = 600;
    openLog(dslTests(tests));
    EXPECT_TRUE(ui.messages.isEmpty());
    // Four lines are stored per test, one row is stored per test, and one report per test is made,
    // in pair order.
    EXPECT_EQ(dataLines().size(), 4 * tests);
    ASSERT_EQ(results().size(), tests);
    ASSERT_EQ(ui.reports.size(), tests);
    for (int t = 0; t < tests; ++t)
        EXPECT_EQ(ui.reports[t], u"Unable to parse data item: \r\nWire Center: N1\r\nCable: 12\r\nPair: %1\r\nTest: Side:"_s.arg(t + 1));
    // No line comes before the first test name, so there is no block 0 and rowid n maps to block
    // n.
    for (qint64 id = 1; id <= tests; ++id)
        EXPECT_EQ(intake->testNumOfResult(id), int(id));
}

// Should storing the lines fail (a full disk), the grouping never begins, wherever the failure
// comes: the lines of the batches before the failing one stay, and no test row and no report.
class LinesStoreFailureTest : public IntakeTest, public ::testing::WithParamInterface<int> {};

TEST_P(LinesStoreFailureTest, LeavesNothingOfTheGrouping)
{
    const int tests = 600, failing = GetParam();
    // The trigger aborts the insert of the line whose measurement is "line failing", the way a
    // full disk would.
    dm->database.exec(QStringLiteral("CREATE TRIGGER FailingStore BEFORE INSERT ON DataLines "
                                   "WHEN NEW.Measurement = 'line %1' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END")
                        .arg(failing));
    // Integer division rounds down to the first line of the batch holding the failing line; that
    // whole batch is lost, and every earlier batch stays.
    const int stored = failing / store::DataLinesWriter::kBatchRows * store::DataLinesWriter::kBatchRows;
    auto expectNothingOfTheGrouping = [&] {
        const QList<Row> lines = dataLines();
        ASSERT_EQ(lines.size(), stored);
        if (stored > 0) {
            // The last kept line is the one just before the lost batch.
            EXPECT_EQ(Text(lines.last(), u"Measurement"_s), u"line %1"_s.arg(stored - 1));
        }
        EXPECT_TRUE(results().isEmpty());
        EXPECT_TRUE(ui.reports.isEmpty());
        EXPECT_EQ(intake->testNumOfResult(1), -1);
    };

    // Through a log file the failure is shown as the general parse message, and the list is still
    // loaded.
    openLog(dslTests(tests));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, msg::kUnableToParseLog.toString());
    EXPECT_EQ(ui.listLoads, QList<int>{2});
    expectNothingOfTheGrouping();

    // A download's lines: the failure goes to the caller, and the line buffer keeps them.
    ui.messages.clear();
    // Split on CR LF, the log ends in an empty last element, as the line buffer of a download
    // would.
    const QStringList lines = QString::fromLatin1(dslTests(tests)).split(u"\r\n"_s);
    session.replyLines = lines;
    store::Store::refill(dm->results);
    store::Store::refill(dm->dataLines);
    try {
        // Called directly, processResultLines throws the store's error to its caller instead of
        // showing a message.
        intake->processResultLines();
        ADD_FAILURE() << "no failure";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.message(), u"disk I/O error"_s);
    }
    // On failure the line buffer is left exactly as it was handed over.
    EXPECT_EQ(session.replyLines, lines);
    expectNothingOfTheGrouping();
}

// In the first batch of lines; further on; in the last batch.
INSTANTIATE_TEST_SUITE_P(Lines, LinesStoreFailureTest, ::testing::Values(5, 301, 2390));
