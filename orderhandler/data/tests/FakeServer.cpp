/*
 * A test double for the server connection. Every read and write is appended to Reads or Writes
 * with its parameters. Reads return privilege rows only for SQL that names QOR_SYS_PRIVILEGE, and
 * writes take their affected-row count from a script. FakeContext builds the serialised operator
 * context that the order-handling code is given.
 */
#include "FakeServer.h"

#include "QORContext.h"

namespace qor::testing {

using platform::DataPacket;
using platform::FieldType;
using platform::PacketRow;
using platform::Variant;

DataPacket FakeServer::GetData(const std::string&, const std::string& sql, const std::vector<Variant>& params) {
    Reads.push_back({sql, params});
    DataPacket packet;
    // Any other read gets a packet with no fields and no rows.
    if (sql.find("QOR_SYS_PRIVILEGE") == std::string::npos) return packet;
    for (const char* name : {"ObjectType", "PrivilegeName", "IsValid"})
        packet.fields.push_back({name, FieldType::String, 64, false, {}});
    // One row per granted name, each with object type "U" and marked "Y"; any privilege not in
    // Granted is simply absent.
    for (const std::string& name : Granted) packet.rows.push_back(PacketRow{{}, {Variant("U"), Variant(name), Variant("Y")}, {}});
    return packet;
}

int FakeServer::ExecSQL(const std::string&, const std::string& sql, const std::vector<Variant>& params) {
    Writes.push_back({sql, params});
    // Once the script runs out, every write reports one row affected.
    if (ExecAnswers.empty()) return 1;
    const int answer = ExecAnswers.front();
    ExecAnswers.pop_front();
    return answer;
}

// Only the user, group, level and sub-owner vary; the node, working node and owner are fixed.
std::string FakeContext(const std::string& user, const std::string& group, const std::string& level,
                        const std::string& subOwner) {
    TQORContext context;
    context.SetLoginNodeCode("01");
    context.SetLoginGroupCode(group);
    context.SetLoginUserCode(user);
    context.SetLoginUserLevel(level);
    context.SetLoginOwnerCode("DF001");
    context.ContextEx().SetLoginSubOwnerCode(subOwner);
    context.SetWorkingNodeCode("01");
    return context.AsString();
}

}  // namespace qor::testing
