#pragma once
// The box office on the embedded server, ITicketOfficeServer: its reads, seat
// locks into a new order, bookings and settlements, the cart, ticket output
// and the sale ceilings.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ServerSession.h"
#include "TicketOfficeProtocol.h"

namespace qor::platform {

class TicketOfficeService : public ITicketOfficeServer {
public:
    explicit TicketOfficeService(std::shared_ptr<ServerSession> session) : session_(std::move(session)) {}

    // The box office's reads.
    DataPacket GetSeat(const std::string& context, const std::string& sectionCode,
                       const std::string& productCode) override;
    DataPacket GetSaleClass(const std::string& context, const std::string& productCode) override;
    DataPacket GetProductPrivilege(const std::string& context, const std::string& productCode) override;
    DataPacket GetPrice(const std::string& context, const std::string& productCode) override;
    DataPacket GetSection(const std::string& context, const std::string& productCode,
                          const std::string& sectionCode) override;
    DataPacket GetTicketFace(const std::string& context, const std::string& productCode) override;
    DataPacket GetValidPlaceBrief(const std::string& context, bool validOnly) override;
    DataPacket GetProductClassBrief(const std::string& context) override;
    DataPacket SearchProduct(const std::string& context, const DataPacket& conditions) override;

    // The box office's orders (the settlements in OrderSettlement.cpp).
    DataPacket CreateOrderAndBooking(bool isBook, const std::string& context, const std::string& productCode,
                                     const std::string& sectionCode, int seatCount,
                                     const DataPacket& seatDelta) override;
    int SaleAccount(const std::string& context, const std::string& params, const DataPacket& orderData,
                    const DataPacket& groupMoneyData, const DataPacket& payModeMoneyData) override;
    bool SaveFreeBookInfo(const std::string& context, const std::string& action, const std::string& saleSort,
                          const std::string& orderCode, const DataPacket& orderData) override;
    bool ISAccountFail(const std::string& context, const std::string& orderCode) override;
    bool ReleaseSeat(const std::string& context, const std::string& orderCode) override;
    DataPacket CreateOrderByBatch(const std::string& batchCode, const std::string& context,
                                  const std::string& productCode, const std::string& sectionCode, int seatCount,
                                  const DataPacket& seatDelta) override;
    bool ReleaseBatch(const std::string& context, const std::string& batchCode) override;
    int BatchAccount(const std::string& context, const std::string& params, const std::string& batchCode,
                     const DataPacket& cartList, const DataPacket& groupMoneyData,
                     const DataPacket& payLines) override;
    DataPacket GetSaleClassByBatch(const std::string& context, const std::string& productCode,
                                   const std::string& saleClassCode) override;
    DataPacket GetSeatByBatch(const std::string& context, const std::string& orderCode) override;
    DataPacket OutputTicket(const std::string& context, std::int64_t seatCode, const std::string& kind,
                            const std::string& isGift, const std::string& saleClassCode,
                            const std::string& productCode) override;
    DataPacket GetTicketInfo(const std::string& context, const std::string& orderCode, std::int64_t seatCode) override;
    bool TicketPrinted(const std::string& context, const std::string& orderCode, std::int64_t seatCode) override;
    bool TicketPrintFailed(const std::string& context, const std::string& orderCode, std::int64_t seatCode) override;
    bool RenewTicketPrintClaim(const std::string& context, const std::string& orderCode,
                               std::int64_t seatCode) override;
    std::string TicketPrintingElsewhere(const std::string& context, std::int64_t seatCode,
                                        const std::string& productCode) override;

    // The sale ceilings (SaleCeilings.cpp).
    int CheckSaleTicketNum(const std::string& context, int seatCount, const std::string& productCode) override;
    DataPacket QueryGroupMaxSaleMoney(const std::string& context, const std::string& fieldNames,
                                      const std::string& conditions) override;
    bool CheckGroupSaleMoney(const std::string& nodeCode, const std::string& groupCode, const std::string& context,
                             double money) override;

private:
    // Order creation inside the caller's write transaction: sweeps stale holds
    // now and then, locks `seats` (only when every one is free) into a new open
    // order and answers it as the box office reads it; nothing when a seat was
    // gone. The caller rolls back then, and ends the transaction with
    // OrderCreationEnded.
    std::optional<DataPacket> LockNewOrder(const BoxOfficeOperator& op, bool isBook, const std::string& productCode,
                                           const std::string& sectionCode, int seatCount,
                                           const std::vector<std::int64_t>& seats);
    void OrderCreationEnded(bool committed);

    std::shared_ptr<ServerSession> session_;
    SqliteDatabase& db_ = session_->Db();
    std::string sweptNode_;  // the latest sweep order creation ran, and when
    DateTime sweptAt_{};
};

}  // namespace qor::platform
