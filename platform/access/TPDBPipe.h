#pragma once
// The remote pipe proxy: master-detail reads in one server call. Made on the
// kernel's remote-object connection ORB(), which here is the process's
// server connection.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DataPacket.h"
#include "PipeProxyProtocol.h"
#include "ServerConnection.h"

namespace qor::platform {

// The kernel's remote-object connection.
using TzqORB = std::shared_ptr<IServerConnection>;
TzqORB ORB();

class TTPDBPipe {
public:
    explicit TTPDBPipe(TzqORB orb);

    DataPacket GetMasterDetailData(const std::string& context, const std::string& masterSql,
                                   const std::vector<Variant>& masterParams, const std::string& detailSql,
                                   const std::string& detailName);
    void GetMasterDetailBatches(const std::string& context, const std::string& masterSql,
                                const std::vector<Variant>& masterParams, const std::string& detailSql,
                                const std::string& detailName, std::size_t batchRows,
                                const std::function<void(DataPacket&)>& take);
    DataPacket GetData(const std::string& context, const std::string& sql, const std::vector<Variant>& params = {});

private:
    TzqORB orb_;
};

}  // namespace qor::platform
