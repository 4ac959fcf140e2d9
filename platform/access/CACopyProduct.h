#pragma once
// Client-access class of the copy form: one call per new performance.

#include <string>

#include "DataPacket.h"

namespace qor::platform {

class TCACopyProduct {
public:
    TCACopyProduct() = default;
    // `copy`: one row NAME, HAPPENTIME, SALEBEGINTIME. True when copied.
    bool CopyProduct(const std::string& context, const std::string& productCode, const DataPacket& copy);
};

}  // namespace qor::platform
