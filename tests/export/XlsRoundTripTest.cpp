// Whole workbooks written and read back: the model survives, a second write gives the same
// bytes, and the records land where Excel expects them.

#include "BiffStream.h"
#include "SampleWorkbook.h"
#include "XlrdBook.h"

#include "export/cfb/CompoundFile.h"
#include "export/cfb/CompoundFileWriter.h"
#include "export/xls/RecordIds.h"
#include "export/xls/XlsError.h"
#include "export/xls/XlsFile.h"
#include "export/xls/XlsReader.h"
#include "export/xls/XlsWriter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lx::xls;
using lx::xls::test::BiffStream;
using lx::xls::test::SampleWorkbook;

namespace {

// The sample is written and read back once per test. m_file keeps the first write so that it can
// be compared with a second one.
class XlsRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_book = SampleWorkbook::make();
        m_file = XlsFile::toBytes(m_book);
        m_read = XlsFile::fromBytes(m_file);
    }
    Workbook m_book;
    QByteArray m_file;
    Workbook m_read;
};

TEST_F(XlsRoundTrip, GlobalsComeBackEqual)
{
    EXPECT_EQ(m_read.window1(), m_book.window1());
    EXPECT_EQ(m_read.date1904(), m_book.date1904());
    EXPECT_EQ(m_read.fontRecords(), m_book.fontRecords());
    EXPECT_EQ(m_read.formats(), m_book.formats());
    EXPECT_EQ(m_read.xfs(), m_book.xfs());
    EXPECT_EQ(m_read.styles(), m_book.styles());
    EXPECT_EQ(m_read.palette(), m_book.palette());
    EXPECT_TRUE(m_read.keptRecords().isEmpty());
}

TEST_F(XlsRoundTrip, SheetsComeBackEqual)
{
    ASSERT_EQ(m_read.sheets().size(), 3);
    // Each field is compared on its own before the whole-model comparison, so a failure names the
    // part that differs. SCOPED_TRACE adds the sheet's name to the report.
    for (qsizetype i = 0; i < m_book.sheets().size(); ++i) {
        const Sheet& want = m_book.sheets()[i];
        const Sheet& got = m_read.sheets()[i];
        SCOPED_TRACE(want.name().toStdString());
        EXPECT_EQ(got.name(), want.name());
        EXPECT_EQ(got.visibility(), want.visibility());
        // With equal counts, finding every written cell also proves that no extra cells were read.
        EXPECT_EQ(got.cellCount(), want.cellCount());
        want.forEachCell([&](int row, int col, const Cell& cell) {
            const std::optional<Cell> back = got.cell(row, col);
            // Inside the lambda, ASSERT_TRUE only returns from that cell's call, so the remaining
            // cells are still checked.
            ASSERT_TRUE(back) << "row " << row << " col " << col;
            EXPECT_EQ(*back, cell) << "row " << row << " col " << col;
        });
        EXPECT_EQ(got.rows(), want.rows());
        EXPECT_EQ(got.columns(), want.columns());
        EXPECT_EQ(got.defaults(), want.defaults());
        EXPECT_EQ(got.pageSetup(), want.pageSetup());
        EXPECT_EQ(got.view(), want.view());
        EXPECT_TRUE(got.keptRecords().isEmpty());
    }
    EXPECT_TRUE(m_read == m_book);
}

