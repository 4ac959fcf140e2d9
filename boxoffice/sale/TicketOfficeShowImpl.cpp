/*
 * Implements the ticket-office business object the sale dialogs call. Most methods wrap one server
 * call or one SQL query, passing the login's ContextText_; the rest keep the state a sale builds
 * up. Order creation stores OrderData_, OrderCode_ and, for the cart, BatchCode_, and
 * ComfirmPlaceReserve must run first to set the venue-reserve flag stamped on the order.
 * CheckMaxSaleMoney loads the group's money ceiling and decides whether the sale counts against
 * it, which AccountGroupActualSaleMoney then applies. Member search keeps its criteria in the data
 * module's cdsSearchMemCondition and fills MemberInfoList_ and the found-member fields that the
 * member getters and SetMemberSaleClass read.
 */
#include "TicketOfficeShowImpl.h"

#include <cmath>
#include <stdexcept>

#include "CADBPipe.h"
#include "CATicketFaceShow.h"
#include "CATicketOffice.h"
#include "CATicketPartitionShow.h"
#include "GroupMaxSaleMoney.h"
#include "MaxSaleTicketNum.h"
#include "FormatUtils.h"
#include "PolicyCalculate.h"
#include "QORContext.h"
#include "QORDialog.h"
#include "QORError.h"
#include "StringUtils.h"
#include "TicketOfficeShowDM.h"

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

// The cart's own table: the same texts up to 11 except 7, none at 12 to 15,
// and its report pay-mode rows at 16.
constexpr std::pair<int, const char*> kBatchAccountErrors[] = {
    {0, "SaleAccount Failed."},
    {2, "SaleAccount QORReport Update error."},
    {3, "SaleAccount QORClient Update error."},
    {4, "SaleAccount QOROrder Update error."},
    {5, "SaleAccount QORAccount Update Error."},
    {6, "SaleAccount QORDiscount Update Error."},
    {7, "SaleAccount QORGroupMaxSaleMoney Update Error."},
    {8, "SaleAccount QORCreditCompony Update Error."},
    {9, "SaleAccount QORCreditLog Update Error."},
    {10, "SaleAccount MemberPay Failed."},
    {11, "SaleAccount MemberPay Communicate Timeout."},
    {16, "SaleAccount QORReportPayMode Update Error."},
};

// The columns asked of the money ceiling, in this order.
const std::vector<std::string> kGroupMoneyFields = {
    "NodeCode",       "GroupCode",      "GroupName",  "MaxSaleMoney", "ActualSaleMoney", "CreateUser",
    "CreateUserName", "CreateTime",     "GroupOwnerCode", "CreateGroup", "CreateGroupName",
};

}  // namespace

// Looks the settlement result up in kSaleAccountErrors. A code with no entry, such as 12 or 13,
// gives an empty string, so the error box Account shows then has no text.
std::string SaleAccountErrorText(int result) {
    for (const auto& [code, text] : kSaleAccountErrors)
        if (code == result) return text;
    return {};
}

// The same lookup over the cart's table. Here 7 names the group-money update instead of the
// ceiling prompt, and 14 or 15 give an empty string because the cart table has no entry for them.
std::string BatchAccountErrorText(int result) {
    for (const auto& [code, text] : kBatchAccountErrors)
        if (code == result) return text;
    return {};
}

// Set by whoever opens the seat-sale module; the module's Impl() throws while it is null.
TTicketOfficeShowImpl* TicketOfficeShowImpl = nullptr;

// Builds a fresh context from ContextText_ on every call, so callers always see the current
// login's node and group codes and there is no cached copy to keep in step.
TQORContext TTicketOfficeShowImpl::Context() const {
    TQORContext context;
    context.SetAsString(ContextText_);
    return context;
}

// Creates the owned member list, order table, class list, ticket-info table and money-ceiling
// helper. The methods below dereference them without null checks, so they must exist from
// construction on.
TTicketOfficeShowImpl::TTicketOfficeShowImpl() {
    MemberInfoList_ = std::make_unique<TMemberUserInfoList_ZKQ>();
    OrderData_ = std::make_unique<TQORClientDataSet>("OrderData");
    SaleClassApplyList_ = std::make_unique<std::vector<std::string>>();
    TicketInfoData_ = std::make_unique<TQORClientDataSet>("TicketInfoData");
    GroupMaxSaleMoney_ = std::make_shared<platform::TGroupMaxSaleMoney>();
}

// Releases the order, class-list, ticket-info and money-ceiling objects in this fixed order before
// the members' own destructors run; MemberInfoList_ is left to its destructor.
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
    // Replaces whatever `dataSet` held with the product's sale classes from the server.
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
    // Reserve privileges of type 'S' for this product whose object is the given group; the two
    // values bind to the placeholders in order.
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
    // Only pay modes shown for action module '01', joined to their names and display flag.
    return pipe.GetData(ContextText_,
                        "SELECT d.PayModeCode, d.IsPrintNote, p.CName, p.EName, p.DisPlay "
                        "FROM QOR_PAYMODE_DISPLAY d JOIN QOR_PAYMODE p ON p.PayModeCode = d.PayModeCode "
                        "WHERE d.ACTIONMODULE = '01'");
}

// --- before the order exists -------------------------------------------------

