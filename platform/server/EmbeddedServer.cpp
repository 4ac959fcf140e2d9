/*
 * Opens the embedded server on a database file with a statement time limit and a running
 * hold-sweep timer, installs it as the process's connection, or makes a new demo database.
 */
#include "EmbeddedServer.h"

#include "AppServer.h"
#include "ProgramDir.h"

namespace qor::platform {

std::string EmbeddedServer::DefaultDatabaseFile() { return qor::BesideProgram("data/qor.db"); }

std::shared_ptr<IServerConnection> EmbeddedServer::Open(const std::string& databaseFile,
                                                        std::chrono::milliseconds statementTimeLimit) {
    auto server = AppServer::Open(databaseFile);
    PipeLimits limits;
    // Only the statement time is set here; every other limit keeps the value a default-built
    // PipeLimits has.
    limits.statementTime = statementTimeLimit;
    server->SetPipeLimits(limits);
    server->StartHoldSweepTimer(std::chrono::seconds(kHoldSweepTimerSeconds));
    return server;
}

void EmbeddedServer::Connect(const std::string& databaseFile) { SetServer(Open(databaseFile)); }

std::string EmbeddedServer::CreateDemo(const std::string& databaseFile, const std::string& password) {
    return CreateDemoDatabase(databaseFile, password).file;
}

}  // namespace qor::platform
