#pragma once
// The server's few uses of the common library: date-time text as stored in
// the database, and the operator named by a context text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Variant.h"

namespace qor::platform {

// "yyyy-mm-dd hh:nn:ss", the form date-times are stored in.
std::string DateTimeToServerText(DateTime value);
// "yyyy-mm-dd", "yyyy-mm-dd hh:nn" or "yyyy-mm-dd hh:nn:ss"; nothing for other text.
std::optional<DateTime> ServerTextToDateTime(std::string_view text);

struct ContextOperator {
    std::string nodeCode;
    std::string userCode;
};
// The most a context text may hold; a longer one is refused unread.
inline constexpr std::size_t kMaxContextBytes = 64 * 1024;
// The login node and user of a context text; ServerError when the text cannot be read.
ContextOperator ReadContextOperator(const std::string& context);

}  // namespace qor::platform