bool TTicketOfficeShowImpl::MoreThanMaxSaleNum(int SeatCount, const std::string& ProductCode) {
    // The ceiling is reached through its interface; CheckSaleTicketNum answers a positive number
    // when the count is allowed.
    std::unique_ptr<platform::IMaxSaleTicketNum> ceiling = std::make_unique<platform::TMaxSaleTicketNum>();
    const int answer = ceiling->CheckSaleTicketNum(ContextText_, SeatCount, ProductCode);
    // A positive answer allows the sale. Zero or a negative answer refuses it, and its absolute
    // value is the limit shown, so -6 prints 6. The method answers true when the selection is over
    // the limit.
    if (answer > 0) return false;
    platform::ShowPromptMessage("每次票张销售数量不能超过" + std::to_string(answer < 0 ? -answer : answer) + "张！",
                                platform::kCaptionPrompt);
    return true;
}

int TTicketOfficeShowImpl::ComfirmPlaceReserve(const DataPacket& SeatDelta) {
    // Cleared first, so an empty or mixed selection leaves the flag false for the next order
    // created.
    VenueReserveOnly_ = false;
    TClientDataSet seats("SeatDelta");
    seats.SetData(SeatDelta);
    // Seats without a kind do not count.
    seats.SetFilter(" Kind <> ''");
    seats.SetFiltered(true);
    seats.First();
    // No seat has a kind: 0, the ordinary case.
    if (seats.Eof()) return 0;
    auto kind = [&seats] { return seats.FieldByName("Kind").AsString(); };
    // The first seat decides the branch. If it is 'C', every later seat must be 'C' too: kinds C,
    // C give 1 and set the venue-reserve flag, while C, A give 2.
    if (kind() == "C") {
        for (; !seats.Eof(); seats.Next())
            if (kind() != "C") return 2;
        VenueReserveOnly_ = true;
        return 1;
    }
    // The first seat is not 'C', so any later 'C' makes the selection mixed: A, C gives 2, while
    // A, B gives 0.
    for (; !seats.Eof(); seats.Next())
        if (kind() == "C") return 2;
    return 0;
}

bool TTicketOfficeShowImpl::CreateOrderAndBooking(bool IsBook, const std::string& ProductCode,
                                                  const std::string& SectionCode, int SeatCount,
                                                  const DataPacket& SeatDelta) {
    platform::TCATicketOffice office;
    // Replaces OrderData_ with the server's answer. An empty answer means no order was made, and
    // OrderCode_ then keeps its earlier value.
    OrderData_->SetData(
        office.CreateOrderAndBooking(IsBook, ContextText_, ProductCode, SectionCode, SeatCount, SeatDelta));
    if (OrderData_->IsEmpty()) return false;
    OrderData_->First();
    OrderData_->Edit();
    // Stamps the flag set by the last ComfirmPlaceReserve, so that call must come first for the
    // same seats.
    OrderData_->FieldByName("ISPlaceReserve").SetAsString(VenueReserveOnly_ ? "Y" : "N");
    OrderData_->Post();
    OrderCode_ = OrderData_->FieldByName("OrderCode").AsString();
    return true;
}

// --- the shopping cart ---------------------------------------------------------

bool TTicketOfficeShowImpl::CreateOrderByBatch(const std::string& ProductCode, const std::string& SectionCode,
                                               int SeatCount, const DataPacket& SeatDelta) {
    platform::TCATicketOffice office;
    OrderData_->SetData(
        office.CreateOrderByBatch(BatchCode_, ContextText_, ProductCode, SectionCode, SeatCount, SeatDelta));
    if (OrderData_->IsEmpty()) return false;
    OrderData_->First();
    OrderData_->Edit();
    OrderData_->FieldByName("ISPlaceReserve").SetAsString(VenueReserveOnly_ ? "Y" : "N");
    OrderData_->Post();
    OrderCode_ = OrderData_->FieldByName("OrderCode").AsString();
    BatchCode_ = OrderData_->FieldByName("BatchCode").AsString();
    return true;
}

bool TTicketOfficeShowImpl::ReleaseBatch(const std::string& cartCode) {
    platform::TCATicketOffice office;
    // Releases the cart named by `cartCode` on the server; BatchCode_ is left as it is.
    return office.ReleaseBatch(ContextText_, cartCode);
}

bool TTicketOfficeShowImpl::BatchAccount(bool needCharge, const std::string& connectJexByDB,
                                         const DataPacket& cartList, const DataPacket& groupMoney,
                                         const DataPacket& payLines) {
    // Two lines separated by CR LF: the charge switch as True or False, and the ConnectJexByDB
    // value as given.
    const std::string params =
        std::string("IsNeedCharge=") + (needCharge ? "True" : "False") + "\r\nConnectJexByDB=" + connectJexByDB;
    platform::TCATicketOffice office;
    const int result = office.BatchAccount(ContextText_, params, BatchCode(), cartList, groupMoney, payLines);
    // 1 is the only success. Any other code shows BatchAccountErrorText's text, which is empty for
    // codes not in the cart table.
    if (result == 1) return true;
    platform::ShowErrorMessage(BatchAccountErrorText(result), platform::kCaptionError);
    return false;
}

void TTicketOfficeShowImpl::GetSaleClassAndPrivilegesByBatch(const std::string& ProductCode,
                                                             const std::string& SaleClassCode,
                                                             platform::TClientDataSet& dataSet) {
    platform::TCATicketOffice office;
    dataSet.SetData(office.GetSaleClassByBatch(ContextText_, ProductCode, SaleClassCode));
}

