// "Help > Contents" and "File > Results Folder" where the system has, or has not, a program to
// open the file or folder with.

#include "app/OpenCommands.h"
#include "core/RecordingUserInterface.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lx;
using namespace lx::app;
using namespace Qt::Literals::StringLiterals;

namespace {

// Each test gets a fresh temporary folder, used as both help folder and results folder, a
// recording interface for messages, and the paths the fake opener received.
class OpenCommandsTest : public ::testing::Test {
protected:
    // A stand-in for the system: records what it was given and answers as told.
    PathOpener system(bool takesIt)
    {
        // The lambda captures this, so it must not outlive the fixture; it logs every path before
        // answering, so tests can check what was handed on and also that nothing was.
        return [this, takesIt](const QString& path) {
            handed << path;
            return takesIt;
        };
    }
    void writeHelpDocument()
    {
        QFile f(dir.filePath(u"LXReporter.pdf"_s));
        // An ASSERT failure here returns only from this helper, not from the calling test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
    }
    // Messages name paths with native separators, while the opener receives the path as
    // dir.filePath builds it.
    QString native(const QString& name) const { return QDir::toNativeSeparators(dir.filePath(name)); }

    QTemporaryDir dir;
    RecordingUserInterface ui;
    QStringList handed;
};

}  // namespace

TEST_F(OpenCommandsTest, TheHelpDocumentGoesToTheSystem)
{
    writeHelpDocument();
    openHelpDocument(dir.path(), ui, system(true));
    // The opener gets the Qt-form path, not the native one that messages show.
    EXPECT_EQ(handed, QStringList{dir.filePath(u"LXReporter.pdf"_s)});
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(OpenCommandsTest, AHelpDocumentNothingCanOpenIsNamed)
{
    writeHelpDocument();
    openHelpDocument(dir.path(), ui, system(false));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].kind, MsgKind::Warning);
    EXPECT_EQ(ui.messages[0].text,
              u"The help document could not be opened.\r\nOpen it by hand: \""_s + native(u"LXReporter.pdf"_s) + u'"');
}

TEST_F(OpenCommandsTest, AMissingHelpDocumentIsNamedAndNotHandedOn)
{
    openHelpDocument(dir.path(), ui, system(true));
    EXPECT_TRUE(handed.isEmpty());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].kind, MsgKind::Error);
    EXPECT_EQ(ui.messages[0].text, u"Unable to locate \""_s + native(u"LXReporter.pdf"_s) + u'"');
}

TEST_F(OpenCommandsTest, TheResultsFolderGoesToTheSystemOrIsNamed)
{
    // After an export the working folder ends with a separator.
    openResultsFolder(dir.path() + u'/', ui, system(true));
    // The trailing separator passed in is gone from the folder handed on.
    EXPECT_EQ(handed, QStringList{dir.path()});
    EXPECT_TRUE(ui.messages.isEmpty());

    // Both calls share one fixture; the first left no message, so exactly one here comes from this
    // refused folder.
    openResultsFolder(dir.path(), ui, system(false));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].kind, MsgKind::Warning);
    EXPECT_EQ(ui.messages[0].text, u"The results folder could not be shown.\r\nOpen it by hand: \""_s
                                       + QDir::toNativeSeparators(dir.path()) + u'"');
}
