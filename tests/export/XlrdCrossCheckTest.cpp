// An independent reader agrees with the writer: xlrd (Python) reads the sample workbook and
// a compound file large enough to need DIFAT sectors. Skipped where /usr/bin/python3 has no
// xlrd.

#include "SampleWorkbook.h"
#include "XlrdBook.h"

#include "export/cfb/CompoundFileWriter.h"
#include "export/xls/XlsFile.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lx::xls;
using namespace lx::xls::test::xlrd;
using lx::xls::test::HaveXlrd;
using lx::xls::test::SampleWorkbook;

namespace {

// Each test writes its files into its own temporary directory, which is removed with the fixture.
class XlsXlrdCrossCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running at all.
        if (!HaveXlrd())
            GTEST_SKIP() << "python3-xlrd is not installed";
        ASSERT_TRUE(m_dir.isValid());
    }

    static QJsonObject run(const QStringList& args) { return lx::xls::test::runXlrdCheck(args); }

    // The path is returned even when opening fails, so the script's failure then fails the test as
    // well. The QFile closes when the function returns, so the bytes are on disk before python
    // reads them.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // This scans a raw sheet object from the script linearly. A missing cell is recorded as a
    // failure and yields an empty object, so the checks that follow fail on default values instead
    // of crashing.
    static QJsonObject cellAt(const QJsonObject& sheet, int row, int col)
    {
        for (const QJsonValue& v : sheet[QStringLiteral("cells")].toArray()) {
            const QJsonObject c = v.toObject();
            if (c[QStringLiteral("row")].toInt() == row && c[QStringLiteral("col")].toInt() == col)
                return c;
        }
        ADD_FAILURE() << "xlrd has no cell at row " << row << " col " << col;
        return {};
    }

    QTemporaryDir m_dir;
};