DataPacket TTicketOfficeShowImpl::GetSeatByBatch(const std::string& orderCode) {
    platform::TCATicketOffice office;
    return office.GetSeatByBatch(ContextText_, orderCode);
}

// --- sale point's money ceiling ------------------------------------------------

bool TTicketOfficeShowImpl::CheckMaxSaleMoney(double Money, TClientDataSet& GroupMoneyData,
                                              const std::string& ProductOwnerGroup, const std::string& SaleGroup,
                                              const std::string& ProductCode, bool& NeedAddGroupMoney) {
    // The ceiling rows are always loaded into GroupMoneyData, even when the product turns out to
    // be exempt.
    bool result = true;
    NeedAddGroupMoney = true;
    GetGroupMaxSaleMoney(GroupMoneyData, ProductOwnerGroup, SaleGroup);
    // For an exempt product the sale passes, and NeedAddGroupMoney tells
    // AccountGroupActualSaleMoney to add nothing.
    if (!NeedAddGroupMaxSaleMoney(ProductCode)) {
        NeedAddGroupMoney = false;
        return true;
    }
    // With no ceiling row the sale passes unchecked; the server check runs only when a row was
    // found.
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
    // With no product-setting row, the sale counts against the ceiling.
    if (rows.IsEmpty()) return true;
    rows.First();
    const platform::TField* style = rows.FindField("Style");
    // Only a Style of "2" on the first row exempts the product; a missing Style field or any other
    // value counts it.
    return !(style && style->AsString() == "2");
}

void TTicketOfficeShowImpl::GetGroupMaxSaleMoney(TClientDataSet& GroupMoneyData,
                                                 const std::string& ProductOwnerGroup,
                                                 const std::string& SaleGroup) {
    // Closed first, so an earlier group's rows never survive a query that returns nothing.
    if (GroupMoneyData.Active()) GroupMoneyData.Close();
    const TQORContext context = Context();
    const std::string fields = JoinLines(kGroupMoneyFields);
    // Conditions are newline-joined name='value' lines. The sale group's ceiling is asked for
    // first, and the product owner's only when that query leaves the table closed or empty.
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
    // Adds nothing when the sale was exempt or no ceiling row exists. Otherwise the current row's
    // ActualSaleMoney grows by Money, so 1000 plus 250 is posted as 1250. NeedAddGroupMoney comes
    // from CheckMaxSaleMoney.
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
    // Parameters go as newline-joined name=value lines. An empty Action becomes "1" and an empty
    // SaleSort becomes "01"; every other value passes unchanged, even an empty card number or
    // password.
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
    // 1 is the only success. Any other result shows SaleAccountErrorText's text; for 7 that is the
    // money-ceiling prompt.
    if (result == 1) return true;
    platform::ShowErrorMessage(SaleAccountErrorText(result), platform::kCaptionError);
    return false;
}

bool TTicketOfficeShowImpl::SaveForeBookInfo(const std::string& Action, const std::string& SaleSort,
                                             const std::string& OrderCode, const platform::DataPacket& OrderData) {
    platform::TCATicketOffice office;
    // Passes straight to the server's SaveFreeBookInfo and shows no dialog on failure.
    return office.SaveFreeBookInfo(ContextText_, Action, SaleSort, OrderCode, OrderData);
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
    // Keeps the server's ticket rows in TicketInfoData_ and answers true when there are none for
    // that order and seat.
    return TicketInfoData_->IsEmpty();
}

bool TTicketOfficeShowImpl::TicketPrinted(const std::string& orderCode, std::int64_t SeatCode) {
    platform::TCATicketOffice office;
    return office.TicketPrinted(ContextText_, orderCode, SeatCode);
}

void TTicketOfficeShowImpl::PrintIssuedTicket(const std::string& orderCode, std::int64_t SeatCode,
                                              const std::function<void()>& print) {
    platform::TCATicketOffice office;
    office.PrintIssuedTicket(ContextText_, orderCode, SeatCode, print);
}

std::string TTicketOfficeShowImpl::TicketPrintingElsewhere(std::int64_t SeatCode, const std::string& ProductCode) {
    platform::TCATicketOffice office;
    return office.TicketPrintingElsewhere(ContextText_, SeatCode, ProductCode);
}

// --- policy windows, settlement check and switches --------------------------------

DataPacket TTicketOfficeShowImpl::GetSalePolicies(const std::string& ProductCode) {
    // Rows cover only open suite ('Y') classes of sort '01' with a non-zero price. They are
    // ordered by class, then level, so each class's levels come together.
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

// True when the node has an order with this code in status 'B'; no matching row gives false.
bool TTicketOfficeShowImpl::IsBookingOrder(const std::string& OrderCode) {
    const TQORContext context = Context();
    platform::TCADBPipe pipe;
    return !pipe.GetData(ContextText_,
                         "SELECT 1 FROM QOR_ORDER_SHOW WHERE NODECODE = ? AND ORDERCODE = ? AND ORDERSTATUS = 'B'",
                         {context.LoginNodeCode(), OrderCode})
                .rows.empty();
}

// The LEFT JOIN keeps the product row even when it has no child description, which then reads
// null.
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
    // The server's own record of the order decides: it may be settled only when its seat count
    // equals the dialog's and its status is not 'C'.
    order.SetData(pipe.GetData(ContextText_, "SELECT OrderStatus, SeatCount FROM QOR_ORDER_SHOW WHERE OrderCode = ?",
                               {OrderCode}));
    order.First();
    // Without a row both fields read empty: the count is 0.
    const int serverCount = order.IsEmpty() ? 0 : order.FieldByName("SeatCount").AsInteger();
    const std::string status = order.IsEmpty() ? std::string() : order.FieldByName("OrderStatus").AsString();
    // A server count of 4 against SeatCount 4 with status 'B' passes. With no row, a SeatCount of
    // 0 passes and any other count fails.
    return serverCount == SeatCount && status != "C";
}

