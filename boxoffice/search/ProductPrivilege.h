#pragma once
// The rule that decides which search results a ticket centre may see; the
// operator's rights on one performance are ProductRights.h's.

#include <string>
#include <vector>

#include "ProductRights.h"

namespace qor {

// What the row rule looks at in one search result.
struct TProductRowFacts {
    std::string IsRegie;            // ISREGIE
    std::string CreateGroup;        // CREATEGROUP
    std::string ProductOwnerGroup;  // PRODUCTOWNERGROUP
    bool IsSponsor = false;         // the operator's group is a designated sponsor of it
};

// ownerCode: the chosen ticket centre (empty: all); objectProperty: "1" when
// the operator's group sees only its own and sponsored shows; loginGroup: the
// operator's group.
bool ProductRowShown(const TProductRowFacts& row, const std::string& ownerCode, const std::string& objectProperty,
                     const std::string& loginGroup);

// The filter text of the result list for a ticket centre; empty for none.
std::string OwnerFilterText(const std::string& ownerCode);

// A text literal of the dataset filter syntax: in quotes, inner quotes doubled.
std::string FilterLiteral(const std::string& text);

}  // namespace qor
