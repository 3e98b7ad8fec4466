// The BIFF8 record layer: SST splitting into CONTINUE records and its index (EXTSST), RK
// numbers, and cells sharing records. What the writer wrote is read back by xlrd.

#include "BiffStream.h"
#include "XlrdBook.h"

#include "export/bytes/LittleEndian.h"
#include "export/xls/BiffRecords.h"
#include "export/xls/RecordIds.h"
#include "export/xls/XlsFile.h"
#include "export/xls/XlsWriter.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

using namespace lx::xls;
using namespace lx::bytes;
using lx::xls::test::BiffRecord;
using lx::xls::test::BiffStream;
using lx::xls::test::XlrdBook;
namespace xlrd = lx::xls::test::xlrd;

namespace {

// The workbook as xlrd reads it from the file written.
XlrdBook xlrdRead(const Workbook& book)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    XlsFile::save(book, path);
    return XlrdBook(path);
}

// ---- SST layout -----------------------------------------------------------------------

// The SST body starts with 8 bytes of counts; a string takes 3 bytes of header plus its
// characters, so a string of 8213 8-bit characters fills the first record exactly.
constexpr int kFirstRecordChars = 8224 - 8 - 3;

struct SstCase {
    const char* label;
    QStringList strings;
    qsizetype sstBodySize;         // bytes in the SST record itself
    QByteArray continueStart;      // first bytes of the first CONTINUE
    friend void PrintTo(const SstCase& c, std::ostream* os) { *os << c.label; }
};

const QString kOmega(1, QChar(0x03A9));

const SstCase kSstCases[] = {
    // 8-bit string cut mid-way: the CONTINUE starts with flags 0x00, then the rest.
    {"latin_split_inside_string", {QString(10000, u'a')}, 8224, QByteArray("\x00" "aaaa", 5)},
    // 16-bit characters are never cut in half: one byte of the SST stays unused.
    {"wide_split_inside_string", {QString(5000, QChar(0x03A9))}, 8223, QByteArray("\x01\xA9\x03", 3)},
    // The first string fills the record to the byte; the next one starts the CONTINUE with
    // its own header, no flags byte in front.
    {"string_ends_at_boundary", {QString(kFirstRecordChars, u'b'), QStringLiteral("next")}, 8224,
     QByteArray("\x04\x00\x00next", 7)},
    // Two bytes left: not enough for a header and a character, so the string moves on whole.
    {"header_never_split", {QString(kFirstRecordChars - 2, u'c'), QStringLiteral("xy")}, 8222,
     QByteArray("\x02\x00\x00xy", 5)},
    // An empty string needs only its 3-byte header.
    {"empty_string_fits_in_three_bytes", {QString(kFirstRecordChars - 3, u'd'), QString(), QStringLiteral("e")}, 8224,
     QByteArray("\x01\x00\x00" "e", 4)},
    {"mixed_widths_after_split", {QString(8300, u'f'), kOmega + QStringLiteral("tail")}, 8224,
     QByteArray("\x00" "fff", 4)},
};

class XlsBiffSst : public ::testing::TestWithParam<SstCase> {};

TEST_P(XlsBiffSst, SplitsIntoContinueAndReadsBack)
{
    const SstCase& c = GetParam();
    Workbook book;
    Sheet& sheet = book.addSheet(QStringLiteral("S"));
    for (qsizetype i = 0; i < c.strings.size(); ++i)
        sheet.setText(int(i), 0, c.strings[i]);

    const QByteArray stream = XlsWriter::write(book);
    const BiffStream biff = BiffStream::parse(stream);
    const qsizetype sst = BiffStream::find(biff.globals, rid::kSst);
    ASSERT_GE(sst, 0);
    EXPECT_EQ(biff.globals[sst].body.size(), c.sstBodySize);
    ASSERT_EQ(biff.globals[sst + 1].id, rid::kContinue);
    EXPECT_EQ(biff.globals[sst + 1].body.left(c.continueStart.size()).toHex(), c.continueStart.toHex());

    const XlrdBook read = xlrdRead(book);
    for (qsizetype i = 0; i < c.strings.size(); ++i)
        EXPECT_EQ(read.cell(0, int(i), 0)[QStringLiteral("value")].toString(), c.strings[i]) << "string " << i;
}

INSTANTIATE_TEST_SUITE_P(Layouts, XlsBiffSst, ::testing::ValuesIn(kSstCases),
                         [](const auto& test) { return std::string(test.param.label); });

TEST(XlsBiffExtSst, PointsAtEveryBucketsFirstString)
{
    Workbook book;
    Sheet& sheet = book.addSheet(QStringLiteral("S"));
    QStringList strings;
    for (int i = 0; i < 1500; ++i) {
        strings.append(QStringLiteral("string number %1 %2").arg(i).arg(QString(i % 40, u'z')));
        sheet.setText(i, 0, strings.last());
    }
    const QByteArray stream = XlsWriter::write(book);
    const BiffStream biff = BiffStream::parse(stream);
    const BiffRecord& ext = biff.globals[BiffStream::find(biff.globals, rid::kExtSst)];
    const quint16 perBucket = getU16(ext.body.constData());
    EXPECT_EQ(perBucket, 12);  // 1500 strings in at most 128 buckets
    const qsizetype buckets = (ext.body.size() - 2) / 8;
    EXPECT_EQ(buckets, 125);
    for (qsizetype b = 0; b < buckets; ++b) {
        const quint32 at = getU32(ext.body.constData() + 2 + 8 * b);
        const QString& first = strings[b * perBucket];
        // The string's header: character count, then flags (8-bit here).
        ASSERT_LT(qsizetype(at) + 3, stream.size());
        // Header and first character are never separated, whatever follows.
        EXPECT_EQ(getU16(stream.constData() + at), first.size()) << "bucket " << b;
        EXPECT_EQ(stream.mid(at + 2, 2), QByteArray("\x00s", 2)) << "bucket " << b;
    }
}

