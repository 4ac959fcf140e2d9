#pragma once
// The server operations the take-tickets core runs on, beside the box
// office's: accounting an order of order handling through the one settlement
// and cancelling a booking. The answers are the core's result codes
// (SaleTicketCore.h), so that a refusal names the step that refused.

#include <memory>
#include <string>

#include "DataPacket.h"
#include "ServerConnection.h"

namespace qor::platform {

class IOrderHandlerServer {
public:
    virtual ~IOrderHandlerServer() = default;
    // Accounts an order of the operator's node in state "N", "B" or "R" with
    // `payLines` (PAYMODECODE or PayModeCode, PayMoney, Remark) against its
    // stored RECEIVABLES, all or nothing: the credit line on `creditCompany`,
    // a member-card line charged to the order's member when `memberPassword`
    // is its pay password, the sale point's ceiling. The order becomes "A"
    // with its pay mode and its handler (user, group, time); its seats are
    // then issued one by one with OutputTicket. kCoreOk when accounted.
    virtual int AccountHandledOrder(const std::string& context, const std::string& orderCode,
                                    const std::string& creditCompany, const std::string& memberPassword,
                                    const DataPacket& payLines) = 0;
    // Cancels an order in state "N", "B" or "R" ("C"; a web order "U") and
    // frees its seats in one transaction; kCoreOk when cancelled.
    virtual int CancelHandledOrder(const std::string& context, const std::string& orderCode) = 0;
};

// The process's connection as order handling's server, held for the call;
// ServerError when none is set or it offers no such operations.
std::shared_ptr<IOrderHandlerServer> SharedOrderHandlerServer();

}  // namespace qor::platform
