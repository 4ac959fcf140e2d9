#pragma once
// Values are held to the type and size their column declares (VARCHAR(n),
// INTEGER, NUMERIC, DATETIME, ...), which SQLite itself does not enforce:
// whatever a screen writes, through the pipe or a server operation, is
// refused when it does not fit, so that every read of a stored row succeeds.

#include <string_view>

#include "Sqlite.h"

namespace qor::platform {

// Columns only the server's own operations write, from its own codes, and
// the pipe may not write: their updates (every seat locked or freed, every
// order's status) run no guard, so that SQLite changes those rows in one pass.
struct ServerOwnedColumn {
    std::string_view table, column;
};
inline constexpr ServerOwnedColumn kServerOwnedColumns[] = {
    {"QOR_SEAT_SHOW", "STATUS"}, {"QOR_SEAT_SHOW", "ORDERCODE"}, {"QOR_ORDER_SHOW", "ORDERSTATUS"}};

// The guards live in the schema as triggers, one for the inserts and one
// for the updates of each table, built from the declared types as the
// schema stands and rebuilt, at the open of a file, whenever the schema
// changed since (QOR_COLUMN_GUARDS keeps the schema version they were built
// for). An INSERT or UPDATE whose value does not fit fails with "text too
// long: T.C holds at most n characters" or "value does not fit: T.C holds a
// whole number" (a number, a truth value, a date-time 'yyyy-mm-dd hh:nn:ss').
// An UPDATE is refused only for a value it changes, so an old value stored
// before does not block the row's other columns; an UPDATE of the
// kServerOwnedColumns alone is not looked at. The triggers call functions of
// the server (RegisterColumnGuardFunctions): a connection without them
// cannot write the file's tables, which belong to the server alone.
// Does nothing on a file without QOR_COLUMN_GUARDS (a schema before it).
void EnsureColumnGuards(SqliteDatabase& db);

// Whether the file's guards were built for its schema as it stands.
bool ColumnGuardsCurrent(SqliteDatabase& db);

// The guards' functions on the connection, and QOR_COLUMN_SIZE(table,
// column), the size a screen checks before it writes.
void RegisterColumnGuardFunctions(SqliteDatabase& db);

}  // namespace qor::platform
