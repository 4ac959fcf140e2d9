/*
 * Converts between int64 values and base-32 or hexadecimal text. Both readers share ReadDigits,
 * which builds the value from each character's position in the alphabet and skips unknown
 * characters.
 */
#include "QORBase32.h"

#include <algorithm>

namespace qor {

namespace {

std::int64_t ReadDigits(std::string_view text, std::string_view alphabet) {
    // Unsigned arithmetic wraps without undefined behaviour.
    std::uint64_t value = 0;
    for (char c : text) {
        auto pos = alphabet.find(c);
        if (pos == std::string_view::npos) continue;
        // Example: hex "1A" gives 1*16+10 = 26.
        value = value * alphabet.size() + pos;
    }
    return static_cast<std::int64_t>(value);
}

}  // namespace

std::string Int64ToBase32(std::int64_t value, int length) {
    std::string text;
    while (value > 0) {
        // Digits come least significant first and are reversed after padding, so the zeros end up
        // in front: 33 with length 3 gives "011".
        text += kBase32Alphabet[static_cast<std::size_t>(value % 32)];
        value /= 32;
    }
    if (static_cast<int>(text.size()) < length) text.append(static_cast<std::size_t>(length) - text.size(), '0');
    std::reverse(text.begin(), text.end());
    return text;
}

std::int64_t Base32ToInt64(std::string_view text) { return ReadDigits(text, kBase32Alphabet); }

std::int64_t HexToInt64(std::string_view text) { return ReadDigits(text, kHexAlphabet); }

std::string HexToBase32(std::string_view hex, int length) { return Int64ToBase32(HexToInt64(hex), length); }

}  // namespace qor
