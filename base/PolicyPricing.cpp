/*
 * Prices one price level under a sale policy, and gives the clerk's free-discount ticket price.
 * PricePolicyLevel takes one branch per policy kind and fills only the fields of PolicyLevelPrice
 * that the kind uses. WholePercent turns a ratio into an int percentage for the package and gift
 * kinds.
 */
#include "PolicyPricing.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace qor {

namespace {

// Rounds with RoundHalfEven, then refuses a non-finite result or one outside int, so the cast
// below is defined.
int WholePercent(double value) {
    const double rounded = RoundHalfEven(value);
    if (!std::isfinite(rounded) || rounded > std::numeric_limits<int>::max() ||
        rounded < std::numeric_limits<int>::min())
        throw std::domain_error("percentage out of range");
    return static_cast<int>(rounded);
}

}  // namespace

PolicyLevelPrice PricePolicyLevel(TPolicyKind kind, Currency price, int count, const PolicyLevelTerms& terms,
                                  int rounding) {
    PolicyLevelPrice out;
    switch (kind) {
        case TPolicyKind::Package: {
            const int n = terms.ticketNum;
            if (n <= 0) throw std::domain_error("package of no tickets");
            // Example: list price 100, N 4 and total 360 give discount 360/400*100 = 90. Ten seats
            // cost 360 * (10/4) = 720, and the two leftover seats add nothing.
            const Currency listOfPackage = price * n;
            if (listOfPackage == Currency{}) throw std::domain_error("package of no list price");
            out.discount = WholePercent(terms.totalPrices.ToDouble() / listOfPackage.ToDouble() * 100);
            out.ticketPrice = RoundPriceToCurrency(terms.totalPrices.ToDouble() / n, rounding);
            out.total = terms.totalPrices * (count / n);
            break;
        }
        case TPolicyKind::Gift: {
            const int n = terms.ticketNum;
            const int m = terms.giftNum;
            const int group = n + m;
            // Example: N 2, M 1 and 7 seats give 7/3 = 2 groups, a total of price*2*2 and a
            // discount of 2/3*100 = 66.67, which rounds to 67.
            if (group <= 0) throw std::domain_error("gift group of no tickets");
            out.groups = count / group;
            out.groupSize = group;
            out.giftsPerGroup = m;
            out.ticketPrice = price;
            out.total = price * n * out.groups;
            out.discount = WholePercent(static_cast<double>(n) / group * 100);
            break;
        }
        case TPolicyKind::Percentage: {
            // The level total comes from the unrounded unit price.
            const double unit = (price * terms.discount).ToDouble() / 100;
            out.ticketPrice = RoundPriceToCurrency(unit, rounding);
            // Example: list 33 at 50 percent gives a unit of 16.5, and 3 seats round 49.5 rather
            // than three rounded units.
            out.total = RoundPriceToCurrency(unit * count, rounding);
            break;
        }
        case TPolicyKind::None: throw std::logic_error("no policy kind");
    }
    return out;
}

// The percent is applied before rounding, so list 45 at 85 percent rounds 38.25 by the mode.
double FreeDiscountTicketPrice(double listPrice, int percent, int rounding) {
    return RoundPrice(listPrice * percent / 100, rounding);
}

}  // namespace qor
