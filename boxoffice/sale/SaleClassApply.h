#pragma once
// Which sale classes a selection of seats may use: each class must be open
// now, have terms for every level of the selection, fit its seat-count rule
// on each of them and grant the operator's group and level a privilege there.

#include <array>
#include <stdexcept>
#include <string>

#include "ClientDataSet.h"

namespace qor {

// Eligibility codes of one sale class.
enum TSaleClassApplyCode : int {
    scaEligible = 0,
    scaNoLevelTerms = 1,
    scaSeatCount = 2,
    scaMemberOnly = 3,
    scaSwitchedOff = 4,
    scaNotOpen = 5,
    scaNoPrivilege = 6,
};

// A class whose seat-count rule divides by nothing (package N = 0, gift N + M = 0).
class TSaleClassRuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Seats per level, in the order of FPriceLevel.
using TLevelCounts = std::array<int, 12>;

// The counts of a text of level=count lines; a level not named counts 0.
TLevelCounts ParseLevelCounts(const std::string& text);

// The code of the current row of `saleClassSet` for the operator's group and
// user level at `now`; `levelSet` and `privilegeSet` hold that class's terms
// and privileges. Throws TSaleClassRuleError when the rule cannot be computed.
int SaleClassApplyCode(const TLevelCounts& counts, platform::TClientDataSet& saleClassSet,
                       platform::TClientDataSet& levelSet, platform::TClientDataSet& privilegeSet,
                       const std::string& groupCode, const std::string& userLevel, platform::DateTime now);

}  // namespace qor
