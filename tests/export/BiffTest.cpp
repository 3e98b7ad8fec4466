// The BIFF8 record layer: SST splitting into CONTINUE records, strings read across record
// boundaries, records kept verbatim, and damaged workbook streams refused. What the writer
// wrote is read back by xlrd.

#include "BiffStream.h"
#include "XlrdBook.h"

#include "export/bytes/LittleEndian.h"
#include "export/xls/BiffRecords.h"
#include "export/xls/RecordIds.h"
#include "export/xls/RecordReader.h"
#include "export/xls/XlsError.h"
#include "export/xls/XlsFile.h"
#include "export/xls/XlsReader.h"
#include "export/xls/XlsWriter.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

using namespace lx::xls;
using namespace lx::bytes;
using lx::xls::test::BiffRecord;
using lx::xls::test::BiffStream;
using lx::xls::test::XlrdBook;
using ::testing::HasSubstr;
namespace xlrd = lx::xls::test::xlrd;

namespace {

// The workbook as xlrd reads it from the file written.
XlrdBook XlrdRead(const Workbook& book)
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

    const XlrdBook read = XlrdRead(book);
    for (qsizetype i = 0; i < c.strings.size(); ++i)
        EXPECT_EQ(read.cell(0, int(i), 0)[QStringLiteral("value")].toString(), c.strings[i]) << "string " << i;
}

INSTANTIATE_TEST_SUITE_P(Layouts, XlsBiffSst, ::testing::ValuesIn(kSstCases),
                         [](const auto& info) { return std::string(info.param.label); });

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
    const quint16 perBucket = GetU16(ext.body.constData());
    EXPECT_EQ(perBucket, 12);  // 1500 strings in at most 128 buckets
    const qsizetype buckets = (ext.body.size() - 2) / 8;
    EXPECT_EQ(buckets, 125);
    for (qsizetype b = 0; b < buckets; ++b) {
        const quint32 at = GetU32(ext.body.constData() + 2 + 8 * b);
        const QString& first = strings[b * perBucket];
        // The string's header: character count, then flags (8-bit here).
        ASSERT_LT(qsizetype(at) + 3, stream.size());
        // Header and first character are never separated, whatever follows.
        EXPECT_EQ(GetU16(stream.constData() + at), first.size()) << "bucket " << b;
        EXPECT_EQ(stream.mid(at + 2, 2), QByteArray("\x00s", 2)) << "bucket " << b;
    }
}

// ---- Strings across records -------------------------------------------------------------

QByteArray Bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

TEST(XlsBiffStringReader, SkipsRichTextRunsAndPhoneticData)
{
    // "AB" with 2 formatting runs (8 bytes) and 5 bytes of phonetic data, then "C".
    const QByteArray body = Bytes({2, 0, 0x0C, 2, 0, 5, 0, 0, 0, 'A', 'B', 1, 1, 1, 1, 2, 2, 2, 2, 9, 9, 9, 9, 9,
                                   1, 0, 0, 'C'});
    RecordReader r(rid::kSst, {body});
    EXPECT_EQ(r.string16(), QStringLiteral("AB"));
    EXPECT_EQ(r.string16(), QStringLiteral("C"));
    EXPECT_TRUE(r.atEnd());
}

TEST(XlsBiffStringReader, ContinuationMaySwitchTo16BitCharacters)
{
    // 4 characters: "ab" 8-bit in the record, then flags 0x01 and "\u0416d" 16-bit in the CONTINUE.
    RecordReader r(rid::kSst, {Bytes({4, 0, 0, 'a', 'b'}), Bytes({1, 0x16, 0x04, 'd', 0})});
    EXPECT_EQ(r.string16(), QStringLiteral("ab\u0416d"));
    EXPECT_TRUE(r.atEnd());
}

TEST(XlsBiffStringReader, RunsSplitAcrossRecordsHaveNoFlagsByte)
{
    // Rich string "xy" with 1 run whose 4 bytes straddle the boundary, then "z".
    RecordReader r(rid::kSst, {Bytes({2, 0, 0x08, 1, 0, 'x', 'y', 7, 7}), Bytes({7, 7, 1, 0, 0, 'z'})});
    EXPECT_EQ(r.string16(), QStringLiteral("xy"));
    EXPECT_EQ(r.string16(), QStringLiteral("z"));
}

TEST(XlsBiffStringReader, ContinuationAfterCompleteHeaderStartsWithFlags)
{
    RecordReader r(rid::kSst, {Bytes({3, 0, 1}), Bytes({0, 'p', 'q', 'r'})});
    EXPECT_EQ(r.string16(), QStringLiteral("pqr"));
}

