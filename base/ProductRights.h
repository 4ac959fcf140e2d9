#pragma once
// The operator's rights on one performance, resolved from its product
// privileges: the box office's search offers what they grant, and the server
// checks them again when it locks seats.

#include <string>
#include <vector>

namespace qor {

struct TProductRights {
    bool CanSale = false;            // action "1"
    bool CanForeBook = false;        // "2"
    bool CanGift = false;            // "8"
    bool CanChangeDiscount = false;  // "C"
    bool CanFreeDiscount = false;    // "G"
    bool CanTicketPrice = false;     // "H"
    bool CanPrintOriginal = false;   // "J"
    bool CanGiftPrice = false;       // "K"

    static TProductRights All();
    // The right an action character carries; nullptr for a character that carries none.
    bool* RightOf(char action);

    friend bool operator==(const TProductRights&, const TProductRights&) = default;
};

// One row of the privilege answer: ObjectType "U" user, "L" user level,
// "G" group, "D" default; IsValid "Y" grants, "N" withholds; the first
// character of ACTIONCODE is the action; STATUS the performance's status.
struct TProductPrivilegeRow {
    std::string ObjectType;
    std::string IsValid;
    std::string ActionCode;
    std::string Status;
};

// The rights granted by the rows of a performance that is not the operator's
// own regie show. The most specific type that grants decides what is granted,
// the most specific type present at all decides what is withheld; a closed
// performance (status 7, 8, 9) grants nothing.
TProductRights RightsFromPrivileges(const std::vector<TProductPrivilegeRow>& rows);

}  // namespace qor
