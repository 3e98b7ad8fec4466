// Saving a workbook file: a write that fails part-way (a full disk, stood in for by a device
// that refuses bytes past a limit) leaves the old file as it was, no partial file and no
// temporary file, and says the disk is full; a replaced file keeps its permissions.

#include "SampleWorkbook.h"

#include "export/OutputFile.h"
#include "export/xls/XlsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using namespace lx::xls;
using lx::xls::test::SampleWorkbook;

namespace {

// A file that takes `room` bytes and then fails as a full disk does.
class FailDevice : public FileSink {
public:
    // Wraps a FileSink on the given descriptor and caps the total number of bytes it will accept
    // at room.
    FailDevice(int fd, qint64 room) : FileSink(fd), m_room(room) {}

protected:
    // Passes as much of the block as room allows to the base sink, then fails with ENOSPC when the
    // block was cut short; an error from the base write is returned as -1. With room 10 and a
    // 25-byte write, 10 bytes go out, room drops to 0 and the call fails.
    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 now = std::min(size, m_room);
        if (now > 0 && FileSink::writeData(data, now) < 0)
            return -1;
        m_room -= now;
        return now < size ? fail(ENOSPC) : size;
    }

private:
    qint64 m_room;
};

// What exists at the save path beforehand: nothing, a plain file, or a symbolic link to that file.
enum class Before { Nothing, File, LinkToFile };

struct FullDiskCase {
    const char* label;
    Before before;
    double room;  // bytes the disk takes, as a share of the file
    friend void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.label; }
};

// A share of 0 fails on the first byte, 0.9999 fails within the last few bytes, and 0.01 fails
// early in the file.
const FullDiskCase kFullDiskCases[] = {
    {"new_file_no_room", Before::Nothing, 0.0},
    {"new_file_full_half_way", Before::Nothing, 0.5},
    {"new_file_full_before_the_last_byte", Before::Nothing, 0.9999},
    {"old_file_full_half_way", Before::File, 0.5},
    {"link_to_old_file_full_at_the_header", Before::LinkToFile, 0.01},
};

class XlsFullDisk : public ::testing::TestWithParam<FullDiskCase> {
protected:
    QStringList entries() const
    {
        // Hidden and system entries are listed too, so a leftover dot-named temporary file would
        // show up; sorting makes the two listings comparable.
        QStringList names = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

    QTemporaryDir m_dir;
};

TEST_P(XlsFullDisk, SaysSoAndLeavesWhatWasThere)
{
    const FullDiskCase& c = GetParam();
    const Workbook book = SampleWorkbook::make();
    // The size comes from toBytes, so a share turns into bytes: for a 10000-byte file, 0.5 allows
    // 5000.
    const qint64 size = XlsFile::toBytes(book).size();
    const QString file = m_dir.filePath(QStringLiteral("book.xls"));
    const QByteArray old = "the workbook saved before";
    QString target = file;
    if (c.before != Before::Nothing) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
    }
    if (c.before == Before::LinkToFile) {
#ifdef _WIN32
        GTEST_SKIP() << "QFile::link makes a shell shortcut on Windows, not a link the file system follows";
#endif
        target = m_dir.filePath(QStringLiteral("link.xls"));
        ASSERT_TRUE(QFile::link(file, target));
    }
    const QStringList before = entries();

    const qint64 room = qint64(double(size) * c.room);
    try {
        // save takes a factory from file descriptor to sink, which puts FailDevice under the
        // write; reaching the next line means no error was raised.
        XlsFile::save(book, target, [room](int fd) { return std::make_unique<FailDevice>(fd, room); });
        FAIL() << "saved on a full disk";
    } catch (const FileSaveError& e) {
        EXPECT_EQ(e.reason(), QStringLiteral("the disk is full"));
        EXPECT_EQ(e.path(), target);
        EXPECT_NE(std::string(e.what()).find(target.toStdString()), std::string::npos) << e.what();
    }
    // Equal listings before and after show that neither a partial target nor a temporary sibling
    // was left, and for a link, that no new entry appeared beside it.
    EXPECT_EQ(entries(), before) << "a partial or temporary file stayed";
    if (c.before != Before::Nothing) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), old);
    }
    if (c.before == Before::LinkToFile) {
        EXPECT_TRUE(QFileInfo(target).isSymLink());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, XlsFullDisk, ::testing::ValuesIn(kFullDiskCases),
                         [](const auto& test) { return std::string(test.param.label); });

TEST(XlsSaveFile, AReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask)
{
#ifdef _WIN32
    GTEST_SKIP() << "permission modes and the umask are POSIX";
#endif
    QTemporaryDir dir;
    const Workbook book = SampleWorkbook::make();
    const QString kept = dir.filePath(QStringLiteral("kept.xls"));
    {
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The existing file is set to 0640 before saving, and the save must keep that mode while
    // writing exactly the bytes of toBytes.
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
    XlsFile::save(book, kept);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    QFile written(kept);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll() == XlsFile::toBytes(book));

    // A umask of 022 makes the new file's mode predictable, 0666 with 022 cleared giving 0644; the
    // earlier mask is put back right after the save.
    const mode_t mask = ::umask(022);
    const QString fresh = dir.filePath(QStringLiteral("fresh.xls"));
    XlsFile::save(book, fresh);
    ::umask(mask);
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // Only the two saved files remain in the directory, so no temporary file was left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{QStringLiteral("fresh.xls"), QStringLiteral("kept.xls")}));
}

}  // namespace
