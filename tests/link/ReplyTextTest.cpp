// Preparing the test set's replies: code page, carriage returns, "[ ", lines, quotes, byte 0.

#include "link/ReplyText.h"

#include "support/StoreFixture.h"

#include <gtest/gtest.h>

using namespace lx;
using namespace Qt::Literals::StringLiterals;

namespace {

// One reply as the set's raw bytes and the exact lines prepareReply must return for it; the name
// also becomes the test's suffix.
struct Case {
    const char* name;
    QByteArray reply;
    QStringList lines;
    // GoogleTest prints a failing parameter through this, so the report names the case instead of
    // dumping a QByteArray and a QStringList.
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

// Replies holding a byte 0 are built with an explicit length, because a plain literal would end at
// the first 0. For example, "ab\ncd\0ef\ngh$" needs all 12 bytes for the text after the 0 to be
// present and then dropped. An empty reply gives no lines, while a final line feed gives one last
// empty line.
const Case kCases[] = {
    {"crlf_lines", "VER\r\nModel Number: LX2E\r\n$", {u"VER"_s, u"Model Number: LX2E"_s, u"$"_s}},
    {"lone_carriage_returns_vanish", "a\rb\r\n$", {u"ab"_s, u"$"_s}},
    {"bracket_blank", "[ 0.58 VAC]\r\n$", {u"[0.58 VAC]"_s, u"$"_s}},
    {"bracket_two_blanks_keeps_one", "[  1.0]\n$", {u"[ 1.0]"_s, u"$"_s}},
    {"bracket_across_carriage_return", "[\r 1.0]\n$", {u"[1.0]"_s, u"$"_s}},
    {"double_bracket", "[[ x\n$", {u"[[x"_s, u"$"_s}},
    {"empty_line_between", "a\n\nb$", {u"a"_s, u""_s, u"b$"_s}},
    {"line_feed_at_the_end", "a\n", {u"a"_s, u""_s}},
    {"empty_reply", "", {}},
    {"windows_1252", "\x95 Ringer\n$", {u"\u2022 Ringer"_s, u"$"_s}},
    {"byte_zero_ends_the_text", QByteArray("ab\ncd\0ef\ngh$", 12), {u"ab"_s, u"cd"_s}},
    {"byte_zero_ends_a_single_line", QByteArray("ab\0cd$", 6), {u"ab"_s}},
    // Noise ahead of the reply, in its first line: the bytes 0 are left out, the rest stays.
    {"byte_zero_in_the_first_line_is_left_out", QByteArray("n\0oise\xff\0DUMP\r\nSETF 1\0\r\n$", 24),
     {u"noise\u00ffDUMP"_s, u"SETF 1"_s}},
    {"quoted_line", "\"Test Set: LX2E\"\r\n$", {u"Test Set: LX2E"_s, u"$"_s}},
    {"quoted_line_with_doubled_quote", "\"say \"\"hi\"\"\"\n$", {u"say \"hi\""_s, u"$"_s}},
    {"quoted_line_across_line_feeds", "\"a\nb\"\nc", {u"a\nb"_s, u"c"_s}},
    {"text_after_closing_quote_is_its_own_line", "\"ab\"cd\nef", {u"ab"_s, u"cd"_s, u"ef"_s}},
    {"unclosed_quote_runs_to_the_end", "\"ab\ncd", {u"ab\ncd"_s}},
    {"quote_inside_a_line_is_ordinary", "a \"b\" c\n$", {u"a \"b\" c"_s, u"$"_s}},
};

class PrepareReplyTest : public ::testing::TestWithParam<Case> {};

// Whole lists are compared, so an extra or missing empty line fails the case just as a wrong
// character does.
TEST_P(PrepareReplyTest, GivesTheLines) { EXPECT_EQ(prepareReply(GetParam().reply), GetParam().lines); }

// Each instance is named after its case; GoogleTest needs these names unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Replies, PrepareReplyTest, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

// ignored is the count ignoredAfterByteZero must return for the reply.
struct ByteZeroCase {
    const char* name;
    QByteArray reply;
    qsizetype ignored;
};

// Trace of the last case: the 0 inside "n\0x" lies in the first line and is skipped as noise.
// After the 0 that follows "OK" come "ab\r\n$", and the expected 4 shows the closing "$" is not
// counted. In "ab\0\0$", the further 0 and the "$" likewise count for nothing.
const ByteZeroCase kByteZeroCases[] = {
    {"none", "ab\r\n$", 0},
    {"text_after_it", QByteArray("ab\0cd$", 6), 2},
    {"only_more_zeros", QByteArray("ab\0\0$", 5), 0},
    {"at_the_very_end", QByteArray("ab\0$", 4), 0},
    {"no_final_dollar", QByteArray("ab\0cd", 5), 2},
    {"zero_in_the_first_line_is_noise", QByteArray("\0VER\r\nOK\r\n$", 11), 0},
    {"zero_after_noise_with_a_zero", QByteArray("n\0x\r\nOK\0ab\r\n$", 13), 4},
};

class ByteZeroTest : public ::testing::TestWithParam<ByteZeroCase> {};

TEST_P(ByteZeroTest, CountsTheBytesIgnoredAfterIt) { EXPECT_EQ(ignoredAfterByteZero(GetParam().reply), GetParam().ignored); }

// This suite shares the prefix "Replies" with the one above; the fixture names keep the full test
// names apart.
INSTANTIATE_TEST_SUITE_P(Replies, ByteZeroTest, ::testing::ValuesIn(kByteZeroCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
