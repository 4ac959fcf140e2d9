/*
 * Fetches a performance's price levels and sections; each call goes unchanged to the shared ticket
 * office server and its answer is returned as is.
 */
#include "CATicketPartitionShow.h"

#include "TicketOfficeServer.h"

namespace qor::platform {

DataPacket TCATicketPartitionShow::GetPrice(const std::string& context, const std::string& productCode) {
    return SharedTicketOfficeServer()->GetPrice(context, productCode);
}

DataPacket TCATicketPartitionShow::GetSection(const std::string& context, const std::string& productCode,
                                              const std::string& sectionCode) {
    return SharedTicketOfficeServer()->GetSection(context, productCode, sectionCode);
}

}  // namespace qor::platform
