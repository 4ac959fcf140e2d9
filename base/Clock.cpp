/*
 * Converts the DateTime day count (days since 1899-12-30, with the time of day as the fraction) to
 * and from a Stamp of integer day and millisecond. Calendar encoding, decoding, weekday,
 * increments and Unix seconds all work through that Stamp or through a linear millisecond count.
 * That way values before 1899-12-30, which keep their time as the fraction's magnitude, come out
 * right. Now() reads one process-wide ClockSource under a mutex and falls back to the system's
 * local time when the source is empty. SetClock and ScopedClock both replace the source through
 * the same swap.
 */
#include "Clock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>

#include "QORError.h"

namespace qor {

namespace {

constexpr std::int64_t kMSecsPerDay = 86'400'000;
// Days from 1970-01-01 back to 1899-12-30.
constexpr std::int64_t kUnixDateDelta = 25569;

// Rounds toward minus infinity, unlike the built-in division: FloorDiv(-1, 86400000) is -1 where
// -1 / 86400000 is 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// A DateTime as a day number and milliseconds of the day. The day is the
// integer part; the time is the fraction's magnitude, also before 1899-12-30.
struct Stamp {
    std::int64_t day;
    std::int64_t msec;
};

// Example: -1.25 gives whole -1 and msec round(0.25 × 86400000) = 21600000, i.e. day -1 at 06:00.
Stamp ToStamp(DateTime value) {
    double whole = std::trunc(value.days);
    Stamp s{static_cast<std::int64_t>(whole),
            static_cast<std::int64_t>(std::llround(std::fabs(value.days - whole) * kMSecsPerDay))};
    // Rounding to the nearest millisecond can reach a full day; the day number is then incremented
    // and msec set to 0, keeping msec below kMSecsPerDay.
    if (s.msec >= kMSecsPerDay) {
        s.msec -= kMSecsPerDay;
        ++s.day;
    }
    return s;
}

DateTime FromStamp(Stamp s) {
    double time = static_cast<double>(s.msec) / kMSecsPerDay;
    double day = static_cast<double>(s.day);
    // For negative days the time is subtracted, so {-1, 21600000} rebuilds -1.25.
    return DateTime{day >= 0 ? day + time : day - time};
}

std::int64_t ToMillis(DateTime value) {
    Stamp s = ToStamp(value);
    // Gives a count that grows steadily with time across the epoch: -1.25 (1899-12-29 06:00)
    // becomes -86400000 + 21600000 = -64800000, i.e. 18 hours before the epoch.
    return s.day * kMSecsPerDay + s.msec;
}

DateTime FromMillis(std::int64_t ms) {
    // FloorDiv keeps the remainder non-negative: -64800000 gives day -1 and msec 21600000, back to
    // -1.25.
    std::int64_t day = FloorDiv(ms, kMSecsPerDay);
    return FromStamp({day, ms - day * kMSecsPerDay});
}

DateTime SystemNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    // Only the millisecond part of the current second is taken; the rest comes from localtime_r.
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    // A leap second (tm_sec 60) is clamped to 59 so that EncodeTime does not raise.
    return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          tm.tm_sec > 59 ? 59 : tm.tm_sec, static_cast<int>(ms < 0 ? 0 : ms));
}

std::mutex& ClockMutex() {
    static std::mutex m;
    return m;
}

ClockSource& CurrentSource() {
    static ClockSource source;
    return source;
}

// Returns the source that was installed before, which lets ScopedClock restore it.
ClockSource ExchangeClock(ClockSource source) {
    std::lock_guard lock(ClockMutex());
    std::swap(CurrentSource(), source);
    return source;
}

}  // namespace

DateTime Now() {
    ClockSource source;
    {
        std::lock_guard lock(ClockMutex());
        source = CurrentSource();
    }
    // The source is copied under the lock and called after it is released, so a source that itself
    // calls Now or SetClock does not block on the non-recursive mutex.
    return source ? source() : SystemNow();
}

DateTime Today() { return DateOf(Now()); }

void SetClock(ClockSource source) { ExchangeClock(std::move(source)); }

