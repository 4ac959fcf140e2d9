#pragma once
// What a copied performance takes over from its model besides the product
// row: its sections with their floors, rows and seats (every seat free
// again, no order), and its sale classes with their level terms and
// privileges.

#include <string>

#include "Sqlite.h"

namespace qor::platform {

// Runs inside the caller's transaction; `to` exists already.
void CopyProductSetup(SqliteDatabase& db, const std::string& nodeCode, const std::string& from,
                      const std::string& to);

}  // namespace qor::platform
