#pragma once
// The box office's server operations. The process's connection implements this
// beside IServerConnection (the embedded server does; a networked server would),
// so the one connection set with SetServer serves both.

#include <memory>
#include <string>

#include "DataPacket.h"
#include "ServerConnection.h"

namespace qor::platform {

class ITicketOfficeServer {
public:
    virtual ~ITicketOfficeServer() = default;

    // Seats of one section of a performance (layout of cdsSeat); the section
    // comes before the product.
    virtual DataPacket GetSeat(const std::string& context, const std::string& sectionCode,
                               const std::string& productCode) = 0;
    // The performance's sale classes, each row with nested privilege and level rows.
    virtual DataPacket GetSaleClass(const std::string& context, const std::string& productCode) = 0;
    // The product privileges that apply to the operator of the context, each
    // with the performance's STATUS.
    virtual DataPacket GetProductPrivilege(const std::string& context, const std::string& productCode) = 0;

    // Price levels of the performance (PRICELEVEL, PRICE, TOTALSEATS, PRICEMARK).
    virtual DataPacket GetPrice(const std::string& context, const std::string& productCode) = 0;
    // The section row with nested floors with nested rows; an empty section
    // code gives every section of the performance.
    virtual DataPacket GetSection(const std::string& context, const std::string& productCode,
                                  const std::string& sectionCode) = 0;

    // The performance's ticket faces with nested elements and face sections.
    virtual DataPacket GetTicketFace(const std::string& context, const std::string& productCode) = 0;

    // Venues of the operator's node (PLACECODE, CNAME, ...); `validOnly` leaves out disabled ones.
    virtual DataPacket GetValidPlaceBrief(const std::string& context, bool validOnly) = 0;
    // Product classes (PRODUCTCLASSCODE, CNAME, ...).
    virtual DataPacket GetProductClassBrief(const std::string& context) = 0;
    // Performances matching one row of conditions (FROMDATE, TODATE, PLACECODE,
    // PRODUCTCLASSCODE, TRADESHOW, CITYCODE; an empty value matches any).
    virtual DataPacket SearchProduct(const std::string& context, const DataPacket& conditions) = 0;
};

// The process's connection as the box office's server, held for the call;
// ServerError when none is set or the connection offers no box-office operations.
std::shared_ptr<ITicketOfficeServer> SharedTicketOfficeServer();

}  // namespace qor::platform
