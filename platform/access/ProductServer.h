#pragma once
// The process's connection as product management's server: the client side
// of IProductServer, whose operations and status steps ProductProtocol.h holds.

#include <memory>

#include "ProductProtocol.h"
#include "ServerConnection.h"

namespace qor::platform {

// The process's connection as product management's server, held for the
// call; ServerError when none is set or it offers no such operations.
std::shared_ptr<IProductServer> SharedProductServer();

}  // namespace qor::platform
