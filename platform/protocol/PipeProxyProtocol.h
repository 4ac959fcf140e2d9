#pragma once
// The pipe proxy's server operations, IPipeProxyServer: what the server offers
// beside the plain pipe, master-detail reads in one call, whole or in parts.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "DataPacket.h"

namespace qor::platform {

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
    // The same read handed to `take` in packets of at most `batchRows` master
    // rows, each under the pipe's limits, so that a long listing never stands
    // whole in one packet. `take` runs while the read goes on and must not
    // call the server.
    virtual void GetMasterDetailBatches(const std::string& context, const std::string& masterSql,
                                        const std::vector<Variant>& masterParams, const std::string& detailSql,
                                        const std::string& detailName, std::size_t batchRows,
                                        const std::function<void(DataPacket&)>& take) = 0;
};

}  // namespace qor::platform
