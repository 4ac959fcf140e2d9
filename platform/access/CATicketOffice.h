#pragma once
// Client-access class of the box office's seats, sale classes, orders,
// settlement and tickets; forwards to the process's server connection.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "DataPacket.h"
#include "TicketOfficeProtocol.h"

namespace qor::platform {

// How often a till renews its claim while a print runs: well within the claim's length.
inline constexpr std::chrono::milliseconds kTicketPrintClaimRenewal{kTicketPrintClaimMinutes * 60 * 1000 / 4};

class TCATicketOffice {
public:
    TCATicketOffice() = default;

    // The section comes before the product.
    DataPacket GetSeat(const std::string& context, const std::string& sectionCode, const std::string& productCode);
    DataPacket GetSaleClass(const std::string& context, const std::string& productCode);
    DataPacket GetProductPrivilege(const std::string& context, const std::string& productCode);

    // The booking flag comes before the context. The answer is the new order,
    // with no row when a seat of the delta was taken meanwhile.
    DataPacket CreateOrderAndBooking(bool isBook, const std::string& context, const std::string& productCode,
                                     const std::string& sectionCode, int seatCount, const DataPacket& seatDelta);
    // 1 = accounted; any other code says what refused.
    int SaleAccount(const std::string& context, const std::string& params, const DataPacket& orderData,
                    const DataPacket& groupMoneyData, const DataPacket& payModeMoneyData);
    // True when the order was stored as a booking.
    bool SaveFreeBookInfo(const std::string& context, const std::string& action, const std::string& saleSort,
                          const std::string& orderCode, const DataPacket& orderData);
    bool ISAccountFail(const std::string& context, const std::string& orderCode);
    bool ReleaseSeat(const std::string& context, const std::string& orderCode);
    // The cart code comes before the context; "" opens a new cart, whose code
    // the reply row's BATCHCODE carries. No row when a seat was taken meanwhile.
    DataPacket CreateOrderByBatch(const std::string& batchCode, const std::string& context,
                                  const std::string& productCode, const std::string& sectionCode, int seatCount,
                                  const DataPacket& seatDelta);
    // True when every order of the cart was released.
    bool ReleaseBatch(const std::string& context, const std::string& batchCode);
    int BatchAccount(const std::string& context, const std::string& params, const std::string& batchCode,
                     const DataPacket& cartList, const DataPacket& groupMoneyData, const DataPacket& payLines);
    DataPacket GetSaleClassByBatch(const std::string& context, const std::string& productCode,
                                   const std::string& saleClassCode);
    DataPacket GetSeatByBatch(const std::string& context, const std::string& orderCode);
    DataPacket OutputTicket(const std::string& context, std::int64_t seatCode, const std::string& kind,
                            const std::string& isGift, const std::string& saleClassCode,
                            const std::string& productCode);
    DataPacket GetTicketInfo(const std::string& context, const std::string& orderCode, std::int64_t seatCode);
    bool TicketPrinted(const std::string& context, const std::string& orderCode, std::int64_t seatCode);
    bool TicketPrintFailed(const std::string& context, const std::string& orderCode, std::int64_t seatCode);
    std::string TicketPrintingElsewhere(const std::string& context, std::int64_t seatCode,
                                        const std::string& productCode);
    bool RenewTicketPrintClaim(const std::string& context, const std::string& orderCode, std::int64_t seatCode);
    // Runs `print` for the seat's issued ticket, renewing the claim on its
    // print every `renewEvery` while it runs; when it throws, the claim is
    // given back before the error goes on.
    void PrintIssuedTicket(const std::string& context, const std::string& orderCode, std::int64_t seatCode,
                           const std::function<void()>& print,
                           std::chrono::milliseconds renewEvery = kTicketPrintClaimRenewal);
};

// What a road says of a seat it left because another till prints its ticket.
std::string TicketPrintingElsewhereText(const std::string& seat);

}  // namespace qor::platform
