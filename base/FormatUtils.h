#pragma once
// Number and date text as the platform's formatting routines give it.

#include <optional>
#include <string>
#include <string_view>

#include "Clock.h"

namespace qor {

// Shortest text of a float: 15 significant digits, no trailing zeros, "0"
// for zero, scientific ("1E20", "1.5E-7") only for very large or small values.
std::string FloatToStr(double value);

// Patterns of digit placeholders: "0" (always a digit), "#" (a digit when
// needed), "." decimal point, "," thousands separators; text in quotes and
// other characters are copied; up to three sections "positive;negative;zero".
// Halves are rounded away from zero on the 15-digit value ("0.00" of 0.125 is
// "0.13"). An empty pattern gives FloatToStr.
std::string FormatFloat(std::string_view pattern, double value);

// yyyy, yy, m, mm, d, dd, h, hh, n, nn, s, ss, z, zzz (any case); m and mm
// right after an hour stand for minutes; text in quotes is copied.
std::string FormatDateTime(std::string_view pattern, DateTime value);

// "yyyy-mm-dd", "yyyy-mm-dd hh:nn", "yyyy-mm-dd hh:nn:ss" (and ".zzz");
// '/' may separate the date too. StrToDateTime raises ConvertError.
std::optional<DateTime> TryStrToDateTime(std::string_view text);
DateTime StrToDateTime(std::string_view text);

}  // namespace qor
