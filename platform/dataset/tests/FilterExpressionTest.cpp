/*
 * Checks that filter texts parse and evaluate as the seat screens expect, using a fixed table of
 * typed seat-row columns. Each case parses the text with Resolve, which looks the name up through
 * SameName (so the mixed-case names in the texts find their columns) and returns a reversed index
 * with the column's type. MakeRow builds a row with only the named slots set, and the filter reads
 * that row by index through a lambda. ExpectCases compares the result with the expected bool and
 * turns any FilterError into a failure for that text alone. ExpectRefused requires a FilterError
 * carrying the given 1-based character position and message fragment. Resolve is called only by
 * Parse, so rows must be laid out with the same IndexOf that Resolve uses.
 */
#include "FilterExpression.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qor::platform {
namespace {

// A seat row with a few extra columns of every type.
struct Column {
    // Matched against names in filter texts, including names with a space or non-ASCII characters,
    // which the texts reach through brackets or as written.
    const char* name;
    FieldType type;
};

// Twenty-two columns in declaration order; STATUS is declared first and so gets index 21, and
// CITYCODE gets index 0. DETAIL is a DataSet column, which the tests use only to check that such a
// field accepts nothing but is null.
const std::vector<Column> kFields = {
    {"STATUS", FieldType::String},         {"KIND", FieldType::String},
    {"PRICELEVEL", FieldType::String},     {"ORDERCODE", FieldType::String},
    {"SEATNO", FieldType::SmallInt},       {"SEATCODE", FieldType::Integer},
    {"SEATAMOUNT", FieldType::Integer},    {"PRICE", FieldType::Currency},
    {"RATE", FieldType::Float},            {"ISVIEW", FieldType::String},
    {"ACTIVE", FieldType::Boolean},        {"HAPPENTIME", FieldType::DateTime},
    {"ENDTIME", FieldType::DateTime},      {"ORDER CODE", FieldType::String},
    {"NOTE", FieldType::Memo},             {"NAME", FieldType::String},
    {"名称", FieldType::String},             {"DETAIL", FieldType::DataSet},
    {"CREATEGROUP", FieldType::String},    {"PRODUCTOWNERGROUP", FieldType::String},
    {"PAYMODECODE", FieldType::String},    {"CITYCODE", FieldType::String},
};

// Field indexes are handed out in reverse, so that a filter reading by
// declaration order instead of the resolved index reads the wrong column.
int IndexOf(const std::string& name) {
    // Example: STATUS is found at i = 0 and gets 22 - 1 - 0 = 21; a name that matches nothing
    // falls through to -1.
    for (std::size_t i = 0; i < kFields.size(); ++i)
        if (SameName(kFields[i].name, name)) return static_cast<int>(kFields.size() - 1 - i);
    return -1;
}

// Turns the reversed index back into the declaration position to fetch the type, so index 21 reads
// kFields[0], STATUS, String. A nullopt result is what makes Parse report "field '...' not found".
std::optional<FilterFieldRef> Resolve(const std::string& name) {
    const int index = IndexOf(name);
    if (index < 0) return std::nullopt;
    // The index handed to the parser is the one Evaluate later passes to the row reader, so it
    // must agree with the slot MakeRow fills.
    return FilterFieldRef{index, kFields[kFields.size() - 1 - index].type};
}

using Values = std::vector<std::pair<std::string, Variant>>;

// Slots left unset keep a default Variant, which the null cases expect to be treated as a missing
// value. A name not in kFields yields -1, which converts to a huge size, so at() throws
// std::out_of_range.
std::vector<Variant> MakeRow(const Values& values) {
    std::vector<Variant> row(kFields.size());
    for (const auto& [name, value] : values) row.at(IndexOf(name)) = value;
    return row;
}

// Parses on every call, so a FilterError from Parse propagates to the caller; ExpectCases catches
// it.
bool Matches(const std::string& text, const Values& values) {
    const FilterExpression filter = FilterExpression::Parse(text, Resolve);
    const std::vector<Variant> row = MakeRow(values);
    // The row is a local that outlives Evaluate, so returning references into it is valid for the
    // whole evaluation.
    return filter.Evaluate([&](int i) -> const Variant& { return row.at(i); });
}

// One filter text, the non-null column values of the row it runs on, and whether the row should
// pass.
struct Case {
    std::string text;
    Values row;
    bool expected;
};

// SCOPED_TRACE tags each failure with its filter text. Exceptions other than FilterError, such as
// out_of_range from MakeRow, are not caught and end the whole test.
void ExpectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // A FilterError here means the case was meant to parse, so the catch below records it
            // and the loop goes on to the next case.
            EXPECT_EQ(Matches(c.text, c.row), c.expected);
        } catch (const FilterError& e) {
            ADD_FAILURE() << "unexpected FilterError: " << e.what();
        }
    }
}

