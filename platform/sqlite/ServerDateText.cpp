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
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                                t.minute, t.second);
    return std::string(text, static_cast<std::size_t>(n));
}

std::optional<DateTime> ServerTextToDateTime(std::string_view text) { return qor::TryStrToDateTime(text); }

}  // namespace qor::platform
