#pragma once
// Files that hold a customer's, a member's or an order's details: readable
// and writable by the owner only, from their first byte on.

#include <string>
#include <string_view>

namespace qor {

// Creates or truncates `path` with mode 0600 (an existing file is narrowed to
// 0600 before a byte is written) and writes `bytes`. Raises qor::Error
// "无法写入文件: <path>" with the system's reason when it cannot.
void WriteOwnerOnlyFile(const std::string& path, std::string_view bytes);

}  // namespace qor
