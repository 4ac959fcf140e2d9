/*
 * Holds the per-row visibility rule for search results and builds the ticket-centre filter text,
 * quoting codes for the dataset filter syntax.
 */
#include "ProductPrivilege.h"

namespace qor {

bool ProductRowShown(const TProductRowFacts& row, const std::string& ownerCode, const std::string& objectProperty,
                     const std::string& loginGroup) {
    const bool ownerMatch =
        ownerCode.empty() || row.CreateGroup == ownerCode || row.ProductOwnerGroup == ownerCode;
    // A row that fails the owner match is hidden before the regie or object-property checks apply.
    if (!ownerMatch) return false;
    const bool ownShow = row.CreateGroup == loginGroup;
    // A regie show is its creator's alone, whatever else holds.
    if (row.IsRegie == "Y") return ownShow;
    // Under object property "1", only the group's own or sponsored shows pass.
    if (objectProperty == "1") return ownShow || row.IsSponsor;
    return true;
}

std::string OwnerFilterText(const std::string& ownerCode) {
    if (ownerCode.empty()) return {};
    return " CreateGroup = " + FilterLiteral(ownerCode) + " or ProductOwnerGroup = " + FilterLiteral(ownerCode);
}

std::string FilterLiteral(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        // Each quote is doubled; for example, a'b becomes 'a''b'.
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

}  // namespace qor