// Days since 1899-12-30, the way the screens build date-times (fractions added up).
DateTime At(double days, int h = 0, int n = 0, int s = 0) {
    // Example: At(45413, 19, 30) = 45413 + 0.791666... + 0.0208333... = 45413.8125. Sums such as
    // 23:59:59 are not exact in double, and the cases using them still expect equality with the
    // parsed text.
    return DateTime{days + h / 24.0 + n / 1440.0 + s / 86400.0};
}
// 45351 lies 62 days before this (61 days of March and April, plus Feb 29), which the leap-day
// case uses.
constexpr double k20240501 = 45413;  // 2024-05-01

// Text against text compares bytes without trimming. The empty string sorts before every non-empty
// value, and a shorter prefix sorts first: "座" < "座位".
TEST(FilterExpression, ComparisonOperatorsOnText) {
    ExpectCases({
        {"STATUS = 'F'", {{"STATUS", "F"}}, true},
        {"STATUS = 'F'", {{"STATUS", "A"}}, false},
        {"STATUS <> 'F'", {{"STATUS", "A"}}, true},
        {"STATUS <> 'F'", {{"STATUS", "F"}}, false},
        {"STATUS < 'B'", {{"STATUS", "A"}}, true},
        {"STATUS < 'B'", {{"STATUS", "B"}}, false},
        {"STATUS <= 'B'", {{"STATUS", "B"}}, true},
        {"STATUS > 'B'", {{"STATUS", "C"}}, true},
        {"STATUS > 'B'", {{"STATUS", "B"}}, false},
        {"STATUS >= 'B'", {{"STATUS", "B"}}, true},
        {"STATUS >= 'B'", {{"STATUS", "A"}}, false},
        // Case-sensitive and byte-wise: lower case sorts after upper case.
        {"STATUS = 'f'", {{"STATUS", "F"}}, false},
        {"STATUS > 'Z'", {{"STATUS", "a"}}, true},
        // UTF-8 lead bytes sort after ASCII (bytes compared unsigned).
        {"NAME > 'zzz'", {{"NAME", "座位"}}, true},
        {"NAME = '座位'", {{"NAME", "座位"}}, true},
        {"NAME < '座位'", {{"NAME", "座"}}, true},
        {"NAME < 'A'", {{"NAME", ""}}, true},
        {"NAME = ''", {{"NAME", ""}}, true},
        // No padding or trimming of stored values.
        {"NAME = 'AB'", {{"NAME", "AB "}}, false},
    });
}

// not binds tighter than and, which binds tighter than or. Trace of the first case: STATUS='F' is
// true, KIND='N' is false, so "true or (false and ...)" is true. Adding parentheses gives "(true)
// and PRICELEVEL='A'", which is false.
TEST(FilterExpression, PrecedenceAndParentheses) {
    ExpectCases({
        // and binds tighter than or
        {"STATUS = 'F' or KIND = 'N' and PRICELEVEL = 'A'", {{"STATUS", "F"}, {"KIND", "X"}, {"PRICELEVEL", "B"}}, true},
        {"(STATUS = 'F' or KIND = 'N') and PRICELEVEL = 'A'", {{"STATUS", "F"}, {"KIND", "X"}, {"PRICELEVEL", "B"}}, false},
        {"KIND = 'N' and PRICELEVEL = 'A' or STATUS = 'F'", {{"STATUS", "F"}, {"KIND", "X"}, {"PRICELEVEL", "B"}}, true},
        {"KIND = 'N' and (PRICELEVEL = 'A' or STATUS = 'F')", {{"STATUS", "F"}, {"KIND", "X"}, {"PRICELEVEL", "B"}}, false},
        // not binds tighter than and: (not STATUS = 'F') and KIND = 'N'
        {"not STATUS = 'F' and KIND = 'N'", {{"STATUS", "A"}, {"KIND", "X"}}, false},
        {"not STATUS = 'F' and KIND = 'N'", {{"STATUS", "A"}, {"KIND", "N"}}, true},
        {"not (STATUS = 'F' and KIND = 'N')", {{"STATUS", "A"}, {"KIND", "X"}}, true},
        {"not not STATUS = 'F'", {{"STATUS", "F"}}, true},
        {"not (not (STATUS = 'F'))", {{"STATUS", "A"}}, false},
        {"((STATUS = 'F'))", {{"STATUS", "F"}}, true},
        // the example of the seat screens
        {"STATUS = 'F' and KIND <> 'X' and (KIND = 'N' or kind ='E')", {{"STATUS", "F"}, {"KIND", "E"}}, true},
        {"STATUS = 'F' and KIND <> 'X' and (KIND = 'N' or kind ='E')", {{"STATUS", "F"}, {"KIND", "Z"}}, false},
        {"STATUS = 'F' and KIND <> 'X' and (KIND = 'N' or kind ='E')", {{"STATUS", "B"}, {"KIND", "N"}}, false},
    });
}

