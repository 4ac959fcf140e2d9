#pragma once
// Digests and their hexadecimal text, as the outside services compare them.

#include <string>
#include <string_view>

namespace qor {

// Two lower-case hexadecimal digits per byte.
std::string LowerHex(std::string_view bytes);
// 32 lower-case hexadecimal digits of the MD5 digest of the bytes.
std::string Md5Hex(std::string_view bytes);

}  // namespace qor