DataPacket TTicketOfficeShowImpl::GetCreditCompanyInfo(const std::string& NodeCode, const std::string& OwnerCode) {
    platform::TCADBPipe pipe;
    // Only valid credit companies of this node and owner, sorted by name.
    return pipe.GetData(ContextText_,
                        "SELECT * FROM QOR_CREDIT_COMPONY WHERE NodeCode = ? AND ISVALID = 'Y' AND OwnerCode = ? "
                        "ORDER BY COMPONY_NAME",
                        {NodeCode, OwnerCode});
}

DataPacket TTicketOfficeShowImpl::GetCountDown() {
    platform::TCADBPipe pipe;
    // Returns the COUNT_DOWN switch rows as they are; the caller reads ISVALID.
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
        // The first field of the first row replaces the default "N"; with no row the default
        // stays.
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
    // From here to the end of this section, each method passes every argument unchanged to the
    // free function of the same name, so the dialogs can reach them through this object.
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
    // The free function takes the privilege table first; the other arguments keep their order.
    qor::SaleClassPrivilegeApply(PrivilegeSet, UserLevel, LoginGroupCode, SaleClassCode, MemberClassId,
                                 CanChangeDiscount, CanChangePrint);
}

void TTicketOfficeShowImpl::SetSaleClassOfListShow(bool IsMember, const std::string& MemberClassId,
                                                   std::string& ChosenSaleClassCode, TClientDataSet& SaleClassSet,
                                                   TClientDataSet& LevelSet, TClientDataSet& PrivilegeSet) {
    // Passes the list SaleClassApply built, so SaleClassApply must run first for the current
    // selection; the list holds whatever its last run found.
    qor::SetSaleClassOfListShow(SaleClassSet, LevelSet, PrivilegeSet, *SaleClassApplyList_, IsMember, MemberClassId,
                                ChosenSaleClassCode);
}

// --- end of sale policies ----------------------------------------------------

// --- members -------------------------------------------------------------------

namespace {

using platform::TVirtualNode;
using platform::TVirtualStringTree;

// The member tree's header. Each column's position is the case number in VST_MemberInfoGetText, so
// the two must change together.
const std::vector<platform::TVirtualTreeColumn> kMemberColumns = {
    {"姓名", 100}, {"证件类型", 100}, {"证件号码", 200}, {"卡状态", 80},    {"电话", 130},
    {"手机", 130}, {"地址", 250},     {"是否会员", 100}, {"会员类型", 100}, {"会员卡类型", 100},
    {"积分", 100}, {"卡中金额(元)", 150}, {"是否一卡通会员", 150},
};

// The partner sales channel's group: its orders count by the performance's groups.
constexpr const char* kPartnerGroup = "RVJAX";

// An empty status means the card was not issued, and "1" to "3" have their own words. Any other
// code shows an empty cell.
std::string CardStatusText(const std::string& status) {
    if (status.empty()) return "未签发";
    if (status == "1") return "生成";
    if (status == "2") return "签发";
    if (status == "3") return "挂失";
    return {};
}

// A non-finite balance shows as "-".
std::string BalanceText(double balance) { return std::isfinite(balance) ? FloatToStr(balance) : "-"; }

// Copies one member record into the tree's per-node data. A balance that is not a number becomes
// 0, and only "Y" marks a fees member.
TMemberInfoNodeData NodeDataOf(const TMemberUserInfoRecord_ZKQ& m) {
    TMemberInfoNodeData d;
    d.Name = m.memberName;
    d.MemberID = m.memberID;
    d.CertificateTypeName = m.certificate.displayName;
    d.CardNo = m.memberNum;
    d.CertificateNum = m.certificateNum;
    d.Phone = m.phoneNum;
    d.Mobile = m.mobileNum;
    d.Address = m.address;
    d.IsValid = m.memberValid;
    d.MemberClassID = m.memberType;
    d.MemberClassName = m.memberTypeName;
    d.CardClassID = m.cardType;
    d.CardClassName = m.cardTypeName;
    d.Balance = TryStrToFloat(m.memberBalance).value_or(0.0);
    d.IsFeesMember = m.isFeesMember == "Y";
    d.Points = m.points;
    d.ConsumePoints = m.consumePoints;
    d.ConsumeMoney = m.consumeMoney;
    d.IsOneCard = m.isOneCard;
    d.PayPassword = m.payPassword;
    d.GroupCode = m.groupCode;
    d.CardStatus = m.cardStatus;
    return d;
}

// Throws ConvertError naming the text, e.g. 'abc', instead of returning a default.
std::int32_t StrToInt(const std::string& text) {
    if (const auto value = TryStrToInt(text)) return *value;
    throw ConvertError("'" + text + "' 不是有效的整数");
}

// Throws std::logic_error when no dialog's module is open, so member search and class offers need
// the module to exist.
TTicketOfficeShowDM& SaleClassModule() {
    if (!TicketOfficeShowDM) throw std::logic_error("no sale-class module");
    return *TicketOfficeShowDM;
}

// The criteria row, being edited (the first edit inserts it).
TClientDataSet& EditSearchCondition() {
    // Leaves the criteria row in insert or edit state. The caller sets its fields and must Post.
    TClientDataSet& condition = SaleClassModule().cdsSearchMemCondition;
    if (condition.IsEmpty()) {
        condition.Append();
    } else {
        condition.First();
        condition.Edit();
    }
    return condition;
}

// The first field of the answer as a number; 0 without a row, for an
// empty value and for text that is not a number.
double FirstNumber(const DataPacket& packet) {
    // Reads the first field of the first row as text, so numeric and text sums go through the same
    // parse: "12.5" gives 12.5 and NULL gives 0.
    TClientDataSet rows("Answer");
    rows.SetData(packet);
    if (rows.IsEmpty() || rows.FieldCount() == 0) return 0;
    rows.First();
    const platform::TField& field = rows.Fields(0);
    if (field.IsNull()) return 0;
    return TryStrToFloat(field.AsString()).value_or(0.0);
}

}  // namespace