ScopedClock::ScopedClock(DateTime fixed) : ScopedClock(ClockSource([fixed] { return fixed; })) {}
// previous_ may be empty, which restores the system clock on destruction; nested scopes unwind in
// reverse order.
ScopedClock::ScopedClock(ClockSource source) : previous_(ExchangeClock(std::move(source))) {}
ScopedClock::~ScopedClock() { ExchangeClock(std::move(previous_)); }

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Returning 0 for a bad month makes IsValidDate fail for every day.
    if (month < 1 || month > 12) return 0;
    return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool IsValidTime(int hour, int minute, int second, int msec) {
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 && msec >= 0 &&
           msec < 1000;
}

DateTime EncodeDate(int year, int month, int day) {
    if (!IsValidDate(year, month, day)) throw ConvertError("无效的日期");
    // DaysFromCivil counts from 1970-01-01, so adding 25569 moves the count to the 1899-12-30
    // epoch: 1970-01-01 encodes as 25569.0.
    return DateTime{static_cast<double>(DaysFromCivil(year, unsigned(month), unsigned(day)) + kUnixDateDelta)};
}

DateTime EncodeTime(int hour, int minute, int second, int msec) {
    if (!IsValidTime(hour, minute, second, msec)) throw ConvertError("无效的时间");
    // Example: 12:00:00.000 is 43200000 ms, giving 0.5.
    return FromStamp({0, ((hour * 60 + minute) * 60 + second) * 1000LL + msec});
}

DateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    Stamp date = ToStamp(EncodeDate(year, month, day));
    Stamp time = ToStamp(EncodeTime(hour, minute, second, msec));
    // Combines through a Stamp so that a date before the epoch gets its time subtracted, not
    // added.
    return FromStamp({date.day, time.msec});
}

DateTime EncodeDateTime(const DateTimeParts& p) {
    return EncodeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second, p.msec);
}

DateTimeParts DecodeDateTime(DateTime value) {
    Stamp s = ToStamp(value);
    DateTimeParts p;
    CivilFromDays(s.day - kUnixDateDelta, p.year, p.month, p.day);
    std::int64_t ms = s.msec;
    p.msec = static_cast<int>(ms % 1000);
    ms /= 1000;
    p.second = static_cast<int>(ms % 60);
    ms /= 60;
    p.minute = static_cast<int>(ms % 60);
    // hour stays below 24 because ToStamp keeps msec under one day.
    p.hour = static_cast<int>(ms / 60);
    return p;
}

int DayOfWeek(DateTime value) {
    // 1899-12-30 was a Saturday.
    std::int64_t d = ToStamp(value).day;
    // Day 0 gives (6 % 7 + 7) % 7 + 1 = 7 (Saturday) and day -1 gives 6; the added 7 keeps
    // negative days in range.
    return static_cast<int>(((d + 6) % 7 + 7) % 7) + 1;
}

DateTime DateOf(DateTime value) { return FromStamp({ToStamp(value).day, 0}); }
DateTime TimeOf(DateTime value) { return FromStamp({0, ToStamp(value).msec}); }

// Stepping through the linear count crosses the epoch correctly: IncHour(0.25, -12) gives
// -21600000 ms, day -1 at 18:00, i.e. -1.75.
DateTime IncMilliSecond(DateTime value, std::int64_t msecs) { return FromMillis(ToMillis(value) + msecs); }
DateTime IncSecond(DateTime value, std::int64_t seconds) { return IncMilliSecond(value, seconds * 1000); }
DateTime IncMinute(DateTime value, std::int64_t minutes) { return IncMilliSecond(value, minutes * 60'000); }
DateTime IncHour(DateTime value, std::int64_t hours) { return IncMilliSecond(value, hours * 3'600'000); }
DateTime IncDay(DateTime value, std::int64_t days) { return IncMilliSecond(value, days * kMSecsPerDay); }

std::int64_t UnixTimestamp(DateTime value) {
    // Floor division rounds times before 1970 downward: 500 ms before 1970-01-01 gives -1, not 0.
    return FloorDiv(ToMillis(value) - kUnixDateDelta * kMSecsPerDay, 1000);
}

DateTime UnixToDateTime(std::int64_t seconds) { return FromMillis((seconds + kUnixDateDelta * 86400) * 1000); }

}  // namespace qor
