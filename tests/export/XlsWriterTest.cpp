// Whole workbooks written: the records land where Excel expects them, models that cannot be
// written are refused, and a small workbook stream stays out of the mini stream.

#include "BiffStream.h"
#include "SampleWorkbook.h"
#include "XlrdBook.h"

#include "export/xls/RecordIds.h"
#include "export/xls/XlsError.h"
#include "export/xls/XlsFile.h"
#include "export/xls/XlsWriter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lx::xls;
using lx::xls::test::BiffStream;
using lx::xls::test::SampleWorkbook;

namespace {

TEST(XlsWriterLayout, StreamHasTheRecordsExcelExpects)
{
    const Workbook book = SampleWorkbook::make();
    const BiffStream biff = BiffStream::parse(XlsWriter::write(book));
    ASSERT_EQ(biff.sheets.size(), 3);
    // Fonts are written in record order; an XF's font 5 is the fifth FONT record.
    qsizetype fonts = 0;
    for (const auto& r : biff.globals)
        fonts += r.id == rid::kFont;
    EXPECT_EQ(fonts, book.fontRecords().size());
    EXPECT_GT(BiffStream::find(biff.globals, rid::kPalette), 0);
    const qsizetype sst = BiffStream::find(biff.globals, rid::kSst);
    ASSERT_GT(sst, 0);
    EXPECT_EQ(biff.globals[sst + 1].id, rid::kContinue);
    EXPECT_EQ(biff.globals.last().id, rid::kEof);
    EXPECT_GT(BiffStream::find(biff.globals, rid::kExtSst), sst);
    for (const auto& r : biff.globals)
        EXPECT_LE(r.body.size(), rid::kMaxRecordData);
    for (const auto& sheet : biff.sheets) {
        EXPECT_EQ(sheet.first().id, rid::kBof);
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
    ASSERT_GT(row32, 0);
    EXPECT_EQ(notes[row32 - 1].id, rid::kLabelSst);
}

TEST(XlsWriterChecks, RefusesModelsItCannotWrite)
{
    Workbook noSheets;
    EXPECT_THROW(XlsWriter::write(noSheets), XlsError);

    Workbook badXf;
    badXf.addSheet(QStringLiteral("S")).setNumber(0, 0, 1, 999);
    EXPECT_THROW(XlsWriter::write(badXf), XlsError);

    Workbook dup;
    dup.addSheet(QStringLiteral("A"));
    dup.addSheet(QStringLiteral("B")).setName(QStringLiteral("a"));
    EXPECT_THROW(XlsWriter::write(dup), XlsError);

    Workbook missingFont;
    missingFont.addSheet(QStringLiteral("S"));
    missingFont.xfs()[15].fontIndex = 4;
    EXPECT_THROW(XlsWriter::write(missingFont), XlsError);
}

TEST(XlsFileChecks, SmallWorkbookStreamStaysOutOfTheMiniStream)
{
    Workbook book;
    book.addSheet(QStringLiteral("Only"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small.xls"));
    XlsFile::save(book, path);
    const QJsonObject streams = lx::xls::test::runXlrdCheck({QStringLiteral("streams"), path});
    EXPECT_EQ(streams.keys(), QStringList{QStringLiteral("Workbook")});
    EXPECT_EQ(streams[QStringLiteral("Workbook")].toObject()[QStringLiteral("size")].toInteger(), 4096);
    EXPECT_EQ(lx::xls::test::XlrdBook(path).sheetCount(), 1);
}

}  // namespace
