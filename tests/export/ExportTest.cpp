// The spreadsheet export: the store into a copy of the template, cell by cell; the workbooks
// saved are read back by xlrd.

#include "XlrdBook.h"

#include "core/Errors.h"
#include "export/Exporter.h"
#include "export/xls/DateSerial.h"
#include "link/ReplyText.h"
#include "link/ThresholdIntake.h"
#include "DumpBuilder.h"
#include "support/StoreFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

using namespace lx;
using namespace lx::testing;
using namespace Qt::Literals::StringLiterals;
using lx::xls::test::XlrdBook;
namespace xlrd = lx::xls::test::xlrd;

namespace {

class ExportTest : public StoreFixture {
protected:
    // Results of `tests` realistic tests, and the sample thresholds when asked.
    void fill(int tests, bool thresholds)
    {
        if (tests > 0)
            openLog(lx::sample::DumpBuilder::realistic(tests, 5).log());
        if (thresholds) {
            QFile f(QStringLiteral(LX_SAMPLE_THRESHOLDS));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            ThresholdIntake(session, *dm, ui).parseThresholds(prepareReply(f.readAll()).join(u"\r\n"_s) + u"\r\n"_s);
        }
    }
    // Exports into `path`.
    void exportToFile()
    {
        exporting::Exporter ex(QLocale::c(), session.fmt);
        ex.openTemplate();
        counts = exporting::fillWorkbook(ex, *dm);
        path = dir.filePath(u"out.xls"_s);
        ex.saveAs(path);
    }
    // Exports and reads the saved file back.
    XlrdBook exportAndRead()
    {
        exportToFile();
        return XlrdBook(path);
    }
    // The cell (sheet, row and column from 1) as xlrd describes it; empty where there is none.
    static QJsonObject at(const XlrdBook& b, int sheet, int row, int col) { return b.cell(sheet - 1, row - 1, col - 1); }
    static int typeAt(const XlrdBook& b, int sheet, int row, int col) { return at(b, sheet, row, col)[u"type"_s].toInt(); }
    static QString textAt(const XlrdBook& b, int sheet, int row, int col)
    {
        const QJsonObject c = at(b, sheet, row, col);
        return c.isEmpty() ? u"<none>"_s : c[u"value"_s].toString();
    }
    static double numberAt(const XlrdBook& b, int sheet, int row, int col)
    {
        return at(b, sheet, row, col)[u"value"_s].toDouble();
    }

    exporting::ExportCounts counts;
    QString path;
};

}  // namespace

TEST_F(ExportTest, ThreeHundredTestsFillResultsAndTheFirst255Pivoted)
{
    fill(300, false);
    const XlrdBook b = exportAndRead();
    EXPECT_EQ(counts.records, 300);
    EXPECT_EQ(counts.leftOut, 0);
    ASSERT_EQ(b.sheetCount(), 3);
    EXPECT_EQ(b.sheet(0)[u"name"_s].toString(), u"Results");
    EXPECT_EQ(b.lastUsedRow(0), 300);    // rows 2 to 301 (from 0: 1 to 300)
    EXPECT_EQ(b.lastUsedColumn(0), 60);  // 61 fields
    EXPECT_EQ(b.lastUsedColumn(1), 255); // column IV
    EXPECT_EQ(b.lastUsedRow(1), 60);
    EXPECT_EQ(textAt(b, 1, 1, 1), u"Test Date");
    EXPECT_EQ(textAt(b, 1, 1, 2), u"Equipment Serial #");
    EXPECT_EQ(textAt(b, 2, 61, 1), u"WB Noise G");
    // Record 255 is the last of the pivot: the same values on both sheets.
    for (int k = 1; k <= 61; ++k) {
        const QJsonObject row = at(b, 1, 256, k);
        const QJsonObject col = at(b, 2, k, 256);
        ASSERT_FALSE(row.isEmpty() || col.isEmpty()) << k;
        EXPECT_EQ(row[u"type"_s].toInt(), col[u"type"_s].toInt()) << k;
        EXPECT_TRUE(row[u"value"_s] == col[u"value"_s]) << k;
    }
    EXPECT_TRUE(b.sheet(0)[u"selected"_s].toBool());
    EXPECT_FALSE(b.sheet(1)[u"selected"_s].toBool());
}

