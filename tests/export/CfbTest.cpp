// Compound file container: round trips around the mini stream cutoff and the 109-sector
// DIFAT limit (read back by xlrd), the directory's red-black tree, and refusal of damaged
// files.

#include "XlrdBook.h"

#include "export/bytes/LittleEndian.h"
#include "export/cfb/CfbError.h"
#include "export/cfb/CfbFormat.h"
#include "export/cfb/CompoundFile.h"
#include "export/cfb/CompoundFileWriter.h"
#include "export/cfb/DirectoryEntry.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

using namespace lx::cfb;
using namespace lx::bytes;
using ::testing::HasSubstr;

namespace {

// Bytes that differ from stream to stream and from position to position, so that a sector
// written to the wrong place cannot go unnoticed.
QByteArray Pattern(qsizetype size, quint32 seed)
{
    QByteArray b(size, Qt::Uninitialized);
    quint32 x = seed * 2654435761u + 1;
    for (qsizetype i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = char(x >> 24);
    }
    return b;
}

quint32 HeaderU32(const QByteArray& file, int offset) { return GetU32(file.constData() + offset); }

qsizetype SectorOffset(quint32 sector) { return (qsizetype(sector) + 1) * kSectorSize; }

// Offset of directory entry `id`, following the directory chain through the FAT (only the
// header's DIFAT entries are used, enough for the test files).
qsizetype DirEntryOffset(const QByteArray& file, quint32 id)
{
    quint32 sector = HeaderU32(file, kOffFirstDirSector);
    for (quint32 skip = id / 4; skip > 0; --skip) {
        const quint32 fatSector = HeaderU32(file, kOffHeaderDifat + 4 * int(sector / 128));
        sector = GetU32(file.constData() + SectorOffset(fatSector) + 4 * (sector % 128));
    }
    return SectorOffset(sector) + qsizetype(id % 4) * kDirEntrySize;
}

// The streams xlrd finds in a file, by name: their sizes and SHA-1 digests.
QJsonObject XlrdStreams(const QByteArray& file)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("file.cfb")));
    if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size()) {
        ADD_FAILURE() << "cannot write " << f.fileName().toStdString();
        return {};
    }
    f.close();
    return lx::xls::test::RunXlrdCheck({QStringLiteral("streams"), f.fileName()});
}

// Whether xlrd's description of a stream fits these bytes.
::testing::AssertionResult Holds(const QJsonValue& described, const QByteArray& data)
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
        writer.addStream(QString::fromUtf16(c.streams[i].name), Pattern(c.streams[i].size, quint32(i)));
    const QByteArray file = writer.toBytes();

    EXPECT_EQ((file.size() - kHeaderSize) % kSectorSize, 0);
    EXPECT_EQ(HeaderU32(file, kOffFirstMiniFatSector) != kEndOfChain, c.usesMiniStream);
    EXPECT_EQ(HeaderU32(file, kOffDifatSectorCount), 0u);

    const QJsonObject read = XlrdStreams(file);
    ASSERT_EQ(read.size(), qsizetype(c.streams.size()));
    for (std::size_t i = 0; i < c.streams.size(); ++i) {
        const QString name = QString::fromUtf16(c.streams[i].name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(Holds(read[name], Pattern(c.streams[i].size, quint32(i))));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, XlsCfbRoundTrip, ::testing::ValuesIn(kRoundTripCases),
                         [](const auto& info) { return std::string(info.param.label); });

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
    const QByteArray data = Pattern(c.size, 7);
    CompoundFileWriter writer;
    writer.addStream(QStringLiteral("Workbook"), data);
    writer.addStream(QStringLiteral("\x05SummaryInformation"), Pattern(100, 8));
    const QByteArray file = writer.toBytes();

    EXPECT_EQ(HeaderU32(file, kOffFatSectorCount), c.fatSectors);
    EXPECT_EQ(HeaderU32(file, kOffDifatSectorCount), c.difatSectors);
    const QJsonObject read = XlrdStreams(file);
    EXPECT_TRUE(Holds(read[QStringLiteral("Workbook")], data));
    EXPECT_TRUE(Holds(read[QStringLiteral("\x05SummaryInformation")], Pattern(100, 8)));
}