TEST(XlsBiffStringReader, RefusesDamagedStrings)
{
    RecordReader tooShort(rid::kSst, {Bytes({5, 0, 0, 'a', 'b'})});
    EXPECT_THROW(tooShort.string16(), XlsError);
    RecordReader halfChar(rid::kSst, {Bytes({2, 0, 1, 'a', 0, 'b'}), Bytes({1, 0, 0})});
    EXPECT_THAT([&] { halfChar.string16(); }, ::testing::ThrowsMessage<XlsError>(HasSubstr("split")));
    RecordReader hugeRuns(rid::kSst, {Bytes({1, 0, 0x08, 0xFF, 0xFF, 'a'})});
    EXPECT_THROW(hugeRuns.string16(), XlsError);
}

// ---- Records kept verbatim ----------------------------------------------------------------

BiffRecord Rec(quint16 id, QByteArray body) { return BiffRecord{id, std::move(body)}; }

QByteArray SmallWorkbookStream()
{
    Workbook book;
    Sheet& s = book.addSheet(QStringLiteral("First"));
    s.setText(0, 0, QStringLiteral("hello"));
    s.setNumber(1, 0, 3.14159);  // RK cannot hold it exactly: written as a NUMBER record
    book.addSheet(QStringLiteral("Second")).setBoolean(0, 0, true);
    return XlsWriter::write(book);
}

TEST(XlsBiffKeptRecords, ComeBackInPlaceAndUnchanged)
{
    BiffStream biff = BiffStream::parse(SmallWorkbookStream());
    const BiffRecord country = Rec(0x008C, Bytes({1, 0, 49, 0}));        // COUNTRY
    const BiffRecord password = Rec(0x0013, Bytes({0, 0}));              // PASSWORD
    const BiffRecord merged = Rec(0x00E5, Bytes({1, 0, 0, 0, 1, 0, 0, 1}));  // MERGEDCELLS
    const BiffRecord calcMode = Rec(0x000D, Bytes({1, 0}));              // CALCMODE
    const BiffRecord future = Rec(0x0862, QByteArray(30, '\x5A'));       // a future record
    biff.globals.insert(BiffStream::find(biff.globals, rid::kCodePage) + 1, password);
    biff.globals.insert(BiffStream::find(biff.globals, rid::kSst), country);
    QList<BiffRecord>& sheet = biff.sheets[1];
    sheet.insert(1, calcMode);
    sheet.insert(BiffStream::find(sheet, rid::kSelection) + 1, merged);
    sheet.insert(sheet.size() - 1, future);

    const Workbook book = XlsReader::read(biff.bytes());
    ASSERT_EQ(book.keptRecords().size(), 2);
    EXPECT_EQ(book.keptRecords()[0], (KeptRecord{quint8(GlobalSlot::CodePage), password.id, password.body}));
    EXPECT_EQ(book.keptRecords()[1], (KeptRecord{quint8(GlobalSlot::BoundSheets), country.id, country.body}));
    EXPECT_EQ(book.sheets()[1].keptRecords().size(), 3);
    EXPECT_TRUE(book.sheets()[0].keptRecords().isEmpty());

    const BiffStream again = BiffStream::parse(XlsWriter::write(book));
    auto follows = [](const QList<BiffRecord>& records, const BiffRecord& kept, quint16 before) {
        const qsizetype at = BiffStream::find(records, kept.id);
        return at > 0 && records[at].body == kept.body && records[at - 1].id == before;
    };
    EXPECT_TRUE(follows(again.globals, password, rid::kCodePage));
    EXPECT_TRUE(follows(again.globals, country, rid::kBoundSheet));
    EXPECT_TRUE(follows(again.sheets[1], calcMode, rid::kBof));
    EXPECT_TRUE(follows(again.sheets[1], merged, rid::kSelection));
    EXPECT_TRUE(follows(again.sheets[1], future, merged.id));
    EXPECT_EQ(BiffStream::find(again.sheets[0], merged.id), -1);
}

