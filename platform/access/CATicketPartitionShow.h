#pragma once
// Client-access class of a performance's price levels and sections.

#include <string>

#include "DataPacket.h"

namespace qor::platform {

class TCATicketPartitionShow {
public:
    TCATicketPartitionShow() = default;

    DataPacket GetPrice(const std::string& context, const std::string& productCode);
    // An empty section code gives every section of the performance.
    DataPacket GetSection(const std::string& context, const std::string& productCode, const std::string& sectionCode);
};

}  // namespace qor::platform
