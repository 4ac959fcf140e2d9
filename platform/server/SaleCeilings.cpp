// The box office's sale ceilings on the embedded server: tickets per sale
// and the sale points' money ceilings, and the ceiling row the settlement adds to.
#include <cmath>
#include <limits>

#include "BoxOfficeReads.h"
#include "OrderPackets.h"
#include "OrderStore.h"
#include "PacketShape.h"
#include "TicketOfficeService.h"

namespace qor::platform {

namespace {

// Only these spellings can reach the SQL text: GroupMaxSaleMoneyColumn returns one of them or
// throws, so a caller's field or condition name is never pasted in as given.
constexpr const char* kGroupMaxSaleMoneyColumns[] = {
    "NodeCode",       "GroupCode",  "GroupName",     "MaxSaleMoney",   "ActualSaleMoney", "CreateUser",
    "CreateUserName", "CreateTime", "GroupOwnerCode", "CreateGroup",   "CreateGroupName",
};

// The table's own spelling of a column name given in any case; ServerError for none.
std::string GroupMaxSaleMoneyColumn(const std::string& name) {
    for (const char* column : kGroupMaxSaleMoneyColumns)
        if (SameName(name, column)) return column;
    throw ServerError("QOR_GROUPMAXSALEMONY has no column '" + name + "'");
}

// Text that is all blanks, or empty, gives an empty string; otherwise a last non-blank exists, so
// the length is never negative.
std::string TrimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Using <= also reads the piece after the last newline, so "a\nb" gives "a" and "b"; blank
    // lines are dropped and empty text gives no lines.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = TrimBlanks(text.substr(start, end - start));
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// A condition's value: one in single quotes loses them, and '' inside stands for '.
std::string ConditionValue(const std::string& raw) {
    std::string value = TrimBlanks(raw);
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        std::string inner;
        // Trace 'it''s': i=1 'i', 2 't', 3 is a quote followed by a quote, so i skips to 4; then 5
        // 's'; the result is it's. The i + 2 check keeps the closing quote from being skipped.
        for (std::size_t i = 1; i + 1 < value.size(); ++i) {
            inner += value[i];
            if (value[i] == '\'' && value[i + 1] == '\'' && i + 2 < value.size()) ++i;
        }
        return inner;
    }
    return value;
}

}  // namespace

int TicketOfficeService::CheckSaleTicketNum(const std::string& context, int seatCount, const std::string& productCode) {
    // If no ceiling row applies, the maximum int comes back, so any seat count passes.
    int answer = std::numeric_limits<int>::max();
    session_->ReadAsOperator(context, [&](const BoxOfficeOperator& op) {
        // The most specific row decides: performance and group, performance, group, node.
        const std::int64_t max = QueryWhole(
            db_,
            "SELECT MaxTicketNum FROM QOR_MAXSALETICKETNUM WHERE NodeCode = ?1 AND ProductCode IN (?2, '') "
            "AND GroupCode IN (?3, '') ORDER BY ProductCode = '', GroupCode = '' LIMIT 1",
            {op.nodeCode, productCode, op.groupCode}, -1);
        if (max < 0) return;
        // Clamps the 64-bit column value so the int cast cannot overflow.
        const int ceiling = static_cast<int>(std::min<std::int64_t>(max, std::numeric_limits<int>::max()));
        // The sign carries the verdict: with a ceiling of 4, 3 seats give 4 and 6 seats give -4. A
        // ceiling of 0 gives 0 either way.
        answer = seatCount <= ceiling ? ceiling : -ceiling;
    });
    return answer;
}

DataPacket TicketOfficeService::QueryGroupMaxSaleMoney(const std::string& context, const std::string& fieldNames,
                                                       const std::string& conditions) {
    // Names are checked before anything runs; values are only ever bound.
    std::string select;
    // An empty field list falls back to every column.
    for (const std::string& name : Lines(fieldNames)) select += (select.empty() ? "" : ", ") + GroupMaxSaleMoneyColumn(name);
    if (select.empty()) select = "*";
    // The node is bound first, and the condition values follow in the order of their lines, so
    // each ? gets the value from its own line.
    std::string where = " WHERE NodeCode = ?";
    std::vector<std::string> values;
    for (const std::string& line : Lines(conditions)) {
        const auto eq = line.find('=');
        // Malformed conditions throw before any query runs.
        if (eq == std::string::npos) throw ServerError("the condition '" + line + "' has no '='");
        where += " AND " + GroupMaxSaleMoneyColumn(TrimBlanks(line.substr(0, eq))) + " = ?";
        values.push_back(ConditionValue(line.substr(eq + 1)));
    }
    const std::string sql = "SELECT " + select + " FROM QOR_GROUPMAXSALEMONY" + where + " ORDER BY GroupCode, CreateGroup";
    return session_->ReadAs(context, [&](const ContextOperator& op) {
        // Always the operator's own node, whatever the conditions say.
        std::vector<Variant> params{op.nodeCode};
        params.insert(params.end(), values.begin(), values.end());
        return QueryPacket(db_, sql, params);
    });
}

std::optional<SaleCeilingRow> FindSaleCeiling(SqliteDatabase& db, const std::string& nodeCode,
                                              const std::string& groupCode, const std::string& ownerGroup) {
    // The CreateGroup <> '' sort puts a row with a blank CreateGroup ahead of the owner group's
    // row. Both amounts are read as cents, so 99.99 becomes 9999.
    SqliteStatement& stmt = db.Cached(
        "SELECT CreateGroup, CAST(round(MaxSaleMoney * 100) AS INTEGER), CAST(round(ActualSaleMoney * 100) AS INTEGER) "
        "FROM QOR_GROUPMAXSALEMONY WHERE NodeCode = ?1 AND GroupCode = ?2 AND CreateGroup IN ('', ?3) "
        "ORDER BY CreateGroup <> '' LIMIT 1");
    StatementReset reset{stmt};
    stmt.BindAll({nodeCode, groupCode, ownerGroup});
    // No matching row means no ceiling, and callers treat that as unlimited.
    if (!stmt.Step()) return std::nullopt;
    return SaleCeilingRow{std::string(stmt.ColumnText(0)), stmt.ColumnInt(1), stmt.ColumnInt(2)};
}

// The first parameter is ignored. groupCode is matched against CreateGroup, and the operator's own
// group is matched against GroupCode.
bool TicketOfficeService::CheckGroupSaleMoney(const std::string&, const std::string& groupCode,
                                              const std::string& context, double money) {
    // Turning the amount into cents lets it be compared exactly with the ceiling row's cents.
    const auto cents = CentsOf(Variant(money));
    if (!cents) throw ServerError("the amount is no number");
    bool within = true;
    // The operator's node as the database knows it, not the one the caller names.
    session_->ReadAsOperator(context, [&](const BoxOfficeOperator& op) {
        const auto ceiling = FindSaleCeiling(db_, op.nodeCode, op.groupCode, groupCode);
        // With a maximum of 50000 cents and 49000 already sold, 10.00 passes because 50000 <=
        // 50000, while 10.01 fails. When no ceiling row is found, within stays true.
        if (ceiling) within = ceiling->actualCents + *cents <= ceiling->maxCents;
    });
    return within;
}

}  // namespace qor::platform
