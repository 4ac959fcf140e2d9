// Date-time text as the database stores it; with the SQLite layer, which
// binds date-times as this text.

#include "ServerDateText.h"

#include <cstdio>

#include "FormatUtils.h"

namespace qor::platform {

// Every date-time bound is written so: printed at once, as FormatDateTime's
// "yyyy-mm-dd hh:nn:ss" prints it.
std::string DateTimeToServerText(DateTime value) {
    const DateTimeParts t = DecodeDateTime(value);
    if (t.year < 0 || t.year > 9999) {
        char text[64];
        const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                                    t.hour, t.minute, t.second);
        return std::string(text, static_cast<std::size_t>(n));
    }
    // Every lock, release and rule-book look binds one: digits by hand, not through printf.
    std::string text = "0000-00-00 00:00:00";
    const auto two = [&](std::size_t at, int v) {
        text[at] = static_cast<char>('0' + v / 10 % 10);
        text[at + 1] = static_cast<char>('0' + v % 10);
    };
    two(0, t.year / 100);
    two(2, t.year % 100);
    two(5, t.month);
    two(8, t.day);
    two(11, t.hour);
    two(14, t.minute);
    two(17, t.second);
    return text;
}

std::optional<DateTime> ServerTextToDateTime(std::string_view text) { return qor::TryStrToDateTime(text); }

}  // namespace qor::platform
