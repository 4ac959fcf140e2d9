#pragma once
// Client-access class of the performance search.

#include <string>

#include "DataPacket.h"

namespace qor::platform {

class TCASaleSearchShow {
public:
    TCASaleSearchShow() = default;

    DataPacket GetValidPlaceBrief(const std::string& context, bool validOnly);
    DataPacket GetProductClassBrief(const std::string& context);
    // `conditions`: one row with FROMDATE, TODATE, PLACECODE, PRODUCTCLASSCODE,
    // TRADESHOW, CITYCODE; an empty value matches any.
    DataPacket SearchProduct(const std::string& context, const DataPacket& conditions);
};

}  // namespace qor::platform
