/*
 * ASCII-only text helpers: case folding and comparison, trimming, splitting and joining of lines
 * and delimited lists, and number parsing into std::optional. Bytes at or above 0x80 pass through
 * unchanged and never count as blanks, so UTF-8 text survives every helper. Splitting stops at the
 * first NUL, and the parsers answer nullopt rather than throwing.
 */
#include "StringUtils.h"

#include <charconv>
#include <limits>

namespace qor {

namespace {

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// The byte is compared as unsigned so UTF-8 bytes above 0x7F are not taken for blanks; everything
// up to and including the space counts.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Only spaces are skipped in front, and any trailing character, a blank included, fails the parse.
// Overflow check for int32: with limit 2147483647, value 214748364 and digit 8, (2147483647 - 8) /
// 10 = 214748363, so the digit is refused; digit 7 passes and gives the maximum.
template <typename Int>
std::optional<Int> ParseDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    // Accumulate as the magnitude in unsigned form so that the minimum value fits.
    using U = std::make_unsigned_t<Int>;
    // A negative number may reach one past the positive maximum, for int32 2147483648, so
    // "-2147483648" parses.
    const U limit = negative ? U(std::numeric_limits<Int>::max()) + 1 : U(std::numeric_limits<Int>::max());
    U value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        U digit = U(c - '0');
        if (value > (limit - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    if (negative) return static_cast<Int>(U(0) - value);
    return static_cast<Int>(value);
}

}  // namespace

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperChar(a[i]) != UpperChar(b[i])) return false;
    return true;
}

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = UpperChar(c);
    return out;
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = LowerChar(c);
    return out;
}

std::string_view TrimView(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlankOrControl(text[b])) ++b;
    while (e > b && IsBlankOrControl(text[e - 1])) --e;
    return text.substr(b, e - b);
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

bool HasLineBreak(std::string_view text) {
    // Length 3 keeps the NUL in the set; a plain literal would end at it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::vector<std::string> SplitLines(std::string_view text) {
    if (auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        // A CR directly followed by LF is one break: "a\r\nb\n" gives ["a","b"], while "a\n\nb"
        // gives ["a","","b"].
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

std::string DelimitedText(const std::vector<std::string>& items, char delimiter, char quote) {
    // A single empty item would otherwise produce empty text, which splits back to no items at
    // all. Empty items among others are written as nothing, so {"a",""} gives "a,".
    if (items.size() == 1 && items[0].empty()) return std::string(2, quote);
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string& item = items[i];
        if (i > 0) out += delimiter;
        bool needsQuotes = false;
        for (char c : item)
            if (IsBlankOrControl(c) || c == quote || c == delimiter) needsQuotes = true;
        if (!needsQuotes) {
            out += item;
            continue;
        }
        out += quote;
        // Example: x"y is written as "x""y" once the outer quotes are added.
        for (char c : item) {
            if (c == quote) out += quote;
            out += c;
        }
        out += quote;
    }
    return out;
}

std::vector<std::string> SplitDelimitedText(std::string_view text, char delimiter, char quote) {
    if (auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    std::vector<std::string> items;
    std::size_t p = 0;
    const std::size_t n = text.size();
    auto skipBlanks = [&] {
        while (p < n && IsBlankOrControl(text[p])) ++p;
    };
    skipBlanks();
    while (p < n) {
        std::string item;
        if (text[p] == quote) {
            ++p;
            // Doubled quotes stand for one; an unclosed quote runs to the end.
            while (p < n) {
                if (text[p] == quote) {
                    if (p + 1 < n && text[p + 1] == quote) {
                        item += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            std::size_t start = p;
            while (p < n && !IsBlankOrControl(text[p]) && text[p] != delimiter) ++p;
            item.assign(text.substr(start, p - start));
        }
        items.push_back(std::move(item));
        skipBlanks();
        if (p < n && text[p] == delimiter) {
            // A delimiter at the very end stands for one more, empty item.
            if (p + 1 == n) items.emplace_back();
            ++p;
            skipBlanks();
        }
    }
    return items;
}

std::optional<std::int32_t> TryStrToInt(std::string_view text) { return ParseDecimal<std::int32_t>(text); }

std::optional<std::int64_t> TryStrToInt64(std::string_view text) { return ParseDecimal<std::int64_t>(text); }

std::optional<double> TryStrToFloat(std::string_view text) {
    std::string t = Trim(text);
    std::string_view v = t;
    bool negative = false;
    if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
        negative = v[0] == '-';
        v.remove_prefix(1);
    }
    // from_chars would take "inf" and "nan"; only digits and a point may start a number.
    if (v.empty() || !((v[0] >= '0' && v[0] <= '9') || v[0] == '.')) return std::nullopt;
    double value = 0;
    auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), value, std::chars_format::general);
    // The whole trimmed text must be consumed, so "1.5x" fails, while an exponent such as "1e5" is
    // accepted.
    if (ec != std::errc() || ptr != v.data() + v.size()) return std::nullopt;
    return negative ? -value : value;
}

std::optional<bool> TryStrToBool(std::string_view text) {
    // Numbers are tried first, so "0" is false and "2.5" is true; the words are compared
    // untrimmed.
    if (auto number = TryStrToFloat(text)) return *number != 0.0;
    if (SameText(text, "True")) return true;
    if (SameText(text, "False")) return false;
    return std::nullopt;
}

}  // namespace qor
