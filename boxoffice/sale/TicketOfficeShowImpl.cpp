#include "TicketOfficeShowImpl.h"

#include "CADBPipe.h"
#include "CATicketFaceShow.h"
#include "CATicketOffice.h"
#include "CATicketPartitionShow.h"
#include "GroupMaxSaleMoney.h"
#include "MaxSaleTicketNum.h"
#include "PolicyCalculate.h"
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

TQORContext TTicketOfficeShowImpl::Context() const {
    TQORContext context;
    context.SetAsString(ContextText_);
    return context;
}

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
        const TQORContext context = Context();
        result = GroupMaxSaleMoney_->CheckGroupSaleMoney(context.LoginNodeCode(), ProductOwnerGroup, ContextText_,
                                                         Money);
    }
    if (!result) platform::ShowPromptMessage(kMaxSaleMoneyText, platform::kCaptionPrompt);
    return result;
}

bool TTicketOfficeShowImpl::NeedAddGroupMaxSaleMoney(const std::string& ProductCode) {
    const TQORContext context = Context();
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
    const TQORContext context = Context();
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

// --- policy windows, settlement check and switches --------------------------------

DataPacket TTicketOfficeShowImpl::GetSalePolicies(const std::string& ProductCode) {
    const TQORContext context = Context();
    platform::TCADBPipe pipe;
    // Times are the server's local "yyyy-mm-dd hh:nn:ss" text, so its own clock decides.
    return pipe.GetData(ContextText_,
                        "SELECT s.SaleClassCode, s.CName AS SaleClassName, s.SortCode, s.TicketNum, s.IsSuite, "
                        "l.PriceLevel, l.TotalPrices, l.GiftNum, l.Discount, p.Price "
                        "FROM QOR_SALECLASS s "
                        "JOIN QOR_SALECLASSLEVEL l ON l.NodeCode = s.NodeCode AND l.ProductCode = s.ProductCode "
                        "AND l.SaleClassCode = s.SaleClassCode "
                        "JOIN QOR_PRICE_SHOW p ON p.ProductCode = l.ProductCode AND p.NodeCode = l.NodeCode "
                        "AND p.PriceLevel = l.PriceLevel "
                        "WHERE s.NodeCode = ? AND s.ProductCode = ? AND s.SortCode = '01' AND p.Price <> 0 "
                        "AND s.ISSUITE = 'Y' AND s.applytime <= datetime('now', 'localtime') "
                        "AND s.endtime >= datetime('now', 'localtime') "
                        "ORDER BY s.SaleClassCode, l.PriceLevel",
                        {context.LoginNodeCode(), ProductCode});
}

DataPacket TTicketOfficeShowImpl::GetProductChild(const std::string& ProductCode) {
    platform::TCADBPipe pipe;
    return pipe.GetData(ContextText_,
                        "SELECT p.CHILDCODE, c.DESCRIPTION FROM QOR_PRODUCT p "
                        "LEFT JOIN QOR_PRODUCT_CHILD c ON c.CHILDCODE = p.CHILDCODE WHERE p.PRODUCTCODE = ?",
                        {ProductCode});
}

bool TTicketOfficeShowImpl::CanSaleAccount(const std::string& OrderCode, int SeatCount) {
    platform::TCADBPipe pipe;
    TClientDataSet order("OrderStatus");
    order.SetData(pipe.GetData(ContextText_, "SELECT OrderStatus, SeatCount FROM QOR_ORDER_SHOW WHERE OrderCode = ?",
                               {OrderCode}));
    order.First();
    // Without a row both fields read empty: the count is 0.
    const int serverCount = order.IsEmpty() ? 0 : order.FieldByName("SeatCount").AsInteger();
    const std::string status = order.IsEmpty() ? std::string() : order.FieldByName("OrderStatus").AsString();
    return serverCount == SeatCount && status != "C";
}

DataPacket TTicketOfficeShowImpl::GetCreditCompanyInfo(const std::string& NodeCode, const std::string& OwnerCode) {
    platform::TCADBPipe pipe;
    return pipe.GetData(ContextText_,
                        "SELECT * FROM QOR_CREDIT_COMPONY WHERE NodeCode = ? AND ISVALID = 'Y' AND OwnerCode = ? "
                        "ORDER BY COMPONY_NAME",
                        {NodeCode, OwnerCode});
}

DataPacket TTicketOfficeShowImpl::GetCountDown() {
    platform::TCADBPipe pipe;
    return pipe.GetData(ContextText_, "SELECT ISVALID FROM QOR_SYSINFO_SHOW WHERE CUSTOMMODULE = ?", {"COUNT_DOWN"});
}

std::string TTicketOfficeShowImpl::GetOrderVaildDay() {
    std::string result = "N";
    try {
        platform::TCADBPipe pipe;
        TClientDataSet rows("OrderValidDay");
        rows.SetData(
            pipe.GetData(ContextText_, "SELECT ISVALID FROM QOR_SYSINFO_SHOW WHERE CUSTOMMODULE = ?", {"ORDER_VALID_DAY"}));
        rows.First();
        if (!rows.IsEmpty()) result = rows.Fields(0).AsString();
    } catch (const std::exception&) {
        // The switch is optional: a failed read keeps the default.
    }
    return result;
}

// --- sale policies and price calculation ------------------------------------

bool TTicketOfficeShowImpl::PolicyCalculate(TClientDataSet& OrderSet, TClientDataSet& DiscountSet,
                                            TClientDataSet& AccountSet, TClientDataSet& SeatSet,
                                            const std::string& SaleClassCode, const std::string& PayLineFlag,
                                            int PriceSort, std::string& SaleSort, std::string& Action,
                                            std::string& ChosenSaleClassCode, bool& IsGift,
                                            TClientDataSet& SaleClassSet, TClientDataSet& LevelSet) {
    return qor::PolicyCalculate(OrderSet, DiscountSet, AccountSet, SeatSet, SaleClassCode, PayLineFlag, PriceSort,
                                SaleSort, Action, ChosenSaleClassCode, IsGift, SaleClassSet, LevelSet);
}

bool TTicketOfficeShowImpl::TotalPriceCal(TClientDataSet& OrderSet, TClientDataSet& DiscountSet,
                                          TClientDataSet& AccountSet, const std::string& PayLineFlag, int PriceSort,
                                          TClientDataSet& SaleClassSet, TClientDataSet& LevelSet) {
    return qor::TotalPriceCal(OrderSet, DiscountSet, AccountSet, PayLineFlag, PriceSort, SaleClassSet, LevelSet);
}

bool TTicketOfficeShowImpl::GiftNumCal(TClientDataSet& OrderSet, TClientDataSet& DiscountSet,
                                       TClientDataSet& AccountSet, TClientDataSet& SeatSet,
                                       const std::string& PayLineFlag, TClientDataSet& SaleClassSet,
                                       TClientDataSet& LevelSet) {
    return qor::GiftNumCal(OrderSet, DiscountSet, AccountSet, SeatSet, PayLineFlag, SaleClassSet, LevelSet);
}

bool TTicketOfficeShowImpl::DiscountCal(TClientDataSet& OrderSet, TClientDataSet& DiscountSet,
                                        TClientDataSet& AccountSet, TClientDataSet& SeatSet,
                                        const std::string& PayLineFlag, int PriceSort, TClientDataSet& SaleClassSet,
                                        TClientDataSet& LevelSet) {
    return qor::DiscountCal(OrderSet, DiscountSet, AccountSet, SeatSet, PayLineFlag, PriceSort, SaleClassSet,
                            LevelSet);
}

bool TTicketOfficeShowImpl::PolicyCalculateByEdit(TClientDataSet& OrderSet, TClientDataSet& DiscountSet,
                                                  TClientDataSet& AccountSet, const std::string& SaleClassCode,
                                                  int PriceSort, TClientDataSet& SaleClassSet,
                                                  TClientDataSet& LevelSet) {
    return qor::PolicyCalculateByEdit(OrderSet, DiscountSet, AccountSet, SaleClassCode, PriceSort, SaleClassSet,
                                      LevelSet);
}

bool TTicketOfficeShowImpl::TotalPriceCalByEdit(TClientDataSet& OrderSet, TClientDataSet& DiscountSet,
                                                TClientDataSet& AccountSet, int PriceSort,
                                                TClientDataSet& SaleClassSet, TClientDataSet& LevelSet) {
    return qor::TotalPriceCalByEdit(OrderSet, DiscountSet, AccountSet, PriceSort, SaleClassSet, LevelSet);
}

bool TTicketOfficeShowImpl::GiftNumCalByEdit(TClientDataSet& OrderSet, TClientDataSet& DiscountSet,
                                             TClientDataSet& AccountSet, TClientDataSet& SaleClassSet,
                                             TClientDataSet& LevelSet) {
    return qor::GiftNumCalByEdit(OrderSet, DiscountSet, AccountSet, SaleClassSet, LevelSet);
}

bool TTicketOfficeShowImpl::DiscountCalByEdit(TClientDataSet& OrderSet, TClientDataSet& DiscountSet,
                                              TClientDataSet& AccountSet, int PriceSort,
                                              TClientDataSet& SaleClassSet, TClientDataSet& LevelSet) {
    return qor::DiscountCalByEdit(OrderSet, DiscountSet, AccountSet, PriceSort, SaleClassSet, LevelSet);
}

bool TTicketOfficeShowImpl::PolicyCalculateByBatch(TClientDataSet& DiscountSet, TClientDataSet& AccountSet,
                                                   TClientDataSet& SeatSet, TClientDataSet& SaleClassSet,
                                                   TClientDataSet& LevelSet) {
    return qor::PolicyCalculateByBatch(DiscountSet, AccountSet, SeatSet, SaleClassSet, LevelSet);
}

bool TTicketOfficeShowImpl::GiftNumCalByBatch(TClientDataSet& DiscountSet, TClientDataSet& AccountSet,
                                              TClientDataSet& SeatSet, TClientDataSet& SaleClassSet,
                                              TClientDataSet& LevelSet) {
    return qor::GiftNumCalByBatch(DiscountSet, AccountSet, SeatSet, SaleClassSet, LevelSet);
}

bool TTicketOfficeShowImpl::DiscountCalByBatch(TClientDataSet& DiscountSet, TClientDataSet& AccountSet,
                                               TClientDataSet& SeatSet, TClientDataSet& SaleClassSet,
                                               TClientDataSet& LevelSet) {
    return qor::DiscountCalByBatch(DiscountSet, AccountSet, SeatSet, SaleClassSet, LevelSet);
}

void TTicketOfficeShowImpl::SaleClassPrivilegeApply(const std::string& UserLevel, const std::string& LoginGroupCode,
                                                    const std::string& SaleClassCode,
                                                    const std::string& MemberClassId, bool& CanChangeDiscount,
                                                    bool& CanChangePrint, TClientDataSet& PrivilegeSet) {
    qor::SaleClassPrivilegeApply(PrivilegeSet, UserLevel, LoginGroupCode, SaleClassCode, MemberClassId,
                                 CanChangeDiscount, CanChangePrint);
}

void TTicketOfficeShowImpl::SetSaleClassOfListShow(bool IsMember, const std::string& MemberClassId,
                                                   std::string& ChosenSaleClassCode, TClientDataSet& SaleClassSet,
                                                   TClientDataSet& LevelSet, TClientDataSet& PrivilegeSet) {
    qor::SetSaleClassOfListShow(SaleClassSet, LevelSet, PrivilegeSet, *SaleClassApplyList_, IsMember, MemberClassId,
                                ChosenSaleClassCode);
}

// --- end of sale policies ----------------------------------------------------

}  // namespace qor
