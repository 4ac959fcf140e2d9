#pragma once
// The SQL pipe and the login of the embedded server, IServerConnection: one
// read-only or one write statement at a time under the pipe's guards and
// limits, and the login that lets an operator's contexts be heard on the
// connection.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ServerConnection.h"
#include "ServerSession.h"

namespace qor::platform {

class PipeService : public IServerConnection {
public:
    explicit PipeService(std::shared_ptr<ServerSession> session) : session_(std::move(session)) {}

    DataPacket GetData(const std::string& context, const std::string& sql,
                       const std::vector<Variant>& params) override;
    int ExecSQL(const std::string& context, const std::string& sql, const std::vector<Variant>& params) override;
    std::optional<OperatorInfo> Login(const std::string& userCode, const std::string& password) override;

private:
    // Waits until this connection's next pipe write may take the write lock.
    void AwaitPipeWriteTurn();

    std::shared_ptr<ServerSession> session_;
    std::chrono::steady_clock::time_point pipeWriteResume_{};  // under the session's lock
};

}  // namespace qor::platform
