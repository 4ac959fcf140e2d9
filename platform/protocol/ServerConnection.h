#pragma once
// The one connection of the process to the application server,
// IServerConnection (the SQL pipe and the login), its refusals and what it
// knows of an operator, and the process's one slot for it. The client-access
// classes forward to it; the embedded server implements it and installs
// itself here, and the remote connection to a server process takes its place
// without touching the screens.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "DataPacket.h"
#include "QORContext.h"

namespace qor::platform {

// A refused or failed server call (bad statement, unknown operator, database error).
class ServerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The application server could not be reached at all (a server of its own,
// down or not answering): nothing was done, and the login may be tried again.
class ServerUnreachable : public ServerError {
public:
    using ServerError::ServerError;
};

// What the server knows of an operator; the kernel builds the context from it.
struct OperatorInfo {
    std::string nodeCode;
    std::string groupCode;
    std::string groupName;
    std::string userCode;
    std::string userName;
    std::string userLevel;      // "A", "C", "G"
    std::string ownerCode;
    std::string subOwnerCode;   // the operator's ticket centre
    std::vector<std::string> subOwnerCodes;
    int userId = 0;
    std::string domainCode;     // the node's working domain, one character
};

// The context of an operator the server logged in, as every till starts it;
// the kernel adds the till's own settings (working domain, terminal, version).
TQORContext OperatorContext(const OperatorInfo& op);

class IServerConnection {
public:
    virtual ~IServerConnection() = default;

    // Exactly one read-only statement; `?` placeholders take `params` in order.
    virtual DataPacket GetData(const std::string& context, const std::string& sql,
                               const std::vector<Variant>& params) = 0;
    // Exactly one INSERT, UPDATE or DELETE: 1 when it ran, 0 when it failed.
    virtual int ExecSQL(const std::string& context, const std::string& sql,
                        const std::vector<Variant>& params) = 0;

    // Checks the password; nothing when the user is unknown, disabled or the password wrong.
    virtual std::optional<OperatorInfo> Login(const std::string& userCode, const std::string& password) = 0;
};

// The process's connection; throws ServerError when none is set.
IServerConnection& Server();
void SetServer(std::shared_ptr<IServerConnection> connection);
bool HasServer();
// The same connection held for the length of a call, so that a SetServer on
// another thread cannot free it midway; throws ServerError when none is set.
std::shared_ptr<IServerConnection> SharedServer();

}  // namespace qor::platform
