#pragma once
// The pipe proxy's master-detail reads on the embedded server,
// IPipeProxyServer: the master statement's rows, each with the detail rows
// bound from its columns, in one read under the pipe's rules and limits.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PipeProxyProtocol.h"
#include "ServerSession.h"

namespace qor::platform {

class PipeProxyService : public IPipeProxyServer {
public:
    explicit PipeProxyService(std::shared_ptr<ServerSession> session) : session_(std::move(session)) {}

    DataPacket GetMasterDetailData(const std::string& context, const std::string& masterSql,
                                   const std::vector<Variant>& masterParams, const std::string& detailSql,
                                   const std::string& detailName) override;
    void GetMasterDetailBatches(const std::string& context, const std::string& masterSql,
                                const std::vector<Variant>& masterParams, const std::string& detailSql,
                                const std::string& detailName, std::size_t batchRows,
                                const std::function<void(DataPacket&)>& take) override;

private:
    // Both master-detail reads: `take` gets packets of at most `batchRows` master rows.
    void ReadMasterDetail(const std::string& context, const std::string& masterSql,
                          const std::vector<Variant>& masterParams, const std::string& detailSql,
                          const std::string& detailName, std::size_t batchRows,
                          const std::function<void(DataPacket&)>& take);

    std::shared_ptr<ServerSession> session_;
};

}  // namespace qor::platform
