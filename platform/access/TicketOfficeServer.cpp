/*
 * Narrows the process's shared server connection to the box-office or the order-handling
 * interface. It throws ServerError when the connection does not implement that interface. The
 * returned pointer shares ownership, so the connection stays alive for the call.
 */
#include "TicketOfficeServer.h"

#include "OrderHandlerServer.h"

namespace qor::platform {

std::shared_ptr<ITicketOfficeServer> SharedTicketOfficeServer() {
    auto server = std::dynamic_pointer_cast<ITicketOfficeServer>(SharedServer());
    if (!server) throw ServerError("the application server offers no box-office operations");
    return server;
}

std::shared_ptr<IOrderHandlerServer> SharedOrderHandlerServer() {
    auto server = std::dynamic_pointer_cast<IOrderHandlerServer>(SharedServer());
    if (!server) throw ServerError("the application server offers no order-handling operations");
    return server;
}

}  // namespace qor::platform
