#pragma once
// Small text helpers with the platform's string-list and conversion rules.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

// ASCII case-insensitive comparison, as names and codes are compared.
bool SameText(std::string_view a, std::string_view b);
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// Leading and trailing blanks and control characters removed.
std::string Trim(std::string_view text);
// The same, as a view into `text`.
std::string_view TrimView(std::string_view text);

// True when the text holds CR, LF or NUL: such a value cannot be one line.
bool HasLineBreak(std::string_view text);

// Lines of a text: a line ends at CR LF, a lone CR or a lone LF; a final
// line break adds no empty line; a NUL ends the text.
std::vector<std::string> SplitLines(std::string_view text);
// Every line followed by CR LF, the last one too.
std::string JoinLines(const std::vector<std::string>& lines);

// Delimited text of a string list: an item holding a blank, a control
// character, the quote or the delimiter is quoted with inner quotes doubled;
// one empty item gives two quotes.
std::string DelimitedText(const std::vector<std::string>& items, char delimiter = ',', char quote = '"');
// The reverse: quoted items are unquoted; outside quotes blanks and control
// characters also separate items and leading blanks are skipped.
std::vector<std::string> SplitDelimitedText(std::string_view text, char delimiter = ',', char quote = '"');

// Decimal integers: leading blanks, an optional sign, digits, nothing after.
std::optional<std::int32_t> TryStrToInt(std::string_view text);
std::optional<std::int64_t> TryStrToInt64(std::string_view text);
// Decimal number with optional fraction and exponent; blanks around allowed.
std::optional<double> TryStrToFloat(std::string_view text);
// A number (non-zero is true) or the words True / False in any case.
std::optional<bool> TryStrToBool(std::string_view text);

}  // namespace qor
