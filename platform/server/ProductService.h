#pragma once
// Product management on the embedded server, IProductServer: the product
// screen's lookups and list, storing performances and their designated
// sponsors, copying a performance and the lifecycle of its status.

#include <memory>
#include <string>
#include <vector>

#include "ProductProtocol.h"
#include "ServerSession.h"

namespace qor::platform {

class ProductService : public IProductServer {
public:
    explicit ProductService(std::shared_ptr<ServerSession> session) : session_(std::move(session)) {}

    std::vector<DataPacket> GetPreData(const std::string& context) override;
    DataPacket GetProductEx(const std::string& context, const DataPacket& conditions) override;
    std::string SetProduct(const std::string& context, const DataPacket& delta) override;
    DataPacket GetDesignatedSponsor(const std::string& context, const std::string& productCode) override;
    int SetDesignatedSponsor(const std::string& context, const DataPacket& delta) override;
    bool CopyProduct(const std::string& context, const std::string& productCode, const DataPacket& copy) override;
    int ChangeProductStatus(const std::string& context, TProductStatusStep step,
                            const std::string& productCode) override;
    DataPacket GetProductOperators(const std::string& context, const std::string& role) override;

private:
    std::shared_ptr<ServerSession> session_;
    SqliteDatabase& db_ = session_->Db();
};

}  // namespace qor::platform
