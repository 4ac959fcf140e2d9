// Date-time text as the database stores it; with the SQLite layer, which
// binds date-times as this text.

#include "ServerDateText.h"

#include "FormatUtils.h"

namespace qor::platform {

std::string DateTimeToServerText(DateTime value) { return qor::FormatDateTime("yyyy-mm-dd hh:nn:ss", value); }

std::optional<DateTime> ServerTextToDateTime(std::string_view text) { return qor::TryStrToDateTime(text); }

}  // namespace qor::platform