// Keywords and field names ignore letter case, and blanks (tab, CR, LF) separate tokens but are
// not needed next to operators or quotes. Brackets quote a name with a space. A literal may stand
// on either side, and a text with no field at all is a constant condition.
TEST(FilterExpression, KeywordsNamesQuotesAndBlanks) {
    ExpectCases({
        {"status = 'F' AnD Kind <> 'X'", {{"STATUS", "F"}, {"KIND", "N"}}, true},
        {"STATUS='F'  AND KIND <> 'X'", {{"STATUS", "F"}, {"KIND", "X"}}, false},
        {"STATUS='F'OR KIND='N'", {{"STATUS", "A"}, {"KIND", "N"}}, true},
        {"NOT STATUS = 'F'", {{"STATUS", "A"}}, true},
        {"\tSTATUS\r\n=\n'F'  ", {{"STATUS", "F"}}, true},
        {"[ORDER CODE] = 'TempCode'", {{"ORDER CODE", "TempCode"}}, true},
        {"[order code] <> 'TempCode'", {{"ORDER CODE", "TempCode"}}, false},
        {"[KIND] = 'N'", {{"KIND", "N"}}, true},
        {"名称 = '一层'", {{"名称", "一层"}}, true},
        // doubled quote inside a string is one quote
        {"NAME = 'O''Brien'", {{"NAME", "O'Brien"}}, true},
        {"NAME = ''''", {{"NAME", "'"}}, true},
        {"NAME = 'a and b or (c)'", {{"NAME", "a and b or (c)"}}, true},
        {"NAME = ''", {{"NAME", "x"}}, false},
        // literal on the left
        {"'F' = STATUS", {{"STATUS", "F"}}, true},
        {"10 > SEATNO", {{"SEATNO", 9}}, true},
        {"10 > SEATNO", {{"SEATNO", 10}}, false},
        {"10 <= SEATNO", {{"SEATNO", 10}}, true},
        // constants
        {"1 = 1", {}, true},
        {"'A' > 'B'", {}, false},
        {"True", {}, true},
        {"false or STATUS = 'F'", {{"STATUS", "F"}}, true},
    });
}

// Any comparison, like or in with a missing operand is false, <> included, and so is a bare
// Boolean field that is missing. Only is null accepts it, and an empty string is not null. A
// prefix not negates the false plainly, so "not KIND = 'N'" passes on a missing KIND.
TEST(FilterExpression, NullIsOnlyAcceptedByIsNull) {
    ExpectCases({
        {"KIND = 'N'", {}, false},
        {"KIND <> 'N'", {}, false},
        {"KIND < 'N'", {}, false},
        {"KIND >= ''", {}, false},
        {"KIND <> ''", {}, false},  // seats without a kind do not count
        {"KIND <> ''", {{"KIND", ""}}, false},
        {"KIND <> ''", {{"KIND", "N"}}, true},
        {"SEATNO <> 0", {}, false},
        {"HAPPENTIME < '2100-01-01'", {}, false},
        {"ACTIVE = False", {}, false},
        {"ACTIVE", {}, false},
        {"KIND like '%'", {}, false},
        {"KIND not like 'N'", {}, false},
        {"KIND in ('N', 'E')", {}, false},
        {"KIND not in ('N', 'E')", {}, false},
        {"KIND = STATUS", {{"STATUS", "F"}}, false},
        {"KIND <> STATUS", {{"STATUS", "F"}}, false},
        {"KIND = STATUS", {}, false},
        {"KIND is null", {}, true},
        {"KIND is null", {{"KIND", ""}}, false},
        {"KIND IS NOT NULL", {{"KIND", ""}}, true},
        {"KIND is not null", {}, false},
        {"DETAIL is null", {}, true},
        // a prefix not negates the comparison's false
        {"not KIND = 'N'", {}, true},
        {"not (KIND <> 'N')", {}, true},
        {"'x' is null", {}, false},
        {"'x' is not null", {}, true},
    });
}