TEST_F(ExportTest, CellsAreTypedByWhatTheyHold)
{
    openLog("h\r\nWC:N1 Ca:0070 Pr:7, 1/14/2015, 10:23:45 AM, POTS Auto, , Tip: 8458 ft\r\n");
    const XlrdBook b = exportAndRead();
    auto cellOf = [&](const QString& label) {
        for (int k = 1; k <= 61; ++k)
            if (textAt(b, 1, 1, k) == label)
                return at(b, 1, 2, k);
        return QJsonObject();
    };
    const QJsonObject pair = cellOf(u"Pair"_s);
    ASSERT_FALSE(pair.isEmpty());
    EXPECT_EQ(pair[u"type"_s].toInt(), xlrd::kNumber);
    EXPECT_EQ(pair[u"value"_s].toDouble(), 7);
    EXPECT_EQ(cellOf(u"Cable"_s)[u"type"_s].toInt(), xlrd::kNumber);  // "0070" reads as a number
    EXPECT_EQ(cellOf(u"Test Type"_s)[u"type"_s].toInt(), xlrd::kText);
    EXPECT_EQ(cellOf(u"Test Type"_s)[u"value"_s].toString(), u"POTS");
    EXPECT_EQ(cellOf(u"Distance T"_s)[u"value"_s].toString(), u" 8458 ft");  // text keeps its blanks
    const QJsonObject date = cellOf(u"Test Date"_s);
    ASSERT_EQ(date[u"type"_s].toInt(), xlrd::kDate);
    EXPECT_NEAR(date[u"value"_s].toDouble(), xls::dateTimeToSerial(QDateTime(QDate(2015, 1, 14), QTime(10, 23, 45))), 1e-6);
    // The short date and short time formats: no seconds, whatever the text held.
    EXPECT_EQ(date[u"format"_s].toString(), u"m/d/yyyy h:mm AM/PM"_s);
    // Null: the empty text leaves the cell blank, with its format.
    EXPECT_EQ(cellOf(u"Loss"_s)[u"type"_s].toInt(), xlrd::kBlank);
}

TEST_F(ExportTest, DateTimeCellsTakeTheShortFormatsInUse)
{
    session.fmt.shortDateFormat = u"d/M/yyyy"_s;
    session.fmt.shortTimeFormat = u"HH:mm"_s;
    openLog("h\r\nWC:N1 Ca:0070 Pr:7, 14/1/2015, 10:23:45 PM, POTS Auto, , Tip: 8458 ft\r\n");
    // The threshold sheet takes a date, a time and a date-time typed by hand.
    exporting::Exporter ex(QLocale::c(), session.fmt);
    ex.openTemplate();
    exporting::fillWorkbook(ex, *dm);
    ex.putExportCell(3, 2, 2, u"14/1/2015"_s);
    ex.putExportCell(3, 2, 3, u"10:23:45 PM"_s);
    ex.putExportCell(3, 2, 4, u"5/11/2015 8:08"_s);
    path = dir.filePath(u"formats.xls"_s);
    ex.saveAs(path);
    const XlrdBook b(path);
    auto formatAt = [&](int sheet, int row, int col) {
        const int type = typeAt(b, sheet, row, col);
        return type == xlrd::kNumber || type == xlrd::kDate ? at(b, sheet, row, col)[u"format"_s].toString()
                                                            : u"<not a number>"_s;
    };
    EXPECT_EQ(formatAt(1, 2, 1), u"d/m/yyyy hh:mm"_s);  // "Test Date" on both result sheets
    EXPECT_EQ(formatAt(2, 1, 2), u"d/m/yyyy hh:mm"_s);
    EXPECT_EQ(formatAt(3, 2, 2), u"d/m/yyyy"_s);
    EXPECT_EQ(formatAt(3, 2, 3), u"hh:mm"_s);
    EXPECT_EQ(formatAt(3, 2, 4), u"d/m/yyyy hh:mm"_s);
    EXPECT_NEAR(numberAt(b, 3, 2, 3), (22 * 60 + 23.75) / 1440.0, 1e-9);  // the value keeps its seconds
}

