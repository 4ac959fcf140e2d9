#pragma once
// Local date and time through one clock that tests can set, and the
// calendar arithmetic on DateTime (days since 1899-12-30, fraction = time).

#include <cstdint>
#include <functional>

#include "DateTime.h"

namespace qor {

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, msec = 0;
    friend bool operator==(const DateTimeParts&, const DateTimeParts&) = default;
};

// The local date and time of the current clock.
DateTime Now();
// Now() without the time of day.
DateTime Today();

using ClockSource = std::function<DateTime()>;
// Replaces the clock for the whole process; an empty source restores the system clock.
void SetClock(ClockSource source);

// Sets the clock for one scope and restores the previous one afterwards.
class ScopedClock {
public:
    explicit ScopedClock(DateTime fixed);
    explicit ScopedClock(ClockSource source);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    ClockSource previous_;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second, int msec);

// Raise ConvertError for a date or time that does not exist (years 1 to 9999).
DateTime EncodeDate(int year, int month, int day);
DateTime EncodeTime(int hour, int minute, int second, int msec = 0);
DateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0);
DateTime EncodeDateTime(const DateTimeParts& parts);
// Times are taken to the nearest millisecond.
DateTimeParts DecodeDateTime(DateTime value);

// 1 = Sunday ... 7 = Saturday, as the platform counts.
int DayOfWeek(DateTime value);
DateTime DateOf(DateTime value);
DateTime TimeOf(DateTime value);

DateTime IncDay(DateTime value, std::int64_t days = 1);
DateTime IncHour(DateTime value, std::int64_t hours = 1);
DateTime IncMinute(DateTime value, std::int64_t minutes = 1);
DateTime IncSecond(DateTime value, std::int64_t seconds = 1);
DateTime IncMilliSecond(DateTime value, std::int64_t msecs = 1);

// Whole seconds from 1970-01-01 00:00:00 to the value, the local clock read
// as if it were UTC (what outside services are sent); parts of a second are dropped.
std::int64_t UnixTimestamp(DateTime value);
DateTime UnixToDateTime(std::int64_t seconds);

}  // namespace qor
