/*
 * Helpers the report statements share: code lists, their placeholders and bound values, the time
 * texts, and the reads of groups and performances through TCADBPipe.
 */
#include "ReportConditions.h"

#include "CADBPipe.h"
#include "FormatUtils.h"

namespace qor::reports {

// Only adjacent repeats are dropped: {"a", "a", "b", "a"} gives {"a", "b", "a"}.
std::vector<std::string> CodeList(const std::vector<std::string>& codes) {
    std::vector<std::string> out;
    for (const std::string& c : codes)
        if (out.empty() || out.back() != c) out.push_back(c);
    return out;
}

// Placeholders(3) gives "?, ?, ?"; 0 gives "".
std::string Placeholders(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += i ? ", ?" : "?";
    return out;
}

// Appended in list order, so they must follow the other values in the order their placeholders
// stand in the statement.
void BindCodes(std::vector<platform::Variant>& params, const std::vector<std::string>& codes) {
    for (const std::string& c : codes) params.emplace_back(c);
}

std::string QueryTime(DateTime value) {
    return FormatDateTime("yyyy-mm-dd hh:nn:ss", value);
}
std::string TitleDate(DateTime value) {
    return FormatDateTime("yyyy-mm-dd", value);
}

// Ordered by type, then code, so BuildGroupTree, which reads these four columns by name, lists
// siblings in that order.
platform::DataPacket ReadGroups(const std::string& context, const std::string& nodeCode) {
    return platform::TCADBPipe().GetData(context,
                                         "SELECT GroupCode, CName, GroupType, OwnerCode FROM QOR_GROUP "
                                         "WHERE NodeCode = ? AND ISVALID = 'Y' ORDER BY GroupType, GroupCode",
                                         {nodeCode});
}

platform::DataPacket ReadProducts(const std::string& context, const std::string& nodeCode) {
    return platform::TCADBPipe().GetData(
        context,
        "SELECT p.PRODUCTCODE, p.CNAME, p.HAPPENTIME, p.PLACECODE, pl.CNAME AS PLACENAME, p.PRODUCTPROPERTYCODE, "
        "p.ENTREPRENEURPROPERTYCODE, p.PRODUCTSALECLASSCODE FROM QOR_PRODUCT p "
        "LEFT JOIN QOR_PLACE pl ON pl.NODECODE = p.NODECODE AND pl.PLACECODE = p.PLACECODE "
        "WHERE p.NODECODE = ? ORDER BY p.HAPPENTIME, p.PRODUCTCODE",
        {nodeCode});
}

}  // namespace qor::reports
