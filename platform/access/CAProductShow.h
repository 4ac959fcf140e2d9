#pragma once
// Client-access class of product management: forwards to the process's
// product server with the arguments in the order the screens pass them.

#include <string>
#include <vector>

#include "DataPacket.h"

namespace qor::platform {

class TCAProductShow {
public:
    TCAProductShow() = default;

    // Nine packets (ProductProtocol.h gives their order).
    std::vector<DataPacket> GetPreData(const std::string& context);
    DataPacket GetProductEx(const std::string& context, const DataPacket& conditions);
    // Product code (8 characters) and order number; empty text on refusal.
    std::string SetProduct(const std::string& context, const DataPacket& delta);
    DataPacket GetDesignatedSponsor(const std::string& context, const std::string& productCode);
    // Above 0 on refusal.
    int SetDesignatedSponsor(const std::string& context, const DataPacket& delta);
};

}  // namespace qor::platform
