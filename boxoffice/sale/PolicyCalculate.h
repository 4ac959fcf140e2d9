#pragma once
// A sale policy applied to an order gathered per price level: each level's
// ticket price and total, the amount due, the cash pay line and the gift
// seats; and which policies the pay dialog offers and who may change them.
//
// The policy arrives as a sale-class dataset standing on the chosen policy,
// with its nested level terms (and privileges). A calculation first works out
// every level and only then writes: when one level cannot be priced nothing
// of the order is changed.

#include <string>
#include <vector>

#include "ClientDataSet.h"
#include "PolicyPricing.h"

namespace qor {

// Which term a policy's level rows fill, judged on the current level row; a
// stored 0 counts as filled.
TPolicyKind PolicyKindOf(const platform::TClientDataSet& policyLevels);

inline constexpr const char* kPolicyDataErrorText = "销售政策数据有误 ！";
inline constexpr const char* kLevelPriceFailText = " 级票计算失败";        // after " " + level
inline constexpr const char* kLevelSeatFailText = " 级票座位处理失败";    // after " " + level
inline constexpr const char* kOrdinaryTicketName = "普通票";

// --- the sale calculation (sale, cart-sale and booking dialogs) -------------
// `order` the header row, `levels` one row per price level, `payLines` the pay
// rows, `seats` the order's seats; `payLineFlag` "N" rewrites the current pay
// line to cash with the amount due, any other value leaves the pay lines
// alone; `rounding` the POSTTICKETPRICE_SORT mode. On success the header is
// stamped with the policy and SaleSort, Action, the chosen code and IsGift
// are set; on failure they are left as they were.
bool PolicyCalculate(platform::TClientDataSet& order, platform::TClientDataSet& levels,
                     platform::TClientDataSet& payLines, platform::TClientDataSet& seats,
                     const std::string& saleClassCode, const std::string& payLineFlag, int rounding,
                     std::string& saleSort, std::string& action, std::string& chosenCode, bool& isGift,
                     platform::TClientDataSet& policy, platform::TClientDataSet& policyLevels);
bool TotalPriceCal(platform::TClientDataSet& order, platform::TClientDataSet& levels,
                   platform::TClientDataSet& payLines, const std::string& payLineFlag, int rounding,
                   platform::TClientDataSet& policy, platform::TClientDataSet& policyLevels);
bool GiftNumCal(platform::TClientDataSet& order, platform::TClientDataSet& levels, platform::TClientDataSet& payLines,
                platform::TClientDataSet& seats, const std::string& payLineFlag, platform::TClientDataSet& policy,
                platform::TClientDataSet& policyLevels);
bool DiscountCal(platform::TClientDataSet& order, platform::TClientDataSet& levels,
                 platform::TClientDataSet& payLines, platform::TClientDataSet& seats, const std::string& payLineFlag,
                 int rounding, platform::TClientDataSet& policy, platform::TClientDataSet& policyLevels);

// --- the edit calculation (cart-order edit dialog) --------------------------
// No seats are marked; the current pay line is always rewritten.
bool PolicyCalculateByEdit(platform::TClientDataSet& order, platform::TClientDataSet& levels,
                           platform::TClientDataSet& payLines, const std::string& saleClassCode, int rounding,
                           platform::TClientDataSet& policy, platform::TClientDataSet& policyLevels);
bool TotalPriceCalByEdit(platform::TClientDataSet& order, platform::TClientDataSet& levels,
                         platform::TClientDataSet& payLines, int rounding, platform::TClientDataSet& policy,
                         platform::TClientDataSet& policyLevels);
bool GiftNumCalByEdit(platform::TClientDataSet& order, platform::TClientDataSet& levels,
                      platform::TClientDataSet& payLines, platform::TClientDataSet& policy,
                      platform::TClientDataSet& policyLevels);
bool DiscountCalByEdit(platform::TClientDataSet& order, platform::TClientDataSet& levels,
                       platform::TClientDataSet& payLines, int rounding, platform::TClientDataSet& policy,
                       platform::TClientDataSet& policyLevels);

// --- the cart print pass: gift seats only, prices stay ----------------------
bool PolicyCalculateByBatch(platform::TClientDataSet& levels, platform::TClientDataSet& payLines,
                            platform::TClientDataSet& seats, platform::TClientDataSet& policy,
                            platform::TClientDataSet& policyLevels);
bool GiftNumCalByBatch(platform::TClientDataSet& levels, platform::TClientDataSet& payLines,
                       platform::TClientDataSet& seats, platform::TClientDataSet& policy,
                       platform::TClientDataSet& policyLevels);
bool DiscountCalByBatch(platform::TClientDataSet& levels, platform::TClientDataSet& payLines,
                        platform::TClientDataSet& seats, platform::TClientDataSet& policy,
                        platform::TClientDataSet& policyLevels);

// --- rights and the offered list ---------------------------------------------
// From the privilege rows of the chosen policy: the operator's group and user
// level ("A" read as "C"), else the member class, else the system default.
// The policy code is not used.
void SaleClassPrivilegeApply(platform::TClientDataSet& privileges, const std::string& userLevel,
                             const std::string& groupCode, const std::string& saleClassCode,
                             const std::string& memberClassId, bool& canChangeDiscount, bool& canChangePrint);

// Marks ISView on every policy from the eligibility lines (code=0, code=3),
// leaves the sale-class dataset filtered to the offered ones and standing on
// the chosen one. A member's first class policy becomes the choice; with no
// choice the first offered one, or the ordinary-ticket policy when offered.
void SetSaleClassOfListShow(platform::TClientDataSet& saleClass, platform::TClientDataSet& policyLevels,
                            platform::TClientDataSet& privileges, const std::vector<std::string>& eligibility,
                            bool isMember, const std::string& memberClassId, std::string& chosenCode);

}  // namespace qor