TEST(FilterExpression, NumbersCompareNumericallyWhateverTheirKind) {
    ExpectCases({
        {"SEATNO = 5", {{"SEATNO", 5}}, true},
        {"SEATNO = 5.0", {{"SEATNO", 5}}, true},
        {"SEATNO = 5", {{"SEATNO", 5.0}}, true},
        {"SEATNO < 5.5", {{"SEATNO", 5}}, true},
        {"SEATNO > 4.99", {{"SEATNO", 5}}, true},
        {"SEATNO > -1", {{"SEATNO", 0}}, true},
        {"SEATNO = -12", {{"SEATNO", -12}}, true},
        {"SEATNO < 10", {{"SEATNO", 9}}, true},  // 9 < 10 as numbers, not as text
        {"RATE > 2", {{"RATE", 2.5}}, true},
        {"RATE = 2.50", {{"RATE", 2.5}}, true},
        {"RATE = -.5", {{"RATE", -0.5}}, true},
        {"SEATAMOUNT>0", {{"SEATAMOUNT", 0}}, false},
        {"SEATAMOUNT>0", {{"SEATAMOUNT", 3}}, true},
        // 64-bit integers are compared exactly, not through double
        {"SEATCODE = 9007199254740993", {{"SEATCODE", std::int64_t{9007199254740993}}}, true},
        {"SEATCODE = 9007199254740992", {{"SEATCODE", std::int64_t{9007199254740993}}}, false},
        // money compares at four decimals, as the currency field keeps it
        {"PRICE = 0.3", {{"PRICE", 0.1 + 0.2}}, true},
        {"PRICE > 0.3", {{"PRICE", 0.1 + 0.2}}, false},
        {"PRICE = 180", {{"PRICE", 180.0}}, true},
        {"PRICE = 180.0001", {{"PRICE", 180.0}}, false},
        // a quoted number against a numeric field is a number
        {"SEATNO = '5'", {{"SEATNO", 5}}, true},
        {"SEATNO < '10'", {{"SEATNO", 9}}, true},
        {"PRICE = ' 80.5 '", {{"PRICE", 80.5}}, true},
        // a number against a text field compares with the number's text
        {"KIND = 5", {{"KIND", "5"}}, true},
        {"ORDERCODE = 5", {{"ORDERCODE", "05"}}, false},
        {"ORDERCODE = 5.50", {{"ORDERCODE", "5.5"}}, true},
        {"ORDERCODE > 9", {{"ORDERCODE", "10"}}, false},  // "10" < "9" as text
        {"PAYMODECODE <> '8'", {{"PAYMODECODE", "8"}}, false},
        {"PAYMODECODE <> '8'", {{"PAYMODECODE", "08"}}, true},
    });
}

// A Boolean field compares with True/False, with 1/0, and with texts such as 'true', 'Y' and 'N'.
// Standing alone, the field is the condition itself.
TEST(FilterExpression, BooleanFields) {
    ExpectCases({
        {"ACTIVE = True", {{"ACTIVE", true}}, true},
        {"ACTIVE = true", {{"ACTIVE", false}}, false},
        {"ACTIVE = FALSE", {{"ACTIVE", false}}, true},
        {"ACTIVE <> False", {{"ACTIVE", true}}, true},
        {"ACTIVE = 1", {{"ACTIVE", true}}, true},
        {"ACTIVE = 0", {{"ACTIVE", true}}, false},
        {"ACTIVE = 0", {{"ACTIVE", false}}, true},
        {"ACTIVE = 'true'", {{"ACTIVE", true}}, true},
        {"ACTIVE = 'Y'", {{"ACTIVE", true}}, true},  // texts read as a Boolean field reads them
        {"ACTIVE = 'N'", {{"ACTIVE", true}}, false},
        {"ACTIVE", {{"ACTIVE", true}}, true},
        {"ACTIVE", {{"ACTIVE", false}}, false},
        {"not ACTIVE and STATUS = 'F'", {{"ACTIVE", false}, {"STATUS", "F"}}, true},
        {"ACTIVE or STATUS = 'F'", {{"ACTIVE", false}, {"STATUS", "A"}}, false},
    });
}

// A date without a time means midnight, so '2024-05-01' equals At(k20240501) but is less than the
// 19:30 show. Single-digit month and day and a time without seconds are accepted. At(45351) is
// 2024-02-29 and At(0) is 1899-12-30.
TEST(FilterExpression, DatesAsQuotedText) {
    // 45413.8125: the 19:30 show time every case below compares against.
    const DateTime show = At(k20240501, 19, 30);
    ExpectCases({
        {"HAPPENTIME = '2024-05-01 19:30:00'", {{"HAPPENTIME", show}}, true},
        {"HAPPENTIME = '2024-05-01 19:30'", {{"HAPPENTIME", show}}, true},
        {"HAPPENTIME = '2024-5-1 19:30:00'", {{"HAPPENTIME", show}}, true},
        {"HAPPENTIME = '2024-05-01 19:30:01'", {{"HAPPENTIME", show}}, false},
        {"HAPPENTIME = '2024-05-01'", {{"HAPPENTIME", show}}, false},
        {"HAPPENTIME > '2024-05-01'", {{"HAPPENTIME", show}}, true},
        {"HAPPENTIME < '2024-05-02'", {{"HAPPENTIME", show}}, true},
        {"HAPPENTIME >= '2024-05-01' and HAPPENTIME < '2024-05-02'", {{"HAPPENTIME", show}}, true},
        {"HAPPENTIME = '2024-05-01'", {{"HAPPENTIME", At(k20240501)}}, true},
        {"HAPPENTIME < '2024-04-30 23:59:59'", {{"HAPPENTIME", At(k20240501)}}, false},
        {"HAPPENTIME = '2024-02-29'", {{"HAPPENTIME", At(45351)}}, true},
        {"HAPPENTIME = '1899-12-30'", {{"HAPPENTIME", At(0)}}, true},
        {"HAPPENTIME = '2024-05-01 23:59:59'", {{"HAPPENTIME", At(k20240501, 23, 59, 59)}}, true},
        // ten days ahead at 23:59:59, built the way the screens add it up
        {"HAPPENTIME <= '2024-05-11 23:59:59'", {{"HAPPENTIME", DateTime{k20240501 + 10 + 86399.0 / 86400.0}}}, true},
        {"HAPPENTIME < ENDTIME", {{"HAPPENTIME", show}, {"ENDTIME", At(k20240501, 22)}}, true},
        {"HAPPENTIME = ENDTIME", {{"HAPPENTIME", show}, {"ENDTIME", At(k20240501, 22)}}, false},
    });
}