const TMemberUserInfoRecord_ZKQ* TTicketOfficeShowImpl::CurrentMember() const {
    // A MemberIndex_ of -1, set when a named member is not in the list, or any index past the end
    // of the list gives no member.
    if (MemberIndex_ < 0 || MemberIndex_ >= MemberInfoList_->Count()) return nullptr;
    return &MemberInfoList_->GetItems(MemberIndex_);
}

bool TTicketOfficeShowImpl::SearchMember(const std::string& /*LoginNodeCode*/, const std::string& SearchText,
                                         const std::string& IndexField, const std::string& IdentTypeID,
                                         const std::string& ConnectJexByDB, TVirtualStringTree& tree, int& MemberID,
                                         const std::string& MemberPassword) {
    return SearchMemberWith(SearchText, IndexField, IdentTypeID, ConnectJexByDB, tree, MemberID, &MemberPassword);
}

bool TTicketOfficeShowImpl::SearchMemberByBatch(const std::string& /*LoginNodeCode*/, const std::string& SearchText,
                                                const std::string& IndexField, const std::string& IdentTypeID,
                                                const std::string& ConnectJexByDB, TVirtualStringTree& tree,
                                                int& MemberID) {
    return SearchMemberWith(SearchText, IndexField, IdentTypeID, ConnectJexByDB, tree, MemberID, nullptr);
}

bool TTicketOfficeShowImpl::SearchMemberWith(const std::string& SearchText, const std::string& IndexField,
                                             const std::string& IdentTypeID, const std::string& ConnectJexByDB,
                                             TVirtualStringTree& tree, int& MemberID,
                                             const std::string* MemberPassword) {
    // MemberID reads -1 on every path that finds nobody.
    MemberID = -1;
    tree.Clear();
    if (SearchText.empty()) {
        IsMemberFound_ = false;
        platform::ShowPromptMessage(kEmptyMemberSearchText, platform::kCaptionPrompt);
        return false;
    }
    // Criteria of earlier searches stay until the dialog resets them.
    TClientDataSet& condition = EditSearchCondition();
    // An identity search sets two fields, the chosen type and the number typed. Any other index
    // writes the text to the field IndexField names, which must exist in cdsSearchMemCondition,
    // e.g. CarID or Mobile.
    if (IndexField == "IdentTypeID") {
        condition.FieldByName("IdentTypeID").SetAsString(IdentTypeID);
        condition.FieldByName("IdentCode").SetAsString(SearchText);
    } else {
        condition.FieldByName(IndexField).SetAsString(SearchText);
    }
    condition.Post();
    // Only the pay dialog's search passes a password; the cart's search keeps the one an earlier
    // search stored.
    if (MemberPassword) MemberPassword_ = *MemberPassword;
    // Builds MemberQueryCondition_ from the row just posted, so every non-empty field left by
    // earlier searches also narrows this one.
    GetUserInfoConditionRecord();

    try {
        IsMemberFound_ = false;
        // Index 0 makes the first member found the current one.
        MemberIndex_ = 0;
        // Members of an earlier search are not found by this one, whatever happens.
        MemberInfoList_->Clear();
        // The member system reads the global context, so it is set from this object's context
        // before the agent is fetched.
        _QORContext().SetAsString(ContextText_);
        std::shared_ptr<IMemberSysAgent_ZKQ> agent = MemberSysAgentIntf();
        std::unique_ptr<TMemberUserInfoList_ZKQ> found = agent->GetUserInfo(MemberQueryCondition_, ConnectJexByDB);
        // A null answer keeps the list just cleared, which then counts zero members.
        if (found) MemberInfoList_ = std::move(found);
        // Nobody found: false without a prompt, unlike the empty-text and failure paths.
        if (MemberInfoList_->Count() == 0) return false;
        const TMemberUserInfoRecord_ZKQ& first = MemberInfoList_->GetItems(0);
        // A memberID that is not an integer throws ConvertError here, before IsMemberFound_ is
        // set. The first member's card, points, pay password, one-card flag and group are kept for
        // the sale until the next search.
        MemberID = StrToInt(first.memberID);
        IsMemberFound_ = true;
        MemberCardNo_ = first.memberNum;
        MemberPoints_ = first.points;
        MemberPayPassword_ = first.payPassword;
        MemberIsOneCard_ = first.isOneCard;
        MemberGroupCode_ = first.groupCode;
        PopulateVST_MemberInfo(tree);
        return true;
    } catch (const std::exception&) {
        // Any std::exception raised during the search leaves no member found and MemberID at -1.
        IsMemberFound_ = false;
        MemberID = -1;
        platform::ShowPromptMessage(kMemberSearchFailedText, platform::kCaptionPrompt);
        return false;
    }
}

