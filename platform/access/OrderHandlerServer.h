#pragma once
// The process's connection as order handling's server: the client side of
// IOrderHandlerServer, whose operations and result codes
// OrderHandlerProtocol.h holds.

#include <memory>

#include "OrderHandlerProtocol.h"
#include "ServerConnection.h"

namespace qor::platform {

// The process's connection as order handling's server, held for the call;
// ServerError when none is set or it offers no such operations.
std::shared_ptr<IOrderHandlerServer> SharedOrderHandlerServer();

}  // namespace qor::platform
