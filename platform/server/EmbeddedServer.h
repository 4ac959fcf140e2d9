#pragma once
// The embedded application server's own opening: its database file, the
// connection with the program's limits and sweep timer, installed as the
// process's connection, and the demo database the program makes on first run.

#include <chrono>
#include <memory>
#include <string>

#include "ServerConnection.h"

namespace qor::platform {

class EmbeddedServer {
public:
    // The database "beside the program" unless a setting names another file.
    static std::string DefaultDatabaseFile();

    // Opens an existing database file and brings its schema up to date;
    // ServerError when the file is missing, not a database or of a newer schema.
    // `statementTimeLimit`: how long one SQL-pipe statement may run.
    static std::shared_ptr<IServerConnection> Open(const std::string& databaseFile,
                                                   std::chrono::milliseconds statementTimeLimit = std::chrono::seconds(10));

    // Opens the file and makes it the process's connection (SetServer).
    static void Connect(const std::string& databaseFile);

    // Makes a new demo database at the file (CreateDemoDatabase: the schema,
    // the demo data, every demo operator with `password`); answers the
    // owner-only file that tells the demo cards' PINs.
    static std::string CreateDemo(const std::string& databaseFile, const std::string& password);
};

}  // namespace qor::platform
