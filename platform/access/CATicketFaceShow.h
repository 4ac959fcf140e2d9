#pragma once
// Client-access class of a performance's ticket faces.

#include <string>

#include "DataPacket.h"

namespace qor::platform {

class TCATicketFaceShow {
public:
    TCATicketFaceShow() = default;

    DataPacket GetTicketFace(const std::string& context, const std::string& productCode);
};

}  // namespace qor::platform
