#pragma once
// What a sale class can make an order cost: its policy's price of every level,
// or a free discount where the class lets the operator give one, by the same
// arithmetic the box office's pay dialogs run.

#include <cstdint>
#include <string>
#include <vector>

#include "BoxOfficeReads.h"
#include "Sqlite.h"

namespace qor::platform {

struct PricedLevel {
    std::string level;
    std::int64_t seats = 0;
    double listPrice = 0;
    std::int64_t totalCents = 0;  // what the caller priced the level at
};

// True when the performance's sale class `saleClassCode` gives these level
// totals under its policy, or under one free discount of 0 to 9999 percent
// applied to every level and allowed to `op` by the class's privileges.
bool SaleClassGives(SqliteDatabase& db, const BoxOfficeOperator& op, const std::string& productCode,
                    const std::string& saleClassCode, const std::vector<PricedLevel>& levels);

}  // namespace qor::platform