// The pattern must match the whole value: % matches any run, including an empty one, and _ matches
// exactly one UTF-8 character, so "座" (three bytes) matches '_' but not '__'. Matching is
// case-sensitive, and "a%b%c" needs the c at the end.
TEST(FilterExpression, LikePatterns) {
    ExpectCases({
        {"NAME like 'A%'", {{"NAME", "ABC"}}, true},
        {"NAME like 'A%'", {{"NAME", "A"}}, true},
        {"NAME like 'A%'", {{"NAME", "BA"}}, false},
        {"NAME like '%C'", {{"NAME", "ABC"}}, true},
        {"NAME like '%B%'", {{"NAME", "ABC"}}, true},
        {"NAME like '%D%'", {{"NAME", "ABC"}}, false},
        {"NAME like 'A_C'", {{"NAME", "ABC"}}, true},
        {"NAME like 'A_C'", {{"NAME", "AC"}}, false},
        {"NAME like 'A_C'", {{"NAME", "ABBC"}}, false},
        {"NAME like 'a%'", {{"NAME", "ABC"}}, false},  // case-sensitive
        {"NAME like 'ABC'", {{"NAME", "ABC"}}, true},
        {"NAME like 'AB'", {{"NAME", "ABC"}}, false},
        {"NAME like '%'", {{"NAME", ""}}, true},
        {"NAME like '_'", {{"NAME", ""}}, false},
        {"NAME like 'a%b%c'", {{"NAME", "aXbYbZc"}}, true},
        {"NAME like 'a%b%c'", {{"NAME", "aXbYbZ"}}, false},
        {"NAME like '%%x'", {{"NAME", "yyx"}}, true},
        // _ is one character, not one byte
        {"NAME like '_'", {{"NAME", "座"}}, true},
        {"NAME like '__'", {{"NAME", "座"}}, false},
        {"NAME like '_层'", {{"NAME", "一层"}}, true},
        {"NAME like '%层'", {{"NAME", "一层"}}, true},
        {"NOTE like '%VIP%'", {{"NOTE", "row 3 VIP box"}}, true},
        {"NAME LIKE 'A%'", {{"NAME", "AB"}}, true},
        {"NAME not like 'A%'", {{"NAME", "AB"}}, false},
        {"NAME not like 'A%'", {{"NAME", "BA"}}, true},
        {"not NAME like 'A%'", {{"NAME", "BA"}}, true},
    });
}

// Each list item is compared with the field's type, as = would compare it. So '2' against a
// SmallInt is read as a number, and 0.3 matches a price of 0.1 + 0.2 at four decimals.
TEST(FilterExpression, InLists) {
    ExpectCases({
        {"KIND in ('N', 'E')", {{"KIND", "E"}}, true},
        {"KIND in ('N', 'E')", {{"KIND", "Z"}}, false},
        {"KIND IN ('N')", {{"KIND", "N"}}, true},
        {"KIND not in ('N','E')", {{"KIND", "Z"}}, true},
        {"KIND not in ('N','E')", {{"KIND", "N"}}, false},
        {"SEATNO in (1, 2, 3)", {{"SEATNO", 2}}, true},
        {"SEATNO in (1, 2, 3)", {{"SEATNO", 4}}, false},
        {"SEATNO in (1, '2')", {{"SEATNO", 2.0}}, true},
        {"PRICE in (0.3, 1)", {{"PRICE", 0.1 + 0.2}}, true},
        {"STATUS = 'F' and KIND in ('N', 'E') or KIND = 'Z'", {{"STATUS", "A"}, {"KIND", "Z"}}, true},
    });
}

// When one side is numeric, text on the other side is read as a number, so "10" > 9 here even
// though the texts compare the other way. A text that is not a number makes both = and <> false.
// Text against a DateTime field is read as a date.
TEST(FilterExpression, FieldAgainstField) {
    ExpectCases({
        {"STATUS = KIND", {{"STATUS", "N"}, {"KIND", "N"}}, true},
        {"STATUS < KIND", {{"STATUS", "A"}, {"KIND", "N"}}, true},
        {"SEATNO < SEATCODE", {{"SEATNO", 5}, {"SEATCODE", 12}}, true},
        {"SEATNO = RATE", {{"SEATNO", 5}, {"RATE", 5.0}}, true},
        {"RATE > SEATNO", {{"SEATNO", 5}, {"RATE", 5.5}}, true},
        {"PRICE = RATE", {{"PRICE", 0.1 + 0.2}, {"RATE", 0.3}}, true},
        {"ACTIVE = SEATNO", {{"ACTIVE", true}, {"SEATNO", 1}}, true},
        // text against a number field is read as a number
        {"KIND = SEATNO", {{"KIND", "5"}, {"SEATNO", 5}}, true},
        {"ORDERCODE > SEATNO", {{"ORDERCODE", "10"}, {"SEATNO", 9}}, true},
        {"SEATNO < ORDERCODE", {{"ORDERCODE", "10"}, {"SEATNO", 9}}, true},
        {"KIND = SEATNO", {{"KIND", "x"}, {"SEATNO", 5}}, false},
        {"KIND <> SEATNO", {{"KIND", "x"}, {"SEATNO", 5}}, false},
        {"ORDERCODE < HAPPENTIME", {{"ORDERCODE", "2024-04-30"}, {"HAPPENTIME", At(k20240501)}}, true},
        {"HAPPENTIME > ORDERCODE", {{"ORDERCODE", "2024-04-30"}, {"HAPPENTIME", At(k20240501)}}, true},
    });
}

