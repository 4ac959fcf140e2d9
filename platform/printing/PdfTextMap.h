#pragma once
// The text layer of a PDF written by Qt: for each glyph its font's ToUnicode
// map names the lowest code point drawn with that glyph. The CJK font draws a
// radical (U+2E80..U+2FDF) and its ideograph with one glyph, so 支 reads
// back as ⽀ and a search for 支付 finds nothing. The map is rewritten so
// that those glyphs name the ideograph.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace qor::platform {

// Code point -> the code point its glyph is to be read as.
using TCodePointMap = std::map<std::uint32_t, std::uint32_t>;

// The PDF with every ToUnicode map rewritten through `codes` (its stream
// lengths, cross-reference table and startxref made to match). A PDF whose
// structure is not the one expected is answered unchanged.
std::string RemapPdfText(std::string_view pdf, const TCodePointMap& codes);

}  // namespace qor::platform
