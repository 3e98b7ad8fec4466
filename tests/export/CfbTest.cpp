// Compound file container: round trips around the mini stream cutoff and the 109-sector
// DIFAT limit (read back by xlrd), the directory's red-black tree, and stream names refused.

#include "XlrdBook.h"

#include "export/bytes/LittleEndian.h"
#include "export/cfb/CfbError.h"
#include "export/cfb/CfbFormat.h"
#include "export/cfb/CompoundFileWriter.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using namespace lx::cfb;
using namespace lx::bytes;

namespace {

// Bytes that differ from stream to stream and from position to position, so that a sector
// written to the wrong place cannot go unnoticed.
QByteArray pattern(qsizetype size, quint32 seed)
{
    // A multiplicative hash spreads neighbouring seeds, and a linear congruential step then yields
    // each byte from the generator's top 8 bits.
    QByteArray b(size, Qt::Uninitialized);
    quint32 x = seed * 2654435761u + 1;
    for (qsizetype i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = char(x >> 24);
    }
    return b;
}

quint32 headerU32(const QByteArray& file, int offset) { return getU32(file.constData() + offset); }

// Sector n starts after the header's slot: sector 0 at 512 when sectors are 512 bytes.
qsizetype sectorOffset(quint32 sector) { return (qsizetype(sector) + 1) * kSectorSize; }

// Offset of directory entry `id`, following the directory chain through the FAT (only the
// header's DIFAT entries are used, enough for the test files).
qsizetype dirEntryOffset(const QByteArray& file, quint32 id)
{
    // Directory sectors hold 4 entries each, so id 5 skips one sector and takes entry 1 of the
    // next; each skip looks up the next sector in the FAT sector that the header's DIFAT lists at
    // sector / 128, since a FAT sector holds 128 entries.
    quint32 sector = headerU32(file, kOffFirstDirSector);
    for (quint32 skip = id / 4; skip > 0; --skip) {
        const quint32 fatSector = headerU32(file, kOffHeaderDifat + 4 * int(sector / 128));
        sector = getU32(file.constData() + sectorOffset(fatSector) + 4 * (sector % 128));
    }
    return sectorOffset(sector) + qsizetype(id % 4) * kDirEntrySize;
}

// The streams xlrd finds in a file, by name: their sizes and SHA-1 digests.
QJsonObject xlrdStreams(const QByteArray& file)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("file.cfb")));
    // A failed write is reported and an empty object returned, so the test goes on to fail on the
    // missing streams.
    if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size()) {
        ADD_FAILURE() << "cannot write " << f.fileName().toStdString();
        return {};
    }
    f.close();
    return lx::xls::test::runXlrdCheck({QStringLiteral("streams"), f.fileName()});
}

// Whether xlrd's description of a stream fits these bytes.
::testing::AssertionResult holds(const QJsonValue& described, const QByteArray& data)
{
    const QJsonObject d = described.toObject();
    const QString sha1 = QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
    if (d[QStringLiteral("size")].toInteger() == data.size() && d[QStringLiteral("sha1")].toString() == sha1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "xlrd read " << d[QStringLiteral("size")].toInteger() << " bytes, SHA-1 "
                                         << d[QStringLiteral("sha1")].toString().toStdString() << "; written "
                                         << data.size() << " bytes, SHA-1 " << sha1.toStdString();
}

struct StreamSize {
    const char16_t* name;
    qsizetype size;
};

struct RoundTripCase {
    const char* label;
    std::vector<StreamSize> streams;
    bool usesMiniStream;
    friend void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.label; }
};

// Streams under 4096 bytes go to the mini stream; one of 0 bytes or of exactly 4096 does not,
// which the header shows as an end-of-chain first mini FAT sector.
const RoundTripCase kRoundTripCases[] = {
    {"empty_stream", {{u"Workbook", 0}}, false},
    {"one_byte", {{u"Workbook", 1}}, true},
    {"one_below_cutoff", {{u"Workbook", 4095}}, true},
    {"exactly_cutoff", {{u"Workbook", 4096}}, false},
    {"one_above_cutoff", {{u"Workbook", 4097}}, false},
    {"mini_and_regular",
     {{u"Workbook", 70000}, {u"\x05SummaryInformation", 200}, {u"\x05DocumentSummaryInformation", 4095}},
     true},
    {"five_entries_two_directory_sectors",
     {{u"A", 65}, {u"B", 5000}, {u"C", 0}, {u"D", 128}, {u"E", 511}},
     true},
};

class XlsCfbRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(XlsCfbRoundTrip, ReadsBackEveryStream)
{
    const RoundTripCase& c = GetParam();
    CompoundFileWriter writer;
    for (std::size_t i = 0; i < c.streams.size(); ++i)
        writer.addStream(QString::fromUtf16(c.streams[i].name), pattern(c.streams[i].size, quint32(i)));
    const QByteArray file = writer.toBytes();

    // After the header the file is whole sectors.
    EXPECT_EQ((file.size() - kHeaderSize) % kSectorSize, 0);
    EXPECT_EQ(headerU32(file, kOffFirstMiniFatSector) != kEndOfChain, c.usesMiniStream);
    EXPECT_EQ(headerU32(file, kOffDifatSectorCount), 0u);

    const QJsonObject read = xlrdStreams(file);
    // xlrd must find exactly the streams written, no more.
    ASSERT_EQ(read.size(), qsizetype(c.streams.size()));
    for (std::size_t i = 0; i < c.streams.size(); ++i) {
        const QString name = QString::fromUtf16(c.streams[i].name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(holds(read[name], pattern(c.streams[i].size, quint32(i))));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, XlsCfbRoundTrip, ::testing::ValuesIn(kRoundTripCases),
                         [](const auto& test) { return std::string(test.param.label); });

// 109 FAT sectors map 109 * 128 sectors of 512 bytes (6.8 MiB); one more FAT sector needs a
// DIFAT sector, and more than 109 + 127 FAT sectors need a second one.
struct DifatCase {
    qsizetype size;
    quint32 fatSectors;
    quint32 difatSectors;
};

class XlsCfbDifat : public ::testing::TestWithParam<DifatCase> {};

TEST_P(XlsCfbDifat, LargeStreamsListFatSectorsBeyondTheHeader)
{
    const DifatCase c = GetParam();
    const QByteArray data = pattern(c.size, 7);
    CompoundFileWriter writer;
    writer.addStream(QStringLiteral("Workbook"), data);
    writer.addStream(QStringLiteral("\x05SummaryInformation"), pattern(100, 8));
    const QByteArray file = writer.toBytes();

    // 13840 * 512 fills 109 FAT sectors with no DIFAT sector; 13900 * 512 needs 110 and one DIFAT
    // sector; 16,000,000 bytes need 247 and a second one.
    EXPECT_EQ(headerU32(file, kOffFatSectorCount), c.fatSectors);
    EXPECT_EQ(headerU32(file, kOffDifatSectorCount), c.difatSectors);
    const QJsonObject read = xlrdStreams(file);
    EXPECT_TRUE(holds(read[QStringLiteral("Workbook")], data));
    EXPECT_TRUE(holds(read[QStringLiteral("\x05SummaryInformation")], pattern(100, 8)));
}

// 13840 + 3 other sectors + 109 FAT sectors fill 109 FAT sectors exactly; 60 more need the
// 110th FAT sector and so a DIFAT sector.
INSTANTIATE_TEST_SUITE_P(Sizes, XlsCfbDifat,
                         ::testing::Values(DifatCase{13840 * 512, 109, 0}, DifatCase{13900 * 512, 110, 1},
                                           DifatCase{16'000'000, 247, 2}));

// Shorter names sort first whatever their letters; names of equal length compare by upper case, so
// case alone never tells two names apart.
TEST(XlsCfbNames, ShorterNamesSortFirstThenUpperCaseOrder)
{
    EXPECT_LT(compareEntryNames(QStringLiteral("Zz"), QStringLiteral("aaa")), 0);
    EXPECT_EQ(compareEntryNames(QStringLiteral("workbook"), QStringLiteral("WORKBOOK")), 0);
    EXPECT_LT(compareEntryNames(QStringLiteral("Abc"), QStringLiteral("abd")), 0);
    EXPECT_GT(compareEntryNames(QStringLiteral("b"), QStringLiteral("A")), 0);
}

// What places a directory entry in the tree.
struct TreeEntry {
    QString name;
    quint8 type, colour;
    quint32 left, right, child;
};

TreeEntry treeEntryAt(const QByteArray& file, quint32 id)
{
    const char* p = file.constData() + dirEntryOffset(file, id);
    // Offsets in a 128-byte entry: the name's byte length at 64, type 66, colour 67, left 68,
    // right 72, child 76.
    TreeEntry e{{}, getU8(p + 66), getU8(p + 67), getU32(p + 68), getU32(p + 72), getU32(p + 76)};
    // The stored length counts the terminating null in bytes, so length / 2 - 1 characters are
    // read.
    for (int i = 0; i < getU16(p + 64) / 2 - 1; ++i)
        e.name += QChar(getU16(p + 2 * i));
    return e;
}

// Walks the tree under the root, checking order and the red-black rules; returns the black
// height of the subtree.
int checkSubtree(const std::vector<TreeEntry>& dir, quint32 id, const QString* low, const QString* high,
                 std::vector<QString>& inOrder)
{
    // A missing child counts as a black leaf of height 1, so both sides of a node compare.
    if (id == kNoStream)
        return 1;
    const TreeEntry& e = dir.at(id);
    // Bounds passed down from ancestors keep every name in the subtree strictly between them, not
    // only against its parent.
    if (low) {
        EXPECT_GT(compareEntryNames(e.name, *low), 0) << e.name.toStdString();
    }
    if (high) {
        EXPECT_LT(compareEntryNames(e.name, *high), 0) << e.name.toStdString();
    }
    // A red node may have only black children.
    for (quint32 child : {e.left, e.right}) {
        if (e.colour == kColourRed && child != kNoStream) {
            EXPECT_EQ(dir.at(child).colour, kColourBlack) << "red " << e.name.toStdString() << " has a red child";
        }
    }
    const int left = checkSubtree(dir, e.left, low, &e.name, inOrder);
    inOrder.push_back(e.name);
    const int right = checkSubtree(dir, e.right, &e.name, high, inOrder);
    EXPECT_EQ(left, right) << "black heights differ below " << e.name.toStdString();
    // Both sides have equal black height, so the left one plus this node's own black gives the
    // subtree's.
    return left + (e.colour == kColourBlack ? 1 : 0);
}

class XlsCfbDirectoryTree : public ::testing::TestWithParam<int> {};

TEST_P(XlsCfbDirectoryTree, IsAnOrderedRedBlackTree)
{
    const int count = GetParam();
    const QStringList names = {QStringLiteral("Workbook"), QStringLiteral("\x05SummaryInformation"),
                               QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("zz"),
                               QStringLiteral("Ab"), QStringLiteral("CompObj"), QStringLiteral("x1"),
                               QStringLiteral("\x05DocumentSummaryInformation"), QStringLiteral("Ctls")};
    CompoundFileWriter writer;
    for (int i = 0; i < count; ++i)
        writer.addStream(names[i], pattern(10, quint32(i)));
    const QByteArray file = writer.toBytes();

    std::vector<TreeEntry> dir;
    // The root is entry 0, and the test reads the streams from entries 1 to count.
    for (int i = 0; i <= count; ++i)
        dir.push_back(treeEntryAt(file, quint32(i)));
    ASSERT_EQ(dir[0].type, kTypeRoot);
    EXPECT_EQ(dir[0].colour, kColourBlack);
    ASSERT_NE(dir[0].child, kNoStream);
    EXPECT_EQ(dir.at(dir[0].child).colour, kColourBlack) << "the tree's root must be black";
    std::vector<QString> inOrder;
    checkSubtree(dir, dir[0].child, nullptr, nullptr, inOrder);
    // The in-order walk must reach each stream once, so no entry is lost or linked twice.
    EXPECT_EQ(int(inOrder.size()), count) << "every stream is reachable exactly once";
}

INSTANTIATE_TEST_SUITE_P(Counts, XlsCfbDirectoryTree, ::testing::Values(1, 2, 3, 4, 6, 7, 10));

TEST(XlsCfbWriter, RefusesBadStreamNames)
{
    CompoundFileWriter writer;
    writer.addStream(QStringLiteral("Workbook"), {});
    // A name equal but for case, an empty name, 32 characters or a slash is refused; 31 characters
    // is the longest accepted.
    EXPECT_THROW(writer.addStream(QStringLiteral("WORKBOOK"), {}), CfbError);
    EXPECT_THROW(writer.addStream(QString(), {}), CfbError);
    EXPECT_THROW(writer.addStream(QString(32, u'x'), {}), CfbError);
    EXPECT_THROW(writer.addStream(QStringLiteral("a/b"), {}), CfbError);
    EXPECT_NO_THROW(writer.addStream(QString(31, u'x'), {}));
}

}  // namespace
