#pragma once
// Texts are held to the size their column declares (VARCHAR(n), CHAR(n)),
// which SQLite itself does not enforce: whatever a screen writes, through the
// pipe or a server operation, is refused when it is longer.

#include "Sqlite.h"

namespace qor::platform {

// Puts a guard on every table of the connection's database, read from the
// schema as it stands: an INSERT or UPDATE that would store a text longer
// than its column's size (in characters) fails with "text too long: ...".
// An UPDATE is refused only for a value it changes, so an old over-long
// value does not block the row's other columns. The guards live as long as
// the connection (temporary triggers). It also gives the connection
// QOR_COLUMN_SIZE(table, column), the size a screen checks before it writes.
void InstallTextSizeGuards(SqliteDatabase& db);

}  // namespace qor::platform
