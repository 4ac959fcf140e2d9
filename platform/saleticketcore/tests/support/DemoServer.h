#pragma once
// A fresh copy of the demo database as the process's connection, with the
// contexts of its operators: what the take-tickets core's tests and every
// box-office test above them run on.

#include <memory>
#include <string>
#include <vector>

#include "ServerConnection.h"
#include "TestFiles.h"

namespace qor::platform::testing {
class ServerProcess;
}

namespace qor::testing {

// A fresh copy of the demo database (made once per test run), opened and set
// as the process's connection until the object goes. With QOR_TEST_SERVER=remote
// in the environment the copy is served by a QORAppServer process on
// 127.0.0.1 and the connection is the remote one, so the same test runs the
// road through the server process.
class DemoServer {
public:
    DemoServer();
    ~DemoServer();
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    // The full context text of a demo operator after a login.
    std::string ContextOf(const std::string& userCode);
    platform::IServerConnection& Connection() { return *server_; }
    // The database file, for reads past the server.
    std::string DatabaseFile() const { return dir_.File("qor.db"); }
    // Writes the database past the server, as its administrator would; the rows changed.
    int Exec(const std::string& sql, const std::vector<platform::Variant>& params = {});
    // The program stopped and started again on the same database: a new
    // server, whose operators must log in again (ContextOf).
    void Restart();
    // True when the test runs through a server process.
    static bool Remote();

private:
    void Open();

    platform::testing::TempDir dir_;
    std::unique_ptr<platform::testing::ServerProcess> process_;  // when remote
    std::shared_ptr<platform::IServerConnection> server_;
};

}  // namespace qor::testing
