/*
 * Tests the date-time helpers, where a DateTime is a count of days from 1899-12-30 whose fraction
 * is the time of day. The cases cover encoding, validation, decoding with millisecond rounding,
 * weekdays, arithmetic, Unix seconds and the replaceable clock behind Now and Today.
 */
#include "Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "QORError.h"

namespace qor {

// Lets GoogleTest print DateTimeParts in failure messages; it sits in namespace qor so lookup
// finds it beside the type.
void PrintTo(const DateTimeParts& p, std::ostream* os) {
    *os << p.year << "-" << p.month << "-" << p.day << " " << p.hour << ":" << p.minute << ":" << p.second << "."
        << p.msec;
}

namespace {

TEST(ClockTest, DayNumbersCountFrom18991230) {
    // Each date is checked both ways. 1900-03-01 is 61 rather than 62 because 1900 has no 29
    // February, and 1970-01-01 at 25569 ties the count to the Unix epoch.
    const std::tuple<int, int, int, double> cases[] = {
        {1899, 12, 30, 0}, {1899, 12, 29, -1}, {1900, 1, 1, 2}, {1900, 3, 1, 61},
        {1970, 1, 1, 25569}, {2000, 1, 1, 36526}, {2024, 2, 29, 45351}, {2024, 3, 5, 45356},
        {1, 1, 1, -693593}, {9999, 12, 31, 2958465}};
    for (auto [y, m, d, days] : cases) {
        EXPECT_EQ(EncodeDate(y, m, d).days, days) << y << "-" << m << "-" << d;
        DateTimeParts p = DecodeDateTime(DateTime{days});
        EXPECT_EQ(p, (DateTimeParts{y, m, d, 0, 0, 0, 0}));
    }
}

TEST(ClockTest, ImpossibleDatesAndTimesRaise) {
    // 1900-02-29 must fail while 2000-02-29 passes, because century years are leap only when
    // divisible by 400; years 0 and 10000 lie outside the accepted range.
    const std::tuple<int, int, int> dates[] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 13, 1}, {2024, 0, 1},
                                               {2024, 4, 31}, {0, 1, 1}, {10000, 1, 1}, {2024, 1, 0}};
    for (auto [y, m, d] : dates) EXPECT_THROW(EncodeDate(y, m, d), ConvertError) << y << "-" << m << "-" << d;
    EXPECT_NO_THROW(EncodeDate(2000, 2, 29));
    const std::tuple<int, int, int, int> times[] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000},
                                                    {-1, 0, 0, 0}};
    for (auto [h, n, s, z] : times) EXPECT_THROW(EncodeTime(h, n, s, z), ConvertError);
}

TEST(ClockTest, TimesAreFractionsOfADay) {
    EXPECT_EQ(EncodeTime(12, 0, 0).days, 0.5);
    EXPECT_EQ(EncodeTime(6, 0, 0).days, 0.25);
    // Worked number: 1899-12-29 is day -1 and 06:00 is 0.25, so the value is -1 - 0.25 = -1.25,
    // not -0.75.
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0).days, -1.25);  // before day 0 the time counts away from zero
    EXPECT_EQ(DecodeDateTime(DateTime{-1.25}), (DateTimeParts{1899, 12, 29, 6, 0, 0, 0}));
}

TEST(ClockTest, DecodeEncodeRoundTrip) {
    const DateTimeParts cases[] = {{2024, 3, 5, 7, 8, 9, 12},   {2024, 12, 31, 23, 59, 59, 999},
                                   {2000, 2, 29, 0, 0, 0, 1},   {1970, 1, 1, 0, 0, 0, 0},
                                   {1899, 12, 29, 23, 59, 59, 0}, {1601, 1, 1, 12, 30, 0, 500},
                                   {9999, 12, 31, 23, 59, 59, 999}};
    for (const auto& p : cases) EXPECT_EQ(DecodeDateTime(EncodeDateTime(p)), p) << p.year << "-" << p.month;
}

TEST(ClockTest, DecodeRoundsToTheNearestMillisecond) {
    // 12:00 just under, as arithmetic on days leaves it
    EXPECT_EQ(DecodeDateTime(DateTime{45356.5 - 1e-10}), (DateTimeParts{2024, 3, 5, 12, 0, 0, 0}));
    // the last instant of a day rounds into the next
    EXPECT_EQ(DecodeDateTime(DateTime{45356.0 - 1e-10}), (DateTimeParts{2024, 3, 5, 0, 0, 0, 0}));
}

TEST(ClockTest, DayOfWeekCountsFromSunday) {
    // Weekdays run from 1 for Sunday to 7 for Saturday; 1899-12-23 and 1899-12-24 check that
    // negative day numbers keep the cycle.
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);  // a Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2023, 12, 31)), 1);
    EXPECT_EQ(DayOfWeek(EncodeDateTime(2024, 1, 1, 23, 59)), 2);
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3);
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 24)), 1);
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 23)), 7);
}

