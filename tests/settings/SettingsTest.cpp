// The settings file and the dated log names.

#include "core/Codec.h"
#include "core/Errors.h"
#include "core/RecordingUserInterface.h"
#include "settings/IniFile.h"
#include "settings/LogNames.h"
#include "settings/Settings.h"
#include "settings/WorkFolder.h"

#include "support/StoreFixture.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

using namespace lx;
using namespace lx::settings;
using namespace Qt::Literals::StringLiterals;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(u"LXR.ini"_s); }
    void writeText(const QByteArray& text)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray readText()
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(SettingsTest, FirstRunDefaultsAreWrittenInOrder)
{
    IniFile ini(path());
    EXPECT_FALSE(ini.exists());
    writeDefaultSettings(ini, QRect(100, 50, 725, 645));
    EXPECT_FALSE(ini.exists());  // edits stay in memory until the file is saved
    ini.save();
    EXPECT_EQ(readText(), QByteArray("[Reporter]\r\nLeft=100\r\nTop=50\r\nWidth=725\r\nHeight=645\r\n"
                                     "Style=Aqua Light Slate\r\nDate Format=M/d/yyyy\r\nLogging=1\r\n"
                                     "Close on Export=1\r\n"));
    const ReporterSettings s = readSettings(ini, 0, 0);
    EXPECT_TRUE(s.logging);
    EXPECT_TRUE(s.closeOnExport);
}

TEST_F(SettingsTest, TheLayoutSectionReadsOnlyWholeLists)
{
    struct Case {
        const char* splitter;
        const char* columns;
        QList<int> splitterRead;
        QList<int> columnsRead;
    };
    const Case cases[] = {
        {"318, 212", "0,150,0,0,0,0,0", {318, 212}, {0, 150, 0, 0, 0, 0, 0}},
        {"318", "0,150,0,0,0,0", {}, {}},                 // too few
        {"318,212,5", "0,150,0,0,0,0,0,0", {}, {}},       // too many
        {"0,212", "0,-150,0,0,0,0,0", {}, {}},            // a height of 0, a width below 0
        {"tall,212", "0,150,0,0,0,wide,0", {}, {}},       // not numbers
        {"", "", {}, {}},
    };
    for (const Case& c : cases) {
        writeText(QByteArray("[Reporter]\r\nLeft=1\r\n[Layout]\r\nResults Splitter=") + c.splitter
                  + "\r\nResults Column Widths=" + c.columns + "\r\n");
        const LayoutSettings s = readLayoutSettings(IniFile(path()));
        EXPECT_EQ(s.resultsSplitter, c.splitterRead) << c.splitter;
        EXPECT_EQ(s.resultsColumnWidths, c.columnsRead) << c.columns;
    }
    // Written in a section of its own; empty lists are left out.
    writeText("[Reporter]\r\nLeft=1\r\n");
    IniFile ini(path());
    writeLayoutSettings(ini, LayoutSettings{{300, 200}, {}});
    ini.save();
    EXPECT_EQ(readText(), QByteArray("[Reporter]\r\nLeft=1\r\n\r\n[Layout]\r\nResults Splitter=300,200\r\n"));
}

