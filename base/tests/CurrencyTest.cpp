/*
 * Tests the money helpers. A Currency is a signed 64-bit count of ten-thousandths (46.75 is raw
 * 467500), and RoundPrice applies the price-rounding switch to doubles. The cases fix each
 * rounding rule: half to even for conversions, products and quotients, truncation for switch 2,
 * and ties away from zero in ToString with a digit count. They also fix the exceptions for
 * overflow, division by zero and unreadable text.
 */
#include "Currency.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "QORError.h"

namespace qor {
namespace {

TEST(CurrencyTest, RoundHalfEvenGoesToTheEvenNeighbour) {
    // Only ties go to the even neighbour: 46.5 and 2.5 go down, 47.5 and 1.5 go up, and -0.5 gives
    // 0. Values off the tie, such as 46.5001, round to the nearest.
    const std::pair<double, double> cases[] = {{46.5, 46}, {47.5, 48}, {0.5, 0}, {1.5, 2}, {2.5, 2},
                                               {-46.5, -46}, {-47.5, -48}, {-0.5, 0}, {62.5, 62},
                                               {46.4999, 46}, {46.5001, 47}, {-46.5001, -47}};
    for (auto [value, expected] : cases) EXPECT_EQ(RoundHalfEven(value), expected) << value;
}

struct PriceCase {
    double value;
    int mode;
    double expected;
};

class RoundPriceTest : public ::testing::TestWithParam<PriceCase> {};

// Each case runs through both RoundPrice on doubles and RoundPriceToCurrency, whose result must
// equal the expected value converted by FromDouble.
TEST_P(RoundPriceTest, RoundsAsTheSwitchSays) {
    const PriceCase& c = GetParam();
    EXPECT_DOUBLE_EQ(RoundPrice(c.value, c.mode), c.expected) << c.value << " mode " << c.mode;
    EXPECT_EQ(RoundPriceToCurrency(c.value, c.mode), Currency::FromDouble(c.expected));
}

// Switch 1 rounds to whole units half to even (46.75 to 47, 46.5 to 46, 139.5 to 140). Switch 2
// truncates toward zero (46.75 and 46.99 to 46, -46.75 to -46). Any other switch value rounds to
// 0.01.
INSTANTIATE_TEST_SUITE_P(
    Modes, RoundPriceTest,
    ::testing::Values(
        // 85 % of 55.00, three seats: unit 46.75, level total 140.25
        PriceCase{55.0 * 85 / 100, 1, 47}, PriceCase{55.0 * 85 / 100 * 3, 1, 140},
        PriceCase{55.0 * 85 / 100, 2, 46}, PriceCase{55.0 * 85 / 100 * 3, 2, 140},
        PriceCase{55.0 * 85 / 100, 0, 46.75}, PriceCase{55.0 * 85 / 100 * 3, 0, 140.25},
        // 50 % of 93.00, three seats: 46.5 and 139.5, both ties
        PriceCase{93.0 * 50 / 100, 1, 46}, PriceCase{93.0 * 50 / 100 * 3, 1, 140},
        PriceCase{93.0 * 50 / 100 * 3, 2, 139},
        PriceCase{47.5, 1, 48}, PriceCase{-46.5, 1, -46}, PriceCase{-47.5, 1, -48},
        PriceCase{-46.75, 2, -46}, PriceCase{46.99, 2, 46},
        // package of three for 100.00
        PriceCase{100.0 / 3, 0, 33.33}, PriceCase{100.0 / 3, 7, 33.33}, PriceCase{100.0 / 3, -1, 33.33},
        // to 0.01: ties to even on value / 0.01
        PriceCase{0.125, 0, 0.12}, PriceCase{0.135, 0, 0.14}, PriceCase{-0.125, 0, -0.12},
        PriceCase{2.675, 0, 2.68}, PriceCase{33.335, 0, 33.34},
        // a double below the tie goes down
        PriceCase{1.005, 0, 1.0}, PriceCase{0.285, 0, 0.28}));

TEST(CurrencyTest, SwitchValuesOtherThanOneAndTwoRoundToCents) {
    EXPECT_EQ(PriceRoundingFromSwitch(1), PriceRounding::WholeYuan);
    EXPECT_EQ(PriceRoundingFromSwitch(2), PriceRounding::TruncYuan);
    for (int mode : {0, 3, -1, 100}) EXPECT_EQ(PriceRoundingFromSwitch(mode), PriceRounding::Cent);
}

TEST(CurrencyTest, FromDoubleRoundsTheFourthDecimalHalfToEven) {
    // The fourth decimal is rounded half to even: 0.00025 gives 2 and 0.00035 gives 4. 0.1 + 0.2,
    // just above 0.3 as a double, still lands on 3000.
    const std::pair<double, std::int64_t> cases[] = {
        {1.23456, 12346}, {-1.23456, -12346}, {0.00025, 2}, {0.00035, 4}, {2.00005, 20000},
        {-0.00025, -2}, {0.1 + 0.2, 3000}, {46.75, 467500}, {0.0, 0}, {-0.0, 0}};
    for (auto [value, raw] : cases) EXPECT_EQ(Currency::FromDouble(value).Raw(), raw) << value;
    EXPECT_DOUBLE_EQ(Currency::FromRaw(467500).ToDouble(), 46.75);
}

TEST(CurrencyTest, FromDoubleRefusesWhatDoesNotFit) {
    // The raw limit is about 9.22e14 whole units (the int64 maximum over 10000), so 9e14 fits and
    // 1e15 does not; infinity and NaN are refused too.
    for (double v : {1e15, -1e15, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_THROW(Currency::FromDouble(v), ConvertError) << v;
    EXPECT_NO_THROW(Currency::FromDouble(9e14));
}

TEST(CurrencyTest, FromString) {
    // A fifth decimal is rounded half to even on the digits as written: 0.12345 gives 1234 and
    // 0.12355 gives 1236. Any digit past the tie, as in 0.123451, rounds up, and 0.99995 carries
    // to 1.0000.
    const std::pair<const char*, std::int64_t> good[] = {
        {"123", 1230000}, {"-4.5", -45000}, {"+0.1234", 1234}, {" 7.25 ", 72500}, {"1.", 10000},
        {".5", 5000}, {"0.12345", 1234}, {"0.12355", 1236}, {"0.123451", 1235}, {"-0.12345", -1234},
        {"0.99995", 10000}, {"922337203685477.5807", std::numeric_limits<std::int64_t>::max()},
        {"-922337203685477.5808", std::numeric_limits<std::int64_t>::min()}};
    for (auto [text, raw] : good) EXPECT_EQ(Currency::FromString(text).Raw(), raw) << text;
    for (const char* text : {"", "-", ".", "abc", "1.2.3", "1e5", "12a", "1 2", "922337203685477.5808"})
        EXPECT_THROW(Currency::FromString(text), ConvertError) << text;
}

TEST(CurrencyTest, ToStringShortestAndWithDecimals) {
    EXPECT_EQ(Currency::FromDouble(12.5).ToString(), "12.5");
    EXPECT_EQ(Currency(100).ToString(), "100");
    EXPECT_EQ(Currency::FromRaw(-1).ToString(), "-0.0001");
    EXPECT_EQ(Currency().ToString(), "0");
    EXPECT_EQ(Currency::FromRaw(std::numeric_limits<std::int64_t>::min()).ToString(), "-922337203685477.5808");

    // With a digit count, ties round away from zero (2.5 to 3, -2.5 to -3, 46.755 to 46.76) and a
    // zero result carries no minus sign. Counts above 4 stop at the four stored decimals.
    const std::tuple<std::int64_t, int, const char*> cases[] = {
        {467550, 2, "46.76"}, {-467550, 2, "-46.76"}, {467549, 2, "46.75"}, {-40, 2, "0.00"},
        {30000, 2, "3.00"}, {25000, 0, "3"}, {-25000, 0, "-3"}, {12340, 4, "1.2340"}, {12345, 9, "1.2345"},
        {5, 3, "0.001"}, {99995, 2, "10.00"}};
    for (auto [raw, decimals, text] : cases)
        EXPECT_EQ(Currency::FromRaw(raw).ToString(decimals), text) << raw << " " << decimals;
}

TEST(CurrencyTest, ArithmeticIsExact) {
    // Values are whole ten-thousandths, so 0.1 + 0.2 equals 0.3 exactly and ten additions of 0.1
    // make exactly 1.
    EXPECT_EQ(Currency::FromString("0.1") + Currency::FromString("0.2"), Currency::FromString("0.3"));
    EXPECT_EQ(Currency::FromString("33.3333") * 3, Currency::FromString("99.9999"));
    EXPECT_EQ(Currency(100) - Currency::FromString("0.0001"), Currency::FromString("99.9999"));
    EXPECT_EQ(-Currency(5), Currency(-5));
    Currency total;
    for (int i = 0; i < 10; ++i) total += Currency::FromString("0.1");
    EXPECT_EQ(total, Currency(1));
    total -= Currency(3);
    EXPECT_EQ(total, Currency(-2));
    total *= 4;
    EXPECT_EQ(total, Currency(-8));
    EXPECT_EQ(2 * Currency::FromString("1.25"), Currency::FromString("2.5"));
}

TEST(CurrencyTest, ProductsAndQuotientsRoundHalfToEven) {
    // In raw units the exact product is a × b / 10000, rounded half to even: 3 × 5000 gives 1.5
    // units, which becomes 2, while 1 × 5000 becomes 0.
    const std::tuple<std::int64_t, std::int64_t, std::int64_t> products[] = {
        {15000, 15000, 22500},  // 1.5 * 1.5
        {1, 5000, 0},           // 0.00005 -> 0
        {3, 5000, 2},           // 0.00015 -> 0.0002
        {-3, 5000, -2},
        {-1, -5000, 0}};
    for (auto [a, b, r] : products) EXPECT_EQ((Currency::FromRaw(a) * Currency::FromRaw(b)).Raw(), r);

    EXPECT_EQ(Currency(100) / 3, Currency::FromString("33.3333"));
    EXPECT_EQ(Currency(2) / 3, Currency::FromString("0.6667"));
    EXPECT_EQ(Currency(-2) / 3, Currency::FromString("-0.6667"));
    // Dividing by an integer rounds the raw quotient half to even: 5/2 = 2.5 gives 2 and 7/2 = 3.5
    // gives 4, and negative quotients mirror this.
    const std::tuple<std::int64_t, std::int64_t, std::int64_t> quotients[] = {
        {5, 2, 2}, {7, 2, 4}, {-5, 2, -2}, {-7, 2, -4}, {5, -2, -2}, {9, 3, 3}};
    for (auto [a, n, r] : quotients) EXPECT_EQ((Currency::FromRaw(a) / std::int64_t(n)).Raw(), r) << a << "/" << n;

    EXPECT_EQ(Currency(100) / Currency(3), Currency::FromString("33.3333"));
    EXPECT_EQ(Currency(1) / Currency::FromString("0.8"), Currency::FromString("1.25"));
    // 0.0001 / 2 is exactly half a unit: to the even neighbour 0
    EXPECT_EQ(Currency::FromRaw(1) / Currency(2), Currency());
    EXPECT_EQ(Currency::FromRaw(3) / Currency(2), Currency::FromRaw(2));
}

TEST(CurrencyTest, OverflowAndDivisionByZeroRaise) {
    // Overflow raises std::overflow_error, including negating the minimum. A zero divisor, integer
    // or Currency, raises std::domain_error.
    const Currency max = Currency::FromRaw(std::numeric_limits<std::int64_t>::max());
    const Currency min = Currency::FromRaw(std::numeric_limits<std::int64_t>::min());
    EXPECT_THROW(max + Currency::FromRaw(1), std::overflow_error);
    EXPECT_THROW(min - Currency::FromRaw(1), std::overflow_error);
    EXPECT_THROW(-min, std::overflow_error);
    EXPECT_THROW(max * 2, std::overflow_error);
    EXPECT_THROW(max * Currency(2), std::overflow_error);
    EXPECT_THROW(Currency(1) / 0, std::domain_error);
    EXPECT_THROW(Currency(1) / Currency(), std::domain_error);
    // max × 10000 would not fit in 64 bits, yet a product whose true result fits comes back exact.
    EXPECT_EQ(max * Currency(1), max);
}

TEST(CurrencyTest, Comparison) {
    EXPECT_LT(Currency::FromString("-0.0001"), Currency());
    EXPECT_GT(Currency::FromString("10.5"), Currency(10));
    EXPECT_EQ(Currency::FromString("10.50"), Currency::FromDouble(10.5));
    EXPECT_NE(Currency::FromString("10.5001"), Currency::FromDouble(10.5));
}

}  // namespace
}  // namespace qor
