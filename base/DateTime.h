#pragma once
// The one local date-and-time value and the civil-day arithmetic under it,
// shared by the clock, the field values and the server's texts.

#include <compare>
#include <cstdint>

namespace qor {

// Local date and time as days since 1899-12-30 00:00 (fraction = time of day),
// the form the screens compute with ("ten days ahead at 23:59:59").
struct DateTime {
    double days = 0.0;
    friend bool operator==(const DateTime&, const DateTime&) = default;
    friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d);
void CivilFromDays(std::int64_t z, int& y, int& m, int& d);

}  // namespace qor