// 13840 + 3 other sectors + 109 FAT sectors fill 109 FAT sectors exactly; 60 more need the
// 110th FAT sector and so a DIFAT sector.
INSTANTIATE_TEST_SUITE_P(Sizes, XlsCfbDifat,
                         ::testing::Values(DifatCase{13840 * 512, 109, 0}, DifatCase{13900 * 512, 110, 1},
                                           DifatCase{16'000'000, 247, 2}));

TEST(XlsCfbNames, ShorterNamesSortFirstThenUpperCaseOrder)
{
    EXPECT_LT(CompareEntryNames(QStringLiteral("Zz"), QStringLiteral("aaa")), 0);
    EXPECT_EQ(CompareEntryNames(QStringLiteral("workbook"), QStringLiteral("WORKBOOK")), 0);
    EXPECT_LT(CompareEntryNames(QStringLiteral("Abc"), QStringLiteral("abd")), 0);
    EXPECT_GT(CompareEntryNames(QStringLiteral("b"), QStringLiteral("A")), 0);
}

// What places a directory entry in the tree.
struct TreeEntry {
    QString name;
    quint8 type, colour;
    quint32 left, right, child;
};

TreeEntry TreeEntryAt(const QByteArray& file, quint32 id)
{
    const char* p = file.constData() + DirEntryOffset(file, id);
    TreeEntry e{{}, GetU8(p + 66), GetU8(p + 67), GetU32(p + 68), GetU32(p + 72), GetU32(p + 76)};
    for (int i = 0; i < GetU16(p + 64) / 2 - 1; ++i)
        e.name += QChar(GetU16(p + 2 * i));
    return e;
}

// Walks the tree under the root, checking order and the red-black rules; returns the black
// height of the subtree.
int CheckSubtree(const std::vector<TreeEntry>& dir, quint32 id, const QString* low, const QString* high,
                 std::vector<QString>& inOrder)
{
    if (id == kNoStream)
        return 1;
    const TreeEntry& e = dir.at(id);
    if (low) {
        EXPECT_GT(CompareEntryNames(e.name, *low), 0) << e.name.toStdString();
    }
    if (high) {
        EXPECT_LT(CompareEntryNames(e.name, *high), 0) << e.name.toStdString();
    }
    for (quint32 child : {e.left, e.right}) {
        if (e.colour == kColourRed && child != kNoStream) {
            EXPECT_EQ(dir.at(child).colour, kColourBlack) << "red " << e.name.toStdString() << " has a red child";
        }
    }
    const int left = CheckSubtree(dir, e.left, low, &e.name, inOrder);
    inOrder.push_back(e.name);
    const int right = CheckSubtree(dir, e.right, &e.name, high, inOrder);
    EXPECT_EQ(left, right) << "black heights differ below " << e.name.toStdString();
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
        writer.addStream(names[i], Pattern(10, quint32(i)));
    const QByteArray file = writer.toBytes();

    std::vector<TreeEntry> dir;
    for (int i = 0; i <= count; ++i)
        dir.push_back(TreeEntryAt(file, quint32(i)));
    ASSERT_EQ(dir[0].type, kTypeRoot);
    EXPECT_EQ(dir[0].colour, kColourBlack);
    ASSERT_NE(dir[0].child, kNoStream);
    EXPECT_EQ(dir.at(dir[0].child).colour, kColourBlack) << "the tree's root must be black";
    std::vector<QString> inOrder;
    CheckSubtree(dir, dir[0].child, nullptr, nullptr, inOrder);
    EXPECT_EQ(int(inOrder.size()), count) << "every stream is reachable exactly once";
}

INSTANTIATE_TEST_SUITE_P(Counts, XlsCfbDirectoryTree, ::testing::Values(1, 2, 3, 4, 6, 7, 10));

TEST(XlsCfbWriter, RefusesBadStreamNames)
{
    CompoundFileWriter writer;
    writer.addStream(QStringLiteral("Workbook"), {});
    EXPECT_THROW(writer.addStream(QStringLiteral("WORKBOOK"), {}), CfbError);
    EXPECT_THROW(writer.addStream(QString(), {}), CfbError);
    EXPECT_THROW(writer.addStream(QString(32, u'x'), {}), CfbError);
    EXPECT_THROW(writer.addStream(QStringLiteral("a/b"), {}), CfbError);
    EXPECT_NO_THROW(writer.addStream(QString(31, u'x'), {}));
}