// The recent logs and the port that last answered each have a section of their own, written
// only when there is something in it: the list's gaps close up, a shorter list empties the keys
// after it, and nothing to keep leaves a file without the sections as it was.
TEST_F(SettingsTest, TheRecentLogsAndTheLastPortAreWrittenOnlyWhenKnown)
{
    const QByteArray plain = "[Reporter]\r\nLeft=1\r\n";
    writeText(plain);
    IniFile untouched(path());
    writeRecentLogs(untouched, {});
    writeLastAnsweredPort(untouched, QString());
    EXPECT_FALSE(untouched.modified());
    EXPECT_TRUE(readRecentLogs(untouched).isEmpty());

    writeText(plain + "[Recent Logs]\r\nFile1=/logs/a.csv\r\nFile2=\r\nFile4=/logs/b b.csv\r\nFile9=/logs/x.csv\r\n");
    IniFile ini(path());
    EXPECT_EQ(readRecentLogs(ini), (QStringList{u"/logs/a.csv"_s, u"/logs/b b.csv"_s}));
    writeRecentLogs(ini, {u"/logs/c.csv"_s});
    writeLastAnsweredPort(ini, u"ttyUSB0"_s);
    ini.save();
    EXPECT_EQ(readText(), plain + "[Recent Logs]\r\nFile1=" + QDir::toNativeSeparators(u"/logs/c.csv"_s).toUtf8()
                              + "\r\nFile2=\r\nFile4=\r\nFile9=/logs/x.csv\r\n\r\n[Port]\r\nLast Answered=ttyUSB0\r\n");
    EXPECT_EQ(readRecentLogs(IniFile(path())), QStringList{u"/logs/c.csv"_s});
    EXPECT_EQ(readLastAnsweredPort(IniFile(path())), u"ttyUSB0");

    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << u"/logs/%1.csv"_s.arg(i);
    IniFile full(path());
    writeRecentLogs(full, ten);
    EXPECT_EQ(readRecentLogs(full), ten.mid(0, kRecentLogCount));
}

TEST_F(SettingsTest, MissingOrMalformedKeysGiveTheReadDefaults)
{
    writeText("[Reporter]\r\n");
    ReporterSettings s = readSettings(IniFile(path()), 37, 12);
    EXPECT_EQ(s.left, 37);
    EXPECT_EQ(s.top, 12);
    EXPECT_EQ(s.width, 725);
    EXPECT_EQ(s.height, 645);
    EXPECT_EQ(s.style, u"Aqua Light Slate");
    EXPECT_EQ(s.dateFormat, u"M/d/yyyy");
    EXPECT_FALSE(s.logging);
    EXPECT_FALSE(s.closeOnExport);

    writeText("; edited by hand\n[reporter]\nwidth = wide\nHeight= 700 \nLogging=2\nClose on Export=x\n"
              "Date Format = yyyy-MM-dd\n");
    s = readSettings(IniFile(path()), 0, 0);
    EXPECT_EQ(s.width, 725);
    EXPECT_EQ(s.height, 700);
    EXPECT_TRUE(s.logging);  // any whole number but 0
    EXPECT_FALSE(s.closeOnExport);
    EXPECT_EQ(s.dateFormat, u"yyyy-MM-dd");
}

TEST_F(SettingsTest, WritingKeepsTheRestOfTheFile)
{
    writeText("; a comment\r\n[Other]\r\nKey=1\r\n\r\n[Reporter]\r\nDate Format=yyyy-MM-dd\r\nExtra=kept\r\n");
    IniFile ini(path());
    ReporterSettings s = readSettings(ini, 1, 2);
    writeSettings(ini, s);
    ini.save();
    EXPECT_EQ(readText(), QByteArray("; a comment\r\n[Other]\r\nKey=1\r\n\r\n[Reporter]\r\nDate Format=yyyy-MM-dd\r\n"
                                     "Extra=kept\r\nLeft=1\r\nTop=2\r\nWidth=725\r\nHeight=645\r\n"
                                     "Style=Aqua Light Slate\r\nLogging=0\r\nClose on Export=0\r\n"));
}