// The filter texts of the seat screens, as they are built for each group case.
TEST(FilterExpression, SeatMapFilters) {
    // The part of every seat filter that admits only free seats and never kind X.
    const std::string base = "STATUS = 'F' and KIND <> 'X'";
    // Appends " and kind<> 'k'" for each kind in EFKHT12345W that is not granted. exclusion("E")
    // adds ten clauses (F, K, H, T, 1 to 5, W), which leaves N, E, Z and C passing.
    auto exclusion = [](const std::string& granted) {
        std::string s;
        for (char k : std::string("EFKHT12345W"))
            if (granted.find(k) == std::string::npos) s += " and kind<> '" + std::string(1, k) + "'";
        return s;
    };
    // Appends " or  kind ='k'" per granted kind and closes the parenthesis the caller opened.
    // inclusion("") yields just ")", so "(KIND = 'N')" admits only N.
    auto inclusion = [](const std::string& granted) {
        std::string s;
        for (char k : granted) s += " or  kind ='" + std::string(1, k) + "'";
        return s + ")";
    };
    // A built filter text and the exact set of kinds it must let through when the status is F.
    struct SeatCase {
        std::string filter;
        std::string accepted;  // kinds of free seats that pass
    };
    // Each accepted string is what the clauses leave. For example, the creator-only case with K
    // and W granted excludes X, Z, C and E, F, H, T, 1 to 5, which leaves N, K and W.
    const std::vector<SeatCase> cases = {
        // creator and venue group, granted E
        {base + exclusion("E"), "NEZC"},
        // venue group only, granted E and 1
        {base + " and (KIND ='N' or KIND = 'Z' or KIND = 'C'" + inclusion("E1"), "NZCE1"},
        // creator group only, nothing granted
        {base + " and KIND <> 'Z' and KIND <> 'C'" + exclusion(""), "N"},
        // creator group only, granted K and W
        {base + " and KIND <> 'Z' and KIND <> 'C'" + exclusion("KW"), "NKW"},
        // any other group, nothing granted
        {base + " and (KIND = 'N'" + inclusion(""), "N"},
        // any other group, granted T
        {base + " and (KIND = 'N'" + inclusion("T"), "NT"},
        // the map's initial filter
        {"STATUS='F'  AND KIND <> 'X'", "NEFKHT12345WZC"},
    };
    // Every kind the screens know, X included, so the test also checks that nothing outside the
    // accepted set slips through.
    const std::string kinds = "NEFKHT12345WZCX";
    for (const SeatCase& c : cases) {
        SCOPED_TRACE(c.filter);
        const FilterExpression filter = FilterExpression::Parse(c.filter, Resolve);
        for (char kind : kinds) {
            for (const char* status : {"F", "B", "O"}) {
                const std::vector<Variant> row = MakeRow({{"STATUS", status}, {"KIND", std::string(1, kind)}});
                // Only status F combined with a listed kind may pass; B and O must fail for every
                // kind.
                const bool expected = std::string(status) == "F" && c.accepted.find(kind) != std::string::npos;
                EXPECT_EQ(filter.Evaluate([&](int i) -> const Variant& { return row.at(i); }), expected)
                    << "kind " << kind << ", status " << status;
            }
        }
        // a seat without a kind is never offered
        const std::vector<Variant> noKind = MakeRow({{"STATUS", "F"}});
        // With KIND missing, every KIND comparison is false: the <> clauses sink the and-chain,
        // and the = clauses leave the or-group false.
        EXPECT_FALSE(filter.Evaluate([&](int i) -> const Variant& { return noKind.at(i); }));
    }
}

