/*
 * Tests the text helpers and the byte codecs: trimming, 1-based copying and searching, splitting
 * that keeps empty items, line splitting for every line end, quote stripping, a Windows-1252 round
 * trip, and choosing an encoding from a byte order mark.
 */
#include "core/Codec.h"
#include "core/Text.h"

#include "support/StoreFixture.h"

#include <gtest/gtest.h>

using namespace lx;
using namespace Qt::Literals::StringLiterals;

TEST(Text, TrimRemovesControlCharactersButNotOtherSpace)
{
    // Control characters are trimmed at both ends; the no-break space and bullet below are kept.
    EXPECT_EQ(trim(u"\t\r\n  abc \x01\x1F"), u"abc");
    EXPECT_EQ(trim(u"\u00A0abc\u2022"), u"\u00A0abc\u2022");  // no-break space and bullet stay
    EXPECT_EQ(trim(u""), u"");
    EXPECT_EQ(trimLeftView(u"  *x ").toString(), u"*x ");
}

// copy(s, 4, 7) starts at the fourth character and takes seven: "  -1.03"; a start past the end or
// a count at or below zero gives empty text.
TEST(Text, CopyCountsFromOneAndClampsLikeTheLayoutsNeed)
{
    const QString s = QStringLiteral("T-G  -1.03 VDC");
    EXPECT_EQ(copy(s, 4, 7), u"  -1.03");
    EXPECT_EQ(copy(s, 12, 99), u"VDC");
    EXPECT_EQ(copy(s, 15, 1), u"");   // just past the end
    EXPECT_EQ(copy(s, 3, 0), u"");
    EXPECT_EQ(copy(s, 3, -4), u"");
    EXPECT_EQ(copy(s, 0, 3), u"T-G");  // start below 1 counts as 1, n unchanged
    EXPECT_EQ(copy(s, -5, 2), u"T-");
    EXPECT_EQ(copyToEnd(s, 12), u"VDC");
    EXPECT_EQ(copyToEnd(s, -1), s);
    // positionOf is 1-based, gives 0 when there is no match and tells case apart.
    EXPECT_EQ(positionOf(u" VDC", s), 11);
    EXPECT_EQ(positionOf(u"vdc", s), 0);
}

// n separators give n + 1 items, but empty text gives none.
TEST(Text, SplitStrictKeepsEmptyItems)
{
    auto items = [](QStringView s) {
        QStringList l;
        for (QStringView v : splitStrict(s, u','))
            l << v.toString();
        return l;
    };
    EXPECT_EQ(items(u"a, b,,c,"), (QStringList{u"a"_s, u" b"_s, u""_s, u"c"_s, u""_s}));
    EXPECT_EQ(items(u""), QStringList{});
    EXPECT_EQ(items(u","), (QStringList{u""_s, u""_s}));
}

TEST(Text, SplitTextLinesAcceptsEveryLineEnd)
{
    EXPECT_EQ(splitTextLines(u"a\r\nb\nc\rd"), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
    EXPECT_EQ(splitTextLines(u"a\r\n"), QStringList{u"a"_s});         // a final break adds no line
    // "\r\n" counts as one break, so "\n\r\n" leaves one empty line between.
    EXPECT_EQ(splitTextLines(u"a\n\r\nb"), (QStringList{u"a"_s, u""_s, u"b"_s}));
    EXPECT_EQ(splitTextLines(u"\n\n"), (QStringList{u""_s, u""_s}));
    EXPECT_EQ(splitTextLines(u""), QStringList{});
}

TEST(Text, StripQuotesRemovesBothKinds) { EXPECT_EQ(stripQuotes(u"\"LX2E\" 'x'"_s), u"LX2E x"); }

// Every byte decodes to one character and encodes back; bytes Windows-1252 leaves undefined keep
// their value as a code point, and characters it lacks become '?'.
TEST(Codec, Windows1252RoundTripsEveryByte)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString text = decodeCp1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text[0x95], QChar(0x2022));  // the bullet of the threshold names
    EXPECT_EQ(text[0x80], QChar(0x20AC));
    EXPECT_EQ(text[0x81], QChar(0x0081));  // undefined bytes survive
    EXPECT_EQ(encodeCp1252(text), all);
    EXPECT_EQ(encodeCp1252(u"\u4E2D"), QByteArray("?"));
}

// The UTF-8, UTF-16LE and UTF-16BE marks pick their encoding; text with no mark reads as
// Windows-1252.
TEST(Codec, ByteOrderMarksSelectTheEncoding)
{
    EXPECT_EQ(decodeTextFile("\xEF\xBB\xBFK\xC3\xA9"), u"K\u00E9");
    EXPECT_EQ(decodeTextFile(QByteArray("\xFF\xFEK\0\xE9\0", 6)), u"K\u00E9");
    EXPECT_EQ(decodeTextFile(QByteArray("\xFE\xFF\0K\0\xE9", 6)), u"K\u00E9");
    EXPECT_EQ(decodeTextFile("K\xE9\x95"), u"K\u00E9\u2022");
}
