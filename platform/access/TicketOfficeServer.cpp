#include "TicketOfficeServer.h"

namespace qor::platform {

std::shared_ptr<ITicketOfficeServer> SharedTicketOfficeServer() {
    auto server = std::dynamic_pointer_cast<ITicketOfficeServer>(SharedServer());
    if (!server) throw ServerError("the application server offers no box-office operations");
    return server;
}

}  // namespace qor::platform