// Directory ids as the writer assigns them: streams in the order added.
constexpr quint32 kWorkbookId = 1;
constexpr quint32 kSummaryId = 2;

// A valid file to damage: a regular stream (10 sectors) and a mini stream one.
class XlsCfbCorruption : public ::testing::Test {
protected:
    static QByteArray ValidFile()
    {
        CompoundFileWriter writer;
        writer.addStream(QStringLiteral("Workbook"), Pattern(5000, 1));
        writer.addStream(QStringLiteral("\x05SummaryInformation"), Pattern(300, 2));
        return writer.toBytes();
    }
};

struct Damage {
    const char* label;
    std::function<void(QByteArray&)> apply;
    const char* message;
    friend void PrintTo(const Damage& d, std::ostream* os) { *os << d.label; }
};

void SetU32At(QByteArray& f, qsizetype offset, quint32 v) { SetU32(f, offset, v); }

quint32 EntryStart(const QByteArray& f, quint32 id) { return GetU32(f.constData() + DirEntryOffset(f, id) + 116); }

const Damage kDamages[] = {
    {"empty_file", [](QByteArray& f) { f.clear(); }, "shorter than the 512-byte header"},
    {"cut_inside_header", [](QByteArray& f) { f.truncate(300); }, "shorter than the 512-byte header"},
    {"wrong_signature", [](QByteArray& f) { f[0] = 'P'; }, "signature"},
    {"wrong_byte_order", [](QByteArray& f) { f[kOffByteOrder] = 0; }, "byte order"},
    {"version_2", [](QByteArray& f) { f[kOffMajorVersion] = 2; }, "unsupported compound file version"},
    {"sector_shift_mismatch", [](QByteArray& f) { f[kOffSectorShift] = 12; }, "unsupported compound file version"},
    {"mini_cutoff_changed", [](QByteArray& f) { SetU32At(f, kOffMiniStreamCutoff, 2048); }, "mini stream cutoff"},
    {"fat_count_beyond_file", [](QByteArray& f) { SetU32At(f, kOffFatSectorCount, 0x00FFFFFF); }, "FAT sectors"},
    {"no_fat", [](QByteArray& f) { SetU32At(f, kOffFatSectorCount, 0); }, "FAT sectors"},
    {"fat_sector_past_end", [](QByteArray& f) { SetU32At(f, kOffHeaderDifat, 0x00100000); }, "past the end of the file"},
    {"fat_count_above_listed", [](QByteArray& f) { SetU32At(f, kOffFatSectorCount, 2); }, "only 1 of its 2 FAT sectors"},
    {"directory_past_end", [](QByteArray& f) { SetU32At(f, kOffFirstDirSector, 0x00100000); }, "outside the allocation table"},
    {"directory_chain_loops",
     [](QByteArray& f) {
         const quint32 dir = HeaderU32(f, kOffFirstDirSector);
         SetU32At(f, SectorOffset(HeaderU32(f, kOffHeaderDifat)) + 4 * dir, dir);
     },
     "loops"},
    {"stream_chain_loops",
     [](QByteArray& f) {
         const quint32 first = EntryStart(f, kWorkbookId);
         SetU32At(f, SectorOffset(HeaderU32(f, kOffHeaderDifat)) + 4 * (first + 3), first + 1);
     },
     "loops"},
    {"stream_chain_too_short",
     [](QByteArray& f) {
         const quint32 first = EntryStart(f, kWorkbookId);
         SetU32At(f, SectorOffset(HeaderU32(f, kOffHeaderDifat)) + 4 * (first + 2), kEndOfChain);
     },
     "chain has 3"},
    {"stream_size_larger_than_file",
     [](QByteArray& f) { SetU32At(f, DirEntryOffset(f, kWorkbookId) + 120, 0xFFFFFF00); },
     "larger than the file"},
    {"stream_size_past_its_chain",
     [](QByteArray& f) { SetU32At(f, DirEntryOffset(f, kWorkbookId) + 120, 6000); },
     "needs 12 sectors but its chain has 10"},
    {"truncated_mid_stream", [](QByteArray& f) { f.truncate(f.size() / 2); }, "past the end of the file"},
    {"sibling_out_of_range",
     [](QByteArray& f) { SetU32At(f, DirEntryOffset(f, kWorkbookId) + 68, 999); },
     "past its"},
    {"directory_tree_loops",
     [](QByteArray& f) {
         const qsizetype root = DirEntryOffset(f, 0);
         const quint32 top = GetU32(f.constData() + root + 76);
         SetU32At(f, DirEntryOffset(f, top) + 72, top);
     },
     "tree loops"},
    {"link_to_unused_entry",
     [](QByteArray& f) { SetU32At(f, DirEntryOffset(f, kWorkbookId) + 68, 3); },
     "not a stream or storage"},
    {"unknown_object_type",
     [](QByteArray& f) { f[DirEntryOffset(f, kSummaryId) + 66] = 9; },
     "unknown object type"},
    {"name_length_too_long",
     [](QByteArray& f) { SetU16(f, DirEntryOffset(f, kSummaryId) + 64, 200); },
     "name length"},
    {"mini_sector_past_mini_stream",
     [](QByteArray& f) { SetU32At(f, DirEntryOffset(f, kSummaryId) + 116, 1000); },
     "outside the allocation table"},
    {"mini_chain_loops",
     [](QByteArray& f) {
         const quint32 miniFat = HeaderU32(f, kOffFirstMiniFatSector);
         SetU32At(f, SectorOffset(miniFat) + 4 * 2, 1);
     },
     "loops"},
    {"root_claims_huge_mini_stream",
     [](QByteArray& f) { SetU32At(f, DirEntryOffset(f, 0) + 120, 0x7FFFFFFF); },
     "larger than the file"},
};