TEST(ClockTest, DateArithmeticKeepsTheTimeOfDay) {
    const DateTime base = EncodeDateTime(2024, 2, 28, 23, 59, 59);
    EXPECT_EQ(DecodeDateTime(IncDay(base)), (DateTimeParts{2024, 2, 29, 23, 59, 59, 0}));
    EXPECT_EQ(DecodeDateTime(IncDay(base, 2)), (DateTimeParts{2024, 3, 1, 23, 59, 59, 0}));
    EXPECT_EQ(DecodeDateTime(IncDay(base, -59)), (DateTimeParts{2023, 12, 31, 23, 59, 59, 0}));
    EXPECT_EQ(DecodeDateTime(IncSecond(base)), (DateTimeParts{2024, 2, 29, 0, 0, 0, 0}));
    EXPECT_EQ(DecodeDateTime(IncMinute(base, -60)), (DateTimeParts{2024, 2, 28, 22, 59, 59, 0}));
    EXPECT_EQ(DecodeDateTime(IncHour(base, 25)), (DateTimeParts{2024, 3, 1, 0, 59, 59, 0}));
    EXPECT_EQ(DecodeDateTime(IncMilliSecond(base, 1001)), (DateTimeParts{2024, 2, 29, 0, 0, 0, 1}));
    // across day 0, where the time counts away from zero
    EXPECT_EQ(IncDay(EncodeDateTime(1899, 12, 29, 6, 0, 0)).days, 0.25);
    // 0.25 minus 12 hours is 1899-12-29 18:00, that is day -1 with 0.75 counted away from zero,
    // hence -1.75.
    EXPECT_EQ(IncHour(DateTime{0.25}, -12).days, -1.75);

    EXPECT_EQ(DateOf(base), EncodeDate(2024, 2, 28));
    EXPECT_EQ(TimeOf(base), EncodeTime(23, 59, 59));
    // "ten days ahead at 23:59:59"
    DateTime lapse{DateOf(IncDay(EncodeDateTime(2024, 12, 25, 9, 30), 10)).days + EncodeTime(23, 59, 59).days};
    EXPECT_EQ(DecodeDateTime(lapse), (DateTimeParts{2025, 1, 4, 23, 59, 59, 0}));
}

TEST(ClockTest, UnixTimestampReadsTheLocalClockAsUtc) {
    // No time-zone offset is applied, so the parts are read as UTC. Parts of a second go to the
    // earlier second: 1969-12-31 23:59:59.500 is -0.5 s and gives -1. 2038-01-19 03:14:08 is 2^31,
    // past a 32-bit count.
    const std::pair<DateTimeParts, std::int64_t> cases[] = {
        {{1970, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 1, 0, 0, 1, 0}, 1},
        {{2024, 1, 1, 0, 0, 0, 0}, 1704067200},
        {{2024, 1, 1, 8, 0, 0, 999}, 1704096000},  // parts of a second are dropped
        {{1969, 12, 31, 23, 59, 59, 0}, -1},
        {{1969, 12, 31, 23, 59, 59, 500}, -1},
        {{2038, 1, 19, 3, 14, 8, 0}, 2147483648},
        {{1899, 12, 30, 0, 0, 0, 0}, -2209161600}};
    for (const auto& [p, seconds] : cases) {
        EXPECT_EQ(UnixTimestamp(EncodeDateTime(p)), seconds) << p.year;
        if (p.msec == 0) {
            EXPECT_EQ(DecodeDateTime(UnixToDateTime(seconds)), p);
        }
    }
}

// ScopedClock restores the clock it replaced, so the ticking clock gives way to the fixed one
// again; SetClock with an empty function returns to the system clock.
TEST(ClockTest, ClockCanBeSetAndRestored) {
    const DateTime fixed = EncodeDateTime(2024, 3, 5, 14, 30, 15);
    {
        ScopedClock clock(fixed);
        EXPECT_EQ(Now(), fixed);
        EXPECT_EQ(Today(), EncodeDate(2024, 3, 5));
        {
            int calls = 0;
            // Each Now() call runs the function again, adding one more day per call.
            ScopedClock ticking([&] { return DateTime{fixed.days + ++calls}; });
            EXPECT_EQ(Now().days, fixed.days + 1);
            EXPECT_EQ(Now().days, fixed.days + 2);
        }
        EXPECT_EQ(Now(), fixed);
    }
    SetClock([&] { return fixed; });
    EXPECT_EQ(Now(), fixed);
    SetClock({});
    EXPECT_NE(Now(), fixed);
}

// The system clock gives local time: between two readings of the local clock
// taken around it (to the second, so no timing is involved). They read the
// same clock as the program: time() lags it by a tick, so that just past a
// second it could still give the second before.
TEST(ClockTest, SystemClockGivesLocalTime) {
    auto local = [] {
        std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        std::tm tm{};
        localtime_r(&t, &tm);
        return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                              tm.tm_sec > 59 ? 59 : tm.tm_sec);
    };
    DateTime before = local();
    DateTime now = Now();
    // One second is added because local() drops the fraction of a second that Now() keeps.
    DateTime after = IncSecond(local());
    EXPECT_LE(before.days, now.days + 1e-9);
    EXPECT_LT(now.days, after.days);
}

}  // namespace
}  // namespace qor
