#pragma once
// Performances of the demo theatre as the search hands them to the seat-sale module.

#include <string>

#include "CDTicketOfficeSearchShow.h"

namespace qor::testing {

// The demo's hall performances: created by the theatre, in the theatre's hall.
inline TProductChoice HallChoice(const std::string& productCode) {
    TProductChoice c;
    c.ProductCode = productCode;
    c.ProductName = "歌剧《茶花女》";
    c.PlaceName = "东方大剧院歌剧厅";
    c.HappenTime = "2026-12-17 19:30:00";
    c.FullProductName = c.PlaceName + " - 2026-12-17 19:30 - " + c.ProductName;
    c.UserRegType = "N";
    c.PlaceGroupCode = "DF001";
    c.OwnerGroupCode = "DF001";
    c.ProductOwnerGroup = "TC001";
    c.Rights = TProductRights::All();
    c.MemberSysEnabled = "N";
    c.PostMemberPurchaInfo = "N";
    c.PostTicketPrice_Sort = 1;
    c.ConnectJexByDB = "N";
    return c;
}

}  // namespace qor::testing
