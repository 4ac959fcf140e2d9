#pragma once
// Date-time text as the database stores it: the SQLite layer binds
// date-times as this text, and whoever reads them back parses it.

#include <optional>
#include <string>
#include <string_view>

#include "Variant.h"

namespace qor::platform {

// "yyyy-mm-dd hh:nn:ss", the form date-times are stored in.
std::string DateTimeToServerText(DateTime value);
// "yyyy-mm-dd", "yyyy-mm-dd hh:nn" or "yyyy-mm-dd hh:nn:ss"; nothing for other text.
std::optional<DateTime> ServerTextToDateTime(std::string_view text);

}  // namespace qor::platform