// ---- Cell records --------------------------------------------------------------------------

struct RkCase {
    const char* label;
    double value;
    std::optional<quint32> rk;  // nullopt: only a NUMBER record holds it exactly
    friend void PrintTo(const RkCase& c, std::ostream* os) { *os << c.label; }
};

const RkCase kRkCases[] = {
    {"pair_number", 7, (7u << 2) | 0x02},
    {"negative_integer", -5, (quint32(-5) << 2) | 0x02},
    {"largest_30_bit_integer", 536870911, (536870911u << 2) | 0x02},
    {"smallest_30_bit_integer", -536870912, 0x80000002u},
    // 2^29 is past the integers but a double with 34 low zero bits.
    {"two_to_the_29", 536870912, 0x41C00000u},
    {"voltage_in_hundredths", -1.03, (quint32(-103) << 2) | 0x03},
    {"half_by_its_top_bits", 0.5, 0x3FE00000u},
    {"tenth_in_hundredths", 0.1, (10u << 2) | 0x03},
    {"zero", 0.0, 0x02u},
    {"negative_zero_keeps_its_sign", -0.0, 0x80000000u},
    {"two_point_one_in_hundredths", 2.1, (210u << 2) | 0x03},
    // Times 100 it is the integer 10, but 10 / 100 is the double next to it.
    {"next_below_a_tenth", 0.09999999999999999, std::nullopt},
    {"many_digits", 3.14159, std::nullopt},
    {"too_large_for_30_bits", 1e12 + 1, std::nullopt},
    {"date_serial_with_seconds", 42313.339398148148, std::nullopt},
};

class XlsBiffRk : public ::testing::TestWithParam<RkCase> {};

TEST_P(XlsBiffRk, OnlyWhereTheNumberComesBackBitForBit)
{
    const RkCase& c = GetParam();
    const std::optional<quint32> rk = biff::encodeRk(c.value);
    EXPECT_EQ(rk, c.rk);
    if (rk) {
        const double back = biff::decodeRk(*rk);
        EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << back;
    }
}

INSTANTIATE_TEST_SUITE_P(Values, XlsBiffRk, ::testing::ValuesIn(kRkCases),
                         [](const auto& test) { return std::string(test.param.label); });

TEST(XlsBiffCellRecords, AdjacentBlanksAndExactNumbersShareARecord)
{
    Workbook book;
    Sheet& s = book.addSheet(QStringLiteral("Cells"));
    // Row 0: two blanks, two exact numbers, an inexact one, a text, a lone blank, a lone
    // exact number after a gap, then a blank and a number in adjacent columns.
    s.setBlank(0, 0, 15);
    s.setBlank(0, 1, 16);
    s.setNumber(0, 2, 7);
    s.setNumber(0, 3, -1.03, 17);
    s.setNumber(0, 4, 3.14159);
    s.setText(0, 5, QStringLiteral("8458 ft"));
    s.setBlank(0, 6);
    s.setNumber(0, 9, 12.5);
    s.setBlank(0, 10);
    s.setNumber(0, 11, 1);
    const BiffStream biff = BiffStream::parse(XlsWriter::write(book));
    QList<quint16> cellRecords;
    for (const BiffRecord& r : biff.sheets[0])
        if (QList<quint16>{rid::kBlank, rid::kMulBlank, rid::kRk, rid::kMulRk, rid::kNumber, rid::kLabelSst}.contains(r.id))
            cellRecords.append(r.id);
    EXPECT_EQ(cellRecords, (QList<quint16>{rid::kMulBlank, rid::kMulRk, rid::kNumber, rid::kLabelSst, rid::kBlank,
                                           rid::kRk, rid::kBlank, rid::kRk}));
    const qsizetype mulRk = BiffStream::find(biff.sheets[0], rid::kMulRk);
    EXPECT_EQ(biff.sheets[0][mulRk].body.size(), 6 + 2 * 6);

    const XlrdBook read = xlrdRead(book);
    EXPECT_EQ(read.sheet(0)[QStringLiteral("cells")].toArray().size(), s.cellCount());
    s.forEachCell([&](int row, int col, const Cell& cell) {
        const QJsonObject got = read.cell(0, row, col);
        SCOPED_TRACE("column " + std::to_string(col));
        EXPECT_EQ(got[QStringLiteral("type")].toInt(), cell.type == CellType::Blank    ? xlrd::kBlank
                                                       : cell.type == CellType::Number ? xlrd::kNumber
                                                                                       : xlrd::kText);
        if (cell.type == CellType::Number) {
            EXPECT_EQ(got[QStringLiteral("value")].toDouble(), cell.number);
        } else if (cell.type == CellType::Text) {
            EXPECT_EQ(got[QStringLiteral("value")].toString(), cell.text);
        }
    });
}

}  // namespace