class XlsCfbCorruptionCases : public XlsCfbCorruption, public ::testing::WithParamInterface<Damage> {};

TEST_P(XlsCfbCorruptionCases, IsRefusedWithAClearMessage)
{
    QByteArray file = ValidFile();
    ASSERT_NO_THROW(CompoundFile::fromBytes(file));
    GetParam().apply(file);
    try {
        CompoundFile::fromBytes(file);
        FAIL() << "damaged file was accepted";
    } catch (const CfbError& e) {
        EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
    }
}

INSTANTIATE_TEST_SUITE_P(Damage, XlsCfbCorruptionCases, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.label); });

// A DIFAT chain that comes back to itself before listing every FAT sector.
TEST_F(XlsCfbCorruption, DifatLoopIsRefused)
{
    CompoundFileWriter writer;
    QByteArray data(300 * kSectorSize, '\0');
    writer.addStream(QStringLiteral("Workbook"), data);
    QByteArray file = writer.toBytes();
    const quint32 loop = EntryStart(file, kWorkbookId);  // a data sector full of zeros
    SetU32At(file, SectorOffset(loop) + 127 * 4, loop);
    for (int i = 1; i < kHeaderDifatEntries; ++i)
        SetU32At(file, kOffHeaderDifat + 4 * i, HeaderU32(file, kOffHeaderDifat));
    SetU32At(file, kOffFatSectorCount, 250);
    SetU32At(file, kOffFirstDifatSector, loop);
    EXPECT_THAT([&] { CompoundFile::fromBytes(file); },
                ::testing::ThrowsMessage<CfbError>(HasSubstr("DIFAT chain loops")));
}

// Cut at every length and flip bytes all over a small file: each attempt must end in the
// file's streams or a CfbError, and (under AddressSanitizer) without reading out of bounds.
TEST_F(XlsCfbCorruption, TruncationsAndByteFlipsNeverReadOutOfBounds)
{
    const QByteArray valid = ValidFile();
    int refused = 0;
    auto attempt = [&](const QByteArray& file) {
        try {
            const CompoundFile cf = CompoundFile::fromBytes(file);
            for (const QString& name : cf.streamNames())
                EXPECT_LE(cf.stream(name).size(), file.size());
        } catch (const CfbError&) {
            ++refused;
        }
    };
    for (qsizetype len = 0; len < valid.size(); len += 61)
        attempt(valid.left(len));
    std::mt19937 rng(1234);
    std::uniform_int_distribution<qsizetype> where(0, valid.size() - 1);
    for (int i = 0; i < 400; ++i) {
        QByteArray file = valid;
        for (int k = 0; k < 4; ++k)
            file[where(rng)] = char(rng());
        attempt(file);
    }
    EXPECT_GT(refused, 100);
}

}  // namespace
