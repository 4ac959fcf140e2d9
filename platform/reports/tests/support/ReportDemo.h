#pragma once
// What the report tests share: a copy of the demo database as the process's
// connection (embedded, or a till of a server process on it where the tests
// run remote), the program folder pointed at a folder of its own, contexts of
// demo operators, and rows written past the server.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "EmbeddedServer.h"
#include "KernelSettings.h"
#include "OperatorContext.h"
#include "ProgramDir.h"
#include "ServerConnection.h"
#include "ServerProcess.h"
#include "TestFiles.h"

namespace qor::reports::testing {

class ReportDemo {
public:
    ReportDemo() : database_(dir_.File("qor.db")) {
        platform::testing::CopyDemoDatabase(database_);
        server_ = platform::testing::OpenTestServer(database_, process_);
        platform::SetServer(server_);
        SetProgramDirForTesting(program_.Path());
    }
    ~ReportDemo() {
        SetProgramDirForTesting("");
        platform::SetServer(nullptr);
    }
    ReportDemo(const ReportDemo&) = delete;
    ReportDemo& operator=(const ReportDemo&) = delete;

    std::string ContextOf(const std::string& userCode) {
        const auto op = server_->Login(userCode, platform::testing::kDemoPassword);
        if (!op) throw std::runtime_error("demo login refused for " + userCode);
        return platform::BuildOperatorContext(*op, platform::TKernelSettings{}).AsString();
    }
    int Exec(const std::string& sql, const std::vector<platform::Variant>& params = {}) {
        return platform::testing::WriteDirect(database_, sql, params);
    }
    std::string ProgramFile(const std::string& name) const { return program_.File(name); }
    const std::string& DatabaseFile() const { return database_; }

private:
    platform::testing::TempDir dir_, program_;
    std::string database_;
    std::unique_ptr<platform::testing::ServerProcess> process_;
    std::shared_ptr<platform::IServerConnection> server_;
};

}  // namespace qor::reports::testing
