// The cart's member payment, its member receipt and its member sale post.
#include "CDTicketOfficeShow.h"

namespace qor {

bool TCDTicketOfficeShow::CheckMemberPayByBatch() { return true; }  // replaced by the member payment of the cart

bool TCDTicketOfficeShow::CheckFeesMemberByBatch() { return true; }  // replaced by the member payment of the cart

bool TCDTicketOfficeShow::SaveMemberSaleInfoByBatch() { return true; }  // replaced by the member payment of the cart

void TCDTicketOfficeShow::printexpensedetail() {}  // replaced by the member payment of the cart

void TCDTicketOfficeShow::printexpensedetailPLNQW() {}  // replaced by the member payment of the cart

}  // namespace qor
