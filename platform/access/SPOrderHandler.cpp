/*
 * Loads a user's order-handling privileges for one module and answers questions about them.
 * InitialGetPrivileges reads the privilege rows for the login user, their group and their level.
 * For each privilege name it keeps only the most specific row. The query methods read only that
 * in-memory map, so InitialGetPrivileges must run first.
 */
#include "SPOrderHandler.h"

#include "CADBPipe.h"
#include "DataPacket.h"
#include "QORContext.h"

namespace qor::platform {

namespace {

// User rows outrank group rows, which outrank level rows; any other type ranks with level.
int Rank(const std::string& objectType) {
    if (objectType == "U") return 3;
    if (objectType == "G") return 2;
    return 1;  // "L"
}

// Empty for a missing column (index -1) or for a non-string value such as a null.
std::string Text(const PacketRow& row, int index) {
    if (index < 0) return {};
    const Variant& v = row.values[static_cast<std::size_t>(index)];
    return v.IsString() ? v.GetString() : std::string();
}

}  // namespace

void TSPOrderHandler::InitialGetPrivileges(const std::string& contextText, const std::string& moduleCode) {
    granted_.clear();
    moduleCode_ = moduleCode;
    TQORContext context;
    context.SetAsString(contextText);
    const DataPacket packet = TCADBPipe().GetData(
        contextText,
        "SELECT ObjectType, PrivilegeName, IsValid FROM QOR_SYS_PRIVILEGE WHERE NodeCode = ? AND ModuleCode = ? "
        "AND ((ObjectType = 'U' AND ObjectCode = ?) OR (ObjectType = 'G' AND ObjectCode = ?) "
        "OR (ObjectType = 'L' AND ObjectCode = ?))",
        {Variant(context.LoginNodeCode()), Variant(moduleCode), Variant(context.LoginUserCode()),
         Variant(context.LoginGroupCode()), Variant(context.LoginUserLevel())});
    const int type = packet.FieldIndex("ObjectType"), name = packet.FieldIndex("PrivilegeName"),
              valid = packet.FieldIndex("IsValid");
    std::map<std::string, int> rankOf;
    for (const PacketRow& row : packet.rows) {
        const std::string privilege = Text(row, name);
        const int rank = Rank(Text(row, type));
        // For a repeated name the higher rank wins and an equal rank keeps the first row; for
        // example, a group row Y followed by a user row N leaves the privilege refused.
        auto [it, fresh] = rankOf.try_emplace(privilege, rank);
        if (!fresh && it->second >= rank) continue;
        it->second = rank;
        granted_[privilege] = Text(row, valid) == "Y";
    }
}

int TSPOrderHandler::CanSeachOtherGroupOrders() const {
    if (Granted("CanSeachOtherGroupOrders")) return 1;
    // 1 for CanSeachOtherGroupOrders, which is checked first; -1 when only
    // CanSeachSubOwnerGroupOrders is granted; 0 when neither is.
    return Granted("CanSeachSubOwnerGroupOrders") ? -1 : 0;
}

// A name that was never loaded counts as not granted.
bool TSPOrderHandler::Granted(const std::string& name) const {
    const auto it = granted_.find(name);
    return it != granted_.end() && it->second;
}

}  // namespace qor::platform