TEST_F(XlsRoundTrip, NamedValuesSurvive)
{
    const Sheet& notes = m_read.sheets()[1];
    EXPECT_EQ(notes.cell(5, 1)->text, SampleWorkbook::kLongText);
    EXPECT_TRUE(notes.pageSetup().landscape());
    EXPECT_FALSE(m_read.sheets()[0].pageSetup().landscape());
    ASSERT_TRUE(notes.view().pane.has_value());
    EXPECT_EQ(notes.view().pane->y, 2);
    EXPECT_EQ(notes.view().pane->x, 1);
    EXPECT_TRUE(notes.view().frozen);
    const Sheet& results = m_read.sheets()[0];
    // The cell's font is found through the cell's XF index and then that XF's font index.
    EXPECT_TRUE(m_read.font(m_read.xfs()[results.cell(0, 0)->xf].fontIndex).bold());
    EXPECT_EQ(m_read.formatCode(m_read.xfs()[results.cell(1, 3)->xf].formatIndex), QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    EXPECT_EQ(m_read.sheets()[2].cell(65535, 255)->text, QStringLiteral("last cell"));
}

TEST_F(XlsRoundTrip, WritingWhatWasReadGivesTheSameBytes)
{
    // Comparing with == inside EXPECT_TRUE keeps a failure from dumping both byte arrays.
    EXPECT_TRUE(XlsFile::toBytes(m_read) == m_file);
}

TEST_F(XlsRoundTrip, StreamHasTheRecordsExcelExpects)
{
    // This parses the BIFF stream straight from the writer, with no compound file around it.
    const BiffStream biff = BiffStream::parse(XlsWriter::write(m_book));
    ASSERT_EQ(biff.sheets.size(), 3);
    // Fonts are written in record order; an XF's font 5 is the fifth FONT record.
    qsizetype fonts = 0;
    for (const auto& r : biff.globals)
        fonts += r.id == rid::kFont;
    EXPECT_EQ(fonts, m_book.fontRecords().size());
    // An index above 0 places PALETTE after the stream's first record.
    EXPECT_GT(BiffStream::find(biff.globals, rid::kPalette), 0);
    const qsizetype sst = BiffStream::find(biff.globals, rid::kSst);
    ASSERT_GT(sst, 0);
    // The sample's shared strings exceed one record, so a CONTINUE must directly follow SST.
    EXPECT_EQ(biff.globals[sst + 1].id, rid::kContinue);
    EXPECT_EQ(biff.globals.last().id, rid::kEof);
    EXPECT_GT(BiffStream::find(biff.globals, rid::kExtSst), sst);
    for (const auto& r : biff.globals)
        EXPECT_LE(r.body.size(), rid::kMaxRecordData);
    for (const auto& sheet : biff.sheets) {
        EXPECT_EQ(sheet.first().id, rid::kBof);
        // Each sheet must have DIMENSIONS before its first ROW, and WINDOW2 after it.
        EXPECT_LT(BiffStream::find(sheet, rid::kDimensions), BiffStream::find(sheet, rid::kRow));
        EXPECT_LT(BiffStream::find(sheet, rid::kRow), BiffStream::find(sheet, rid::kWindow2));
    }
    // Rows come in blocks of 32, each block's ROW records before its cells: the notes sheet
    // has 300 rows, so a ROW record for row 32 follows cell records of row 31.
    const auto& notes = biff.sheets[1];
    const qsizetype row32 = [&] {
        for (qsizetype i = 0; i < notes.size(); ++i)
            if (notes[i].id == rid::kRow && notes[i].body.startsWith(QByteArray("\x20\x00", 2)))
                return i;
        return qsizetype(-1);
    }();
    // Requiring more than 0 also keeps the index row32 - 1 below inside the sheet.
    ASSERT_GT(row32, 0);
    // The record just before is a string cell of the previous block, because the notes rows hold
    // text.
    EXPECT_EQ(notes[row32 - 1].id, rid::kLabelSst);
}

TEST(XlsWriterChecks, RefusesModelsItCannotWrite)
{
    Workbook noSheets;
    // Each model breaks exactly one rule and is written separately, so no single throw can stand
    // for another.
    EXPECT_THROW(XlsWriter::write(noSheets), XlsError);

    Workbook badXf;
    badXf.addSheet(QStringLiteral("S")).setNumber(0, 0, 1, 999);
    EXPECT_THROW(XlsWriter::write(badXf), XlsError);

    Workbook dup;
    dup.addSheet(QStringLiteral("A"));
    // The rename collides with "A" only when case is ignored, and the write is still expected to
    // throw.
    dup.addSheet(QStringLiteral("B")).setName(QStringLiteral("a"));
    EXPECT_THROW(XlsWriter::write(dup), XlsError);

    Workbook missingFont;
    missingFont.addSheet(QStringLiteral("S"));
    // BIFF font indices skip 4, so an XF naming font 4 points at no FONT record.
    missingFont.xfs()[15].fontIndex = 4;
    EXPECT_THROW(XlsWriter::write(missingFont), XlsError);
}

TEST(XlsFileChecks, RefusesContainersWithoutAWorkbookStream)
{
    lx::cfb::CompoundFileWriter other;
    other.addStream(QStringLiteral("WordDocument"), QByteArray(5000, 'x'));
    EXPECT_THROW(XlsFile::fromBytes(other.toBytes()), XlsError);
    lx::cfb::CompoundFileWriter biff5;
    // "Book" is the stream name BIFF5 files use, so the error must name that older format.
    biff5.addStream(QStringLiteral("Book"), QByteArray(5000, 'x'));
    try {
        XlsFile::fromBytes(biff5.toBytes());
        // This is reached only when no exception is thrown. Any exception other than XlsError
        // leaves the test and fails it.
        FAIL();
    } catch (const XlsError& e) {
        EXPECT_NE(std::string(e.what()).find("Excel 5.0/95"), std::string::npos);
    }
}

TEST(XlsFileChecks, SmallWorkbookStreamStaysOutOfTheMiniStream)
{
    Workbook book;
    book.addSheet(QStringLiteral("Only"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small.xls"));
    XlsFile::save(book, path);
    const QJsonObject streams = lx::xls::test::RunXlrdCheck({QStringLiteral("streams"), path});
    // Only the workbook stream may be present in the container.
    EXPECT_EQ(streams.keys(), QStringList{QStringLiteral("Workbook")});
    // Compound files keep streams shorter than 4096 bytes in the mini stream, so a one-sheet book
    // must be reported at exactly that cutoff.
    EXPECT_EQ(streams[QStringLiteral("Workbook")].toObject()[QStringLiteral("size")].toInteger(), 4096);
    // xlrd must still read the stream as a workbook with one sheet.
    EXPECT_EQ(lx::xls::test::XlrdBook(path).sheetCount(), 1);
}

TEST(XlsFileChecks, PropertyStreamsAreKept)
{
    Workbook book;
    book.addSheet(QStringLiteral("Only"));
    // The leading \x05 follows the compound-file naming of property-set streams.
    book.propertyStreams().append({QStringLiteral("\x05SummaryInformation"), QByteArray(120, '\x07')});
    const Workbook read = XlsFile::fromBytes(XlsFile::toBytes(book));
    EXPECT_EQ(read.propertyStreams(), book.propertyStreams());
}

}  // namespace
