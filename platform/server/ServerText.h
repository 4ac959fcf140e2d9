#pragma once
// The server's few uses of the common library: the operator named by a
// context text, beside the date-time text the database stores.

#include <cstddef>
#include <string>

#include "ServerDateText.h"

namespace qor::platform {

struct ContextOperator {
    std::string nodeCode;
    std::string userCode;
};
// The most a context text may hold; a longer one is refused unread.
inline constexpr std::size_t kMaxContextBytes = 64 * 1024;
// The login node and user of a context text; ServerError when the text cannot be read.
ContextOperator ReadContextOperator(const std::string& context);

}  // namespace qor::platform