// Texts as other screens write them: leading blanks, mixed-case names, and rows where a column is
// simply absent. An absent PRICELEVEL or ISVIEW is null, so both <> '' and = 'Y' reject the row.
TEST(FilterExpression, OtherScreenFilters) {
    ExpectCases({
        {"Status='A'", {{"STATUS", "A"}}, true},
        {"PRICELEVEL = 'A'", {{"PRICELEVEL", "A"}}, true},
        {"PRICELEVEL = 'A'", {{"PRICELEVEL", "B"}}, false},
        // the print list: seats with a level that are not printed yet
        {"PRICELEVEL<>'' and STATUS<>'O'", {{"PRICELEVEL", "A"}, {"STATUS", "B"}}, true},
        {"PRICELEVEL<>'' and STATUS<> 'O'", {{"PRICELEVEL", "A"}, {"STATUS", "O"}}, false},
        // a change-log row carrying only the changed values has no level
        {"PRICELEVEL<>''", {{"STATUS", "B"}, {"ORDERCODE", "TempCode"}}, false},
        {" ISView = 'Y'", {{"ISVIEW", "Y"}}, true},
        {" ISView = 'Y'", {{"ISVIEW", "N"}}, false},
        {"IsView = 'Y'", {}, false},
        {" CityCode = '010'", {{"CITYCODE", "010"}}, true},
        {" CreateGroup = '00012' or ProductOwnerGroup = '00012'", {{"CREATEGROUP", "00003"}, {"PRODUCTOWNERGROUP", "00012"}}, true},
        {" CreateGroup = '00012' or ProductOwnerGroup = '00012'", {{"CREATEGROUP", "00003"}}, false},
        {"PayModeCode <> '8'", {{"PAYMODECODE", "1"}}, true},
        {"ORDERCODE='20240501000123'", {{"ORDERCODE", "20240501000123"}}, true},
    });
}

// Blank-only text parses to an empty filter that passes every row, even one with all slots null. A
// default-constructed filter is empty as well.
TEST(FilterExpression, EmptyTextAcceptsEveryRow) {
    for (const std::string text : {"", "   ", " \t\r\n"}) {
        const FilterExpression filter = FilterExpression::Parse(text, Resolve);
        EXPECT_TRUE(filter.Empty()) << '"' << text << '"';
        const std::vector<Variant> row = MakeRow({});
        EXPECT_TRUE(filter.Evaluate([&](int i) -> const Variant& { return row.at(i); }));
    }
    EXPECT_TRUE(FilterExpression().Empty());
    EXPECT_FALSE(FilterExpression::Parse("STATUS = 'F'", Resolve).Empty());
}

// position is 1-based and counted in characters; a position one past the last character means the
// end of the text.
struct Malformed {
    std::string text;
    int position;
    std::string fragment;  // part of the message
};

// The position is checked twice, through Position() and through the "at position N:" text in the
// message, so the two cannot drift apart.
void ExpectRefused(const std::vector<Malformed>& cases) {
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            FilterExpression::Parse(c.text, Resolve);
            ADD_FAILURE() << "no error";
        } catch (const FilterError& e) {
            const std::string message = e.what();
            EXPECT_EQ(e.Position(), c.position) << message;
            // The colon right after the number keeps position 1 from also matching a message that
            // says position 14.
            EXPECT_NE(message.find("at position " + std::to_string(c.position) + ":"), std::string::npos) << message;
            EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
        }
    }
}

// An unterminated string is reported at its opening quote (10), and an unterminated or empty
// bracket at the bracket (1). Characters, not bytes, are counted: in "名称 = '一' and" the text ends
// after 12 characters, so the error is at 13.
TEST(FilterExpression, MalformedTextsNameThePosition) {
    const std::vector<Malformed> cases = {
        {"STATUS = 'F' and", 17, "end of text"},
        {"STATUS = ", 10, "end of text"},
        {"STATUS = 'F", 10, "unterminated string"},
        {"STATUS = 'it''s", 10, "unterminated string"},
        {"(STATUS = 'F'", 14, "expected ')'"},
        {"STATUS = 'F')", 13, "')'"},
        {"STATUS == 'F'", 9, "'='"},
        {"STATUS # 'F'", 8, "unexpected character '#'"},
        {"STATUS != 'F'", 8, "unexpected character '!'"},
        {"STATUS 'F'", 8, "comparison operator"},
        {"STATUS = 'F' KIND = 'N'", 14, "'KIND'"},
        {"[ORDER CODE = 'x'", 1, "unterminated field name"},
        {"[] = 'x'", 1, "empty field name"},
        {"KIND is 'N'", 9, "null"},
        {"KIND is not", 12, "null"},
        {"KIND like 5", 11, "pattern"},
        {"KIND like", 10, "pattern"},
        {"KIND in ('a' 'b')", 14, "expected ',' or ')'"},
        {"KIND in ()", 10, "value in the list"},
        {"KIND in 'a'", 9, "'('"},
        {"KIND in ('a',", 14, "value in the list"},
        {"and KIND = 'N'", 1, "'and'"},
        {"KIND = 'N' or or KIND = 'E'", 15, "'or'"},
        {"not", 4, "end of text"},
        {"()", 2, "')'"},
        {"KIND = - 5", 8, "unexpected character '-'"},
        {"SEATNO = 12abc", 12, "malformed number"},
        {"SEATNO = " + std::string(400, '9'), 10, "out of range"},
        {"KIND = null", 8, "is null"},
        {"名称 = '一' and", 13, "end of text"},  // characters, not bytes
        {"名称 = '一' # 1", 10, "'#'"},
    };
    ExpectRefused(cases);
}

