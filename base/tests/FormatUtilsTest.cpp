/*
 * Tests the number and date text helpers: FloatToStr's shortest form, FormatFloat's digit
 * patterns, FormatDateTime's tokens, and the StrToDateTime and TryStrToDateTime readers. Each test
 * runs a table of inputs against expected text and streams the failing case into the message. The
 * date tests share one fixed moment, so every pattern is checked against the same fields.
 */
#include "FormatUtils.h"

#include <gtest/gtest.h>

#include <limits>

#include "QORError.h"

namespace qor {
namespace {

TEST(FormatUtilsTest, FloatToStrGivesTheShortestText) {
    // At most 15 significant digits are kept, so 0.1 + 0.2 prints 0.3 and 1/3 stops after 15
    // threes; from 1e15 up, and below 0.0001, the exponent form is used, and 999999999999999.9
    // rounds up to 1E15.
    const std::pair<double, const char*> cases[] = {
        {12.5, "12.5"},
        {100, "100"},
        {0.1 + 0.2, "0.3"},
        {0, "0"},
        {-0.0, "0"},
        {-3.25, "-3.25"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {46.75, "46.75"},
        {140.25 * 3, "420.75"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1234567890123456.0, "1.23456789012346E15"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {-1.5e-7, "-1.5E-7"},
        {1e20, "1E20"},
        {999999999999999.9, "1E15"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"}};
    for (auto [value, text] : cases) EXPECT_EQ(FloatToStr(value), text) << text;
}

struct FloatCase {
    const char* pattern;
    double value;
    const char* text;
};

class FormatFloatTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FormatFloatTest, Pattern) {
    EXPECT_EQ(FormatFloat(GetParam().pattern, GetParam().value), GetParam().text)
        << GetParam().pattern << " " << GetParam().value;
}

// Rounding is half away from zero on the decimal value as written, so 2.675 and 1.005 round up;
// '#' drops an unneeded digit, ';' splits positive, negative and zero sections, quoted or other
// plain characters are copied, and -0.001 rounding to zero takes the zero form.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatFloatTest,
    ::testing::Values(FloatCase{"0.00", 12.5, "12.50"}, FloatCase{"0.00", 0.125, "0.13"},
                      FloatCase{"0.00", 2.675, "2.68"}, FloatCase{"0.00", 1.005, "1.01"},
                      FloatCase{"0.00", -46.755, "-46.76"}, FloatCase{"0.00", -0.001, "0.00"},
                      FloatCase{"0.00", 0, "0.00"}, FloatCase{"0.00", 99.999, "100.00"},
                      FloatCase{"#0.00", 0.5, "0.50"}, FloatCase{"#0.00", 1234.5, "1234.50"},
                      FloatCase{"#.00", 0.5, ".50"}, FloatCase{"0", 2.5, "3"}, FloatCase{"0", -2.5, "-3"},
                      FloatCase{"0", 1234.4, "1234"}, FloatCase{"0", 0, "0"}, FloatCase{"#", 0, ""},
                      FloatCase{"00000", 42, "00042"}, FloatCase{"#,##0.00", 1234567.891, "1,234,567.89"},
                      FloatCase{"#,##0", 999, "999"}, FloatCase{"0.0#", 1.25, "1.25"},
                      FloatCase{"0.0#", 1.2, "1.2"}, FloatCase{"0.0#", 1.256, "1.26"},
                      FloatCase{"0.00;(0.00)", -5, "(5.00)"}, FloatCase{"0.00;(0.00)", 5, "5.00"},
                      FloatCase{"0.00;-0.00;'零'", 0, "零"}, FloatCase{"0.00;-0.00;'零'", 0.001, "零"},
                      FloatCase{"'¥'0.00", 3, "¥3.00"}, FloatCase{"0.00元", 3, "3.00元"},
                      FloatCase{"", 12.5, "12.5"}, FloatCase{"0.00", 1e15, "1000000000000000.00"}));

TEST(FormatUtilsTest, FormatDateTimePatterns) {
    // The fixed moment is 2024-03-05 07:08:09.012; "mm" right after an hour token means minutes
    // and months elsewhere, and single letters print without padding.
    const DateTime t = EncodeDateTime(2024, 3, 5, 7, 8, 9, 12);
    const std::pair<const char*, const char*> cases[] = {
        {"yyyy-mm-dd hh:nn", "2024-03-05 07:08"},
        {"yyyy-mm-dd hh:nn:ss", "2024-03-05 07:08:09"},
        {"yyyy-mm-dd", "2024-03-05"},
        {"yyyymmdd", "20240305"},
        {"hh:nn:ss", "07:08:09"},
        {"hh:nn:ss.zzz", "07:08:09.012"},
        {"h:n:s.z", "7:8:9.12"},
        {"yy", "24"},
        {"d/m/yyyy", "5/3/2024"},
        {"hh:mm", "07:08"},
        {"mm hh:mm", "03 07:08"},
        {"YYYY-MM-DD HH:NN", "2024-03-05 07:08"},
        {"yyyy'年'm'月'd'日'", "2024年3月5日"},
        {"\"log_\"yyyymmdd\".txt\"", "log_20240305.txt"},
        {"", ""}};
    for (auto [pattern, text] : cases) EXPECT_EQ(FormatDateTime(pattern, t), text) << pattern;

    // A value just under noon prints as 12:00:00, so the clock is rounded rather than cut; day
    // zero is 1899-12-30.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", DateTime{45356.5 - 1e-10}), "2024-03-05 12:00:00");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", DateTime{0}), "1899-12-30");
}

TEST(FormatUtilsTest, StrToDateTimeReadsDatesWithOptionalTime) {
    const std::pair<const char*, DateTime> good[] = {
        {"2024-03-05", EncodeDate(2024, 3, 5)},
        {"2024-03-05 07:08", EncodeDateTime(2024, 3, 5, 7, 8)},
        {"2024-03-05 07:08:09", EncodeDateTime(2024, 3, 5, 7, 8, 9)},
        {"2024-03-05 07:08:09.012", EncodeDateTime(2024, 3, 5, 7, 8, 9, 12)},
        {"2024/3/5 7:08:09", EncodeDateTime(2024, 3, 5, 7, 8, 9)},
        {" 2024-12-31 23:59:59 ", EncodeDateTime(2024, 12, 31, 23, 59, 59)}};
    for (auto [text, value] : good) EXPECT_EQ(StrToDateTime(text), value) << text;

    // Each text is refused by both forms: a missing day or minute, a date that does not exist, a
    // bad hour, trailing characters or separators, and years or months of the wrong width.
    for (const char* text : {"", "abc", "2024-03", "2024-02-30", "2024-03-05 25:00", "2024-03-05 07",
                             "2024-03-05x", "24-03-05", "2024-03-05 07:08:", "2024-003-05"}) {
        EXPECT_THROW(StrToDateTime(text), ConvertError) << text;
        EXPECT_FALSE(TryStrToDateTime(text)) << text;
    }
}

TEST(FormatUtilsTest, DateTimeTextRoundTrips) {
    for (const char* text : {"2024-03-05 07:08:09", "1999-12-31 23:59:59", "2000-02-29 00:00:00"})
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", StrToDateTime(text)), text);
}

}  // namespace
}  // namespace qor
