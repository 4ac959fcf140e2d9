/*
 * Checks the string helpers on their edge cases: line splitting and joining, comma-separated
 * fields, strict numeric parsing, and case-insensitive comparison.
 */
#include "StringUtils.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

using Lines = std::vector<std::string>;

TEST(StringUtilsTest, SplitLinesTakesEveryKindOfLineBreak) {
    // Each of \r\n, \r and \n ends one line, and a trailing break adds no empty line. The last
    // case stops at the embedded NUL, so c and d are dropped.
    const std::pair<std::string, Lines> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\n", {"a", "b", "c"}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {std::string("a\nb\0c\nd", 7), {"a", "b"}}};
    for (const auto& [text, lines] : cases) EXPECT_EQ(SplitLines(text), lines);
    // Every line is ended with \r\n, the last one included; an empty list gives an empty string.
    EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
    EXPECT_EQ(JoinLines({}), "");
}

TEST(StringUtilsTest, DelimitedTextEdgeCases) {
    EXPECT_EQ(DelimitedText({"a", "b c"}), "a,\"b c\"");
    // Spaces after a comma are trimmed, and a trailing comma adds an empty last field. A blank
    // string gives no fields at all.
    EXPECT_EQ(SplitDelimitedText("a, b"), (Lines{"a", "b"}));
    EXPECT_EQ(SplitDelimitedText("a,"), (Lines{"a", ""}));
    EXPECT_EQ(SplitDelimitedText(",,"), (Lines{"", "", ""}));
    // Text right after a closing quote starts a new field.
    EXPECT_EQ(SplitDelimitedText("\"a\"b"), (Lines{"a", "b"}));
    EXPECT_EQ(SplitDelimitedText("  "), Lines{});
}

TEST(StringUtilsTest, Conversions) {
    EXPECT_EQ(TryStrToInt("  -12"), -12);
    EXPECT_EQ(TryStrToInt("-"), std::nullopt);
    EXPECT_EQ(TryStrToInt("0x10"), std::nullopt);
    // The int64 minimum parses, but the maximum plus one is rejected rather than wrapped.
    EXPECT_EQ(TryStrToInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(TryStrToInt64("9223372036854775808"), std::nullopt);
    EXPECT_EQ(TryStrToFloat(" 1.5e3 "), 1500.0);
    EXPECT_EQ(TryStrToFloat("-.5"), -0.5);
    // Infinity and NaN words are refused, as are trailing junk and a bare exponent.
    for (const char* bad : {"", "inf", "nan", "1.5x", "e5", "--1"}) EXPECT_EQ(TryStrToFloat(bad), std::nullopt) << bad;
    EXPECT_TRUE(SameText("Abc", "aBC"));
    EXPECT_FALSE(SameText("Abc", "Abd"));
    // Only ASCII letters change case; the multibyte character passes through.
    EXPECT_EQ(UpperCase("ab中c"), "AB中C");
    EXPECT_EQ(Trim("\t a b \r\n"), "a b");
}

}  // namespace
}  // namespace qor
