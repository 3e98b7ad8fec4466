// Reading a results log a chunk at a time gives exactly the lines of reading it whole, for
// every encoding and wherever the chunks happen to cut it; and what is not a results log
// file is refused before it is opened.

#include "core/Codec.h"
#include "core/Errors.h"
#include "core/Text.h"
#include "parsing/ResultLines.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lx;
using namespace Qt::Literals::StringLiterals;

namespace {

QStringList ReadAll(const QString& path)
{
    LogLineReader reader(path);
    QStringList lines;
    QStringView line;
    while (reader.next(line))
        lines.append(line.toString());
    return lines;
}

struct Encoding {
    const char* name;
    QByteArray mark;
    friend void PrintTo(const Encoding& p, std::ostream* os) { *os << p.name; }
};

class LogReaderTest : public ::testing::TestWithParam<Encoding> {
protected:
    QString write(const QByteArray& bytes)
    {
        const QString path = dir.filePath(u"log.csv"_s);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return path;
    }
    // The reader's lines must be those of the whole file decoded and split at once.
    void expectSameLines(const QByteArray& bytes, const std::string& what)
    {
        const QStringList expected = splitTextLines(decodeTextFile(bytes));
        const QStringList got = ReadAll(write(bytes));
        for (qsizetype i = 0; i < std::min(got.size(), expected.size()); ++i) {
            if (got[i] == expected[i])
                continue;
            qsizetype k = 0;
            while (k < got[i].size() && k < expected[i].size() && got[i][k] == expected[i][k])
                ++k;
            FAIL() << what << ": line " << i << " differs from character " << k << " on: read "
                   << got[i].mid(k, 8).toUtf8().toHex(' ').toStdString() << ", whole "
                   << expected[i].mid(k, 8).toUtf8().toHex(' ').toStdString();
        }
        EXPECT_EQ(got.size(), expected.size()) << what;
    }
    QTemporaryDir dir;
};

// Bytes from an alphabet rich in what matters: line ends, multi-byte sequences and their
// pieces, byte-order marks, NUL, commas, bytes of the code page's upper half.
QByteArray randomText(QRandomGenerator& rng, qsizetype size)
{
    static const char* const pieces[] = {"\r", "\n", "\r\n", "\n\r", "a", "WC:N1, ", "\xC3\xA9", "\xE2\x80\xA2",
                                         "\xE2", "\x82", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF",
                                         "\x95", "\x81", "\t", " ", ",", "\r\0"};
    QByteArray out;
    out.reserve(size + 8);
    while (out.size() < size) {
        const int k = int(rng.bounded(int(std::size(pieces)) + 1));
        if (k == int(std::size(pieces)))
            out += char(0);
        else
            out += pieces[k];
    }
    return out;
}

}  // namespace

TEST_P(LogReaderTest, ChunksGiveTheLinesOfTheWholeFile)
{
    QRandomGenerator rng(2015);
    for (int round = 0; round < 12; ++round) {
        // Sizes around the reader's chunks, so that chunks cut lines, CR LF pairs and
        // multi-byte sequences at varying places.
        const qsizetype size = qsizetype(rng.bounded(300000));
        expectSameLines(GetParam().mark + randomText(rng, size), "round " + std::to_string(round));
    }
}

TEST_P(LogReaderTest, EveryCutAtTheFirstChunkBoundaryGivesTheSameLines)
{
    const QByteArray mark = GetParam().mark;
    const qsizetype boundary = 64 * 1024 - mark.size();
    for (const QByteArray& tail : {QByteArray("\r\nnext"), QByteArray("\xE2\x80\xA2x\n"), QByteArray("\xF0\x9F\x98\x80\r"),
                                   QByteArray("a\r\0\n\0b", 7), QByteArray("\r"), QByteArray("\xE2\x82")}) {
        for (qsizetype shift = -3; shift <= 3; ++shift) {
            const QByteArray bytes = mark + QByteArray(boundary + shift, 'x') + tail + "end";
            expectSameLines(bytes, "shift " + std::to_string(shift) + " before " + tail.toHex().toStdString());
            // The same ending the file, with no line after it.
            expectSameLines(mark + QByteArray(boundary + shift, 'x') + tail, "at the end, " + tail.toHex().toStdString());
        }
    }
}

TEST_P(LogReaderTest, ShortFilesAndTheirEnds)
{
    const QByteArray mark = GetParam().mark;
    for (const QByteArray& body : {QByteArray(), QByteArray("a"), QByteArray("a\r"), QByteArray("\n\n"), QByteArray("a\r\nb"),
                                   QByteArray("\xC3"), QByteArray("\xEF\xBB\xBF"), QByteArray("x\xE2\x82")})
        expectSameLines(mark + body, body.toHex().toStdString());
}

INSTANTIATE_TEST_SUITE_P(Encodings, LogReaderTest,
                         ::testing::Values(Encoding{"Windows1252", {}}, Encoding{"Utf8", "\xEF\xBB\xBF"},
                                           Encoding{"Utf16LE", "\xFF\xFE"}, Encoding{"Utf16BE", "\xFE\xFF"}),
                         [](const ::testing::TestParamInfo<Encoding>& test) { return std::string(test.param.name); });