TEST(XlsBiffKeptRecords, ChartSheetsStayRawAndFormulasBecomeValues)
{
    BiffStream biff = BiffStream::parse(SmallWorkbookStream());
    // Make the second sheet a chart sheet: BOUNDSHEET type 2, BOF type 0x0020.
    qsizetype bound = BiffStream::find(biff.globals, rid::kBoundSheet);
    bound = BiffStream::find(biff.globals, rid::kBoundSheet, bound + 1);
    biff.globals[bound].body[5] = 2;
    QByteArray bof = biff.sheets[1][0].body;
    SetU16(bof, 2, 0x0020);
    biff.sheets[1] = {Rec(rid::kBof, bof), Rec(0x1033, {}), Rec(0x1034, {}), Rec(rid::kEof, {})};
    // A formula with a cached string in a STRING record, another with a cached number.
    QList<BiffRecord>& first = biff.sheets[0];
    const qsizetype window = BiffStream::find(first, rid::kWindow2);
    QByteArray textFormula = Bytes({2, 0, 1, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 1, 0, 0x1E});
    QByteArray numberFormula = Bytes({3, 0, 1, 0, 15, 0});
    PutF64(numberFormula, 42.25);
    numberFormula += Bytes({0, 0, 0, 0, 0, 0, 1, 0, 0x1E});
    first.insert(window, Rec(rid::kFormula, textFormula));
    first.insert(window + 1, Rec(rid::kString, Bytes({3, 0, 0, 'a', 'b', 'c'})));
    first.insert(window + 2, Rec(rid::kFormula, numberFormula));
    first.insert(window + 3, Rec(rid::kShrFmla, Bytes({1, 2, 3})));

    const QByteArray stream = biff.bytes();
    const Workbook book = XlsReader::read(stream);
    EXPECT_FALSE(book.sheets()[1].isWorksheet());
    EXPECT_EQ(book.sheets()[0].cell(2, 1)->text, QStringLiteral("abc"));
    EXPECT_EQ(book.sheets()[0].cell(3, 1)->number, 42.25);
    EXPECT_TRUE(book.sheets()[0].keptRecords().isEmpty());

    const BiffStream again = BiffStream::parse(XlsWriter::write(book));
    EXPECT_EQ(again.sheets[1].size(), 4);
    EXPECT_EQ(again.sheets[1][1].id, 0x1033);
    EXPECT_EQ(XlsReader::read(XlsWriter::write(book)), book);
}

TEST(XlsBiffKeptRecords, RkAndMulRkNumbersAreDecoded)
{
    BiffStream biff = BiffStream::parse(SmallWorkbookStream());
    QList<BiffRecord>& first = biff.sheets[0];
    const qsizetype window = BiffStream::find(first, rid::kWindow2);
    // RK values: integer -5 (bits 2-31, flag 0x02); integer 12345 / 100 (flags 0x03);
    // the double 1.5 by its top 30 bits (0x3FF80000).
    auto rk = [](quint32 v) { QByteArray b; PutU32(b, v); return b; };
    first.insert(window, Rec(rid::kRk, Bytes({4, 0, 0, 0, 15, 0}) + rk((quint32(-5) << 2) | 0x02)));
    QByteArray mulRk = Bytes({4, 0, 1, 0});
    for (quint32 v : {(12345u << 2) | 0x03u, 0x3FF80000u}) {
        mulRk += Bytes({15, 0});
        mulRk += rk(v);
    }
    mulRk += Bytes({2, 0});
    first.insert(window + 1, Rec(rid::kMulRk, mulRk));
    first.insert(window + 2, Rec(rid::kMulBlank, Bytes({5, 0, 0, 0, 15, 0, 15, 0, 15, 0, 2, 0})));

    const Workbook book = XlsReader::read(biff.bytes());
    const Sheet& sheet = book.sheets()[0];
    EXPECT_EQ(sheet.cell(4, 0)->number, -5.0);
    EXPECT_DOUBLE_EQ(sheet.cell(4, 1)->number, 123.45);
    EXPECT_EQ(sheet.cell(4, 2)->number, 1.5);
    for (int col = 0; col < 3; ++col)
        EXPECT_EQ(sheet.cell(5, col)->type, CellType::Blank) << col;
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
    const std::optional<quint32> rk = biff::EncodeRk(c.value);
    EXPECT_EQ(rk, c.rk);
    if (rk) {
        const double back = biff::DecodeRk(*rk);
        EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << back;
    }
}

INSTANTIATE_TEST_SUITE_P(Values, XlsBiffRk, ::testing::ValuesIn(kRkCases),
                         [](const auto& info) { return std::string(info.param.label); });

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

    const XlrdBook read = XlrdRead(book);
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

// ---- Damaged streams ------------------------------------------------------------------------

struct StreamDamage {
    const char* label;
    std::function<void(BiffStream&)> apply;
    const char* message;
    friend void PrintTo(const StreamDamage& d, std::ostream* os) { *os << d.label; }
};

qsizetype FirstCell(const QList<BiffRecord>& sheet, quint16 id) { return BiffStream::find(sheet, id); }

