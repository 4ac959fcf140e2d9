#pragma once
// The take-tickets core as order handling calls it: fetched afresh before
// each use. It accounts an order booked or paid elsewhere through the
// server's one settlement, issues its tickets once each and prints them on
// the ticket face; it cancels bookings and answers the two permissions per
// performance. Until a core is installed, the fetch answers none.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DataPacket.h"
#include "OrderHandlerProtocol.h"

namespace qor::platform {

class ITicketFace;

// What the take-tickets dialogs hand the core to account one order.
struct TSaleAccountCondition {
    std::string OrderCode, PayModeCode, CreditCompanyCode, ProductOwnerGroup, ProductCode, UserRegType, MemberID,
        IsFeeMember, MemberBalance;
    std::string MemberPassword;  // a secret: never logged or shown
    std::string MemberCardNo, OrderStatus;
    double Receivables = 0;
};

// One seat of a print run, as PrepareSeatInfoList fills it; Printed once the
// printer took its face (the server's seat is "O" then), so that a reprint
// prints only the others.
struct TSaleSeatInfo {
    std::int64_t SeatCode = 0;
    std::string OrderCode, SectionCode, SectionName, FloorName, RowName, SeatNo, PriceLevel, SaleClassCode, TicketCode;
    double Price = 0;
    bool IsGift = false;
    bool Printed = false;
};

class TSeatInfoList {
public:
    std::vector<TSaleSeatInfo> Items;
    int Count() const { return int(Items.size()); }
    void Clear() { Items.clear(); }
    int Unprinted() const;
};
// The one seat list of the process (the same object every call).
TSeatInfoList& pt_SeatInfoList();

using TNotifyEvent = std::function<void()>;
using TPrintATicketEvent = std::function<void(const std::string& text)>;

// Its result codes of accounting and printing (kCoreOk ...) are the server's
// answers too (OrderHandlerProtocol.h).

class ISaleTicketCore {
public:
    virtual ~ISaleTicketCore() = default;

    // The style text of the performance's section, passed on unchanged to the print calls.
    virtual std::string GetTicketStyle(const std::string& context, const std::string& productCode,
                                       const std::string& sectionCode, std::string& ticketStyle) = 0;
    // Accounts the order in its own pay mode (the several-orders run); 0 = accounted.
    virtual int SaleAccount(const std::string& context, TSaleAccountCondition& condition,
                            const std::string& productOwnerGroup, const std::vector<std::string>& customerLines) = 0;
    // The same with the dialog's pay lines (PayModeCode, CName, PayMoney, Remark).
    virtual int SaleAccountByPayModes(const std::string& context, TSaleAccountCondition& condition,
                                      const std::string& productOwnerGroup,
                                      const std::vector<std::string>& customerLines, const DataPacket& payLines) = 0;
    // Issues and prints the tickets of the listed seats: 0 printed, 2 partly, any other value failed.
    virtual int PrintTicket(const std::string& context, const std::string& productCode,
                            const std::string& sectionCode, const std::string& ticketStyle,
                            const std::string& saleClassCode, TSeatInfoList& seats, ITicketFace* face,
                            std::string& printTime) = 0;
    virtual bool CanHandleOrder(const std::string& context, const std::string& productCode) = 0;
    virtual bool CanCancelOrder(const std::string& context, const std::string& productCode) = 0;
    // Fills `seats` for these seat codes of the order's performance.
    virtual void PrepareSeatInfoList(TSeatInfoList& seats, const std::vector<std::string>& seatCodes,
                                     const std::string& context, const std::string& productCode,
                                     const std::string& saleClassCode, bool isGift) = 0;
    // 0 when the booking was cancelled ("C", web orders "U") and its seats freed.
    virtual int CancelForeBook(const std::string& context, const std::string& orderCode) = 0;
    // Prints the seats of the list not yet printed, never issuing a ticket twice.
    // 0 when every seat is printed now, 2 when some are still not, 1 when it failed.
    virtual int RePrintTicket(const std::string& context, const std::string& orderCode,
                              const std::string& productCode, const std::string& sectionCode,
                              const std::string& ticketStyle, const std::string& saleClassCode, TSeatInfoList& seats,
                              ITicketFace* face) = 0;

    // Why the last print run stopped at the printer ("打开打印机…失败！"); empty
    // when the printer took every face it was given.
    virtual std::string PrintError() const { return {}; }

    virtual void SetAfterPrintATicket(TPrintATicketEvent handler) = 0;
    virtual void SetAfterPrintTickets(TNotifyEvent handler) = 0;
    virtual void SetBeforePrintATicket(TPrintATicketEvent handler) = 0;
    virtual void SetBeforePrintTickets(TNotifyEvent handler) = 0;
};

using SaleTicketCoreFactory = std::function<std::shared_ptr<ISaleTicketCore>()>;
void SetSaleTicketCoreFactory(SaleTicketCoreFactory factory);
// A new core from the installed factory, or nullptr.
std::shared_ptr<ISaleTicketCore> _SaleTicketCoreIntf();
// The message of a core's result code.
std::string _ResultSaleTicketCoreMsg(int result);

}  // namespace qor::platform
