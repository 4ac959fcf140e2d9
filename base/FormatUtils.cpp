/*
 * Formats doubles by first turning them into 15 significant digits, held as a Decimal digit string
 * with exponent, through snprintf. The digits are then rounded as text and laid out either as the
 * shortest form or by a section of a placeholder pattern. The pattern path goes SplitSections,
 * ParseSection into a SectionLayout, RoundDecimal, then IntegerDigits and FractionDigits. Date
 * formatting decodes the value once and walks the pattern in runs of one letter, with a flag
 * telling minutes from months. Parsing accepts only a fixed date and optional time shape, and
 * validates it before encoding so it never raises.
 */
#include "FormatUtils.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "QORError.h"
#include "StringUtils.h"

namespace qor {

namespace {

// A finite value as significant digits d1 d2 ... with value = 0.d1d2... x 10^exponent.
struct Decimal {
    bool negative = false;
    std::string digits;  // no trailing zeros; empty for zero
    int exponent = 0;
};

Decimal ToDecimal(double value, int significant = 15) {
    Decimal d;
    d.negative = std::signbit(value);
    char buf[64];
    // "%.*e" with 14 decimals yields "d.dddddddddddddde±XX"; the point is dropped and the exponent
    // raised by one to fit the 0.d1d2… form. Example: 1234.5 gives digits "12345", exponent 4.
    std::snprintf(buf, sizeof buf, "%.*e", significant - 1, std::fabs(value));
    std::string_view s = buf;
    auto e = s.find('e');
    for (char c : s.substr(0, e))
        if (c != '.') d.digits += c;
    d.exponent = std::atoi(buf + e + 1) + 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    // Zero, including -0.0, resets to the default Decimal, which is not negative.
    if (d.digits.empty()) d = Decimal{};
    return d;
}

Decimal Zero(bool negative) {
    Decimal d;
    d.negative = negative;
    return d;
}

// Keeps `decimals` digits after the point, halves away from zero.
void RoundDecimal(Decimal& d, int decimals) {
    // keep is how many digits lie before the cut: 0.125 (digits "125", exponent 0) at 2 decimals
    // keeps 2 and rounds "12" up to "13".
    int keep = d.exponent + decimals;
    if (keep >= static_cast<int>(d.digits.size())) return;
    // All digits fall below the last kept place: 0.001 at 0 decimals becomes zero.
    if (keep < 0) {
        d = Zero(d.negative);
        return;
    }
    bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') d.digits[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0) {
            ++d.digits[static_cast<std::size_t>(i)];
        } else {
            // The carry ran through every digit: 9.99 at 1 decimal turns "99" into "00", then
            // prepends '1' with exponent 2, giving 10.
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d = Zero(d.negative);
}

std::string IntegerDigits(const Decimal& d) {
    if (d.exponent <= 0) return "";
    std::string s = d.digits.substr(0, std::min<std::size_t>(d.digits.size(), std::size_t(d.exponent)));
    // Pads with zeros when the exponent exceeds the digits: "12" with exponent 4 gives "1200";
    // empty below 1.
    s.append(std::size_t(d.exponent) - s.size(), '0');
    return s;
}

std::string FractionDigits(const Decimal& d) {
    std::string s;
    // Leading zeros for a negative exponent: digits "5", exponent -2 gives "005", i.e. 0.005.
    if (d.exponent < 0) s.assign(std::size_t(-d.exponent), '0');
    if (d.exponent < static_cast<int>(d.digits.size())) s += d.digits.substr(std::size_t(std::max(d.exponent, 0)));
    return s;
}

// Sections of a float pattern, split at ';' outside quotes.
std::vector<std::string> SplitSections(std::string_view pattern) {
    // There is always at least one section; quote characters stay in the text so ParseSection sees
    // them.
    std::vector<std::string> sections(1);
    char quote = 0;
    for (char c : pattern) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

struct SectionLayout {
    std::string prefix, suffix;  // text before the first and after the placeholders
    int intZeros = 0;            // '0' before the point: minimum integer digits
    int fracMin = 0, fracMax = 0;
    bool thousands = false;
};

SectionLayout ParseSection(std::string_view section) {
    SectionLayout s;
    bool seen = false, point = false;
    char quote = 0;
    for (char c : section) {
        if (quote) {
            if (c == quote) quote = 0;
            else (seen ? s.suffix : s.prefix) += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '0' || c == '#' || c == '.' || c == ',') {
            seen = true;
            if (c == '.') point = true;
            else if (c == ',') s.thousands = s.thousands || !point;
            else if (!point) s.intZeros += c == '0';
            else if (++s.fracMax, c == '0') s.fracMin = s.fracMax;
        } else {
            (seen ? s.suffix : s.prefix) += c;
        }
    }
    return s;
}

std::string FormatSection(const SectionLayout& s, Decimal d, bool withSign) {
    RoundDecimal(d, s.fracMax);
    std::string integer = IntegerDigits(d);
    if (static_cast<int>(integer.size()) < s.intZeros) integer.insert(0, std::size_t(s.intZeros) - integer.size(), '0');
    if (s.thousands)
        for (int i = static_cast<int>(integer.size()) - 3; i > 0; i -= 3) integer.insert(std::size_t(i), ",");
    std::string fraction = FractionDigits(d);
    if (static_cast<int>(fraction.size()) < s.fracMin) fraction.append(std::size_t(s.fracMin) - fraction.size(), '0');

    // The minus appears only if digits survive rounding, so -0.001 with "0.00" gives "0.00".
    std::string out = withSign && d.negative && !d.digits.empty() ? "-" : "";
    out += s.prefix + integer;
    if (!fraction.empty()) out += "." + fraction;
    return out + s.suffix;
}

// Count of the same letter (any case) starting at i.
std::size_t RunLength(std::string_view p, std::size_t i) {
    std::size_t n = 1;
    while (i + n < p.size() && SameText(p.substr(i + n, 1), p.substr(i, 1))) ++n;
    return n;
}

}  // namespace

std::string FloatToStr(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    Decimal d = ToDecimal(value);
    if (d.digits.empty()) return "0";
    std::string sign = d.negative ? "-" : "";
    // Scientific form is used outside exponents -3 to 15: 1e20 gives "1E20", 0.0001 stays
    // "0.0001", 0.00001 gives "1E-5".
    if (d.exponent > 15 || d.exponent < -3) {
        std::string mantissa = d.digits.substr(0, 1);
        if (d.digits.size() > 1) mantissa += "." + d.digits.substr(1);
        return sign + mantissa + "E" + std::to_string(d.exponent - 1);
    }
    std::string integer = IntegerDigits(d);
    std::string fraction = FractionDigits(d);
    return sign + (integer.empty() ? "0" : integer) + (fraction.empty() ? "" : "." + fraction);
}

std::string FormatFloat(std::string_view pattern, double value) {
    if (pattern.empty() || !std::isfinite(value)) return FloatToStr(value);
    std::vector<std::string> sections = SplitSections(pattern);
    const Decimal d = ToDecimal(value);
    const SectionLayout first = ParseSection(sections[0]);

    // Whether the value counts as zero is decided after rounding by the first section.
    Decimal rounded = d;
    RoundDecimal(rounded, first.fracMax);
    // Example: "0.00;(0.00);zero" with -0.001 rounds to zero under the first section and gives
    // "zero"; an empty third section falls through.
    if (rounded.digits.empty() && sections.size() >= 3 && !sections[2].empty())
        return FormatSection(ParseSection(sections[2]), Decimal{}, false);
    if (d.negative && !rounded.digits.empty() && sections.size() >= 2 && !sections[1].empty()) {
        Decimal magnitude = d;
        magnitude.negative = false;
        // The negative section gets the magnitude and no sign, so -1.5 with the pattern above
        // gives "(1.50)"; any sign must be literal text in that section.
        return FormatSection(ParseSection(sections[1]), magnitude, false);
    }
    return FormatSection(first, d, true);
}

std::string FormatDateTime(std::string_view p, DateTime value) {
    DateTimeParts t = DecodeDateTime(value);
    std::string out;
    bool afterHour = false;
    for (std::size_t i = 0; i < p.size();) {
        char c = p[i];
        char lc = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (c == '\'' || c == '"') {
            std::size_t end = p.find(c, i + 1);
            // An unterminated quote copies the rest of the pattern.
            if (end == std::string_view::npos) end = p.size();
            out.append(p.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        std::size_t n = RunLength(p, i);
        switch (lc) {
            case 'y':
                // Runs of one or two give two digits of the year; three or more give four.
                out += n <= 2 ? fmt::format("{:02d}", t.year % 100) : fmt::format("{:04d}", t.year);
                break;
            case 'm': {
                // In "hh:mm" the ':' goes to the default case, which keeps afterHour, so mm means
                // minutes.
                int v = afterHour ? t.minute : t.month;
                out += n == 1 ? std::to_string(v) : fmt::format("{:02d}", v);
                afterHour = false;
                break;
            }
            case 'd': out += n == 1 ? std::to_string(t.day) : fmt::format("{:02d}", t.day); break;
            case 'h': out += n == 1 ? std::to_string(t.hour) : fmt::format("{:02d}", t.hour); break;
            case 'n': out += n == 1 ? std::to_string(t.minute) : fmt::format("{:02d}", t.minute); break;
            case 's': out += n == 1 ? std::to_string(t.second) : fmt::format("{:02d}", t.second); break;
            case 'z': out += n < 3 ? std::to_string(t.msec) : fmt::format("{:03d}", t.msec); break;
            default:
                // Letters other than the pattern letters are copied as the whole run.
                out.append(p.substr(i, n));
                break;
        }
        // Set after the switch so the 'h' run itself is formatted as an hour.
        if (lc == 'h') afterHour = true;
        else if (lc == 'y' || lc == 'd' || lc == 'n' || lc == 's' || lc == 'z') afterHour = false;
        i += n;
    }
    return out;
}

std::optional<DateTime> TryStrToDateTime(std::string_view text) {
    const std::string_view t = TrimView(text);
    std::size_t i = 0;
    auto number = [&](std::size_t minDigits, std::size_t maxDigits) -> std::optional<int> {
        std::size_t start = i;
        int v = 0;
        while (i < t.size() && i - start < maxDigits && t[i] >= '0' && t[i] <= '9') v = v * 10 + (t[i++] - '0');
        if (i - start < minDigits) return std::nullopt;
        return v;
    };
    auto take = [&](char a, char b = 0) {
        if (i < t.size() && (t[i] == a || (b && t[i] == b))) return ++i, true;
        return false;
    };
    auto year = number(4, 4);
    // The year must be exactly four digits; '-' and '/' are each accepted separately, so they may
    // be mixed.
    if (!year || !take('-', '/')) return std::nullopt;
    auto month = number(1, 2);
    if (!month || !take('-', '/')) return std::nullopt;
    auto day = number(1, 2);
    if (!day) return std::nullopt;
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (i < t.size()) {
        // Anything after the day must begin with a space or 'T'; extra spaces before the hour are
        // skipped.
        if (!take(' ', 'T')) return std::nullopt;
        while (take(' ')) {
        }
        auto h = number(1, 2);
        if (!h || !take(':')) return std::nullopt;
        auto n = number(1, 2);
        if (!n) return std::nullopt;
        hour = *h;
        minute = *n;
        if (take(':')) {
            auto s = number(1, 2);
            if (!s) return std::nullopt;
            second = *s;
            if (take('.')) {
                auto z = number(1, 3);
                if (!z) return std::nullopt;
                // One to three digits are read as a number of milliseconds.
                msec = *z;
            }
        }
        // Text left over after the time is refused; without a time part the day has consumed
        // everything.
        if (i != t.size()) return std::nullopt;
    }
    // Checked here so that EncodeDateTime cannot raise and the function stays non-throwing for bad
    // dates.
    if (!IsValidDate(*year, *month, *day) || !IsValidTime(hour, minute, second, msec)) return std::nullopt;
    return EncodeDateTime(*year, *month, *day, hour, minute, second, msec);
}

DateTime StrToDateTime(std::string_view text) {
    if (auto v = TryStrToDateTime(text)) return *v;
    throw ConvertError("'" + std::string(text) + "' 不是有效的日期时间");
}

}  // namespace qor
