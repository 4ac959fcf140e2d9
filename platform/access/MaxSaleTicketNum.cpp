/*
 * Checks a sale's ticket count against its ceiling by forwarding the call to the shared ticket
 * office server.
 */
#include "MaxSaleTicketNum.h"

#include "TicketOfficeServer.h"

namespace qor::platform {

int TMaxSaleTicketNum::CheckSaleTicketNum(const std::string& Context, int SeatCount, const std::string& ProductCode) {
    return SharedTicketOfficeServer()->CheckSaleTicketNum(Context, SeatCount, ProductCode);
}

}  // namespace qor::platform
