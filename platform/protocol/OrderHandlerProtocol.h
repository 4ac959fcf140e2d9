#pragma once
// Order handling's server operations, IOrderHandlerServer, which the
// take-tickets core runs on beside the box office's: accounting an order of
// order handling through the one settlement and cancelling a booking. The
// answers are the core's result codes, named here once for the server and
// the core alike, so that a refusal names the step that refused.

#include <string>

#include "DataPacket.h"

namespace qor::platform {

// Result codes of accounting and printing; _ResultSaleTicketCoreMsg gives their texts.
inline constexpr int kCoreOk = 0;
inline constexpr int kCoreFailed = 1;           // nothing printed, or a fault without a code of its own
inline constexpr int kCorePartlyPrinted = 2;
inline constexpr int kCoreOrderState = 3;       // not (or no longer) an order that may be taken or cancelled
inline constexpr int kCorePaySum = 4;           // the pay lines do not add up to the receivables
inline constexpr int kCoreCredit = 5;           // no such credit company, or past its credit
inline constexpr int kCoreCeiling = 6;          // past the sale point's money ceiling
inline constexpr int kCoreMemberPay = 7;        // the member's stored value cannot pay it
inline constexpr int kCoreMemberPassword = 8;   // wrong member pay password
inline constexpr int kCoreNotCollected = 9;     // an online pay line the payment component did not collect
inline constexpr int kCoreNoRight = 10;         // the operator may not take or cancel the order
inline constexpr int kCoreNoTicketFace = 11;    // the performance has no ticket face for the section
inline constexpr int kCoreServerFault = 12;     // the payment provider could not be asked; may be tried again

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

}  // namespace qor::platform