void TTicketOfficeShowImpl::ResetSearchMemberCondition(bool /*ClearAll*/) {
    TClientDataSet& condition = EditSearchCondition();
    // Every field is cleared and posted. The row remains, but GetUserInfoConditionRecord then sees
    // each criterion as not given.
    for (int i = 0; i < condition.FieldCount(); ++i) condition.Fields(i).Clear();
    condition.Post();
}

void TTicketOfficeShowImpl::GetUserInfoConditionRecord() {
    const TClientDataSet& condition = SaleClassModule().cdsSearchMemCondition;
    auto criterion = [&condition](const char* field, std::string& value, bool& notGiven) {
        // An empty value marks the criterion as not given, so an empty field and an absent row
        // mean the same to the member system.
        value = condition.IsEmpty() ? std::string() : condition.FieldByName(field).AsString();
        notGiven = value.empty();
    };
    TQueryUserInfoConditionRecord_ZKQ r;
    criterion("MemberID", r.memberID, r.memberIDNull);
    criterion("CarID", r.memberNum, r.memberNumNull);
    criterion("MemberName", r.memberName, r.memberNameNull);
    criterion("IdentTypeID", r.certificate.code, r.certificateNull);
    criterion("IdentCode", r.certificateNum, r.certificateNumNull);
    criterion("Telephone", r.phoneNum, r.phoneNumNull);
    criterion("Mobile", r.mobileNum, r.mobileNumNull);
    r.password = MemberPassword_;
    // The stored password follows the same rule: empty means not given.
    r.passwordNull = r.password.empty();
    MemberQueryCondition_ = std::move(r);
}

void TTicketOfficeShowImpl::InitVST_MemberInfo(TVirtualStringTree& tree) {
    // The node data type is set before any node exists, so GetNodeData in the text callback finds
    // a TMemberInfoNodeData on every node.
    tree.SetNodeDataType<TMemberInfoNodeData>();
    tree.SetHeaderColumns(kMemberColumns);
    tree.SetHeaderVisible(true);
    // The callback captures this object, so the tree must not ask for text after this object is
    // destroyed.
    tree.OnGetText = [this](TVirtualStringTree& t, TVirtualNode* node, int column, platform::TVSTTextType kind,
                            std::string& text) { VST_MemberInfoGetText(t, node, column, kind, text); };
}

void TTicketOfficeShowImpl::PopulateVST_MemberInfo(TVirtualStringTree& tree) {
    // Rows always carry their record, even in a tree not set up for members.
    if (tree.NodeDataSize() != sizeof(TMemberInfoNodeData)) tree.SetNodeDataType<TMemberInfoNodeData>();
    // The update guard batches the clear and the additions into one repaint. Each member in the
    // list becomes one top-level node, in list order.
    platform::TVirtualTreeUpdate batch(tree);
    tree.Clear();
    for (int i = 0; i < MemberInfoList_->Count(); ++i)
        *TVirtualStringTree::GetNodeData<TMemberInfoNodeData>(tree.AddChild()) = NodeDataOf(MemberInfoList_->GetItems(i));
}

void TTicketOfficeShowImpl::VST_MemberInfoGetText(TVirtualStringTree& /*tree*/, TVirtualNode* node, int column,
                                                  platform::TVSTTextType /*textType*/, std::string& CellText) {
    CellText.clear();
    // A node without data gives an empty cell, and so does any column past 12.
    const TMemberInfoNodeData* d = TVirtualStringTree::GetNodeData<TMemberInfoNodeData>(node);
    if (!d) return;
    switch (column) {
        case 0: CellText = d->Name; break;
        case 1: CellText = d->CertificateTypeName; break;
        case 2: CellText = d->CertificateNum; break;
        case 3: CellText = CardStatusText(d->CardStatus); break;
        case 4: CellText = d->Phone; break;
        case 5: CellText = d->Mobile; break;
        case 6: CellText = d->Address; break;
        // The validity and one-card flags show as fixed words, points as their stored text and the
        // balance through BalanceText.
        case 7: CellText = d->IsValid ? "有效" : "无效"; break;
        case 8: CellText = d->MemberClassName; break;
        case 9: CellText = d->CardClassName; break;
        case 10: CellText = d->Points; break;
        case 11: CellText = BalanceText(d->Balance); break;
        case 12: CellText = d->IsOneCard ? "是" : "否"; break;
        default: break;
    }
}

