#pragma once
// The remote pipe proxy: master-detail reads in one server call. Made on the
// kernel's remote-object connection ORB(), which here is the process's
// server connection.

#include <memory>
#include <string>
#include <vector>

#include "DataPacket.h"
#include "ServerConnection.h"

namespace qor::platform {

// What the server offers beside the plain pipe.
class IPipeProxyServer {
public:
    virtual ~IPipeProxyServer() = default;
    // One packet of the master statement's rows (its `?` placeholders take
    // `masterParams`), each row with a nested dataset field `detailName`
    // holding the rows of the detail statement, whose named parameters
    // (:NODECODE) are bound from the master row's columns of the same name
    // (without regard to case). Both statements are read-only pipe
    // statements under the pipe's rules and limits.
    virtual DataPacket GetMasterDetailData(const std::string& context, const std::string& masterSql,
                                           const std::vector<Variant>& masterParams, const std::string& detailSql,
                                           const std::string& detailName) = 0;
};

// The kernel's remote-object connection.
using TzqORB = std::shared_ptr<IServerConnection>;
TzqORB ORB();

class TTPDBPipe {
public:
    explicit TTPDBPipe(TzqORB orb);

    DataPacket GetMasterDetailData(const std::string& context, const std::string& masterSql,
                                   const std::vector<Variant>& masterParams, const std::string& detailSql,
                                   const std::string& detailName);
    DataPacket GetData(const std::string& context, const std::string& sql, const std::vector<Variant>& params = {});

private:
    TzqORB orb_;
};

}  // namespace qor::platform
