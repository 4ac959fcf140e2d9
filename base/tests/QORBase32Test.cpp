/*
 * Tests conversion between 64-bit integers and a 32-digit text made of 0-9 and capital letters,
 * plus conversion from hexadecimal. The tables pin down padding, how negative and overflowing
 * values behave, and which characters the readers skip.
 */
#include "QORBase32.h"

#include <gtest/gtest.h>

#include <limits>

namespace qor {
namespace {

struct ToBase32Case {
    std::int64_t value;
    int length;
    std::string text;
};

class Int64ToBase32Test : public ::testing::TestWithParam<ToBase32Case> {};

TEST_P(Int64ToBase32Test, MostSignificantFirstPaddedNeverCut) {
    EXPECT_EQ(Int64ToBase32(GetParam().value, GetParam().length), GetParam().text);
}

// Digits run 0-9, then A-Y without I, O and V, so J is 18, N 22, T 27 and Y 31; length is a
// minimum width, zero-padded and never cut, and any negative value prints as zeros only. The top
// digit of 2^63 - 1 is 7, as 63 bits are 3 plus twelve groups of 5.
INSTANTIATE_TEST_SUITE_P(Values, Int64ToBase32Test,
                         ::testing::Values(ToBase32Case{0, 4, "0000"}, ToBase32Case{0, 0, ""},
                                           ToBase32Case{0, -3, ""}, ToBase32Case{31, 1, "Y"},
                                           ToBase32Case{32, 0, "10"}, ToBase32Case{1024, 2, "100"},
                                           ToBase32Case{-1, 3, "000"},
                                           ToBase32Case{std::numeric_limits<std::int64_t>::min(), 2, "00"},
                                           ToBase32Case{18, 1, "J"}, ToBase32Case{22, 1, "N"},
                                           ToBase32Case{27, 1, "T"}, ToBase32Case{33, 5, "00011"},
                                           ToBase32Case{std::numeric_limits<std::int64_t>::max(), 0,
                                                        "7YYYYYYYYYYYY"}));

struct FromTextCase {
    std::string text;
    std::int64_t value;
};

class Base32ToInt64Test : public ::testing::TestWithParam<FromTextCase> {};

TEST_P(Base32ToInt64Test, ForeignCharactersAreSkipped) {
    EXPECT_EQ(Base32ToInt64(GetParam().text), GetParam().value);
}

// Characters outside the digit set, lowercase letters included, are skipped, so "1O0" and "1
// I-V0Z" both read as 32 and "y" as 0.
INSTANTIATE_TEST_SUITE_P(Texts, Base32ToInt64Test,
                         ::testing::Values(FromTextCase{"10", 32}, FromTextCase{"1O0", 32}, FromTextCase{"y", 0},
                                           FromTextCase{"Y", 31}, FromTextCase{"", 0},
                                           FromTextCase{"1 I-V0Z", 32}, FromTextCase{"0000Y", 31},
                                           // 13 digits of 31: 2^65 - 1, wrapped to 64 bits
                                           FromTextCase{"YYYYYYYYYYYYY", -1}));

class HexToInt64Test : public ::testing::TestWithParam<FromTextCase> {};

TEST_P(HexToInt64Test, UpperCaseDigitsOnly) { EXPECT_EQ(HexToInt64(GetParam().text), GetParam().value); }

// Lowercase digits and the x of 0x are skipped; "8000000000000000" wraps to the minimum, and a
// seventeenth digit is shifted out, leaving -1.
INSTANTIATE_TEST_SUITE_P(Texts, HexToInt64Test,
                         ::testing::Values(FromTextCase{"FF", 255}, FromTextCase{"ff", 0}, FromTextCase{"0x1A", 26},
                                           FromTextCase{"400", 1024},
                                           FromTextCase{"7FFFFFFFFFFFFFFF", std::numeric_limits<std::int64_t>::max()},
                                           FromTextCase{"8000000000000000", std::numeric_limits<std::int64_t>::min()},
                                           FromTextCase{"FFFFFFFFFFFFFFFF", -1},
                                           FromTextCase{"1FFFFFFFFFFFFFFFF", -1}));

// The hex value is decoded first, then written with the given minimum width: 0x1F is 31, which is
// Y padded to 000Y.
TEST(QORBase32Test, HexToBase32ChainsBothConversions) {
    EXPECT_EQ(HexToBase32("400", 3), "100");
    EXPECT_EQ(HexToBase32("1F", 4), "000Y");
    EXPECT_EQ(HexToBase32("FFFFFFFFFFFFFFFF", 2), "00");  // negative after wrapping
}

TEST(QORBase32Test, PositiveValuesRoundTrip) {
    for (std::int64_t v : {std::int64_t(1), std::int64_t(31), std::int64_t(32), std::int64_t(123456789),
                           std::int64_t(1) << 40, std::numeric_limits<std::int64_t>::max()}) {
        // Width 8 is exceeded by the larger values, which still come back whole and never use the
        // skipped letters.
        std::string text = Int64ToBase32(v, 8);
        EXPECT_EQ(text.find_first_of("IOVZ"), std::string::npos) << text;
        EXPECT_EQ(Base32ToInt64(text), v) << text;
    }
}

}  // namespace
}  // namespace qor
