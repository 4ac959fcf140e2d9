/*
 * Tests conversion between UTF-8 and the GBK and GB2312 code pages. They compare against fixed
 * byte strings, round-trip sample texts, and check that strict mode raises CodecError with the
 * byte offset of the first bad input. Lenient mode must instead put '?' in its place. A separate
 * group covers UTF-8 validation and the repair of malformed sequences.
 */
#include "TextCodec.h"

#include <gtest/gtest.h>

#include "QORError.h"

namespace qor {
namespace {

TEST(TextCodecTest, KnownGbkBytes) {
    // The expected bytes are fixed encodings; for these characters GB2312 must give the same bytes
    // as GBK.
    EXPECT_EQ(Utf8ToGbk("中文"), "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(Utf8ToGbk("A错1"), "A\xB4\xED" "1");
    EXPECT_EQ(GbkToUtf8("\xD6\xD0\xCE\xC4"), "中文");
    EXPECT_EQ(Utf8ToGb2312("中文"), "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(Utf8ToGbk(""), "");
}

class GbkRoundTripTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GbkRoundTripTest, ChineseTextSurvivesBothCodePages) {
    const std::string& text = GetParam();
    EXPECT_EQ(GbkToUtf8(Utf8ToGbk(text)), text);
    EXPECT_EQ(Gb2312ToUtf8(Utf8ToGb2312(text)), text);
}

INSTANTIATE_TEST_SUITE_P(Texts, GbkRoundTripTest,
                         ::testing::Values("错误的操作上下文!", "无法装载指定的包: QORCommonCLX", "售票员张三",
                                           "ABC中文123", "（全角括号）、，。", "", std::string(5000, 'x') + "长文本"));

TEST(TextCodecTest, LongTextCrossesTheBufferBoundary) {
    std::string text;
    // Each character is three bytes in UTF-8 and two in GBK: 3000 characters go from 9000 bytes to
    // 6000.
    for (int i = 0; i < 3000; ++i) text += "票";
    std::string gbk = Utf8ToGbk(text);
    EXPECT_EQ(gbk.size(), 6000u);
    EXPECT_EQ(GbkToUtf8(gbk), text);
}

// offset is the byte index into input of the first unconvertible sequence; lenient is the expected
// output with strict off.
struct BadCase {
    std::string name;
    std::string (*convert)(std::string_view, bool);
    std::string input;
    std::size_t offset;
    std::string lenient;
};

class UnconvertibleTest : public ::testing::TestWithParam<BadCase> {};

// In "a😀b" the emoji starts at byte 1, and lenient mode replaces all four of its bytes with a
// single '?'. In "朱镕基", offset 3 is the second character, because each character takes three UTF-8
// bytes.
TEST_P(UnconvertibleTest, StrictRaisesWithOffsetLenientReplaces) {
    const BadCase& c = GetParam();
    try {
        c.convert(c.input, true);
        FAIL() << c.name;
    } catch (const CodecError& e) {
        EXPECT_EQ(e.Offset(), c.offset) << c.name;
    }
    EXPECT_EQ(c.convert(c.input, false), c.lenient) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, UnconvertibleTest,
    ::testing::Values(
        // 镕 is in GBK but not in GB2312
        BadCase{"not in GB2312", &Utf8ToGb2312, "朱镕基", 3, "\xD6\xEC?\xBB\xF9"},
        BadCase{"emoji has no GBK form", &Utf8ToGbk, "a😀b", 1, "a?b"},
        BadCase{"invalid UTF-8", &Utf8ToGbk, "ab\xC3(", 2, "ab?("},
        BadCase{"cut UTF-8 at the end", &Utf8ToGbk, "ab\xE4\xB8", 2, "ab?"},
        BadCase{"byte FF in GBK", &GbkToUtf8, "A\xFF" "B", 1, "A?B"},
        BadCase{"lead byte cut off", &GbkToUtf8, "\xD6\xD0\xD6", 2, "中?"}),
    [](const auto& info) {
        // Parameterised test names may hold only letters, digits and underscores, so every other
        // character becomes '_'.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(TextCodecTest, MalformedUtf8IsFoundAndReplaced) {
    const struct {
        const char* name;
        std::string input;
        std::string valid;
    } cases[] = {
        {"plain and Chinese", "订单 A1 😀", "订单 A1 😀"},
        {"lone continuation byte", "a\x80" "b", "a?b"},
        {"lead byte without its tail", "\xE8\xAE" "x", "??x"},
        {"cut at the end", "票\xE7\xA5", "票?"},
        {"overlong slash", "\xC0\xAF", "?"},
        {"overlong slash in three bytes", "\xE0\x80\xAF", "?"},
        {"encoded surrogate", "x\xED\xA0\x80y", "x?y"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "?"},
        {"byte FF", "\xFF", "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // IsValidUtf8 must be true exactly when ValidUtf8 leaves the input unchanged. Note that a
        // lead byte followed by a wrong byte gives one '?' per byte, while a sequence cut off at
        // the end gives a single '?'.
        EXPECT_EQ(IsValidUtf8(c.input), c.input == c.valid);
        EXPECT_EQ(ValidUtf8(c.input), c.valid);
        EXPECT_TRUE(IsValidUtf8(ValidUtf8(c.input)));
    }
}

TEST(TextCodecTest, GbkAndGb2312ConvertEachOther) {
    EXPECT_EQ(ConvertText("\xD6\xD0\xCE\xC4", "GBK", "GB2312"), "\xD6\xD0\xCE\xC4");
    // An unknown code page name raises CodecError instead of returning text.
    EXPECT_THROW(ConvertText("x", "NO-SUCH-CODE-PAGE", "UTF-8"), CodecError);
}

}  // namespace
}  // namespace qor
