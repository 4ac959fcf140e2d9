#pragma once
// Small pieces the order operations share: running a fixed write, the
// counters of order codes and ticket serials, the clock's time as stored,
// and random digits for passwords and bar codes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Sqlite.h"

namespace qor::platform {

// Runs one of the server's fixed writes with `params` bound in order; the
// number of rows it changed.
int RunWrite(SqliteDatabase& db, const std::string& sql, const std::vector<Variant>& params);
// A column of the statement's current row as text ("" for null).
std::string ColumnString(const SqliteStatement& stmt, int column);
// The first column of the first row as a whole number; `fallback` for no row or null.
std::int64_t QueryWhole(SqliteDatabase& db, const std::string& sql, const std::vector<Variant>& params,
                        std::int64_t fallback = 0);

// Raises a counter by `step` (a new one starts at 0) inside the caller's
// transaction and answers its new value: the caller owns the `step` values
// up to and including it.
std::int64_t NextSequence(SqliteDatabase& db, const std::string& name, const std::string& key, int step = 1);

// The sale point's money ceiling: its own row (CreateGroup empty) when it has
// one, else the row set for the performance's owner group; none, no ceiling.
// The ceiling check and the settlement's add both take the row chosen here.
struct SaleCeilingRow {
    std::string createGroup;
    std::int64_t maxCents = 0, actualCents = 0;
};
std::optional<SaleCeilingRow> FindSaleCeiling(SqliteDatabase& db, const std::string& nodeCode,
                                              const std::string& groupCode, const std::string& ownerGroup);

// The clock's local time as stored ("yyyy-mm-dd hh:nn:ss").
std::string NowText();
// `count` decimal digits from the system's random source.
std::string RandomDigits(int count);

}  // namespace qor::platform
