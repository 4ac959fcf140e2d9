/*
 * Tests TQORContext's text form: AsString writes 17 CRLF-terminated lines in a fixed field order,
 * and SetAsString reads them back. Filled gives every field a distinct value, Fields turns a
 * context into the 17 line values, NewText builds a replacement text cut to some number of lines,
 * and AfterReading predicts the fields after a partial read by laying the first values of the full
 * text over the old ones. The tests cover sub-owner quoting, accepted line counts, parsing of the
 * flag and integer lines, refused values and copying.
 */
#include "QORContext.h"

#include <gtest/gtest.h>

#include "QORError.h"
#include "StringUtils.h"

namespace qor {
namespace {

using Lines = std::vector<std::string>;

// Every field with a value of its own, so a line landing in the wrong field shows.
TQORContext Filled() {
    TQORContext c;
    c.SetLoginNodeCode("N01");
    c.SetLoginGroupCode("G02");
    c.SetLoginUserCode("U03");
    c.SetLoginUserLevel("A");
    c.SetLoginOwnerCode("O05");
    c.ContextEx().SetLoginSubOwnerCode("S06");
    c.ContextEx().SetSubOwnerCodes({"S06", "S07"});
    c.SetInDelegateModel(true);
    c.SetWorkingNodeCode("W08");
    c.SetWorkingDomainCode("D09");
    c.SetTerminalCode("T10");
    c.SetTerminalIdentify("I11");
    c.SetLoginUserName("售票员张三");
    c.SetLoginGroupName("一号售票点");
    c.SetLoginUserId(-14);
    c.SetLoginTerminal(15);
    c.SetVersion("V16");
    return c;
}

// The fields as the 17 values of the text, whatever the text form does.
Lines Fields(TQORContext& c) {
    // The sub-owner list is joined with '|' and the flag is spelled as a word, so comparisons do
    // not depend on how AsString quotes or spells them.
    return {c.LoginNodeCode(),
            c.LoginGroupCode(),
            c.LoginUserCode(),
            c.LoginUserLevel(),
            c.LoginOwnerCode(),
            c.ContextEx().GetLoginSubOwnerCode(),
            DelimitedText(c.ContextEx().GetSubOwnerCodes(), '|'),
            c.InDelegateModel() ? "true" : "false",
            c.WorkingNodeCode(),
            c.WorkingDomainCode(),
            c.TerminalCode(),
            c.TerminalIdentify(),
            c.LoginUserName(),
            c.LoginGroupName(),
            std::to_string(c.LoginUserId()),
            std::to_string(c.LoginTerminal()),
            c.Version()};
}

// A 17-line text with new values, cut to `count` lines.
std::string NewText(std::size_t count) {
    Lines lines = {"n0", "n1", "n2", "n3", "n4", "n5", "x|y", "0", "n8", "n9",
                   "n10", "n11", "n12", "n13", "114", "115", "n16"};
    // resize truncates for counts under 17 and pads with empty lines for larger ones, so
    // NewText(25) ends in eight empty lines.
    lines.resize(count);
    return JoinLines(lines);
}

// The fields of `before` with the first `count` values of the full new text.
Lines AfterReading(Lines before, std::size_t count) {
    TQORContext all;
    all.SetAsString(NewText(17));
    Lines fresh = Fields(all);
    // Reading the full text through a context gives the fields in their parsed form, such as 114
    // for the user id; counts above 17 copy only 17.
    std::copy_n(fresh.begin(), std::min(count, fresh.size()), before.begin());
    return before;
}

// The expected ContextError message: a fixed prefix, a carriage return, then the whole text that
// failed, in braces.
std::string ContextMessage(const std::string& text) { return "错误的操作上下文!\r{" + text + "}"; }

TEST(QORContextTest, NewContextWritesEmptyLinesAndZeros) {
    TQORContext c;
    // An empty context gives 17 lines, with 0 for the false flag and for both integers.
    EXPECT_EQ(c.AsString(), "\r\n\r\n\r\n\r\n\r\n\r\n\r\n0\r\n\r\n\r\n\r\n\r\n\r\n\r\n0\r\n0\r\n\r\n");
    EXPECT_TRUE(c.ContextEx().GetSubOwnerCodes().empty());
}

TEST(QORContextTest, WriterPutsEachFieldOnItsLine) {
    TQORContext c = Filled();
    // A true flag is written as -1.
    EXPECT_EQ(SplitLines(c.AsString()),
              (Lines{"N01", "G02", "U03", "A", "O05", "S06", "S06|S07", "-1", "W08", "D09", "T10", "I11",
                     "售票员张三", "一号售票点", "-14", "15", "V16"}));
    // The last line also ends in CRLF.
    EXPECT_EQ(c.AsString().substr(c.AsString().size() - 5), "V16\r\n");
}

TEST(QORContextTest, WriteThenReadGivesTheSameFields) {
    TQORContext source = Filled();
    TQORContext copy;
    copy.SetAsString(source.AsString());
    EXPECT_EQ(Fields(copy), Fields(source));
    EXPECT_EQ(copy.AsString(), source.AsString());

    // A second round trip covers the false flag and both ends of the 32-bit range.
    source.SetInDelegateModel(false);
    source.SetLoginUserId(std::numeric_limits<std::int32_t>::min());
    source.SetLoginTerminal(std::numeric_limits<std::int32_t>::max());
    copy.SetAsString(source.AsString());
    EXPECT_EQ(Fields(copy), Fields(source));
}

struct QuotingCase {
    Lines codes;
    std::string line6;
};

class SubOwnerLineTest : public ::testing::TestWithParam<QuotingCase> {};

TEST_P(SubOwnerLineTest, WrittenAsDelimitedTextAndReadBack) {
    TQORContext c;
    c.ContextEx().SetSubOwnerCodes(GetParam().codes);
    EXPECT_EQ(SplitLines(c.AsString()).at(6), GetParam().line6);

    TQORContext back;
    back.SetAsString(c.AsString());
    EXPECT_EQ(back.ContextEx().GetSubOwnerCodes(), GetParam().codes);
}

// Codes are quoted when they hold a space, tab, quote or '|', with quotes doubled; a list of one
// empty code is written as "" so it differs from the empty list, while empty codes among others
// leave nothing between bars.
INSTANTIATE_TEST_SUITE_P(Codes, SubOwnerLineTest,
                         ::testing::Values(QuotingCase{{}, ""},
                                           QuotingCase{{""}, "\"\""},
                                           QuotingCase{{"a", "b", "c"}, "a|b|c"},
                                           QuotingCase{{"two words", "x"}, "\"two words\"|x"},
                                           QuotingCase{{"say \"hi\""}, "\"say \"\"hi\"\"\""},
                                           QuotingCase{{"a|b", "c"}, "\"a|b\"|c"},
                                           QuotingCase{{"tab\there"}, "\"tab\there\""},
                                           QuotingCase{{"a", ""}, "a|"},
                                           QuotingCase{{"", "x"}, "|x"},
                                           QuotingCase{{"a", "", "b"}, "a||b"},
                                           QuotingCase{{"中文", "代码"}, "中文|代码"}));

struct ReadCodesCase {
    std::string line6;
    Lines codes;
};

class SubOwnerReadTest : public ::testing::TestWithParam<ReadCodesCase> {};

TEST_P(SubOwnerReadTest, LineSixGivesTheCodes) {
    Lines lines = SplitLines(NewText(17));
    lines[6] = GetParam().line6;
    TQORContext c;
    c.ContextEx().SetSubOwnerCodes({"old"});
    c.SetAsString(JoinLines(lines));
    EXPECT_EQ(c.ContextEx().GetSubOwnerCodes(), GetParam().codes);
}

// Unquoted, a space also separates codes, and spaces at the start or around '|' are dropped; a
// doubled quote inside quotes is one quote, and an unclosed quote runs to the end of the line.
INSTANTIATE_TEST_SUITE_P(Lines, SubOwnerReadTest,
                         ::testing::Values(ReadCodesCase{"a|b|c", {"a", "b", "c"}},
                                           ReadCodesCase{"", {}},
                                           ReadCodesCase{"\"two words\"|second", {"two words", "second"}},
                                           ReadCodesCase{"a b", {"a", "b"}},
                                           ReadCodesCase{"   a|b", {"a", "b"}},
                                           ReadCodesCase{"a | b", {"a", "b"}},
                                           ReadCodesCase{"\"q\"\"x\"", {"q\"x"}},
                                           ReadCodesCase{"\"open", {"open"}}));

struct GroupCase {
    std::size_t lines;
    std::size_t assigned;  // leading values of NewText that reach the fields
};

class GroupReadTest : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupReadTest, WholeGroupsAreReadOthersKeepTheirValues) {
    TQORContext c = Filled();
    Lines before = Fields(c);
    c.SetAsString(NewText(GetParam().lines));
    EXPECT_EQ(Fields(c), AfterReading(before, GetParam().assigned));
}

// Texts of 10, 14, 16 or 17 lines end on a group boundary and read without error; with 25 lines
// the extra empty lines are ignored.
INSTANTIATE_TEST_SUITE_P(Counts, GroupReadTest,
                         ::testing::Values(GroupCase{10, 10}, GroupCase{14, 14}, GroupCase{16, 16},
                                           GroupCase{17, 17}, GroupCase{25, 17}));

class BrokenGroupTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(BrokenGroupTest, RaisesAfterAssigningEveryLineBeforeTheMissingOne) {
    const std::size_t count = GetParam();
    TQORContext c = Filled();
    Lines before = Fields(c);
    const std::string text = NewText(count);
    try {
        c.SetAsString(text);
        FAIL() << "no error for " << count << " lines";
    } catch (const ContextError& e) {
        EXPECT_EQ(e.what(), ContextMessage(text));
    }
    // Every line before the cut is still assigned before the error, so the context is left partly
    // updated rather than unchanged.
    EXPECT_EQ(Fields(c), AfterReading(before, count));
}

INSTANTIATE_TEST_SUITE_P(Counts, BrokenGroupTest, ::testing::Values(1, 5, 9, 11, 12, 13, 15));

TEST(QORContextTest, EmptyTextRaisesWithEmptyBracesAndChangesNothing) {
    TQORContext c = Filled();
    const std::string before = c.AsString();
    try {
        // With no lines there is nothing to assign, so the context is unchanged and the braces are
        // empty.
        c.SetAsString("");
        FAIL();
    } catch (const ContextError& e) {
        EXPECT_STREQ(e.what(), "错误的操作上下文!\r{}");
    }
    EXPECT_EQ(c.AsString(), before);
}

struct BoolCase {
    std::string text;
    std::optional<bool> value;  // nullopt: the context error
};

class DelegateLineTest : public ::testing::TestWithParam<BoolCase> {};

TEST_P(DelegateLineTest, ReadsNumbersAndWords) {
    Lines lines = SplitLines(NewText(17));
    lines[7] = GetParam().text;
    TQORContext c;
    // The flag starts true, so a refused line shows it was left alone.
    c.SetInDelegateModel(true);
    if (GetParam().value) {
        c.SetAsString(JoinLines(lines));
        EXPECT_EQ(c.InDelegateModel(), *GetParam().value);
    } else {
        EXPECT_THROW(c.SetAsString(JoinLines(lines)), ContextError);
        EXPECT_TRUE(c.InDelegateModel());
        EXPECT_EQ(c.ContextEx().GetSubOwnerCodes(), (Lines{"x", "y"}));  // line 6 was read first
        EXPECT_EQ(c.WorkingNodeCode(), "");
    }
}

// Integers and decimals count by being nonzero, and true and false are accepted in any case; other
// words, a single letter and an empty line are refused.
INSTANTIATE_TEST_SUITE_P(Values, DelegateLineTest,
                         ::testing::Values(BoolCase{"-1", true}, BoolCase{"1", true}, BoolCase{"True", true},
                                           BoolCase{"true", true}, BoolCase{"TRUE", true}, BoolCase{"2.5", true},
                                           BoolCase{"0", false}, BoolCase{"False", false},
                                           BoolCase{"false", false}, BoolCase{"0.0", false},
                                           BoolCase{"yes", std::nullopt}, BoolCase{"", std::nullopt},
                                           BoolCase{"T", std::nullopt}));

struct IntCase {
    std::string text;
    std::optional<std::int32_t> value;
};

class IntegerLineTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(IntegerLineTest, UserIdAndTerminalAre32BitDecimals) {
    // The same values are checked on the user id line and on the terminal line.
    for (std::size_t line : {14u, 15u}) {
        Lines lines = SplitLines(NewText(17));
        lines[line] = GetParam().text;
        TQORContext c = Filled();
        if (GetParam().value) {
            c.SetAsString(JoinLines(lines));
            EXPECT_EQ(line == 14 ? c.LoginUserId() : c.LoginTerminal(), *GetParam().value);
        } else {
            EXPECT_THROW(c.SetAsString(JoinLines(lines)), ContextError) << "line " << line;
            EXPECT_EQ(c.Version(), "V16");
        }
    }
}

// Only plain 32-bit decimals with an optional sign: overflow, fractions, words, empty text and a
// trailing space are refused.
INSTANTIATE_TEST_SUITE_P(Values, IntegerLineTest,
                         ::testing::Values(IntCase{"0", 0}, IntCase{"-7", -7}, IntCase{"+7", 7},
                                           IntCase{"2147483647", 2147483647},
                                           IntCase{"-2147483648", std::numeric_limits<std::int32_t>::min()},
                                           IntCase{"2147483648", std::nullopt}, IntCase{"1.5", std::nullopt},
                                           IntCase{"abc", std::nullopt}, IntCase{"", std::nullopt},
                                           IntCase{"12 ", std::nullopt}));

TEST(QORContextTest, LineBreaksOfAnyKindSeparateLines) {
    TQORContext expected = Filled();
    const std::string crlf = expected.AsString();
    std::string lf, cr;
    // Builds LF-only and CR-only forms of the same text; the third text also drops its final line
    // break.
    for (char ch : crlf) {
        if (ch != '\r') lf += ch;
        if (ch != '\n') cr += ch;
    }
    for (const std::string& text : {lf, cr, lf.substr(0, lf.size() - 1)}) {
        TQORContext c;
        c.SetAsString(text);
        EXPECT_EQ(Fields(c), Fields(expected));
    }
}

TEST(QORContextTest, NulEndsTheText) {
    // Ten lines end the first group, so reading stops cleanly at the NUL and the lines after it
    // never reach the fields.
    std::string text = NewText(10) + std::string(1, '\0') + "t10\r\nt11\r\nt12\r\nt13\r\n";
    TQORContext c = Filled();
    c.SetAsString(text);
    EXPECT_EQ(c.WorkingDomainCode(), "n9");
    EXPECT_EQ(c.TerminalCode(), "T10");
}

TEST(QORContextTest, TextIsIgnoredWhileLoading) {
    TQORContext c = Filled();
    const std::string before = c.AsString();
    // While loading, SetAsString returns without reading or checking the text.
    c.SetLoading(true);
    c.SetAsString(NewText(17));
    c.SetAsString("");  // not even an error
    EXPECT_EQ(c.AsString(), before);
    c.SetLoading(false);
    c.SetAsString(NewText(17));
    EXPECT_EQ(c.LoginNodeCode(), "n0");
}

TEST(QORContextTest, InLocalModelComparesNodeCodesExactly) {
    TQORContext c;
    // Two empty node codes count as local.
    EXPECT_TRUE(c.InLocalModel());
    c.SetLoginNodeCode("node");
    c.SetWorkingNodeCode("node");
    EXPECT_TRUE(c.InLocalModel());
    c.SetWorkingNodeCode("NODE");
    EXPECT_FALSE(c.InLocalModel());
    // A trailing space is not trimmed before comparing.
    c.SetWorkingNodeCode("node ");
    EXPECT_FALSE(c.InLocalModel());
}

TEST(QORContextTest, SubOwnerListIsTheContextsOwnAndSetterCopies) {
    TQORContext c;
    IQORContextEx& ex = c.ContextEx();
    // GetSubOwnerCodes returns a reference to the context's own vector, so pushing onto it changes
    // what AsString writes.
    std::vector<std::string>& list = ex.GetSubOwnerCodes();
    EXPECT_EQ(&list, &c.ContextEx().GetSubOwnerCodes());

    list.push_back("P1");
    list.push_back("P 2");
    EXPECT_EQ(SplitLines(c.AsString()).at(6), "P1|\"P 2\"");

    Lines given{"A", "B"};
    // SetSubOwnerCodes copies the given list into that same vector; later changes to the argument
    // do not reach it.
    ex.SetSubOwnerCodes(given);
    given.push_back("C");
    EXPECT_EQ(ex.GetSubOwnerCodes(), (Lines{"A", "B"}));
    EXPECT_EQ(&ex.GetSubOwnerCodes(), &list);
}

TEST(QORContextTest, LoginSubOwnerCodeGoesThroughTheInterface) {
    TQORContext c;
    c.ContextEx().SetLoginSubOwnerCode("PLNQW");
    // ContextEx also works on a const context for reading.
    const TQORContext& readOnly = c;
    EXPECT_EQ(readOnly.ContextEx().GetLoginSubOwnerCode(), "PLNQW");
    EXPECT_EQ(SplitLines(c.AsString()).at(5), "PLNQW");
    c.SetAsString(NewText(17));
    EXPECT_EQ(c.ContextEx().GetLoginSubOwnerCode(), "n5");
}

TEST(QORContextTest, CopiesOwnTheirList) {
    TQORContext a = Filled();
    // Copy construction and assignment give each context its own list.
    TQORContext b = a;
    b.ContextEx().GetSubOwnerCodes().push_back("extra");
    EXPECT_EQ(a.ContextEx().GetSubOwnerCodes(), (Lines{"S06", "S07"}));
    a = b;
    EXPECT_EQ(a.AsString(), b.AsString());
    EXPECT_NE(&a.ContextEx().GetSubOwnerCodes(), &b.ContextEx().GetSubOwnerCodes());
}

using Setter = void (TQORContext::*)(const std::string&);
using Getter = const std::string& (TQORContext::*)() const;

// Member pointers let one loop run the same checks over every string field that has a plain setter
// and getter.
TEST(QORContextTest, ValuesWithLineBreaksOrNulAreRefused) {
    const std::pair<Setter, Getter> fields[] = {
        {&TQORContext::SetLoginNodeCode, &TQORContext::LoginNodeCode},
        {&TQORContext::SetLoginGroupCode, &TQORContext::LoginGroupCode},
        {&TQORContext::SetLoginUserCode, &TQORContext::LoginUserCode},
        {&TQORContext::SetLoginUserLevel, &TQORContext::LoginUserLevel},
        {&TQORContext::SetLoginOwnerCode, &TQORContext::LoginOwnerCode},
        {&TQORContext::SetWorkingNodeCode, &TQORContext::WorkingNodeCode},
        {&TQORContext::SetWorkingDomainCode, &TQORContext::WorkingDomainCode},
        {&TQORContext::SetTerminalCode, &TQORContext::TerminalCode},
        {&TQORContext::SetTerminalIdentify, &TQORContext::TerminalIdentify},
        {&TQORContext::SetLoginUserName, &TQORContext::LoginUserName},
        {&TQORContext::SetLoginGroupName, &TQORContext::LoginGroupName},
        {&TQORContext::SetVersion, &TQORContext::Version},
    };
    // Carriage return, line feed, NUL, or both breaks together; any of these would split the value
    // across lines.
    const std::string bad[] = {"a\rb", "a\nb", std::string("a\0b", 3), "\r\n"};
    for (auto [set, get] : fields) {
        TQORContext c = Filled();
        const std::string before = (c.*get)();
        for (const auto& value : bad) {
            EXPECT_THROW((c.*set)(value), ContextError);
            EXPECT_EQ((c.*get)(), before);
        }
        // After all the refusals the text still has exactly 17 lines.
        EXPECT_EQ(SplitLines(c.AsString()).size(), 17u);
    }

    TQORContext c = Filled();
    for (const auto& value : bad) {
        EXPECT_THROW(c.ContextEx().SetLoginSubOwnerCode(value), ContextError);
        // One bad code refuses the whole list, so the valid code before it is not stored either.
        EXPECT_THROW(c.ContextEx().SetSubOwnerCodes({"ok", value}), ContextError);
    }
    EXPECT_EQ(c.ContextEx().GetLoginSubOwnerCode(), "S06");
    EXPECT_EQ(c.ContextEx().GetSubOwnerCodes(), (Lines{"S06", "S07"}));
}

TEST(QORContextTest, CodeChangedInPlaceToHoldALineBreakIsNeverWritten) {
    TQORContext c = Filled();
    for (const std::string& bad : {std::string("x\ry"), std::string("x\ny"), std::string("x\0y", 3)}) {
        // Changing the list through the reference bypasses the setter check, so AsString checks
        // again and raises rather than writing a broken line.
        c.ContextEx().GetSubOwnerCodes().back() = bad;
        EXPECT_THROW(c.AsString(), ContextError);
    }
    // Once the code is valid again the text is written normally.
    c.ContextEx().GetSubOwnerCodes().back() = "fine";
    EXPECT_EQ(SplitLines(c.AsString()).size(), 17u);
}

}  // namespace
}  // namespace qor
