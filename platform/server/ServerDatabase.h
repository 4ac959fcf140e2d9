#pragma once
// Opening the server's database file: connection settings, the checks that
// leave a foreign or newer file untouched, and the schema migrations.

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

// PRAGMA user_version of an open database.
int SchemaVersion(SqliteDatabase& db);

}  // namespace qor::platform