const StreamDamage kStreamDamages[] = {
    {"biff5_bof", [](BiffStream& b) { SetU16(b.globals[0].body, 0, 0x0500); }, "BIFF5"},
    {"not_a_bof", [](BiffStream& b) { b.globals[0].id = 0x0042; }, "expected a BOF record"},
    {"sheet_bof_is_globals", [](BiffStream& b) { SetU16(b.sheets[0][0].body, 2, 0x0005); }, "substream type"},
    {"encrypted", [](BiffStream& b) { b.globals.insert(1, Rec(rid::kFilePass, Bytes({0, 0}))); }, "encrypted"},
    {"globals_without_eof", [](BiffStream& b) { b.globals.removeLast(); b.sheets.clear(); }, "no EOF"},
    {"sheet_without_eof", [](BiffStream& b) { b.sheets.last().removeLast(); }, "has no EOF record"},
    {"label_sst_index_past_sst",
     [](BiffStream& b) { SetU32(b.sheets[0][FirstCell(b.sheets[0], rid::kLabelSst)].body, 6, 77); },
     "SST has 1"},
    {"cell_xf_past_end",
     [](BiffStream& b) { SetU16(b.sheets[0][FirstCell(b.sheets[0], rid::kNumber)].body, 4, 500); },
     "names XF 500"},
    {"cell_column_past_255",
     [](BiffStream& b) { SetU16(b.sheets[0][FirstCell(b.sheets[0], rid::kNumber)].body, 2, 300); },
     "column 300"},
    {"number_record_cut_short",
     [](BiffStream& b) { b.sheets[0][FirstCell(b.sheets[0], rid::kNumber)].body.chop(3); },
     "truncated"},
    {"sst_claims_more_strings",
     [](BiffStream& b) { SetU32(b.globals[BiffStream::find(b.globals, rid::kSst)].body, 4, 1000000); },
     "truncated"},
    {"mulrk_last_column_wrong",
     [](BiffStream& b) {
         QList<BiffRecord>& s = b.sheets[0];
         s.insert(FirstCell(s, rid::kNumber), Rec(rid::kMulRk, Bytes({5, 0, 2, 0, 15, 0, 2, 0, 0, 0, 15, 0, 6, 0, 0, 0, 9, 0})));
     },
     "last column"},
    {"mulblank_odd_size",
     [](BiffStream& b) {
         QList<BiffRecord>& s = b.sheets[0];
         s.insert(FirstCell(s, rid::kNumber), Rec(rid::kMulBlank, Bytes({5, 0, 2, 0, 15, 0, 15})));
     },
     "whole cells"},
    {"colinfo_reversed",
     [](BiffStream& b) {
         QList<BiffRecord>& s = b.sheets[0];
         s.insert(BiffStream::find(s, rid::kDefColWidth) + 1,
                  Rec(rid::kColInfo, Bytes({5, 0, 2, 0, 0, 9, 15, 0, 0, 0, 0, 0})));
     },
     "COLINFO for columns 5..2"},
    {"palette_too_long",
     [](BiffStream& b) { b.globals.insert(2, Rec(rid::kPalette, Bytes({57, 0}))); },
     "more than 56"},
};

class XlsBiffDamage : public ::testing::TestWithParam<StreamDamage> {};

TEST_P(XlsBiffDamage, IsRefusedWithAClearMessage)
{
    BiffStream biff = BiffStream::parse(SmallWorkbookStream());
    ASSERT_NO_THROW(XlsReader::read(biff.bytes()));
    GetParam().apply(biff);
    EXPECT_THAT([&] { XlsReader::read(biff.bytes()); },
                ::testing::ThrowsMessage<XlsError>(HasSubstr(GetParam().message)));
}

INSTANTIATE_TEST_SUITE_P(Damage, XlsBiffDamage, ::testing::ValuesIn(kStreamDamages),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(XlsBiffDamage, OffsetsAndLengthsPastTheEndAreRefused)
{
    const QByteArray stream = SmallWorkbookStream();
    EXPECT_THAT([&] { XlsReader::read(QByteArray()); }, ::testing::ThrowsMessage<XlsError>(HasSubstr("empty")));
    // Without the final EOF and one more byte, the last record's length overruns the stream.
    EXPECT_THAT([&] { XlsReader::read(stream.left(stream.size() - 5)); },
                ::testing::ThrowsMessage<XlsError>(HasSubstr("past the end of the stream")));
    QByteArray moved = stream;
    qsizetype pos = 0;
    while (GetU16(moved.constData() + pos) != rid::kBoundSheet)
        pos += 4 + GetU16(moved.constData() + pos + 2);
    SetU32(moved, pos + 4, 0x00FFFFFF);
    EXPECT_THAT([&] { XlsReader::read(moved); }, ::testing::ThrowsMessage<XlsError>(HasSubstr("past the end")));
}

// Every prefix of a stream is either a complete workbook or refused, never read past its end.
TEST(XlsBiffDamage, EveryTruncationIsRefused)
{
    const QByteArray stream = SmallWorkbookStream();
    for (qsizetype len = 0; len < stream.size(); len += 7)
        EXPECT_THROW(XlsReader::read(stream.left(len)), XlsError) << "length " << len;
}

}  // namespace
