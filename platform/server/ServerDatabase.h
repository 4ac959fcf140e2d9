#pragma once
// Opening the server's database file: connection settings, the checks that
// leave a foreign or newer file untouched, and the schema migrations.

#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "EmbeddedSql.h"
#include "Sqlite.h"

namespace qor::platform {

// How long a call waits for another process's write before it fails.
constexpr int kBusyTimeoutMs = 5000;

enum class OpenMode {
    Existing,  // the file must exist
    Create,    // made (empty) when it does not exist
};

// Opens the file in WAL mode with synchronous=NORMAL, foreign keys on and the
// busy time-out, then applies every migration above the file's schema version,
// one transaction each, and builds the column guards when the schema changed
// since they were built (ColumnGuards.h). Refused with ServerError, the file untouched: a file
// that is not a database, a database of another program, a schema version
// newer than `migrations` knows.
SqliteDatabase OpenServerDatabase(const std::string& path, OpenMode mode,
                                  std::span<const SqlScript> migrations = SchemaScripts());

// The connections a server process keeps to its file between sessions. A new
// connection reads the whole schema (tables, indexes, the column guards'
// triggers) before its first statement; one a finished session left has read
// it already. A connection taken is checked and brought up to date as a new
// one is, and one to a file since put in the path's place is not taken.
class IdleConnections {
public:
    explicit IdleConnections(std::string path, std::size_t most = 8,
                             std::span<const SqlScript> migrations = SchemaScripts());
    ~IdleConnections();
    IdleConnections(const IdleConnections&) = delete;
    IdleConnections& operator=(const IdleConnections&) = delete;

    // A connection as OpenServerDatabase gives it. When it goes it comes back
    // here, if it left no transaction, running statement, temporary object or
    // attached database and fewer than `most` wait; else it is closed.
    SqliteDatabase Take();
    std::size_t Idle() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// PRAGMA user_version of an open database.
int SchemaVersion(SqliteDatabase& db);

}  // namespace qor::platform
