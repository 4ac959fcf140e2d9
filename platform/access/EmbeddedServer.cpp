/*
 * Runs the server inside the process on a database file, by default data/qor.db beside the
 * program; Connect opens one and hands it to SetServer.
 */
#include "EmbeddedServer.h"

#include "AppServer.h"
#include "ProgramDir.h"

namespace qor::platform {

std::string EmbeddedServer::DefaultDatabaseFile() { return qor::BesideProgram("data/qor.db"); }

std::shared_ptr<IServerConnection> EmbeddedServer::Open(const std::string& databaseFile) {
    return AppServer::Open(databaseFile);
}

void EmbeddedServer::Connect(const std::string& databaseFile) { SetServer(Open(databaseFile)); }

}  // namespace qor::platform