TEST_F(XlsXlrdCrossCheck, ReadsTheSampleWorkbookAsWritten)
{
    // The sample is built in memory, written to a file, and only then read by xlrd.
    const QJsonObject book = run({QStringLiteral("book"), write(QStringLiteral("sample.xls"), XlsFile::toBytes(SampleWorkbook::make()))});
    const QJsonArray sheets = book[QStringLiteral("sheets")].toArray();
    ASSERT_EQ(sheets.size(), 3);
    // xlrd's datemode 0 is the 1900 date system.
    EXPECT_EQ(book[QStringLiteral("datemode")].toInt(), 0);

    const QJsonObject results = sheets[0].toObject();
    EXPECT_EQ(results[QStringLiteral("name")].toString(), QStringLiteral("Results"));
    EXPECT_TRUE(results[QStringLiteral("frozen")].toBool());
    EXPECT_EQ(results[QStringLiteral("frozenRows")].toInt(), 1);
    EXPECT_EQ(results[QStringLiteral("frozenCols")].toInt(), 0);
    // Column widths are in 1/256 of a character, so 20 * 256 is twenty characters.
    EXPECT_EQ(results[QStringLiteral("widths")].toObject()[QStringLiteral("3")].toInt(), 20 * 256);

    const QJsonObject header = cellAt(results, 0, 1);
    EXPECT_EQ(header[QStringLiteral("type")].toInt(), kText);
    EXPECT_EQ(header[QStringLiteral("value")].toString(), QStringLiteral("Loop resistance (\u03A9)"));
    EXPECT_TRUE(header[QStringLiteral("bold")].toBool());
    EXPECT_EQ(header[QStringLiteral("halign")].toInt(), 2);  // centred
    EXPECT_EQ(header[QStringLiteral("valign")].toInt(), 1);  // centred
    EXPECT_TRUE(header[QStringLiteral("wrap")].toBool());
    EXPECT_EQ(header[QStringLiteral("font")].toString(), QStringLiteral("Calibri"));

    const QJsonObject value = cellAt(results, 3, 1);
    EXPECT_EQ(value[QStringLiteral("type")].toInt(), kNumber);
    EXPECT_DOUBLE_EQ(value[QStringLiteral("value")].toDouble(), 100.375);
    EXPECT_EQ(value[QStringLiteral("format")].toString(), QStringLiteral("0.000"));
    EXPECT_EQ(value[QStringLiteral("halign")].toInt(), 3);  // right
    EXPECT_FALSE(value[QStringLiteral("bold")].toBool());

    const QJsonObject failed = cellAt(results, 7, 2);
    EXPECT_EQ(failed[QStringLiteral("type")].toInt(), kBoolean);
    EXPECT_EQ(failed[QStringLiteral("value")].toInt(), 0);
    EXPECT_TRUE(failed[QStringLiteral("italic")].toBool());
    EXPECT_EQ(failed[QStringLiteral("font")].toString(), QStringLiteral("Arial"));
    EXPECT_EQ(failed[QStringLiteral("colour")].toInt(), 10);

    const QJsonObject date = cellAt(results, 1, 3);
    EXPECT_EQ(date[QStringLiteral("type")].toInt(), kDate);
    // The date comes back as year, month, day, hour, minute and second, so a leap day and a time
    // of day are both checked.
    EXPECT_EQ(date[QStringLiteral("date")].toArray(), (QJsonArray{2024, 2, 29, 13, 46, 30}));
    EXPECT_EQ(cellAt(results, 41, 1)[QStringLiteral("type")].toInt(), kError);
    EXPECT_EQ(cellAt(results, 41, 2)[QStringLiteral("type")].toInt(), kBlank);

    const QJsonObject notes = sheets[1].toObject();
    EXPECT_EQ(notes[QStringLiteral("name")].toString(), QStringLiteral("Notes \u2116 2"));
    EXPECT_EQ(notes[QStringLiteral("frozenRows")].toInt(), 2);
    EXPECT_EQ(notes[QStringLiteral("frozenCols")].toInt(), 1);
    EXPECT_EQ(notes[QStringLiteral("widths")].toObject()[QStringLiteral("0")].toInt(), 60 * 256);
    // Here 2560 is ten characters wide.
    EXPECT_EQ(notes[QStringLiteral("widths")].toObject()[QStringLiteral("5")].toInt(), 2560);
    EXPECT_EQ(cellAt(notes, 5, 1)[QStringLiteral("value")].toString(), SampleWorkbook::kLongText);
    EXPECT_EQ(cellAt(notes, 299, 0)[QStringLiteral("value")].toString(),
              QStringLiteral("Remark 299: cable pair checked, insulation within limits"));
    // Characters above U+00FF force the two-byte string form, so these 3000 take 6000 bytes.
    EXPECT_TRUE(cellAt(notes, 6, 1)[QStringLiteral("value")].toString().endsWith(QString(3000, u'\u0436')));

    const QJsonObject summary = sheets[2].toObject();
    // In xlrd, visibility 1 means hidden.
    EXPECT_EQ(summary[QStringLiteral("visibility")].toInt(), 1);
    EXPECT_FALSE(summary[QStringLiteral("gridlines")].toBool());
    EXPECT_DOUBLE_EQ(cellAt(summary, 2, 1)[QStringLiteral("value")].toDouble(), 1e300);
    // Row 65535 and column 255 are the last cell of the 65536 × 256 grid.
    EXPECT_EQ(cellAt(summary, 65535, 255)[QStringLiteral("value")].toString(), QStringLiteral("last cell"));
}

TEST_F(XlsXlrdCrossCheck, ReadsAStreamThatNeedsDifatSectors)
{
    // At 512-byte sectors this stream fills 14454 sectors. Their FAT needs 113 sectors, more than
    // the 109 the header can list itself.
    QByteArray data(7'400'000, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char((i * 7919) >> 5);
    lx::cfb::CompoundFileWriter writer;
    writer.addStream(QStringLiteral("Workbook"), data);
    writer.addStream(QStringLiteral("\x05SummaryInformation"), QByteArray(200, 's'));
    const QString path = write(QStringLiteral("big.bin"), writer.toBytes());

    // In this mode the script answers with each stream's size and SHA-1, keyed by stream name.
    const QJsonObject streams = run({QStringLiteral("streams"), path});
    const QJsonObject big = streams[QStringLiteral("Workbook")].toObject();
    EXPECT_EQ(big[QStringLiteral("size")].toInteger(), data.size());
    EXPECT_EQ(big[QStringLiteral("sha1")].toString(),
              QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex()));
    const QJsonObject small = streams[QStringLiteral("\x05SummaryInformation")].toObject();
    EXPECT_EQ(small[QStringLiteral("size")].toInteger(), 200);
}

}  // namespace
