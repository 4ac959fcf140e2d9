#pragma once
// What a copied performance takes over from its model besides the product
// row: its sections with their floors, rows and seats (every seat free
// again, no order), its sale classes with their level terms and
// privileges, its product and reserve privileges, its ticket faces, and the
// ceilings and member limits set for it: all the box office needs to sell it.

#include <string>

#include "Sqlite.h"

namespace qor::platform {

// Runs inside the caller's transaction; `to` exists already.
void CopyProductSetup(SqliteDatabase& db, const std::string& nodeCode, const std::string& from,
                      const std::string& to);

}  // namespace qor::platform
