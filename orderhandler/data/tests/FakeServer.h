#pragma once
// A server connection that answers privilege reads from a list of granted
// names and writes from a script, recording what it was sent.

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "ServerConnection.h"

namespace qor::testing {

struct SentStatement {
    std::string Sql;
    std::vector<platform::Variant> Params;
};

class FakeServer : public platform::IServerConnection {
public:
    std::set<std::string> Granted;  // privileges of module "2"
    std::deque<int> ExecAnswers;    // 1 when the script runs out
    std::vector<SentStatement> Reads, Writes;

    platform::DataPacket GetData(const std::string& context, const std::string& sql,
                                 const std::vector<platform::Variant>& params) override;
    int ExecSQL(const std::string& context, const std::string& sql,
                const std::vector<platform::Variant>& params) override;
    std::optional<platform::OperatorInfo> Login(const std::string&, const std::string&) override { return {}; }
};

// The context text of an operator of node "01".
std::string FakeContext(const std::string& user, const std::string& group = "BO001", const std::string& level = "G",
                        const std::string& subOwner = "TC001");

}  // namespace qor::testing
