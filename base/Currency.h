#pragma once
// Fixed-point money with four decimals (a count of ten-thousandths), and the
// price rounding of the system switch POSTTICKETPRICE_SORT.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace qor {

class Currency {
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Currency() = default;
    // Whole yuan.
    constexpr Currency(std::int64_t yuan) : raw_(yuan * kScale) {}
    constexpr Currency(int yuan) : raw_(std::int64_t(yuan) * kScale) {}

    static constexpr Currency FromRaw(std::int64_t tenThousandths) {
        Currency c;
        c.raw_ = tenThousandths;
        return c;
    }
    // Rounded to the nearest ten-thousandth, ties to even; raises ConvertError
    // for NaN, infinities and values out of range.
    static Currency FromDouble(double value);
    // "123", "-4.5", "+0.1234"; blanks around allowed; more than four decimals
    // are rounded, ties to even. Raises ConvertError for anything else.
    static Currency FromString(std::string_view text);

    constexpr std::int64_t Raw() const { return raw_; }
    double ToDouble() const { return static_cast<double>(raw_) / kScale; }
    // Shortest text: "12.5", "100", "-0.0001".
    std::string ToString() const;
    // Exactly `decimals` decimals (0 to 4), halves rounded away from zero as
    // displayed amounts are.
    std::string ToString(int decimals) const;

    // Overflow raises std::overflow_error; division by zero std::domain_error.
    Currency operator-() const;
    Currency& operator+=(Currency other);
    Currency& operator-=(Currency other);
    Currency& operator*=(std::int64_t factor);
    friend Currency operator+(Currency a, Currency b) { return a += b; }
    friend Currency operator-(Currency a, Currency b) { return a -= b; }
    friend Currency operator*(Currency a, std::int64_t n) { return a *= n; }
    friend Currency operator*(std::int64_t n, Currency a) { return a *= n; }
    friend Currency operator*(Currency a, int n) { return a *= n; }
    friend Currency operator*(int n, Currency a) { return a *= n; }
    // Products and quotients are rounded to four decimals, ties to even.
    friend Currency operator*(Currency a, Currency b);
    friend Currency operator/(Currency a, Currency b);
    friend Currency operator/(Currency a, std::int64_t n);
    friend Currency operator/(Currency a, int n) { return a / std::int64_t(n); }

    friend constexpr bool operator==(Currency, Currency) = default;
    friend constexpr auto operator<=>(Currency, Currency) = default;

private:
    std::int64_t raw_ = 0;
};

// Nearest integer, ties to the even neighbour (the platform's Round).
double RoundHalfEven(double value);
// The platform's decimal rounding: value / 10^digit to the nearest integer
// (ties to even), times 10^digit; digit -2 rounds to 0.01, 0 to whole units.
double RoundTo(double value, int digit);

// Rounding of ticket prices and level totals by POSTTICKETPRICE_SORT.
enum class PriceRounding {
    WholeYuan = 1,  // to the nearest yuan, ties to even
    TruncYuan = 2,  // to whole yuan toward zero
    Cent = 0,       // to the nearest 0.01, ties to even (every other switch value)
};
PriceRounding PriceRoundingFromSwitch(int mode);

// Rounds the double value of a product as the mode says.
double RoundPrice(double value, PriceRounding rounding);
inline double RoundPrice(double value, int mode) { return RoundPrice(value, PriceRoundingFromSwitch(mode)); }
// The same, giving a fixed-point amount.
Currency RoundPriceToCurrency(double value, PriceRounding rounding);
inline Currency RoundPriceToCurrency(double value, int mode) {
    return RoundPriceToCurrency(value, PriceRoundingFromSwitch(mode));
}

}  // namespace qor
