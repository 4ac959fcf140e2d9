#pragma once
// The system's base-32 numbers (no I, O, V, Z) and hexadecimal text.

#include <cstdint>
#include <string>
#include <string_view>

namespace qor {

inline constexpr std::string_view kBase32Alphabet = "0123456789ABCDEFGHJKLMNPQRSTUWXY";
inline constexpr std::string_view kHexAlphabet = "0123456789ABCDEF";

// Most significant digit first, padded with leading zeros to `length`; never
// cut. Zero and negative values give only the padding.
std::string Int64ToBase32(std::int64_t value, int length);
// Characters outside the alphabet are skipped; the arithmetic wraps at 64 bits.
std::int64_t Base32ToInt64(std::string_view text);
// Upper-case digits only; anything else (lower case too) is skipped.
std::int64_t HexToInt64(std::string_view text);
std::string HexToBase32(std::string_view hex, int length);

}  // namespace qor