TEST_F(ExportTest, EachSheetHasItsBoldAlignmentAndBlackText)
{
    fill(3, true);
    const XlrdBook b = exportAndRead();
    struct Expect {
        int sheet, row, col;
        bool bold;
        xls::HAlign align;
    };
    const Expect cases[] = {
        {1, 1, 5, true, xls::HAlign::Centre},  {1, 2, 5, false, xls::HAlign::Centre},
        {2, 5, 1, true, xls::HAlign::Left},    {2, 5, 2, false, xls::HAlign::Left},
        {2, 1, 4, false, xls::HAlign::Left},   {3, 1, 1, true, xls::HAlign::Left},
        {3, 1, 3, true, xls::HAlign::Centre},  {3, 4, 1, true, xls::HAlign::Left},
        {3, 4, 2, false, xls::HAlign::Centre},
    };
    for (const Expect& e : cases) {
        const QJsonObject c = at(b, e.sheet, e.row, e.col);
        ASSERT_FALSE(c.isEmpty()) << e.sheet << "/" << e.row << "/" << e.col;
        EXPECT_EQ(c[u"bold"_s].toBool(), e.bold) << e.sheet << "/" << e.row << "/" << e.col;
        EXPECT_EQ(c[u"halign"_s].toInt(), int(e.align)) << e.sheet << "/" << e.row << "/" << e.col;
        EXPECT_EQ(c[u"colour"_s].toInt(), 8);
        EXPECT_EQ(c[u"font"_s].toString(), u"Calibri");
    }
}

TEST_F(ExportTest, NoResultsButThresholds)
{
    fill(0, true);
    const XlrdBook b = exportAndRead();
    EXPECT_EQ(counts.records, 0);
    EXPECT_EQ(counts.thresholds, 27);
    EXPECT_EQ(b.lastUsedRow(0), 0);  // the header row alone
    EXPECT_EQ(b.lastUsedColumn(0), 60);
    EXPECT_EQ(b.lastUsedColumn(1), 0);  // the label column alone
    EXPECT_EQ(b.lastUsedRow(1), 60);
    const QStringList header{textAt(b, 3, 1, 1), textAt(b, 3, 1, 2), textAt(b, 3, 1, 3), textAt(b, 3, 1, 4)};
    EXPECT_EQ(header, (QStringList{u"Threshold"_s, u"Setting"_s, u"Range High"_s, u"Range Low"_s}));
    EXPECT_EQ(textAt(b, 3, 2, 1), u"Threshold DC Volts T-G - Max");
    EXPECT_EQ(numberAt(b, 3, 2, 2), 3);
    EXPECT_EQ(textAt(b, 3, 1, 5), u"<none>");  // no Thresh_ID
    // The template's widths stay on the threshold sheet.
    EXPECT_EQ(b.sheet(2)[u"widths"_s].toObject()[u"0"_s].toInt(), 9289);
}

TEST_F(ExportTest, TestsBeyondTheSheetsRowsAreLeftOutAndCounted)
{
    fill(5, false);
    exporting::Exporter ex(QLocale::c(), session.fmt);
    ex.openTemplate();
    const exporting::ExportCounts c = exporting::fillWorkbook(ex, *dm, 3);
    EXPECT_EQ(c.records, 3);
    EXPECT_EQ(c.leftOut, 2);
    EXPECT_EQ(exporting::leftOutMessage(c),
              u"The workbook holds the first 3 of 5 test results: a sheet of an Excel 97-2003 workbook has room "
              u"for no more. The other 2 were left out.");
    path = dir.filePath(u"limited.xls"_s);
    ex.saveAs(path);
    const XlrdBook b(path);
    EXPECT_EQ(b.lastUsedRow(0), 3);
    EXPECT_EQ(b.lastUsedColumn(1), 3);
}

