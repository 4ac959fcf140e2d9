#pragma once
// The process's connection as the box office's server: the client side of
// ITicketOfficeServer, whose operations TicketOfficeProtocol.h holds.

#include <memory>

#include "ServerConnection.h"
#include "TicketOfficeProtocol.h"

namespace qor::platform {

// The process's connection as the box office's server, held for the call;
// ServerError when none is set or the connection offers no box-office operations.
std::shared_ptr<ITicketOfficeServer> SharedTicketOfficeServer();

}  // namespace qor::platform
