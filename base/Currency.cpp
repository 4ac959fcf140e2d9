/*
 * Stores money as an int64 count of ten-thousandths. Sums, differences and scalings are widened to
 * __int128 and passed through Checked, which raises overflow_error when the result no longer fits.
 * Products and quotients of two amounts are rescaled through DivideHalfEven. Text is parsed
 * exactly as decimal digits, with the fifth decimal deciding the rounding, while doubles are
 * scaled and rounded half-even. The double helpers RoundTo and RoundPrice implement the price
 * rounding modes picked by the switch value.
 */
#include "Currency.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "QORError.h"
#include "StringUtils.h"

namespace qor {

namespace {

using Int128 = __int128;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

std::int64_t Checked(Int128 value) {
    if (value > kMax || value < kMin) throw std::overflow_error("金额超出范围");
    return static_cast<std::int64_t>(value);
}

// num / den to the nearest integer, ties to even.
Int128 DivideHalfEven(Int128 num, Int128 den) {
    if (den == 0) throw std::domain_error("金额除以零");
    Int128 q = num / den;
    Int128 r = num % den;
    if (r == 0) return q;
    Int128 twiceR = r < 0 ? -2 * r : 2 * r;
    Int128 absDen = den < 0 ? -den : den;
    // Ties go to the even quotient: 25/10 stays 2, 35/10 becomes 4, -35/10 becomes -4; the step
    // direction follows the sign of the true quotient.
    if (twiceR > absDen || (twiceR == absDen && (q % 2 != 0))) q += ((num < 0) != (den < 0)) ? -1 : 1;
    return q;
}

std::uint64_t Magnitude(std::int64_t v) {
    // Unsigned subtraction gives the magnitude 2^63 of the int64 minimum, where negating it as a
    // signed value would overflow.
    return v < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

}  // namespace

double RoundHalfEven(double value) {
    if (!std::isfinite(value)) return value;
    double floor = std::floor(value);
    double diff = value - floor;  // exact for every finite double
    if (diff > 0.5) return floor + 1;
    if (diff < 0.5) return floor;
    // Examples: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2 because fmod(-3, 2) is -1.
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1;
}

double RoundTo(double value, int digit) {
    double factor = 1.0;
    for (int i = 0; i < (digit < 0 ? -digit : digit); ++i) factor *= 10.0;
    if (digit < 0) factor = 1.0 / factor;
    // Example: RoundTo(150, 2) uses factor 100, rounds 1.5 to 2 and returns 200.
    return RoundHalfEven(value / factor) * factor;
}

PriceRounding PriceRoundingFromSwitch(int mode) {
    switch (mode) {
        case 1: return PriceRounding::WholeYuan;
        case 2: return PriceRounding::TruncYuan;
        // Every value other than 1 and 2, including negatives, selects cent rounding.
        default: return PriceRounding::Cent;
    }
}

double RoundPrice(double value, PriceRounding rounding) {
    switch (rounding) {
        case PriceRounding::WholeYuan: return RoundTo(value, 0);
        case PriceRounding::TruncYuan: return std::trunc(value);
        case PriceRounding::Cent: break;
    }
    return RoundTo(value, -2);
}

Currency RoundPriceToCurrency(double value, PriceRounding rounding) {
    return Currency::FromDouble(RoundPrice(value, rounding));
}

Currency Currency::FromDouble(double value) {
    // Example: 1.23456 scales to 12345.6 and rounds to raw 12346.
    double scaled = RoundHalfEven(value * kScale);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!std::isfinite(scaled) || scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0)
        throw ConvertError("金额超出范围");
    return FromRaw(static_cast<std::int64_t>(scaled));
}

Currency Currency::FromString(std::string_view text) {
    const std::string t = Trim(text);
    auto bad = [&] { return ConvertError("'" + std::string(text) + "' 不是有效的金额"); };
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    Int128 raw = 0;
    int digits = 0, decimals = 0;
    bool point = false;
    int roundDigit = -1;    // the fifth decimal
    bool restNonZero = false;  // any digit after the fifth decimal
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') throw bad();
        ++digits;
        int d = c - '0';
        if (!point) {
            raw = raw * 10 + d;
        } else if (decimals < 4) {
            raw = raw * 10 + d;
            ++decimals;
        } else if (roundDigit < 0) {
            roundDigit = d;
        } else if (d != 0) {
            restNonZero = true;
        }
        // Stops runaway digit strings early; the final range check follows the sign and rounding.
        if (raw > Int128(kMax) * 10) throw bad();
    }
    // Rejects "", "+" and "."; a second '.' is treated as a non-digit and rejected.
    if (digits == 0) throw bad();
    for (; decimals < 4; ++decimals) raw *= 10;
    // Example: "-1.234567" holds raw 12345 with round digit 6 and becomes -1.2346; "0.00015" is a
    // tie on odd raw 1 and rounds to 2.
    if (roundDigit > 5 || (roundDigit == 5 && (restNonZero || raw % 2 != 0))) ++raw;
    if (negative) raw = -raw;
    if (raw > kMax || raw < kMin) throw bad();
    return FromRaw(static_cast<std::int64_t>(raw));
}

