#pragma once
// Texts are held to the size their column declares (VARCHAR(n), CHAR(n)),
// which SQLite itself does not enforce: whatever a screen writes, through the
// pipe or a server operation, is refused when it is longer.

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

// Puts a guard on every table of the connection's database, read from the
// schema as it stands: an INSERT or UPDATE that would store a text longer
// than its column's size (in characters) fails with "text too long: ...".
// An UPDATE is refused only for a value it changes, so an old over-long
// value does not block the row's other columns; an UPDATE of the
// kServerOwnedColumns alone is not looked at. The guards live as long as
// the connection (temporary triggers). It also gives the connection
// QOR_COLUMN_SIZE(table, column), the size a screen checks before it writes.
void InstallTextSizeGuards(SqliteDatabase& db);

}  // namespace qor::platform