void TTicketOfficeShowImpl::SetMemberSaleClass(const std::string& MemberID, const std::string& MemberClassID,
                                               int /*Count*/, std::string& SaleClassCode, std::string& Msg) {
    TTicketOfficeShowDM& module = SaleClassModule();
    // Every outcome offers classes through SetSaleClassOfListShow with the module's current class,
    // level and privilege tables; only a found, valid member is offered member classes.
    auto offer = [&](bool withMember) {
        SetSaleClassOfListShow(withMember, MemberClassID, SaleClassCode, module.cdsSaleClass,
                               module.cdsSaleClassLevel(), module.cdsSaleClassPrivileges());
    };
    // No search has found a member: non-member classes are offered and there is no message.
    if (!IsMemberFound_) {
        offer(false);
        Msg.clear();
        return;
    }
    // Throws ConvertError for a non-numeric MemberID. An id above 0 picks that member from the
    // list; 0 or below keeps the current member, which is the first one right after a search.
    const std::int32_t id = StrToInt(MemberID);
    if (id > 0) {
        const int index = MemberInfoList_->Find(std::to_string(id));
        if (index < 0) {
            // No current member until a search or a row selection names one.
            MemberIndex_ = -1;
            offer(false);
            Msg = kNoSuchMemberText;
            return;
        }
        MemberIndex_ = index;
    }
    const TMemberUserInfoRecord_ZKQ* member = CurrentMember();
    if (!member) {
        offer(false);
        Msg = kNoSuchMemberText;
        return;
    }
    MemberCardNo_ = member->memberNum;
    // Member classes are offered only for a valid record. The message is the validity word, then
    // the member type name, then "!".
    offer(member->memberValid);
    Msg = (member->memberValid ? "有效的" : "无效的") + member->memberTypeName + "!";
}

void TTicketOfficeShowImpl::GetClientType(bool IsMember, std::string& ClientType) {
    // "3" by default. It becomes "1" only when the member dialog is on, a member was found, and
    // the current record is valid and has a member type.
    ClientType = "3";
    if (!IsMember || !IsMemberFound_) return;
    const TMemberUserInfoRecord_ZKQ* member = CurrentMember();
    if (member && member->memberValid && !member->memberType.empty()) ClientType = "1";
}

void TTicketOfficeShowImpl::GetMemberID(bool IsMember, int MemberID, std::string& Result) {
    // Each of these getters answers "-1" unless the member dialog is on, a member was found and
    // the given value is set: a positive ID, a non-empty class or a non-empty card.
    Result = IsMember && IsMemberFound_ && MemberID > 0 ? std::to_string(MemberID) : "-1";
}

void TTicketOfficeShowImpl::GetMemberClassID(bool IsMember, const std::string& MemberClassID, std::string& Result) {
    Result = IsMember && IsMemberFound_ && !MemberClassID.empty() ? MemberClassID : "-1";
}

void TTicketOfficeShowImpl::GetMemberCardNo(bool IsMember, const std::string& CardNo, std::string& Result) {
    Result = IsMember && IsMemberFound_ && !CardNo.empty() ? CardNo : "-1";
}

void TTicketOfficeShowImpl::GetMemberAddress(std::string& Address) {
    // Empty unless a member was found and one is current.
    const TMemberUserInfoRecord_ZKQ* member = IsMemberFound_ ? CurrentMember() : nullptr;
    Address = member ? member->address : std::string();
}

void TTicketOfficeShowImpl::GetIDentTypeID(std::string& IDentTypeID) {
    IDentTypeID.clear();
    const TMemberUserInfoRecord_ZKQ* member = CurrentMember();
    if (!member) return;
    platform::TCADBPipe pipe;
    TClientDataSet rows("IdentType");
    // Maps the member system's certificate code to the local IDENTTYPEID through CERTIFICATETYPE.
    // With no current member or no match, the text stays empty.
    rows.SetData(pipe.GetData(ContextText_, "SELECT IDENTTYPEID FROM QOR_MEMBER_IDENTTYPE WHERE CERTIFICATETYPE = ?",
                              {member->certificate.code}));
    if (rows.IsEmpty()) return;
    rows.First();
    IDentTypeID = rows.FieldByName("IDENTTYPEID").AsString();
}

void TTicketOfficeShowImpl::PostClientInfoByMemberInfo(TClientDataSet& ClientData, const std::string& Address,
                                                       const std::string& Comment) {
    const TMemberUserInfoRecord_ZKQ* member = CurrentMember();
    if (!member) return;
    // Asked first, so that a failing pipe leaves the row as it was.
    std::string identType;
    GetIDentTypeID(identType);
    ClientData.Edit();
    ClientData.FieldByName("CName").SetAsString(member->memberName);
    // A given address wins over the member's own. The comment is written as given, even when
    // empty.
    ClientData.FieldByName("CAddress").SetAsString(Address.empty() ? member->address : Address);
    ClientData.FieldByName("Tel").SetAsString(member->phoneNum);
    ClientData.FieldByName("CellPhone").SetAsString(member->mobileNum);
    ClientData.FieldByName("IDentTypeID").SetAsString(identType);
    ClientData.FieldByName("IDentCode").SetAsString(member->certificateNum);
    ClientData.FieldByName("Comment").SetAsString(Comment);
    ClientData.Post();
}