std::string Currency::ToString() const {
    std::uint64_t mag = Magnitude(raw_);
    std::string text = (raw_ < 0 ? "-" : "") + std::to_string(mag / kScale);
    std::uint64_t frac = mag % kScale;
    if (frac != 0) {
        // Example: raw 125000 gives "12", then fraction 5000 becomes "5000", which is trimmed to
        // "5", giving "12.5".
        std::string f = std::to_string(frac + kScale).substr(1);  // four digits with leading zeros
        while (f.back() == '0') f.pop_back();
        text += "." + f;
    }
    return text;
}

std::string Currency::ToString(int decimals) const {
    if (decimals < 0) decimals = 0;
    if (decimals > 4) decimals = 4;
    std::uint64_t divisor = 1;
    for (int i = decimals; i < 4; ++i) divisor *= 10;
    // Adding half the divisor rounds the magnitude half away from zero: raw 12345 with 2 decimals
    // gives (12345 + 50) / 100 = 123, shown as "1.23".
    std::uint64_t scaled = (Magnitude(raw_) + divisor / 2) / divisor;
    std::uint64_t unit = std::uint64_t(kScale) / divisor;
    // The sign is dropped when the rounded magnitude is zero, so raw -5 with 2 decimals shows
    // "0.00".
    std::string text = (raw_ < 0 && scaled != 0 ? "-" : "") + std::to_string(scaled / unit);
    if (decimals > 0) text += "." + std::to_string(scaled % unit + unit).substr(1);
    return text;
}

Currency Currency::operator-() const { return FromRaw(Checked(-Int128(raw_))); }

Currency& Currency::operator+=(Currency other) {
    raw_ = Checked(Int128(raw_) + other.raw_);
    return *this;
}

Currency& Currency::operator-=(Currency other) {
    raw_ = Checked(Int128(raw_) - other.raw_);
    return *this;
}

Currency& Currency::operator*=(std::int64_t factor) {
    raw_ = Checked(Int128(raw_) * factor);
    return *this;
}

Currency operator*(Currency a, Currency b) {
    // The raw product carries eight decimals, so it is divided back by kScale.
    return Currency::FromRaw(Checked(DivideHalfEven(Int128(a.raw_) * b.raw_, Currency::kScale)));
}

Currency operator/(Currency a, Currency b) {
    // The dividend is scaled first so the quotient keeps four decimals: 1 / 3 gives 100000000 /
    // 30000, rounded to 3333, i.e. 0.3333.
    return Currency::FromRaw(Checked(DivideHalfEven(Int128(a.raw_) * Currency::kScale, b.raw_)));
}

Currency operator/(Currency a, std::int64_t n) { return Currency::FromRaw(Checked(DivideHalfEven(a.raw_, n))); }

}  // namespace qor
