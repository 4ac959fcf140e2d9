#pragma once
// The box office's business object: one per main form, kept in the global
// TicketOfficeShowImpl. It holds the operator context and the state a sale
// passes from step to step, and every read the box office makes of the
// application server goes through it. Each wrapper creates its client-access
// object for the one call and lets a failure of the call pass to the caller.

#include <memory>
#include <string>
#include <vector>

#include "DataPacket.h"
#include "QORClientDataSet.h"

namespace qor {

class TTicketOfficeShowImpl {
public:
    TTicketOfficeShowImpl();
    ~TTicketOfficeShowImpl();
    TTicketOfficeShowImpl(const TTicketOfficeShowImpl&) = delete;
    TTicketOfficeShowImpl& operator=(const TTicketOfficeShowImpl&) = delete;

    void SetContext(const std::string& text) { ContextText_ = text; }
    void SetOrderCode(const std::string& code) { OrderCode_ = code; }
    void SetBatchCode(const std::string& code) { BatchCode_ = code; }
    void SetSaleClassCodeStr(const std::string& text) { SaleClassCodeStr_ = text; }

    const std::string& ContextText() const { return ContextText_; }
    const std::string& OrderCode() const { return OrderCode_; }
    const std::string& BatchCode() const { return BatchCode_; }
    bool VenueReserveOnly() const { return VenueReserveOnly_; }
    const std::string& SaleClassCodeStr() const { return SaleClassCodeStr_; }
    // name=value lines of the latest eligibility test.
    std::vector<std::string>& SaleClassApplyList() { return *SaleClassApplyList_; }
    TQORClientDataSet& OrderData() { return *OrderData_; }
    TQORClientDataSet& TicketInfoData() { return *TicketInfoData_; }

    // --- reads of the ticket-office access class ----------------------------
    // The seats of one section; the server takes the section before the product.
    platform::DataPacket RefreshSeat(const std::string& SectionCode, const std::string& ProductCode);
    // The sale classes with their nested privilege and level rows, into `dataSet`;
    // `secondDataSet` is not touched.
    void GetSaleClassAndPrivileges(const std::string& ProductCode, platform::TClientDataSet& dataSet,
                                   platform::TClientDataSet& secondDataSet);

    // --- prices, sections, faces --------------------------------------------
    platform::DataPacket GetPrice(const std::string& ProductCode);
    platform::DataPacket GetSection(const std::string& ProductCode, const std::string& SectionCode);
    platform::DataPacket GetTicketFace(const std::string& ProductCode);

    // --- reads through the SQL pipe -----------------------------------------
    // The group's reserve privileges of the performance (ReserveCode used).
    platform::DataPacket GetReservePrivilegeData(const std::string& ProductCode, const std::string& GroupCode);
    // IDENTTYPEID, IDENTTYPENAME, CERTIFICATETYPE into `dataSet`.
    void GetIDTypeBriefData(platform::TClientDataSet& dataSet);
    // The pay modes offered at the box office.
    platform::DataPacket GetPayModeData();

private:
    std::string ContextText_;
    std::string OrderCode_;
    std::string BatchCode_;
    bool VenueReserveOnly_ = false;
    std::string SaleClassCodeStr_;
    std::unique_ptr<std::vector<std::string>> SaleClassApplyList_;
    std::unique_ptr<TQORClientDataSet> OrderData_;
    std::unique_ptr<TQORClientDataSet> TicketInfoData_;
};

// The business object of the open main form; set and cleared by the main form.
extern TTicketOfficeShowImpl* TicketOfficeShowImpl;

}  // namespace qor
