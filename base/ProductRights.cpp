/*
 * Turns privilege rows into rights on one performance. FirstTypeWithRow picks the most specific
 * object type, in the order U, L, G, D, that has a granting row. It separately picks the most
 * specific of U, L, G present at all. Rows of the second type with IsValid "N" withhold actions,
 * and granting rows of the first type set every right whose action was not withheld.
 */
#include "ProductRights.h"

#include <set>

namespace qor {

namespace {

// A null isValid matches a row of the type whatever its IsValid holds.
bool HasRow(const std::vector<TProductPrivilegeRow>& rows, const std::string& type, const char* isValid) {
    for (const TProductPrivilegeRow& row : rows)
        if (row.ObjectType == type && (!isValid || row.IsValid == isValid)) return true;
    return false;
}

// The first type of `order` that has a row (granting rows only when isValid is set);
// empty when none has: then rows of every type count.
std::string FirstTypeWithRow(const std::vector<TProductPrivilegeRow>& rows, std::initializer_list<const char*> order,
                             const char* isValid) {
    for (const char* type : order)
        if (HasRow(rows, type, isValid)) return type;
    return {};
}

// An empty type means no listed type was found, so rows of every type pass.
bool OfType(const TProductPrivilegeRow& row, const std::string& type) { return type.empty() || row.ObjectType == type; }

}  // namespace

TProductRights TProductRights::All() {
    TProductRights rights;
    // Each character goes through RightOf, so All sets exactly the eight fields RightOf maps.
    for (char action : {'1', '2', '8', 'C', 'G', 'H', 'J', 'K'}) *rights.RightOf(action) = true;
    return rights;
}

bool* TProductRights::RightOf(char action) {
    switch (action) {
        case '1': return &CanSale;
        case '2': return &CanForeBook;
        case '8': return &CanGift;
        case 'C': return &CanChangeDiscount;
        case 'G': return &CanFreeDiscount;
        case 'H': return &CanTicketPrice;
        case 'J': return &CanPrintOriginal;
        case 'K': return &CanGiftPrice;
        default: return nullptr;
    }
}

TProductRights RightsFromPrivileges(const std::vector<TProductPrivilegeRow>& rows) {
    TProductRights rights;
    if (rows.empty()) return rights;
    const std::string grantType = FirstTypeWithRow(rows, {"U", "L", "G", "D"}, "Y");
    const std::string& status = rows.front().Status;
    // Status is read from the first row only, and a closed status returns every right false.
    if (status == "7" || status == "8" || status == "9") return rights;
    // D never chooses the withholding type: with only D rows the type is empty and every "N" row
    // withholds.
    const std::string withholdType = FirstTypeWithRow(rows, {"U", "L", "G"}, nullptr);
    std::set<char> withheld;
    for (const TProductPrivilegeRow& row : rows)
        if (row.IsValid == "N" && OfType(row, withholdType) && !row.ActionCode.empty())
            withheld.insert(row.ActionCode.front());
    // Example: rows U/Y/1, G/Y/2 and G/N/1 pick U for both types. No U row withholds, so only
    // action 1 is granted and CanSale is the only right set.
    for (const TProductPrivilegeRow& row : rows) {
        if (row.IsValid != "Y" || !OfType(row, grantType) || row.ActionCode.empty()) continue;
        const char action = row.ActionCode.front();
        if (withheld.count(action)) continue;
        // An action that RightOf does not map is ignored.
        if (bool* right = rights.RightOf(action)) *right = true;
    }
    return rights;
}

}  // namespace qor
