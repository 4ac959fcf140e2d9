#pragma once
// Client-access class of the box office's seat, sale-class and privilege
// reads; forwards to the process's server connection.

#include <string>

#include "DataPacket.h"

namespace qor::platform {

class TCATicketOffice {
public:
    TCATicketOffice() = default;

    // The section comes before the product.
    DataPacket GetSeat(const std::string& context, const std::string& sectionCode, const std::string& productCode);
    DataPacket GetSaleClass(const std::string& context, const std::string& productCode);
    DataPacket GetProductPrivilege(const std::string& context, const std::string& productCode);
};

}  // namespace qor::platform
