#pragma once
// The price a sale policy gives one price level, and the clerk's free
// discount: the one arithmetic the box office's pay dialogs run and the
// server holds a settlement to.

#include <optional>

#include "Currency.h"

namespace qor {

// Which term a policy's level rows fill.
enum class TPolicyKind { None, Package, Gift, Percentage };

// The terms of one level; only the kind's own term is read.
struct PolicyLevelTerms {
    int ticketNum = 0;      // the policy's TICKETNUM: N of a package or of a gift group
    Currency totalPrices;   // package: the price of N tickets
    int giftNum = 0;        // gift: M free seats to every N paid
    int discount = 0;       // percentage of the list price
};

struct PolicyLevelPrice {
    Currency ticketPrice, total;
    std::optional<int> discount;  // package and gift kinds only
    // Gift kind: of every group of `groupSize` seats the first `giftsPerGroup`
    // are free, for `groups` whole groups.
    int groupSize = 0, giftsPerGroup = 0, groups = 0;
};

// `count` seats at `listPrice`; `rounding` the POSTTICKETPRICE_SORT mode (the
// gift kind takes none). Throws std::exception when the level cannot be priced.
PolicyLevelPrice PricePolicyLevel(TPolicyKind kind, Currency listPrice, int count, const PolicyLevelTerms& terms,
                                  int rounding);

// A free discount of `percent` on a list price: the ticket price, rounded by
// the mode; a level's total is that price times its seats.
double FreeDiscountTicketPrice(double listPrice, int percent, int rounding);

}  // namespace qor
