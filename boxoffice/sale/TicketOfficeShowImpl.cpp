#include "TicketOfficeShowImpl.h"

#include "CADBPipe.h"
#include "CATicketFaceShow.h"
#include "CATicketOffice.h"
#include "CATicketPartitionShow.h"
#include "GroupMaxSaleMoney.h"
#include "MaxSaleTicketNum.h"
#include "QORContext.h"
#include "QORDialog.h"
#include "StringUtils.h"

namespace qor {

using platform::DataPacket;
using platform::TClientDataSet;

namespace {

// Settlement results and what the clerk is told; 1 is success and any code
// not listed has no text.
constexpr std::pair<int, const char*> kSaleAccountErrors[] = {
    {0, "SaleAccount Failed."},
    {2, "SaleAccount QORReport Update error."},
    {3, "SaleAccount QORClient Update error."},
    {4, "SaleAccount QOROrder Update error."},
    {5, "SaleAccount QORAccount Update Error."},
    {6, "SaleAccount QORDiscount Update Error."},
    {7, kMaxSaleMoneyText},
    {8, "SaleAccount QORCreditCompony Update Error."},
    {9, "SaleAccount QORCreditLog Update Error."},
    {10, "SaleAccount MemberPay Failed."},
    {11, "SaleAccount MemberPay Communicate Timeout."},
    {14, "密码错误."},
    {15, "服务器异常,请重新购买."},
};

// The columns asked of the money ceiling, in this order.
const std::vector<std::string> kGroupMoneyFields = {
    "NodeCode",       "GroupCode",      "GroupName",  "MaxSaleMoney", "ActualSaleMoney", "CreateUser",
    "CreateUserName", "CreateTime",     "GroupOwnerCode", "CreateGroup", "CreateGroupName",
};

}  // namespace

std::string SaleAccountErrorText(int result) {
    for (const auto& [code, text] : kSaleAccountErrors)
        if (code == result) return text;
    return {};
}

TTicketOfficeShowImpl* TicketOfficeShowImpl = nullptr;

TTicketOfficeShowImpl::TTicketOfficeShowImpl() {
    OrderData_ = std::make_unique<TQORClientDataSet>("OrderData");
    SaleClassApplyList_ = std::make_unique<std::vector<std::string>>();
    TicketInfoData_ = std::make_unique<TQORClientDataSet>("TicketInfoData");
    GroupMaxSaleMoney_ = std::make_shared<platform::TGroupMaxSaleMoney>();
}

TTicketOfficeShowImpl::~TTicketOfficeShowImpl() {
    OrderData_.reset();
    SaleClassApplyList_.reset();
    TicketInfoData_.reset();
    GroupMaxSaleMoney_.reset();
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

// --- before the order exists -------------------------------------------------

bool TTicketOfficeShowImpl::MoreThanMaxSaleNum(int SeatCount, const std::string& ProductCode) {
    std::unique_ptr<platform::IMaxSaleTicketNum> ceiling = std::make_unique<platform::TMaxSaleTicketNum>();
    const int answer = ceiling->CheckSaleTicketNum(ContextText_, SeatCount, ProductCode);
    if (answer > 0) return false;
    platform::ShowPromptMessage("每次票张销售数量不能超过" + std::to_string(answer < 0 ? -answer : answer) + "张！",
                                platform::kCaptionPrompt);
    return true;
}

int TTicketOfficeShowImpl::ComfirmPlaceReserve(const DataPacket& SeatDelta) {
    VenueReserveOnly_ = false;
    TClientDataSet seats("SeatDelta");
    seats.SetData(SeatDelta);
    // Seats without a kind do not count.
    seats.SetFilter(" Kind <> ''");
    seats.SetFiltered(true);
    seats.First();
    if (seats.Eof()) return 0;
    auto kind = [&seats] { return seats.FieldByName("Kind").AsString(); };
    if (kind() == "C") {
        for (; !seats.Eof(); seats.Next())
            if (kind() != "C") return 2;
        VenueReserveOnly_ = true;
        return 1;
    }
    for (; !seats.Eof(); seats.Next())
        if (kind() == "C") return 2;
    return 0;
}

bool TTicketOfficeShowImpl::CreateOrderAndBooking(bool IsBook, const std::string& ProductCode,
                                                  const std::string& SectionCode, int SeatCount,
                                                  const DataPacket& SeatDelta) {
    platform::TCATicketOffice office;
    OrderData_->SetData(
        office.CreateOrderAndBooking(IsBook, ContextText_, ProductCode, SectionCode, SeatCount, SeatDelta));
    if (OrderData_->IsEmpty()) return false;
    OrderData_->First();
    OrderData_->Edit();
    OrderData_->FieldByName("ISPlaceReserve").SetAsString(VenueReserveOnly_ ? "Y" : "N");
    OrderData_->Post();
    OrderCode_ = OrderData_->FieldByName("OrderCode").AsString();
    return true;
}

// --- sale point's money ceiling ------------------------------------------------

bool TTicketOfficeShowImpl::CheckMaxSaleMoney(double Money, TClientDataSet& GroupMoneyData,
                                              const std::string& ProductOwnerGroup, const std::string& SaleGroup,
                                              const std::string& ProductCode, bool& NeedAddGroupMoney) {
    bool result = true;
    NeedAddGroupMoney = true;
    GetGroupMaxSaleMoney(GroupMoneyData, ProductOwnerGroup, SaleGroup);
    if (!NeedAddGroupMaxSaleMoney(ProductCode)) {
        NeedAddGroupMoney = false;
        return true;
    }
    if (GroupMoneyData.Active() && !GroupMoneyData.IsEmpty()) {
        TQORContext context;
        context.SetAsString(ContextText_);
        result = GroupMaxSaleMoney_->CheckGroupSaleMoney(context.LoginNodeCode(), ProductOwnerGroup, ContextText_,
                                                         Money);
    }
    if (!result) platform::ShowPromptMessage(kMaxSaleMoneyText, platform::kCaptionPrompt);
    return result;
}

bool TTicketOfficeShowImpl::NeedAddGroupMaxSaleMoney(const std::string& ProductCode) {
    TQORContext context;
    context.SetAsString(ContextText_);
    platform::TCADBPipe pipe;
    TClientDataSet rows("ProductSet");
    rows.SetData(pipe.GetData(ContextText_,
                              "SELECT * FROM QOR_GROUPMAXSALEMONY_PRODUCTSET "
                              "WHERE NodeCode = ? AND ProductCode = ? AND GroupCode = ?",
                              {context.LoginNodeCode(), ProductCode, context.LoginGroupCode()}));
    if (rows.IsEmpty()) return true;
    rows.First();
    const platform::TField* style = rows.FindField("Style");
    return !(style && style->AsString() == "2");
}

void TTicketOfficeShowImpl::GetGroupMaxSaleMoney(TClientDataSet& GroupMoneyData,
                                                 const std::string& ProductOwnerGroup,
                                                 const std::string& SaleGroup) {
    if (GroupMoneyData.Active()) GroupMoneyData.Close();
    TQORContext context;
    context.SetAsString(ContextText_);
    const std::string fields = JoinLines(kGroupMoneyFields);
    auto conditions = [&context](const std::string& createGroup) {
        return JoinLines({"NodeCode='" + context.LoginNodeCode() + "'", "GroupCode='" + context.LoginGroupCode() + "'",
                          "CreateGroup='" + createGroup + "'"});
    };
    GroupMaxSaleMoney_->QueryGroupMaxSaleMoney(fields, conditions(SaleGroup), ContextText_, GroupMoneyData);
    if (!GroupMoneyData.Active() || GroupMoneyData.IsEmpty())
        GroupMaxSaleMoney_->QueryGroupMaxSaleMoney(fields, conditions(ProductOwnerGroup), ContextText_,
                                                   GroupMoneyData);
}

void TTicketOfficeShowImpl::AccountGroupActualSaleMoney(double Money, TClientDataSet& GroupMoneyData,
                                                        bool NeedAddGroupMoney) {
    if (!NeedAddGroupMoney || !GroupMoneyData.Active() || GroupMoneyData.IsEmpty()) return;
    platform::TField& actual = GroupMoneyData.FieldByName("ActualSaleMoney");
    GroupMoneyData.Edit();
    actual.SetAsFloat(actual.AsFloat() + Money);
    GroupMoneyData.Post();
}

// --- settlement and tickets -------------------------------------------------------

bool TTicketOfficeShowImpl::Account(bool IsNeedCharge, const std::string& Action, const std::string& SaleSort,
                                    const std::string& orderCode, const std::string& CreditCompany,
                                    const std::string& ConnectJexByDB, const std::string& CardNo,
                                    const std::string& PassWord, const DataPacket& orderData,
                                    const DataPacket& groupMoneyData, const DataPacket& payModeMoneyData) {
    const std::string params = JoinLines({
        "Action=" + (Action.empty() ? std::string("1") : Action),
        "SaleSort=" + (SaleSort.empty() ? std::string("01") : SaleSort),
        "OrderCode=" + orderCode,
        "CreditCompany=" + CreditCompany,
        std::string("IsNeedCharge=") + (IsNeedCharge ? "True" : "False"),
        "ConnectJexByDB=" + ConnectJexByDB,
        "CardNo=" + CardNo,
        "PassWord=" + PassWord,
    });
    platform::TCATicketOffice office;
    const int result = office.SaleAccount(ContextText_, params, orderData, groupMoneyData, payModeMoneyData);
    if (result == 1) return true;
    platform::ShowErrorMessage(SaleAccountErrorText(result), platform::kCaptionError);
    return false;
}

bool TTicketOfficeShowImpl::AccountFail(const std::string& orderCode) {
    platform::TCATicketOffice office;
    return office.ISAccountFail(ContextText_, orderCode);
}

bool TTicketOfficeShowImpl::ReleaseSeat(const std::string& orderCode) {
    platform::TCATicketOffice office;
    return office.ReleaseSeat(ContextText_, orderCode);
}

DataPacket TTicketOfficeShowImpl::OutputTicket(std::int64_t SeatCode, const std::string& Kind,
                                               const std::string& IsGift, const std::string& SaleClassCode,
                                               const std::string& ProductCode) {
    platform::TCATicketOffice office;
    return office.OutputTicket(ContextText_, SeatCode, Kind, IsGift, SaleClassCode, ProductCode);
}

bool TTicketOfficeShowImpl::OutputTicketFail(const std::string& orderCode, std::int64_t SeatCode) {
    platform::TCATicketOffice office;
    TicketInfoData_->SetData(office.GetTicketInfo(ContextText_, orderCode, SeatCode));
    return TicketInfoData_->IsEmpty();
}

}  // namespace qor
