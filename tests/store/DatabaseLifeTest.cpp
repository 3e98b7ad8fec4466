// The database lives for one run: created fresh at start, deleted at close.

#include "core/Errors.h"
#include "core/RecordingUserInterface.h"
#include "core/Constants.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lx;
using namespace Qt::Literals::StringLiterals;

namespace {

class DatabaseLifeTest : public ::testing::Test {
protected:
    QString dbPath() const { return dir.filePath(u"LXR.abs"_s); }
    QTemporaryDir dir;
    FormatSettings fmt;
    RecordingUserInterface ui;
};

}  // namespace

TEST_F(DatabaseLifeTest, AnOldFileIsReplacedByAFreshDatabaseWithFourTables)
{
    {
        QFile old(dbPath());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("left over by a run that crashed");
    }
    store::Store dm(fmt);
    dm.startDatabase(dir.path(), ui);
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_TRUE(dm.database.isOpen());
    EXPECT_EQ(dm.database.fileName(), dbPath());
    for (store::Table* t : {&dm.results, &dm.dataLines, &dm.thresholds, &dm.waveforms}) {
        t->open();
        EXPECT_EQ(t->recordCount(), 0) << t->tableName().toStdString();
    }
    EXPECT_EQ(dm.results.fields().size(), 63);
    EXPECT_EQ(dm.dataLines.fields().size(), 7);
    EXPECT_EQ(dm.thresholds.fields().size(), 5);
    EXPECT_EQ(dm.waveforms.fields().size(), 10);
    dm.closeDatabase(false);
    EXPECT_FALSE(QFile::exists(dbPath()));
}

TEST_F(DatabaseLifeTest, DebugModeKeepsTheFileAtClose)
{
    store::Store dm(fmt);
    dm.startDatabase(dir.path(), ui);
    dm.closeDatabase(true);
    EXPECT_TRUE(QFile::exists(dbPath()));
}

TEST_F(DatabaseLifeTest, AFolderThatCannotHoldTheDatabaseIsReported)
{
    const QString missing = dir.filePath(u"no/such/folder"_s);
    store::Store dm(fmt);
    // Creation fails: the message names the file; the last attempt to open then fails too.
    EXPECT_THROW(dm.startDatabase(missing, ui), StoreError);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].kind, MsgKind::Information);
    EXPECT_EQ(ui.messages[0].text, msg::kUnableToAccessDb.toString() + QDir::toNativeSeparators(missing + u"/LXR.abs"_s));
    EXPECT_EQ(ui.messages[0].text.left(31), u"Unable to access LXR database.\r");
}

TEST_F(DatabaseLifeTest, AnOldFileThatCannotBeDeletedIsUsedAsItIs)
{
    // Another running copy holds its database: here a folder in the file's place, which no
    // file deletion removes. Nothing is created and no message is shown; the one attempt to
    // open it fails with the store's own error.
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"LXR.abs/held"_s));
    store::Store dm(fmt);
    EXPECT_THROW(dm.startDatabase(dir.path(), ui), StoreError);
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_TRUE(QFileInfo(dbPath()).isDir());
}
