#include "CATicketOffice.h"

#include "TicketOfficeServer.h"

namespace qor::platform {

DataPacket TCATicketOffice::GetSeat(const std::string& context, const std::string& sectionCode,
                                    const std::string& productCode) {
    return SharedTicketOfficeServer()->GetSeat(context, sectionCode, productCode);
}

DataPacket TCATicketOffice::GetSaleClass(const std::string& context, const std::string& productCode) {
    return SharedTicketOfficeServer()->GetSaleClass(context, productCode);
}

DataPacket TCATicketOffice::GetProductPrivilege(const std::string& context, const std::string& productCode) {
    return SharedTicketOfficeServer()->GetProductPrivilege(context, productCode);
}

}  // namespace qor::platform
