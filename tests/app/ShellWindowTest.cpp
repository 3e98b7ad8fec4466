// The application shell around the real main window on the offscreen platform: the settings
// file across runs, where the window opens, and a working folder that cannot be made.

#include "support/WindowProbe.h"
#include "app/MainWindow.h"
#include "core/Codec.h"
#include "control/SessionController.h"
#include "DumpBuilder.h"
#include "store/Store.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScreen>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace lx;
using namespace lx::app;
using namespace Qt::Literals::StringLiterals;

namespace {

class ShellWindowTest : public ::testing::Test {
protected:
    void TearDown() override { stop(); }

    // One run up to the end of the deferred start-up.
    void start(const QString& workFolder)
    {
        MainOptions o;
        o.workFolder = workFolder;
        o.debugging = false;
        o.helpFolder = dir.path();
        o.systemPorts = [] { return QStringList(); };
        o.messageHandler = [this](MsgKind kind, const QString& text, MsgButtons) {
            messages.append({kind, text});
            return MsgAnswer::Ok;
        };
        o.openLogHandler = [this](const QString& folder) {
            dialogFolder = folder;
            return nextLog;
        };
        o.saveExportHandler = [this](const QString& folder, const QString&) {
            dialogFolder = folder;
            return nextExport;
        };
        win = std::make_unique<MainWindow>(o);
        ctl = std::make_unique<control::SessionController>(*win, win->clock());
        win->setController(ctl.get());
        win->show();
        win->deferredStartUp();
    }
    void start() { start(dir.path()); }
    // Closes the window as the user would, which writes the settings.
    void stop()
    {
        if (win && win->isVisible())
            win->close();
        ctl.reset();
        win.reset();
    }
    QString iniPath() const { return dir.filePath(u"LXR.ini"_s); }
    QByteArray iniBytes() const
    {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeIni(const QByteArray& bytes)
    {
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir;
    // The window's widgets, by name.
    template <typename T>
    T* child(const char* name) const { return lx::testing::Child<T>(win.get(), name); }
    QAction* action(const char* name) const { return child<QAction>(name); }
    Session& session() const { return win->controller().session(); }

    std::unique_ptr<MainWindow> win;
    std::unique_ptr<control::SessionController> ctl;
    QList<QPair<MsgKind, QString>> messages;
    QString dialogFolder;
    QString nextLog;
    QString nextExport;
};

// A settings file a person wrote, with text outside ASCII in a comment, in a value of the
// program's own section and in another section. Only "Date Format" is the program's to change.
const QString kHandWritten = u"; R\u00e9glages du testeur \u2013 \u00e9crits \u00e0 la main\r\n"
                             "[Reporter]\r\n"
                             "Left=40\r\n"
                             "Top = 30\n"
                             "Width=725\r\n"
                             "Height=645\r\n"
                             "Style=Aqua Light Slate\r\n"
                             "Date Format=M/d/yyyy\r\n"
                             "Logging=1\r\n"
                             "Close on Export=0\r\n"
                             "Technicien=J\u00e9r\u00f4me \u20ac \r\n"
                             "\r\n"
                             "[Autre]\r\n"
                             "cl\u00e9=valeur \u00fc\n"
                             "; fin"_s;

// Windows-1252 through the program's own encoder: Qt without ICU (as on Windows) has no
// converter of that name.
QByteArray encoded(const QString& text, const char* encoding)
{
    if (qstrcmp(encoding, "windows-1252") == 0)
        return encodeCp1252(text);
    QStringEncoder enc(encoding);
    QByteArray bytes = enc.encode(text);
    return bytes;
}

}  // namespace

// Two runs on a hand-edited file, in the code page a Windows editor uses and in UTF-8: the
// file comes back as it was, apart from the one key the user changed through the menu.
TEST_F(ShellWindowTest, AHandEditedSettingsFileComesBackUnchanged)
{
    for (const char* encoding : {"windows-1252", "UTF-8"}) {
        SCOPED_TRACE(encoding);
        const QByteArray original = encoded(kHandWritten, encoding);
        writeIni(original);

        start();
        EXPECT_EQ(win->frameGeometry().topLeft(), QPoint(40, 30));
        action("ddmmAction")->trigger();
        stop();
        QString changed = kHandWritten;
        changed.replace(u"Date Format=M/d/yyyy"_s, u"Date Format=d/M/yyyy"_s);
        EXPECT_EQ(iniBytes(), encoded(changed, encoding));

        start();
        EXPECT_TRUE(action("ddmmAction")->isChecked());
        action("mmddAction")->trigger();
        stop();
        EXPECT_EQ(iniBytes(), original);
        EXPECT_TRUE(messages.isEmpty());
    }
}

// A place saved on a larger or second monitor, or a title bar above the screen: the window
// opens wholly on the screen, the way Qt restores a saved geometry. The offscreen platform
// has one 800 x 800 screen.
TEST_F(ShellWindowTest, TheWindowOpensWhollyOnTheScreen)
{
    writeIni("[Reporter]\r\nLeft=1900\r\nTop=-42\r\nWidth=725\r\nHeight=645\r\n");
    start();
    const QRect screen = win->screen()->availableGeometry();
    ASSERT_EQ(screen, QRect(0, 0, 800, 800));
    EXPECT_EQ(win->frameGeometry(), QRect(75, 0, 725, 645));
    stop();
    EXPECT_TRUE(iniBytes().startsWith("[Reporter]\r\nLeft=75\r\nTop=0\r\nWidth=725\r\nHeight=645\r\n"));

    QFile::remove(iniPath());  // a first run centres the window on the available area
    start();
    const QRect frame = win->frameGeometry();
    EXPECT_TRUE(screen.contains(frame));
    EXPECT_LE(std::abs((frame.left() - screen.left()) - (screen.right() - frame.right())), 1);
    EXPECT_LE(std::abs((frame.top() - screen.top()) - (screen.bottom() - frame.bottom())), 1);
    EXPECT_TRUE(iniBytes().startsWith(QStringLiteral("[Reporter]\r\nLeft=%1\r\nTop=%2\r\n")
                                          .arg(frame.left())
                                          .arg(frame.top())
                                          .toLatin1()));
}

// A working folder that cannot be made (here under a regular file, which stops root too): the
// user is told once which folder and why, and the program stays usable. The database lives in
// a private temporary folder, no settings file is read or written, and Open Log and Export
// Data work into folders the user chooses.
TEST_F(ShellWindowTest, AWorkingFolderThatCannotBeMadeLeavesTheProgramUsable)
{
    QFile blocker(dir.filePath(u"Documents"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString wanted = dir.filePath(u"Documents/Tarvonel Networks/LXR"_s);
    writeIni("[Reporter]\r\nDate Format=d/M/yyyy\r\n");  // beside the folder, never read

    start(wanted);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].first, MsgKind::Warning);
    EXPECT_TRUE(messages[0].second.startsWith(u"The working folder \""_s + QDir::toNativeSeparators(wanted)
                                              + u"\" could not be made (Not a directory)."_s))
        << messages[0].second.toStdString();
    const QString used = session().workFolder;
    EXPECT_TRUE(messages[0].second.contains(QDir::toNativeSeparators(used)));
    EXPECT_TRUE(QFileInfo(used).isDir());
    EXPECT_FALSE(used.startsWith(dir.path()));
    EXPECT_TRUE(QFile::exists(used + u"/LXR.abs"_s));
    // The first-run defaults, not the file's "Date Format".
    EXPECT_EQ(session().fmt.shortDateFormat, u"M/d/yyyy");
    EXPECT_TRUE(action("logDataAction")->isChecked());

    nextLog = dir.filePath(u"test.csv"_s);
    {
        QFile log(nextLog);
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(lx::sample::DumpBuilder::realistic(5, 1).log());
    }
    action("openLogAction")->trigger();
    EXPECT_TRUE(QFileInfo(dialogFolder).isDir());
    EXPECT_NE(dialogFolder, used);
    EXPECT_EQ(child<QLabel>("resultListCaption")->text(), u"5 Saved Test Results");
    ASSERT_TRUE(action("exportDataAction")->isEnabled());
    nextExport = dir.filePath(u"out.xls"_s);
    action("exportDataAction")->trigger();
    EXPECT_TRUE(QFile::exists(nextExport));
    EXPECT_EQ(messages.size(), 1);  // nothing more to say

    const QByteArray ini = iniBytes();
    stop();
    EXPECT_EQ(iniBytes(), ini);
    EXPECT_FALSE(QFileInfo::exists(used));  // nothing was left in it
    EXPECT_EQ(messages.size(), 1);
}