void TTicketOfficeShowImpl::GetMemberSaleNum(const std::string& LoginNodeCode, const std::string& TicketCentreCode,
                                             const std::string& ProductCode, const std::string& SaleClassCode,
                                             const std::string& MemberID, const std::string& MemberClassID,
                                             int& SaleNum, int& MaxNum) {
    platform::TCADBPipe pipe;
    // The limit for this member class, sale class and product; no row or a NULL value gives 0.
    MaxNum = static_cast<int>(FirstNumber(pipe.GetData(ContextText_,
                                                       "SELECT MAX_NUM FROM qor_product_member_limit "
                                                       "WHERE nodecode = ? AND productcode = ? AND saleclasscode = ? "
                                                       "AND member_class_id = ?",
                                                       {LoginNodeCode, ProductCode, SaleClassCode, MemberClassID})));
    // Orders in these statuses count toward what the member has already bought.
    const std::string counted = " AND o.OrderStatus IN ('A', 'B', 'O', 'N', 'R')";
    const std::string member =
        "o.NodeCode = ? AND o.MEMBERCLASSID = ? AND o.MEMBERID = ? AND o.MEMBERID <> -1 AND o.productcode = ? "
        "AND o.saleclasscode = ? ";
    // Both queries share these seven values: the five member conditions, then the centre code
    // twice for the two OR terms.
    const std::vector<platform::Variant> values = {LoginNodeCode,   MemberClassID,    MemberID,        ProductCode,
                                                   SaleClassCode,   TicketCentreCode, TicketCentreCode};
    // Orders created by the centre's own groups, found through the creating group's owner or code.
    // Partner-channel orders are left to the next query.
    const double centre = FirstNumber(pipe.GetData(
        ContextText_,
        "SELECT SUM(o.SEATCOUNT) AS SEATCOUNT FROM QOR_ORDER_SHOW o "
        "LEFT JOIN QOR_GROUP g ON g.NodeCode = o.NodeCode AND g.GroupCode = o.CreateGroup WHERE " +
            member + "AND o.CreateGroup <> '" + kPartnerGroup + "' AND (g.OwnerCode = ? OR g.GroupCode = ?)" + counted,
        values));
    // Partner-channel orders count when the product's place group or creating group is the centre.
    // For example, 4 seats from the first query and 2 from this one give SaleNum 6.
    const double partner = FirstNumber(pipe.GetData(
        ContextText_,
        "SELECT SUM(o.SEATCOUNT) AS SEATCOUNT FROM QOR_ORDER_SHOW o "
        "LEFT JOIN QOR_PRODUCT p ON p.NodeCode = o.NodeCode AND p.ProductCode = o.ProductCode WHERE " +
            member + "AND o.CreateGroup = '" + kPartnerGroup + "' AND (p.PlaceGroup = ? OR p.CreateGroup = ?)" +
            counted,
        values));
    SaleNum = static_cast<int>(centre + partner);
}

double TTicketOfficeShowImpl::GetMemberBalance_Booking(const std::string& LoginNodeCode,
                                                       const std::string& TicketCentreCode,
                                                       const std::string& MemberID) {
    // No unpaid booking, or a NULL sum, gives 0.
    platform::TCADBPipe pipe;
    // Call-centre bookings ("2") not paid yet.
    return FirstNumber(pipe.GetData(ContextText_,
                                    "SELECT SUM(o.RECEIVABLES) AS TotalMoney FROM QOR_ORDER_SHOW o "
                                    "LEFT JOIN QOR_GROUP g ON g.NodeCode = o.NodeCode AND g.GroupCode = o.CreateGroup "
                                    "WHERE o.NodeCode = ? AND o.MemberID = ? AND o.MemberID <> -1 "
                                    "AND (g.OwnerCode = ? OR g.GroupCode = ?) "
                                    "AND o.OrderStatus = 'B' AND o.OrderFrom = '2'",
                                    {LoginNodeCode, MemberID, TicketCentreCode, TicketCentreCode}));
}

bool TTicketOfficeShowImpl::SaveMemberSaleInfo(TMemberInfoRecord_MXLW& MemberInfo, bool DoPrint) {
    // The member system reads the global context, so it is set from ContextText_ before the record
    // and DoPrint go to ComsumeInfoPost.
    _QORContext().SetAsString(ContextText_);
    return MemberSysAgentIntf()->ComsumeInfoPost(MemberInfo, true, DoPrint);
}

// Builds a consume text of fourteen name=value lines, each ending in CR LF. The order source is
// fixed as O and the postal fields are empty. For example, memberId 12 starts the text with
// "MC_MemberID=12" and CR LF.
std::string ServerConsumeText(const TServerConsumeValues& v) {
    const std::string lines[] = {
        "MC_MemberID=" + std::to_string(v.memberId),
        "MC_Creater=" + v.creator,
        "MC_WareName=" + v.wareName,
        "MC_WareTime=" + v.wareTime,
        "MC_PlaceName=" + v.placeName,
        "MC_OrderSource=O",
        "MC_SaleClassName=" + v.saleClassName,
        "MC_CostType=" + v.costType,
        "MC_bPost=",
        "MC_Address=",
        "MC_UserName=",
        "MC_PhoneNumber=",
        "MC_PostMemo=",
        // This form spells it "Product", the other two "Produce".
        "MC_ProductGroup=" + v.productGroup,
    };
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

bool TTicketOfficeShowImpl::SaveMemberSaleInfo_ByServer(const DataPacket& OrderData, const std::string& ConsumeText,
                                                        bool DoPrint) {
    // The member system's context is the one of the latest search.
    return MemberSysAgentIntf()->ComsumeInfoPost_ByServer(OrderData, ConsumeText, true, DoPrint);
}

std::string TTicketOfficeShowImpl::SaveMemberSaleInfo_ByKVR(std::vector<std::string>& Lines,
                                                            const std::string& MethodName, bool DoPost,
                                                            bool DoPrint) {
    // Forwards the lines, the method name and both switches unchanged, and returns the agent's
    // answer text.
    return MemberSysAgentIntf()->ComsumeInfoPost_ByKVR(Lines, MethodName, DoPost, DoPrint);
}

}  // namespace qor