TEST_F(ExportTest, AFileThatCannotBeWrittenIsNamed)
{
    fill(2, false);
    exporting::Exporter ex(QLocale::c(), session.fmt);
    ex.openTemplate();
    exporting::fillWorkbook(ex, *dm);
    const QString bad = dir.filePath(u"no/such/folder/out.xls"_s);
    try {
        ex.saveAs(bad);
        FAIL() << "no error";
    } catch (const LxError& e) {
        EXPECT_TRUE(e.message().contains(u"out.xls")) << e.what();
    }
    EXPECT_FALSE(QFile::exists(bad));
}

// ---- Saving onto what the path names --------------------------------------------------

class ExportSaveTest : public ExportTest {
protected:
    // A filled workbook, ready to save.
    void SetUp() override
    {
        ExportTest::SetUp();
        fill(3, false);
        ex.openTemplate();
        exporting::fillWorkbook(ex, *dm);
    }
    // The message saveAs fails with; empty when it succeeds.
    QString saveFailure(const QString& target)
    {
        try {
            ex.saveAs(target);
        } catch (const LxError& e) {
            return e.message();
        }
        return {};
    }
    // What the workbook's file holds when saved as a new regular file.
    QByteArray savedBytes()
    {
        QTemporaryDir elsewhere;
        const QString plain = elsewhere.filePath(u"plain.xls"_s);
        ex.saveAs(plain);
        return fileBytes(plain);
    }
    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList folderEntries() const
    {
        QStringList names = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

    exporting::Exporter ex{QLocale::c(), session.fmt};
};

#ifndef _WIN32
// Reads a pipe to its end in a thread of its own while the test writes into it.
class PipeReader {
public:
    explicit PipeReader(int fd) : m_thread([this, fd] { run(fd); }) {}
    QByteArray bytes()
    {
        m_thread.join();
        return m_bytes;
    }

private:
    // A FIFO opened without blocking reads as ended until a writer comes: wait up to 10 s for
    // the first bytes.
    void run(int fd)
    {
        char buffer[65536];
        for (int waited = 0; waited < 1000;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                m_bytes.append(buffer, n);
            } else if (n == 0 && !m_bytes.isEmpty()) {
                break;
            } else if (n == 0 || errno == EAGAIN) {
                ++waited;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            } else if (errno != EINTR) {
                break;
            }
        }
        ::close(fd);
    }

    QByteArray m_bytes;
    std::thread m_thread;
};
#endif

TEST_F(ExportSaveTest, ASymbolicLinkStaysAndTheFileItNamesIsReplaced)
{
#ifdef _WIN32
    GTEST_SKIP() << "QFile::link makes a shell shortcut on Windows, not a link the file system follows";
#endif
    const QString real = writeFile(u"real.xls"_s, "an older file");
    const QString link = dir.filePath(u"link.xls"_s);
    ASSERT_TRUE(QFile::link(real, link));
    ex.saveAs(link);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
    EXPECT_TRUE(fileBytes(real) == savedBytes());
    EXPECT_EQ(folderEntries(), (QStringList{u"LXR.abs"_s, u"link.xls"_s, u"real.xls"_s, u"test.csv"_s}));
}

