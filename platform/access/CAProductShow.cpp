/*
 * Each product-screen call, TCACopyProduct's single copy call included, resolves the shared
 * connection as an IProductServer and forwards its arguments unchanged. Both access classes
 * therefore fail the same way when the connection offers no product operations.
 */
#include "CAProductShow.h"

#include "CACopyProduct.h"
#include "ProductServer.h"

namespace qor::platform {

std::shared_ptr<IProductServer> SharedProductServer() {
    // The connection is looked up on every call rather than cached. When it is not a product
    // server, the cast gives null and ServerError is thrown instead.
    auto server = std::dynamic_pointer_cast<IProductServer>(SharedServer());
    if (!server) throw ServerError("the application server offers no product operations");
    return server;
}

std::vector<DataPacket> TCAProductShow::GetPreData(const std::string& context) {
    return SharedProductServer()->GetPreData(context);
}

DataPacket TCAProductShow::GetProductEx(const std::string& context, const DataPacket& conditions) {
    return SharedProductServer()->GetProductEx(context, conditions);
}

std::string TCAProductShow::SetProduct(const std::string& context, const DataPacket& delta) {
    return SharedProductServer()->SetProduct(context, delta);
}

DataPacket TCAProductShow::GetDesignatedSponsor(const std::string& context, const std::string& productCode) {
    return SharedProductServer()->GetDesignatedSponsor(context, productCode);
}

int TCAProductShow::SetDesignatedSponsor(const std::string& context, const DataPacket& delta) {
    return SharedProductServer()->SetDesignatedSponsor(context, delta);
}

bool TCACopyProduct::CopyProduct(const std::string& context, const std::string& productCode, const DataPacket& copy) {
    return SharedProductServer()->CopyProduct(context, productCode, copy);
}

}  // namespace qor::platform
