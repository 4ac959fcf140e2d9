#pragma once
// UTF-8 in memory, GBK or GB2312 at the boundaries that need them.
//
// strict: a byte sequence that cannot be converted raises CodecError with its
// offset in the input. Lenient: each such character becomes '?'.

#include <string>
#include <string_view>

namespace qor {

std::string Utf8ToGbk(std::string_view text, bool strict = true);
std::string GbkToUtf8(std::string_view text, bool strict = true);
std::string Utf8ToGb2312(std::string_view text, bool strict = true);
std::string Gb2312ToUtf8(std::string_view text, bool strict = true);

// Any pair of code pages glibc's iconv knows ("UTF-8", "GBK", "GB2312", ...).
std::string ConvertText(std::string_view text, const char* from, const char* to, bool strict = true);

// True when the text is well-formed UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF).
bool IsValidUtf8(std::string_view text);
// The text with each malformed sequence replaced by '?', as a lenient
// conversion does.
std::string ValidUtf8(std::string_view text);

}  // namespace qor