// Both 10000 nested parentheses and 10000 chained nots must come back as a FilterError rather than
// exhausting the stack; 50 levels must still parse and match.
TEST(FilterExpression, DeepNestingIsRefusedNotCrashed) {
    const std::string deep = std::string(10000, '(') + "STATUS = 'F'" + std::string(10000, ')');
    EXPECT_THROW(FilterExpression::Parse(deep, Resolve), FilterError);
    const std::string nots = [] {
        std::string s;
        for (int i = 0; i < 10000; ++i) s += "not ";
        return s + "STATUS = 'F'";
    }();
    EXPECT_THROW(FilterExpression::Parse(nots, Resolve), FilterError);
    // a moderate depth is fine
    const std::string fine = std::string(50, '(') + "STATUS = 'F'" + std::string(50, ')');
    EXPECT_TRUE(Matches(fine, {{"STATUS", "F"}}));
}

// The position points at the start of the unknown name, and a bracketed name is reported without
// its brackets. A default FilterResolver resolves nothing, so even STATUS is refused.
TEST(FilterExpression, UnknownFieldIsNamed) {
    ExpectRefused({
        {"STATUS = 'F' and NOSUCH = 1", 18, "field 'NOSUCH' not found"},
        {"[NO SUCH] is null", 1, "field 'NO SUCH' not found"},
        {"KIND = NOSUCH", 8, "field 'NOSUCH' not found"},
        {"NOSUCH like 'a%'", 1, "field 'NOSUCH' not found"},
    });
    // no resolver at all: every name is unknown
    EXPECT_THROW(FilterExpression::Parse("STATUS = 'F'", FilterResolver()), FilterError);
}

// Literals are checked against the field's type while parsing, and the error points at the
// offending literal: in "SEATNO in (1, 'x')", 'x' starts at 15. A DataSet field is refused at the
// field (1), and like on a number field is refused at "like" (8).
TEST(FilterExpression, LiteralsTheFieldCanNeverMatchAreRefused) {
    const std::vector<Malformed> cases = {
        {"SEATNO = 'abc'", 10, "not a number"},
        {"SEATNO = ''", 10, "not a number"},
        {"PRICE > 'inf'", 9, "not a number"},
        {"SEATNO in (1, 'x')", 15, "not a number"},
        {"ACTIVE = 'maybe'", 10, "True, False"},
        {"HAPPENTIME > '2024-13-01'", 14, "not a date"},
        {"HAPPENTIME > '2023-02-29'", 14, "not a date"},
        {"HAPPENTIME > '2024-05-01 24:00'", 14, "not a date"},
        {"HAPPENTIME = 'tomorrow'", 14, "not a date"},
        {"DETAIL = 'x'", 1, "is null"},
        {"SEATNO like '1%'", 8, "text field"},
    };
    ExpectRefused(cases);
}

// The resolver runs at parse time only; evaluation reads by the resolved index.
TEST(FilterExpression, NamesAreResolvedOnceAtParseTime) {
    // One resolver call per name occurrence in the text: "status", "Kind" and "KIND" make three.
    int calls = 0;
    const FilterExpression filter = FilterExpression::Parse(
        "status = 'F' and (Kind = 'N' or KIND = 'E')", [&](const std::string& name) {
            ++calls;
            return Resolve(name);
        });
    EXPECT_EQ(calls, 3);

    // A row reader as an object rather than a lambda. FieldValue is const, so the read counter is
    // mutable to prove that evaluation goes through this reader.
    struct Seats final : FilterRowReader {
        std::vector<std::vector<Variant>> rows;
        std::size_t current = 0;
        mutable int reads = 0;
        const Variant& FieldValue(int fieldIndex) const override {
            ++reads;
            return rows[current].at(fieldIndex);
        }
    } seats;
    seats.rows = {MakeRow({{"STATUS", "F"}, {"KIND", "N"}}), MakeRow({{"STATUS", "F"}, {"KIND", "X"}}),
                  MakeRow({{"STATUS", "B"}, {"KIND", "E"}}), MakeRow({{"STATUS", "F"}, {"KIND", "E"}})};
    std::vector<bool> accepted;
    // current must be set before each Evaluate, because the reader has no other way to know which
    // row is being asked for.
    for (seats.current = 0; seats.current < seats.rows.size(); ++seats.current)
        accepted.push_back(filter.Evaluate(seats));
    // F/N passes; F/X fails on KIND not in (N, E); B/E fails on STATUS; F/E passes.
    EXPECT_EQ(accepted, (std::vector<bool>{true, false, false, true}));
    // Still three after four evaluations, so no name was looked up again.
    EXPECT_EQ(calls, 3);
    EXPECT_GT(seats.reads, 0);

    // copies share the parsed program and evaluate alike
    const FilterExpression copy = filter;
    // Row 3 is F/E, which the original accepted above.
    seats.current = 3;
    EXPECT_TRUE(copy.Evaluate(seats));
}

}  // namespace
}  // namespace qor::platform