TEST_F(ExportSaveTest, ANamedPipeIsWrittenIntoNotReplaced)
{
#ifdef _WIN32
    GTEST_SKIP() << "needs a named pipe, which Windows gives no program among its files";
#else
    const QString fifo = dir.filePath(u"fifo.xls"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    PipeReader reader(fd);
    const QString failure = saveFailure(fifo);
    const QByteArray bytes = reader.bytes();
    EXPECT_EQ(failure, u""_s);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was replaced";
    EXPECT_TRUE(bytes == savedBytes());
#endif
}

TEST_F(ExportSaveTest, StandardOutputThatIsAPipeIsWrittenInto)
{
#ifdef _WIN32
    GTEST_SKIP() << "needs a named pipe, which Windows gives no program among its files";
#else
    // /dev/stdout is a link to /proc/self/fd/1; a pipe's write end stands in for it here.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    PipeReader reader(ends[0]);
    const QString failure = saveFailure(u"/proc/self/fd/%1"_s.arg(ends[1]));
    ::close(ends[1]);
    EXPECT_EQ(failure, u""_s);
    EXPECT_TRUE(reader.bytes() == savedBytes());
#endif
}

TEST_F(ExportSaveTest, AFolderIsRefusedAndNamed)
{
    const QString folder = dir.filePath(u"folder.xls"_s);
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_EQ(saveFailure(folder),
              u"Cannot save the workbook \"%1\": it is a folder"_s.arg(QDir::toNativeSeparators(folder)));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(ExportSaveTest, AFullDeviceIsSaidToBeFull)
{
#ifdef _WIN32
    GTEST_SKIP() << "needs a full device (/dev/full), which Windows has not";
#else
    // A node of the full device (1, 7) of our own where we may make one (as root), so that a
    // save that replaced device nodes could not harm the system's /dev/full; /dev/full itself
    // otherwise, which no one else may replace.
    QString full = dir.filePath(u"full"_s);
    if (::mknod(QFile::encodeName(full).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        full = u"/dev/full"_s;
    struct stat st {};
    if (::stat(QFile::encodeName(full).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        GTEST_SKIP() << "no full device";
    EXPECT_EQ(saveFailure(full), u"Cannot save the workbook \"%1\": the disk is full"_s.arg(full));
    ASSERT_EQ(::stat(QFile::encodeName(full).constData(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device node was replaced";
#endif
}

TEST_F(ExportTest, AnIndependentReaderAgrees)
{
    if (!QFile::exists(u"/usr/bin/python3"_s))
        GTEST_SKIP() << "no /usr/bin/python3";
    fill(25, true);
    exportToFile();
    // What the store holds, as the batch tool would print it, for the reader to compare with.
    QJsonArray rows;
    dm->exportView.close();
    for (dm->exportView.open(); !dm->exportView.eof(); dm->exportView.next()) {
        QJsonObject r;
        for (int k = 0; k < dm->exportView.fieldCount(); ++k)
            r.insert(dm->exportView.fields()[k].label, dm->exportView.asText(k));
        rows.append(r);
    }
    QJsonArray labels;
    for (const auto& f : dm->exportView.fields())
        labels.append(f.label);
    QJsonArray thresholds;
    auto& t = dm->thresholds;
    for (t.first(); !t.eof(); t.next())
        thresholds.append(QJsonArray{t.asText(1), t.asText(2), t.asText(3), t.asText(4)});
    const QString expected = writeFile(u"expected.json"_s,
                                       QJsonDocument(QJsonObject{{u"labels"_s, labels}, {u"rows"_s, rows},
                                                                 {u"thresholds"_s, thresholds}})
                                           .toJson());
    QProcess p;
    p.start(u"/usr/bin/python3"_s, {QStringLiteral(LX_EXPORT_TEST_DIR "/check_export.py"), xls::test::pythonPath(path),
                                    xls::test::pythonPath(expected)});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
    if (p.exitCode() == 77)
        GTEST_SKIP() << out.constData();
    EXPECT_EQ(p.exitCode(), 0) << out.constData();
}

TEST_F(ExportTest, TheSampleWorkbookReadsAsItAlwaysHas)
{
    if (!QFile::exists(u"/usr/bin/python3"_s))
        GTEST_SKIP() << "no /usr/bin/python3";
    // Every cell's kind, value and format, the widths, panes and page settings, against a
    // description kept on file; how the cells are laid out in records does not count.
    fill(25, true);
    exportToFile();
    QProcess p;
    p.start(u"/usr/bin/python3"_s, {QStringLiteral(LX_EXPORT_TEST_DIR "/compare_workbooks.py"), u"check"_s, path,
                                    QStringLiteral(LX_EXPORT_TEST_DIR "/data/realistic-25.expected.txt")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
    if (p.exitCode() == 77)
        GTEST_SKIP() << out.constData();
    EXPECT_EQ(p.exitCode(), 0) << out.constData();
}
