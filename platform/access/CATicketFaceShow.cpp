/*
 * Fetches a performance's ticket faces by passing the call straight to the shared ticket office
 * server.
 */
#include "CATicketFaceShow.h"

#include "TicketOfficeServer.h"

namespace qor::platform {

DataPacket TCATicketFaceShow::GetTicketFace(const std::string& context, const std::string& productCode) {
    return SharedTicketOfficeServer()->GetTicketFace(context, productCode);
}

}  // namespace qor::platform
