#pragma once
// The pieces the report statements share: code lists for IN (?, ...) with
// their values bound, the time texts of the conditions and the titles, and
// the server reads of the condition boxes (groups, performances).

#include <optional>
#include <string>
#include <vector>

#include "Clock.h"
#include "DataPacket.h"

namespace qor::reports {

// The codes in their order; a code equal to the one just before it is
// skipped (only adjacent repeats, as the selection lists deliver them).
std::vector<std::string> CodeList(const std::vector<std::string>& codes);
// "?, ?, ?" for n values (n > 0).
std::string Placeholders(std::size_t n);
// Appends the codes to the bound values.
void BindCodes(std::vector<platform::Variant>& params, const std::vector<std::string>& codes);

// "YYYY-MM-DD hh:mm:ss" and "YYYY-MM-DD".
std::string QueryTime(DateTime value);
std::string TitleDate(DateTime value);

// The period a condition box delivers; either end may be missing.
struct TPeriod {
    std::optional<DateTime> from, to;
    bool Reversed() const { return from && to && *to < *from; }
};

// The node's valid groups: GroupCode, CName, GroupType, OwnerCode.
platform::DataPacket ReadGroups(const std::string& context, const std::string& nodeCode);
// The node's performances with their venue: PRODUCTCODE, CNAME, HAPPENTIME,
// PLACECODE, PLACENAME, PRODUCTPROPERTYCODE, ENTREPRENEURPROPERTYCODE,
// PRODUCTSALECLASSCODE; by performance time.
platform::DataPacket ReadProducts(const std::string& context, const std::string& nodeCode);

}  // namespace qor::reports