// Characters beyond ASCII, in the settings' values and in the lines around them, read back as
// they were written, and writing the same settings again leaves the file as it is. A file read
// as Windows-1252 but written back as UTF-8 without a mark came back changed, and its non-ASCII
// bytes doubled on every write (eight writes at every close).
TEST_F(SettingsTest, TextBeyondAsciiSurvivesEveryClose)
{
    const struct {
        const char* what;
        QByteArray file;
        QString style;
    } cases[] = {
        {"Windows-1252 file", "; Param\xe8tres \xfe\r\n[Reporter]\r\nStyle=Caf\xe9 \x95 Noir\r\n", u"Caf\u00e9 \u2022 Noir"_s},
        {"UTF-8 file with a mark", "\xef\xbb\xbf[Reporter]\r\nStyle=\xe6\x97\xa5\xe6\x9c\xac \xc3\xa9\r\n", u"\u65e5\u672c \u00e9"_s},
        // The one byte that was not UTF-8 sits in a value the program replaces: once written,
        // the rest of the file is valid UTF-8, and the next start read "Caf\u00c3\u00a9" as "Caf\u00e9".
        {"Windows-1252 file that becomes UTF-8", "; caf\xc3\xa9\r\n[Reporter]\r\nStyle=Caf\xc3\xa9\r\nLogging=\xff\r\n",
         u"Caf\u00c3\u00a9"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(c.file);
        IniFile ini(path());
        const ReporterSettings first = readSettings(ini, 0, 0);
        EXPECT_EQ(first.style, c.style);
        writeSettings(ini, first);
        ini.save();
        const QByteArray written = readText();
        IniFile reread(path());
        const ReporterSettings again = readSettings(reread, 0, 0);
        EXPECT_EQ(again.style, c.style);
        EXPECT_EQ(written.left(7), c.file.left(7));  // the hand-written first line as it was
        writeSettings(reread, again);
        reread.save();
        EXPECT_EQ(readText(), written);
    }
}

TEST_F(SettingsTest, AFileThatCannotBeWrittenIsNamed)
{
    IniFile ini(dir.filePath(u"no/such/folder/LXR.ini"_s));
    try {
        ini.writeString(kSection, u"Left"_s, u"1"_s);
        ini.save();
        FAIL() << "no error";
    } catch (const LxError& e) {
        EXPECT_TRUE(e.message().contains(u"LXR.ini")) << e.what();
    }
}

// A file a person wrote: text outside ASCII in a comment, in an unknown key of the program's
// section and in another section; blanks around "="; LF and CR LF line ends; no line end
// after the last line. "Close on Export" is missing, so the program adds it.
const QString kHandWritten = u"; R\u00e9glages du testeur \u2013 \u00e9crits \u00e0 la main\r\n"
                             "[Reporter]\r\n"
                             "Left=10\r\n"
                             "Top = 20\n"
                             "Width=725\r\n"
                             "Height=645\r\n"
                             "Style=Aqua Light Slate\r\n"
                             "Date Format=M/d/yyyy\r\n"
                             "Logging=1\r\n"
                             "Technicien=J\u00e9r\u00f4me \u20ac \r\n"
                             "\r\n"
                             "[Autre]\r\n"
                             "cl\u00e9=valeur \u00fc\n"
                             "; fin"_s;

QByteArray encoded(const QString& text, const char* encoding)
{
    QStringEncoder enc(encoding);
    QByteArray bytes = enc.encode(text);
    return bytes;
}

struct EncodingCase {
    const char* name;
    QByteArray (*encode)(const QString& text);
    IniFile::Encoding encoding;  // as the file is read and written
    bool bom;
};

const EncodingCase kEncodingCases[] = {
    // Qt has no windows-1252 encoder of its own where it is built without ICU (Windows).
    {"Windows1252", [](const QString& t) { return encodeCp1252(t); }, IniFile::Encoding::Windows1252, false},
    {"Utf8", [](const QString& t) { return encoded(t, "UTF-8"); }, IniFile::Encoding::Utf8, false},
    {"Utf8WithMark", [](const QString& t) { return "\xEF\xBB\xBF" + encoded(t, "UTF-8"); }, IniFile::Encoding::Utf8, true},
    {"Utf16WithMark", [](const QString& t) { return "\xFF\xFE" + encoded(t, "UTF-16LE"); }, IniFile::Encoding::Utf16LE, true},
    // A UTF-16 file cut short or damaged (a lone surrogate in the comment, an odd last byte):
    // still UTF-16, and the damage comes back as it was. Read as one byte per character, it
    // came back in another encoding after the first write and changed again at every close.
    {"Utf16Damaged",
     [](const QString& t) {
         return "\xFF\xFE" + encoded(QString(t).replace(u"; fin"_s, u"; f"_s), "UTF-16LE") + "\x00\xD8n\x00\x07";
     },
     IniFile::Encoding::Utf16LE, true},
    // UTF-8 with one byte another tool wrote in its code page: not UTF-8, so one byte per
    // character, and neither the stray byte nor the UTF-8 around it changes.
    {"MixedBytes", [](const QString& t) { return encoded(t, "UTF-8").replace("; fin", "; f\xFCn"); },
     IniFile::Encoding::Windows1252, false},
};

class HandWrittenFile : public SettingsTest, public ::testing::WithParamInterface<EncodingCase> {
protected:
    // One run of the program as start-up and close do it: read, change, write once.
    void run(int left, const QString& dateFormat)
    {
        IniFile ini(path());
        ReporterSettings s = loadSettings(ini, QRect(0, 0, 725, 645));
        EXPECT_EQ(ini.encoding(), GetParam().encoding);
        EXPECT_EQ(ini.hasByteOrderMark(), GetParam().bom);
        s.left = left;
        s.dateFormat = dateFormat;
        writeSettings(ini, s);
        ini.save();
    }
};

TEST_P(HandWrittenFile, ComesBackByteForByteApartFromTheProgramsKeys)
{
    const auto encode = GetParam().encode;
    writeText(encode(kHandWritten));
    // The added key follows the section's last key and takes the file's first line end.
    const QString withAddedKey =
        QString(kHandWritten).replace(u"\u20ac \r\n"_s, u"\u20ac \r\nClose on Export=0\r\n"_s);

    run(30, u"d/M/yyyy"_s);
    EXPECT_EQ(readText(), encode(QString(withAddedKey)
                                     .replace(u"Left=10"_s, u"Left=30"_s)
                                     .replace(u"Date Format=M/d/yyyy"_s, u"Date Format=d/M/yyyy"_s)));
    run(10, u"M/d/yyyy"_s);
    EXPECT_EQ(readText(), encode(withAddedKey));
    run(10, u"M/d/yyyy"_s);  // nothing changes, nothing grows
    EXPECT_EQ(readText(), encode(withAddedKey));
}

INSTANTIATE_TEST_SUITE_P(Encodings, HandWrittenFile, ::testing::ValuesIn(kEncodingCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(SettingsTest, ValuesOutsideAsciiAreWrittenInTheFilesEncoding)
{
    writeText("[Reporter]\n");
    IniFile ascii(path());  // plain ASCII reads as UTF-8
    ascii.writeString(kSection, u"Date Format"_s, u"d.M.yyyy \u00e9"_s);
    ascii.save();
    EXPECT_EQ(readText(), QByteArray("[Reporter]\nDate Format=d.M.yyyy \xC3\xA9\n"));

    writeText("; \xE9\r\n[Reporter]\r\n");
    IniFile cp1252(path());
    cp1252.writeString(kSection, u"Date Format"_s, u"d.M.yyyy \u00e9"_s);
    cp1252.save();
    EXPECT_EQ(readText(), QByteArray("; \xE9\r\n[Reporter]\r\nDate Format=d.M.yyyy \xE9\r\n"));
}

TEST_F(SettingsTest, AnExistingKeyKeepsItsSpellingAndPlace)
{
    writeText("[reporter]\r\n  width =  800  \r\nOther=1\r\n[Reporter]\r\nWidth=1\r\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readInteger(kSection, u"Width"_s, 0), 800);  // the first one counts
    ini.writeInteger(kSection, u"Width"_s, 900);
    ini.writeInteger(kSection, u"Height"_s, 700);
    ini.writeString(u"Layout"_s, u"Splitter"_s, u"3,2"_s);
    ini.save();
    EXPECT_EQ(readText(), QByteArray("[reporter]\r\n  width =  900\r\nOther=1\r\nHeight=700\r\n[Reporter]\r\nWidth=1\r\n"
                                     "\r\n[Layout]\r\nSplitter=3,2\r\n"));
}

TEST_F(SettingsTest, EditsStayInMemoryUntilOneSave)
{
    writeText("[Reporter]\nLeft=1\n");
    IniFile ini(path());
    ini.writeInteger(kSection, u"Left"_s, 1);
    EXPECT_FALSE(ini.modified());  // the same value changes nothing
    writeSettings(ini, ReporterSettings());
    EXPECT_TRUE(ini.modified());
    EXPECT_EQ(readText(), QByteArray("[Reporter]\nLeft=1\n"));
    ini.save();
    EXPECT_FALSE(ini.modified());
    EXPECT_EQ(readText(), ini.bytes());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"LXR.ini"_s});  // no temporary file left
}

// Makes the folder refuse new entries, as a full or protected disk would, for as long as the
// object lives: by its permissions, or, for a user the permissions do not stop, by the file
// system's immutable flag.
class LockedFolder {
public:
    explicit LockedFolder(const QString& path) : m_path(path)
    {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        if (refusesNewFiles())
            return;
#ifdef Q_OS_LINUX
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            m_immutable = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            ::close(fd);
#endif
    }
    ~LockedFolder()
    {
#ifdef Q_OS_LINUX
        if (m_immutable) {
            const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0)
                ::close(fd);
        }
#endif
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool refusesNewFiles() const
    {
        QFile probe(m_path + u"/probe"_s);
        if (!probe.open(QIODevice::WriteOnly))
            return true;
        probe.remove();
        return false;
    }

private:
    QString m_path;
    bool m_immutable = false;
};

TEST_F(SettingsTest, AFailedSaveLeavesTheOldFileAsItWas)
{
    const QByteArray before("; mine\r\n[Reporter]\r\nLeft=5\r\n");
    writeText(before);
    IniFile ini(path());
    ini.writeInteger(kSection, u"Left"_s, 6);
    {
        LockedFolder locked(dir.path());
        if (!locked.refusesNewFiles())
            GTEST_SKIP() << "the folder cannot be locked here";
        try {
            ini.save();
            FAIL() << "no error";
        } catch (const LxError& e) {
            EXPECT_TRUE(e.message().contains(u"LXR.ini")) << e.what();
        }
    }
    EXPECT_EQ(readText(), before);
    EXPECT_TRUE(ini.modified());
    ini.save();  // and works once the folder takes files again
    EXPECT_EQ(readText(), QByteArray("; mine\r\n[Reporter]\r\nLeft=6\r\n"));
}

// A working folder that takes no new file: the first-run defaults cannot be written. Start-up
// says so once and goes on with them; nothing is written at close.
TEST_F(SettingsTest, ASettingsFileThatCannotBeMadeIsSaidOnceAndTheDefaultsServe)
{
    const WorkFolder folder(dir.path());
    ASSERT_TRUE(folder.isWorkingFolder());
    LockedFolder locked(dir.path());
    if (!locked.refusesNewFiles())
        GTEST_SKIP() << "the folder cannot be locked here";
    RecordingUserInterface ui;
    const StartupSettings opened = openSettings(folder, QRect(3, 4, 725, 645), ui);
    EXPECT_EQ(opened.file, nullptr);
    EXPECT_EQ(opened.values.left, 3);
    EXPECT_TRUE(opened.values.logging);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].kind, MsgKind::Error);
    EXPECT_TRUE(ui.messages[0].text.contains(u"LXR.ini")) << ui.messages[0].text.toStdString();
}

TEST(LogNames, StampsFollowTheDateFormatAndTheSecondsSinceMidnight)
{
    Session s;
    s.workFolder = u"W"_s;
    ManualClock clock(QDateTime(QDate(2015, 1, 14), QTime(0, 0, 5)));
    makeLogFileNames(s, clock);
    EXPECT_EQ(s.resultsLogPath, u"W/LXR-1-14-2015-5.csv");
    EXPECT_EQ(s.rawLogPath, u"W/RAW-1-14-2015-5.log");
    EXPECT_EQ(s.exportPath, u"W/LXII-Results-1-14-2015-5.xls");
    s.fmt.shortDateFormat = u"d/M/yyyy"_s;
    clock.set(QDateTime(QDate(2015, 1, 14), QTime(23, 59, 59)));
    makeLogFileNames(s, clock);
    EXPECT_EQ(s.resultsLogPath, u"W/LXR-14-1-2015-86399.csv");
    s.workFolder = u"E/"_s;  // after an export into another folder
    makeLogFileNames(s, clock);
    EXPECT_EQ(s.exportPath, u"E//LXII-Results-14-1-2015-86399.xls");
}
