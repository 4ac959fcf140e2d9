#pragma once
// The SQL functions the screens' pipe statements call (order handling's
// among them), so that what those functions hide is hidden before a row
// leaves the server.

#include <optional>
#include <string>
#include <string_view>

#include "Sqlite.h"

namespace qor::platform {

// A web-sale customer's name as order handling may see it: the first two
// characters as GBK counts them (one Chinese character, or two of ASCII, never
// half of one), followed by one to three "*" for what GBK counts after them
// in pairs; nothing when that count is outside 1..3.
std::optional<std::string> MaskedCustomerName(std::string_view name);

// QOR_MASKNAME(name) on the connection, QOR_ORDERS_WHERE, which only the
// application server answers (for its pipe statements), and the functions
// of the column guards, without which no row of the file can be written.
void RegisterServerFunctions(SqliteDatabase& db);

}  // namespace qor::platform
