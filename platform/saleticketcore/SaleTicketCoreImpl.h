#pragma once
// The take-tickets core order handling runs on: it accounts an order through
// the server's one settlement, issues each ticket of the order once and
// prints it on the ticket face it is given, and cancels bookings. Every
// refusal is a result code (SaleTicketCore.h); nothing raises to the caller.

#include <memory>

#include "SaleTicketCore.h"

namespace qor::platform {

class TSaleTicketCoreImpl final : public ISaleTicketCore {
public:
    std::string GetTicketStyle(const std::string& context, const std::string& productCode,
                               const std::string& sectionCode, std::string& ticketStyle) override;
    int SaleAccount(const std::string& context, TSaleAccountCondition& condition,
                    const std::string& productOwnerGroup, const std::vector<std::string>& customerLines) override;
    int SaleAccountByPayModes(const std::string& context, TSaleAccountCondition& condition,
                              const std::string& productOwnerGroup, const std::vector<std::string>& customerLines,
                              const DataPacket& payLines) override;
    int PrintTicket(const std::string& context, const std::string& productCode, const std::string& sectionCode,
                    const std::string& ticketStyle, const std::string& saleClassCode, TSeatInfoList& seats,
                    ITicketFace* face, std::string& printTime) override;
    bool CanHandleOrder(const std::string& context, const std::string& productCode) override;
    bool CanCancelOrder(const std::string& context, const std::string& productCode) override;
    void PrepareSeatInfoList(TSeatInfoList& seats, const std::vector<std::string>& seatCodes,
                             const std::string& context, const std::string& productCode,
                             const std::string& saleClassCode, bool isGift) override;
    int CancelForeBook(const std::string& context, const std::string& orderCode) override;
    int RePrintTicket(const std::string& context, const std::string& orderCode, const std::string& productCode,
                      const std::string& sectionCode, const std::string& ticketStyle,
                      const std::string& saleClassCode, TSeatInfoList& seats, ITicketFace* face) override;

    std::string PrintError() const override { return printError_; }

    void SetAfterPrintATicket(TPrintATicketEvent handler) override { afterATicket_ = std::move(handler); }
    void SetAfterPrintTickets(TNotifyEvent handler) override { afterTickets_ = std::move(handler); }
    void SetBeforePrintATicket(TPrintATicketEvent handler) override { beforeATicket_ = std::move(handler); }
    void SetBeforePrintTickets(TNotifyEvent handler) override { beforeTickets_ = std::move(handler); }

private:
    int Account(const std::string& context, const TSaleAccountCondition& condition, const DataPacket& payLines);
    // Issues (unless issued before) and prints every seat of `seats` not yet printed.
    int PrintUnprinted(const std::string& context, const std::string& productCode, const std::string& sectionCode,
                       const std::string& ticketStyle, const std::string& saleClassCode, TSeatInfoList& seats,
                       ITicketFace* face, std::string* printTime);

    TPrintATicketEvent afterATicket_, beforeATicket_;
    TNotifyEvent afterTickets_, beforeTickets_;
    std::string printError_;
};

// A new core, as the package's factory hands it out.
std::shared_ptr<ISaleTicketCore> NewSaleTicketCore();

}  // namespace qor::platform
