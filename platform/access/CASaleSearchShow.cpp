/*
 * Client calls for searching performances: each method hands its arguments unchanged to the
 * process's shared ticket office server and returns that server's answer packet, with no checking
 * or caching of its own.
 */
#include "CASaleSearchShow.h"

#include "TicketOfficeServer.h"

namespace qor::platform {

DataPacket TCASaleSearchShow::GetValidPlaceBrief(const std::string& context, bool validOnly) {
    return SharedTicketOfficeServer()->GetValidPlaceBrief(context, validOnly);
}

DataPacket TCASaleSearchShow::GetProductClassBrief(const std::string& context) {
    return SharedTicketOfficeServer()->GetProductClassBrief(context);
}

DataPacket TCASaleSearchShow::SearchProduct(const std::string& context, const DataPacket& conditions) {
    return SharedTicketOfficeServer()->SearchProduct(context, conditions);
}

}  // namespace qor::platform
