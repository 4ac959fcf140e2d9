/*
 * Copies the demo database into a temporary directory and installs a connection to the copy as the
 * process's server for as long as the object lives. Open, Restart and the destructor clear the
 * process-wide connection before they release the old one. Exec writes to the file directly
 * instead of going through that connection.
 */
#include "DemoServer.h"

#include <stdexcept>

#include "ServerProcess.h"

namespace qor::testing {

using platform::Variant;

using platform::testing::kDemoPassword;

bool DemoServer::Remote() { return platform::testing::RemoteTestServer(); }

DemoServer::DemoServer() {
    platform::testing::CopyDemoDatabase(dir_.File("qor.db"));
    Open();
}

// Teardown runs Open in reverse: the global connection is cleared first, so nothing reaches the
// server while the server and then its process are released.
DemoServer::~DemoServer() {
    platform::SetServer(nullptr);
    server_.reset();
    process_.reset();
}

void DemoServer::Open() {
    server_ = platform::testing::OpenTestServer(dir_.File("qor.db"), process_);
    platform::SetServer(server_);
}

void DemoServer::Restart() {
    platform::SetServer(nullptr);
    server_.reset();
    // Only a remote run has a process to stop; an embedded run simply reopens the same file.
    if (process_) process_->Stop();
    Open();
}

int DemoServer::Exec(const std::string& sql, const std::vector<Variant>& params) {
    return platform::testing::WriteDirect(dir_.File("qor.db"), sql, params);
}

std::string DemoServer::ContextOf(const std::string& userCode) {
    const auto op = server_->Login(userCode, kDemoPassword);
    if (!op) throw std::runtime_error("demo login refused for " + userCode);
    return platform::testing::ContextOfOperator(*op);
}

}  // namespace qor::testing
