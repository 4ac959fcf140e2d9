#include "TicketOfficeShowImpl.h"

#include "CADBPipe.h"
#include "CATicketFaceShow.h"
#include "CATicketOffice.h"
#include "CATicketPartitionShow.h"

namespace qor {

using platform::DataPacket;

TTicketOfficeShowImpl* TicketOfficeShowImpl = nullptr;

TTicketOfficeShowImpl::TTicketOfficeShowImpl() {
    OrderData_ = std::make_unique<TQORClientDataSet>("OrderData");
    SaleClassApplyList_ = std::make_unique<std::vector<std::string>>();
    TicketInfoData_ = std::make_unique<TQORClientDataSet>("TicketInfoData");
}

TTicketOfficeShowImpl::~TTicketOfficeShowImpl() {
    OrderData_.reset();
    SaleClassApplyList_.reset();
    TicketInfoData_.reset();
}

DataPacket TTicketOfficeShowImpl::RefreshSeat(const std::string& SectionCode, const std::string& ProductCode) {
    platform::TCATicketOffice office;
    return office.GetSeat(ContextText_, SectionCode, ProductCode);
}

void TTicketOfficeShowImpl::GetSaleClassAndPrivileges(const std::string& ProductCode,
                                                      platform::TClientDataSet& dataSet,
                                                      platform::TClientDataSet& /*secondDataSet*/) {
    platform::TCATicketOffice office;
    dataSet.SetData(office.GetSaleClass(ContextText_, ProductCode));
}

DataPacket TTicketOfficeShowImpl::GetPrice(const std::string& ProductCode) {
    platform::TCATicketPartitionShow partition;
    return partition.GetPrice(ContextText_, ProductCode);
}

DataPacket TTicketOfficeShowImpl::GetSection(const std::string& ProductCode, const std::string& SectionCode) {
    platform::TCATicketPartitionShow partition;
    return partition.GetSection(ContextText_, ProductCode, SectionCode);
}

DataPacket TTicketOfficeShowImpl::GetTicketFace(const std::string& ProductCode) {
    platform::TCATicketFaceShow face;
    return face.GetTicketFace(ContextText_, ProductCode);
}

DataPacket TTicketOfficeShowImpl::GetReservePrivilegeData(const std::string& ProductCode,
                                                          const std::string& GroupCode) {
    platform::TCADBPipe pipe;
    return pipe.GetData(ContextText_,
                        "SELECT * FROM qor_reserve_privilege "
                        "WHERE ProductCode = ? AND ObjectCode = ? AND PrivilegeType = 'S'",
                        {ProductCode, GroupCode});
}

void TTicketOfficeShowImpl::GetIDTypeBriefData(platform::TClientDataSet& dataSet) {
    platform::TCADBPipe pipe;
    dataSet.SetData(
        pipe.GetData(ContextText_, "SELECT IDENTTYPEID, IDENTTYPENAME, CERTIFICATETYPE FROM QOR_MEMBER_IDENTTYPE"));
}

DataPacket TTicketOfficeShowImpl::GetPayModeData() {
    platform::TCADBPipe pipe;
    return pipe.GetData(ContextText_,
                        "SELECT d.PayModeCode, d.IsPrintNote, p.CName, p.EName, p.DisPlay "
                        "FROM QOR_PAYMODE_DISPLAY d JOIN QOR_PAYMODE p ON p.PayModeCode = d.PayModeCode "
                        "WHERE d.ACTIONMODULE = '01'");
}

}  // namespace qor
