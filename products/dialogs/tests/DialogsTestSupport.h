#pragma once
// What the dialogs' tests share: a copy of the demo database per test as the
// process's connection, demo operators' contexts, and the dialogs recorded.

#include <memory>
#include <string>
#include <vector>

#include "RecordingDialogService.h"
#include "ServerConnection.h"
#include "ServerProcess.h"
#include "TestFiles.h"

namespace qor::testing {

class DialogsDemoServer {
public:
    DialogsDemoServer();
    ~DialogsDemoServer();
    DialogsDemoServer(const DialogsDemoServer&) = delete;
    DialogsDemoServer& operator=(const DialogsDemoServer&) = delete;

    // The full context text of a demo operator after a login.
    std::string ContextOf(const std::string& userCode);
    // One value read past the server ("<null>" for null), as text.
    std::string Direct(const std::string& sql, const std::vector<platform::Variant>& params = {});
    int Exec(const std::string& sql, const std::vector<platform::Variant>& params = {});

private:
    platform::testing::TempDir dir_;
    std::unique_ptr<platform::testing::ServerProcess> process_;  // where the tests run remote
    std::shared_ptr<platform::IServerConnection> server_;
};

// Boxes recorded instead of shown, for a scope.
struct RecordedDialogs {
    RecordedDialogs() : service(std::make_shared<platform::RecordingDialogService>()), scope(service) {}
    std::shared_ptr<platform::RecordingDialogService> service;
    platform::ScopedDialogService scope;
};

}  // namespace qor::testing
