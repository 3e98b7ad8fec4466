// The settings file and the dated log names.

#include "app/IniFile.h"
#include "app/LogNames.h"
#include "app/Settings.h"
#include "core/Errors.h"

#include "support/StoreFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lx;
using namespace lx::app;
using namespace Qt::Literals::StringLiterals;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    // Every helper works on the same LXR.ini inside the fixture's own temporary folder, so the
    // IniFile under test and the helpers see the same bytes, and each test starts with an empty
    // folder.
    QString path() const { return dir.filePath(u"LXR.ini"_s); }
    void writeText(const QByteArray& text)
    {
        QFile f(path());
        // In a void helper a failed ASSERT_TRUE ends only this helper; the test records the
        // failure and goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // WriteOnly without the Text flag writes the bytes unchanged, so CR LF and non-ASCII bytes
        // reach the file exactly as given.
        f.write(text);
    }
    QByteArray readText()
    {
        QFile f(path());
        // A missing or unreadable file reads as an empty array, which no expected text matches.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(SettingsTest, FirstRunDefaultsAreWrittenInOrder)
{
    IniFile ini(path());
    EXPECT_FALSE(ini.exists());
    WriteDefaultSettings(ini, QRect(100, 50, 725, 645));
    // The written defaults set Logging and Close on Export to 1, while the read defaults in the
    // next test give false for both when the keys are absent.
    EXPECT_EQ(readText(), QByteArray("[Reporter]\r\nLeft=100\r\nTop=50\r\nWidth=725\r\nHeight=645\r\n"
                                     "Style=Aqua Light Slate\r\nDate Format=M/d/yyyy\r\nLogging=1\r\n"
                                     "Close on Export=1\r\n"));
    const ReporterSettings s = ReadSettings(ini, 0, 0);
    EXPECT_TRUE(s.logging);
    EXPECT_TRUE(s.closeOnExport);
}

TEST_F(SettingsTest, MissingOrMalformedKeysGiveTheReadDefaults)
{
    writeText("[Reporter]\r\n");
    // The two numbers are used only for a missing Left and Top, so here left is 37 and top is 12.
    ReporterSettings s = ReadSettings(IniFile(path()), 37, 12);
    EXPECT_EQ(s.left, 37);
    EXPECT_EQ(s.top, 12);
    EXPECT_EQ(s.width, 725);
    EXPECT_EQ(s.height, 645);
    EXPECT_EQ(s.style, u"Aqua Light Slate");
    EXPECT_EQ(s.dateFormat, u"M/d/yyyy");
    EXPECT_FALSE(s.logging);
    EXPECT_FALSE(s.closeOnExport);

    // The section name and the keys match regardless of case, spaces around "=" and the value are
    // trimmed, and lines may end in LF alone: "wide" is not a number and falls back to 725, while
    // " 700 " reads as 700.
    writeText("; edited by hand\n[reporter]\nwidth = wide\nHeight= 700 \nLogging=2\nClose on Export=x\n"
              "Date Format = yyyy-MM-dd\n");
    s = ReadSettings(IniFile(path()), 0, 0);
    EXPECT_EQ(s.width, 725);
    EXPECT_EQ(s.height, 700);
    EXPECT_TRUE(s.logging);  // any whole number but 0
    // "x" is not a whole number, so it reads as false, as if the key were absent.
    EXPECT_FALSE(s.closeOnExport);
    EXPECT_EQ(s.dateFormat, u"yyyy-MM-dd");
}

TEST_F(SettingsTest, WritingKeepsTheRestOfTheFile)
{
    writeText("; a comment\r\n[Other]\r\nKey=1\r\n\r\n[Reporter]\r\nDate Format=yyyy-MM-dd\r\nExtra=kept\r\n");
    IniFile ini(path());
    ReporterSettings s = ReadSettings(ini, 1, 2);
    WriteSettings(ini, s);
    // Keys already in the section keep their place and are not written twice; the missing keys are
    // added after "Extra" in the default order, with Left=1 and Top=2 taken from the read
    // arguments.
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(c.file);
        IniFile ini(path());
        const ReporterSettings first = ReadSettings(ini, 0, 0);
        EXPECT_EQ(first.style, c.style);
        // The first write may add the missing keys, so only the second pass must leave the bytes
        // unchanged.
        WriteSettings(ini, first);
        const QByteArray written = readText();
        const ReporterSettings again = ReadSettings(ini, 0, 0);
        EXPECT_EQ(again.style, c.style);
        WriteSettings(ini, again);
        EXPECT_EQ(readText(), written);
    }
}

TEST_F(SettingsTest, AFileThatCannotBeWrittenIsNamed)
{
    // The folders in this path do not exist, so the write has to fail.
    IniFile ini(dir.filePath(u"no/such/folder/LXR.ini"_s));
    try {
        ini.writeString(kSection, u"Left"_s, u"1"_s);
        // This is reached only if writeString returns without throwing.
        FAIL() << "no error";
    } catch (const LxError& e) {
        EXPECT_TRUE(e.message().contains(u"LXR.ini")) << e.what();
    }
}

TEST(LogNames, StampsFollowTheDateFormatAndTheSecondsSinceMidnight)
{
    Session s;
    s.strSavePath = u"W"_s;
    ManualClock clock(QDateTime(QDate(2015, 1, 14), QTime(0, 0, 5)));
    MakeLogFileNames(s, clock);
    // All three names share one stamp: the short date with "-" for "/", then the seconds since
    // midnight (00:00:05 gives 5).
    EXPECT_EQ(s.LXRLog, u"W/LXR-1-14-2015-5.csv");
    EXPECT_EQ(s.RAWLog, u"W/RAW-1-14-2015-5.log");
    EXPECT_EQ(s.EXPLog, u"W/LXII-Results-1-14-2015-5.xls");
    s.fmt.shortDateFormat = u"d/M/yyyy"_s;
    clock.set(QDateTime(QDate(2015, 1, 14), QTime(23, 59, 59)));
    MakeLogFileNames(s, clock);
    // With d/M/yyyy the date becomes 14-1-2015, and 23:59:59 gives 23*3600 + 59*60 + 59 = 86399.
    EXPECT_EQ(s.LXRLog, u"W/LXR-14-1-2015-86399.csv");
    s.strSavePath = u"E/"_s;  // after an export into another folder
    MakeLogFileNames(s, clock);
    // The folder and the name are joined with "/" without checking for a trailing one, so "E/"
    // gives a double slash.
    EXPECT_EQ(s.EXPLog, u"E//LXII-Results-14-1-2015-86399.xls");
}
