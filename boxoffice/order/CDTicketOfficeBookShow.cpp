/*
 * Runs the booking dialog of the box office: confirming a booking, releasing its seats, searching
 * members and keeping a subsidy amount. The confirm path runs actExecuteExecute, then FreeBooking,
 * then checks, then client details, then the main form's seat map, then order fields, then the
 * save through Impl(), and ends with a prompt and close. The release path may cancel a subsidy
 * order, then frees the seats on the server and drops the main form's pending seat changes. Member
 * data, product code, action and sale sort are held by twin_. Screen values come through
 * IBookShowControls, which falls back to a default object when none is set.
 */
#include "CDTicketOfficeBookShow.h"

#include <cmath>

#include "CADBPipe.h"
#include "CDTicketOfficeShow.h"
#include "FormatUtils.h"
#include "OrderShowInternal.h"
#include "QORDialog.h"
#include "ServerConnection.h"
#include "StringUtils.h"
#include "TextSizes.h"
#include "TicketOfficeShowImpl.h"

namespace qor {

// Global handle for the dialog; it stays null until something assigns it.
TCDTicketOfficeBookShow* CDTicketOfficeBookShow = nullptr;

using namespace order_show;
using platform::TClientDataSet;
using platform::Variant;

namespace {

constexpr const char* kBookingLimitLeftWord = "还可预订";
constexpr const char* kSubsidyCancelledText = "已取消政府补贴订单";
constexpr const char* kSubsidyCancelFailedText = "取消政府补贴项目失败,原因如下: ";

// Money in the frozen-balance question: to 0.01, shortest text.
std::string BalanceText(double value) { return FloatToStr(std::round(value * 100) / 100); }

}  // namespace

// Only the two fetch-way columns are declared here; GetFetchWay creates the dataset and fills its
// rows.
TCDTicketOfficeBookShow::TCDTicketOfficeBookShow() {
    cdsFetchWay.AddField("FetchType", platform::FieldType::String, 1);
    cdsFetchWay.AddField("FetchName", platform::FieldType::String, 20);
}

// Both this object and twin_ are given the same controls, so member searches and limit checks in
// twin_ act on the same screen.
void TCDTicketOfficeBookShow::SetControls(IBookShowControls* controls) {
    controls_ = controls;
    twin_.SetControls(controls);
}

// When no controls are set, this returns a single static default object, so callers never
// dereference null; they get whatever that default object answers.
IBookShowControls& TCDTicketOfficeBookShow::Controls() const {
    static IBookShowControls none;
    return controls_ ? *controls_ : none;
}

// Fills the fetch ways in a fixed order: on-site, then "2" (delivery), then the password way. The
// password way is added only when the login group is kPasswordFetchGroup. The cursor is left on
// the first row.
void TCDTicketOfficeBookShow::GetFetchWay() {
    if (!cdsFetchWay.Active()) cdsFetchWay.CreateDataSet();
    auto add = [this](const char* type, const char* name) {
        cdsFetchWay.Append();
        cdsFetchWay.FieldByName("FetchType").SetAsString(type);
        cdsFetchWay.FieldByName("FetchName").SetAsString(name);
        cdsFetchWay.Post();
    };
    add(kFetchOnSite, "现场取票");
    add("2", "送票上门");
    if (QORContext().LoginGroupCode() == kPasswordFetchGroup) add(kFetchByPassword, "Xemuo取票");
    cdsFetchWay.First();
}

void TCDTicketOfficeBookShow::GetCountDown() { cdsCountDown.SetData(Impl().GetCountDown()); }

std::string TCDTicketOfficeBookShow::GetOrderVaildDay() { return Impl().GetOrderVaildDay(); }

// The search button stays disabled while the search runs; the local Enable object turns it back on
// from every return path, including the early return when no ident type is chosen.
void TCDTicketOfficeBookShow::actSearchMemberExecute() {
    IBookShowControls& controls = Controls();
    controls.SetSearchMemberEnabled(false);
    struct Enable {
        IBookShowControls& c;
        ~Enable() { c.SetSearchMemberEnabled(true); }
    } enable{controls};
    const std::string criterion = controls.MemberSearchIndex();
    if (criterion == "IdentTypeID" && controls.IdentTypeKey().empty()) {
        platform::ShowPromptMessage("请选择证件类型！", platform::kCaptionPrompt);
        return;
    }
    // The member state is reset to class "0" before each search, and member booking is switched
    // on; a search with no result switches it back off and clears the member text.
    SetMemberSaleClass("0", "0", true);
    controls.SetMemberBooking(true);
    twin_.SearchMember(Trim(controls.MemberSearchText()), criterion);
    if (twin_.VST_MemberInfo.RootNodeCount() == 0) {
        controls.SetValidMemberText("");
        controls.SetMemberBooking(false);
    }
}

// isMember false always clears the found flag. With isMember true, the flag is set only when twin_
// already holds a member ID of 1 or more; otherwise it is left as it was.
void TCDTicketOfficeBookShow::SetMemberSaleClass(const std::string& memberId, const std::string& memberClassId,
                                                 bool isMember) {
    TTicketOfficeShowImpl& impl = Impl();
    if (!isMember)
        impl.SetIsMemberFound(false);
    else if (twin_.MemberID() >= 1)
        impl.SetIsMemberFound(true);
    twin_.SetMemberSaleClass(memberId, memberClassId, isMember);
}

// Only stores the member values on twin_; nothing here checks or shows them.
void TCDTicketOfficeBookShow::SetMember(int memberId, const std::string& memberClassId, const std::string& cardNo,
                                        const std::string& feeFlag) {
    twin_.SetMemberID(memberId);
    twin_.SetMemberClassID(memberClassId);
    twin_.SetMemberCardNo(cardNo);
    twin_.SetIsFeeMember(feeFlag);
}

// --- 确定 ------------------------------------------------------------------------------

void TCDTicketOfficeBookShow::actExecuteExecute() {
    // ExecuteEnabled_ blocks a second confirm while FreeBooking runs; the Enable destructor
    // restores it on return or on an exception.
    if (!ExecuteEnabled_) return;
    ExecuteEnabled_ = false;
    struct Enable {
        bool& on;
        ~Enable() { on = true; }
    } enable{ExecuteEnabled_};
    FreeBooking();
}

// Each check can end the booking before anything changes. The checks are sale account, sale class,
// then member limit and balance (member bookings only), then client details.
void TCDTicketOfficeBookShow::FreeBooking() {
    IBookShowControls& controls = Controls();
    const bool member = controls.MemberBooking();
    if (!CanSaleAccount() || !SelectedSaleClass()) return;
    if (member && (!CheckMemberMaxNUM() || !MemberBalance_CanPay())) return;
    if (!SetForeBookClientInfo(member)) return;

    TCDTicketOfficeShow& main = Main();
    // Selected seats are locked on the main form's map, and then the change log is merged into the
    // seat data so they stay. ReleaseSeat does the opposite and cancels the pending updates.
    if (ISeatMap* map = main.SeatMap()) {
        map->LockSelectedCells();
        map->ClearSelection();
    }
    main.cdsSeat.MergeChangeLog();
    SetOrderData(member);
    // Whatever the save returns, BookResult_ records the outcome and the dialog closes.
    if (SaveForeBookInfo(twin_.Action(), twin_.SaleSort())) {
        platform::ShowPromptMessage(kBookedText, platform::kCaptionPrompt);
        BookResult_ = OptBookSuccess;
    } else {
        platform::ShowPromptMessage(kBookFailedText, platform::kCaptionPrompt);
        BookResult_ = OptBookFail;
    }
    controls.CloseDialog();
}

// Marks the sale as a member ticket on twin_ before the limit check, which counts this booking as
// 1.
bool TCDTicketOfficeBookShow::CheckMemberMaxNUM() {
    twin_.SetMemberSaleTicket(true);
    // A booking applies a limit of 1 as well.
    return twin_.CheckMemberLimit(1, kBookingLimitLeftWord);
}

// With no member selected, or one that is not a fee member, the check passes without asking.
// Example: balance 500 and frozen 120.456 show as 120.46 frozen and 379.54 available; under "H"
// the available amount shows as 500.
bool TCDTicketOfficeBookShow::MemberBalance_CanPay() {
    const TMemberInfoNodeData* member = SelectedMember();
    if (!member || !member->IsFeesMember) return true;
    TQORContext& context = QORContext();
    const double frozen = Impl().GetMemberBalance_Booking(
        context.LoginNodeCode(), context.ContextEx().GetLoginSubOwnerCode(), std::to_string(twin_.MemberID()));
    // Under "H" the member system's balance is already what is free.
    const double available = twin_.ConnectJexByDB() == "H" ? member->Balance : member->Balance - frozen;
    return platform::ShowConfirmMessage("该会员卡内冻结:" + BalanceText(frozen) + "元.余额为: " +
                                            BalanceText(available) + " 元的可用款，确认预定吗?",
                                        platform::kCaptionConfirm) == platform::IDYES;
}

// A member with an ID above 0 gets a client row built by Impl from the member data. Otherwise,
// lengths are first checked against the server's column sizes, and then the single client row is
// appended (if empty) or edited.
bool TCDTicketOfficeBookShow::SetForeBookClientInfo(bool isMember) {
    IBookShowControls& controls = Controls();
    TClientDataSet& client = cdsClient();
    if (isMember && twin_.MemberID() > 0) {
        Impl().PostClientInfoByMemberInfo(client, controls.DeliveryText(), controls.CommentText());
    } else {
        // The columns' own sizes, from the server: said here, never cut.
        const std::string tooLong =
            platform::TextsTooLong(QORContext().AsString(), "QOR_ORDER_CLIENT_SHOW",
                                   {{"姓名", "CNAME", controls.ClientName()},
                                    {"固定电话", "TEL", controls.ClientTel()},
                                    {"证件号码", "IDENTCODE", controls.ClientIdentCode()},
                                    {"手机", "CELLPHONE", controls.ClientMobile()}});
        if (!tooLong.empty()) {
            platform::ShowPromptMessage(tooLong, platform::kCaptionInfo);
            return false;
        }
        if (client.IsEmpty())
            client.Append();
        else
            client.Edit();
        client.FieldByName("NODECODE").SetAsString(QORContext().LoginNodeCode());
        client.FieldByName("ORDERCODE").SetAsString(OrderCode());
        client.FieldByName("PKID").SetAsInteger(1);
        client.FieldByName("PRODUCTCODE").SetAsString(twin_.ProductCode());
        client.FieldByName("CNAME").SetAsString(controls.ClientName());
        client.FieldByName("TEL").SetAsString(controls.ClientTel());
        client.FieldByName("CELLPHONE").SetAsString(controls.ClientMobile());
        client.FieldByName("COMMENT").SetAsString(controls.CommentText());
        client.FieldByName("SEX").SetAsString(controls.ClientSex());
        client.FieldByName("CADDRESS").SetAsString(controls.DeliveryText());
        // The ident type and client level are written only when one is chosen, so an earlier value
        // in the row stays.
        if (const std::string type = controls.ClientIdentTypeKey(); !type.empty())
            client.FieldByName("IDENTTYPEID").SetAsString(type);
        client.FieldByName("IDENTCODE").SetAsString(controls.ClientIdentCode());
        if (const std::string level = controls.ClientLevelKey(); !level.empty())
            client.FieldByName("CLIENTLEVEL").SetAsString(level);
    }
    // Posts only while the row is in edit or insert state; the member path may already have left
    // it browsing.
    if (client.State() != platform::dsBrowse) client.Post();
    // Either a name or a telephone is enough; a row with neither is refused.
    if (client.FieldByName("CNAME").AsString().empty() && client.FieldByName("TEL").AsString().empty()) {
        platform::ShowPromptMessage(kClientEmptyText, platform::kCaptionInfo);
        return false;
    }
    if (controls.FetchWayKey() != kFetchOnSite && client.FieldByName("CADDRESS").AsString().empty()) {
        platform::ShowPromptMessage(kDeliveryEmptyText, platform::kCaptionInfo);
        return false;
    }
    // A member's own address stands in for an empty delivery detail, and may be longer.
    if (const std::string way = controls.FetchWayKey(); way != kFetchOnSite && way != kFetchByPassword) {
        const std::string tooLong =
            platform::TextTooLong("配送地址", kDeliveryAddressLimit, client.FieldByName("CADDRESS").AsString());
        if (!tooLong.empty()) {
            platform::ShowPromptMessage(tooLong, platform::kCaptionInfo);
            return false;
        }
    }
    return true;
}

// Impl derives the client type and member fields from isMember. A member ID that does not parse as
// an integer, such as an empty text, is stored as -1.
void TCDTicketOfficeBookShow::SetOrderData(bool isMember) {
    IBookShowControls& controls = Controls();
    TTicketOfficeShowImpl& impl = Impl();
    std::string clientType, memberId, classId, cardNo;
    impl.GetClientType(isMember, clientType);
    impl.GetMemberID(isMember, twin_.MemberID(), memberId);
    impl.GetMemberClassID(isMember, twin_.MemberClassID(), classId);
    impl.GetMemberCardNo(isMember, twin_.MemberCardNo(), cardNo);

    TClientDataSet& order = cdsOrder();
    order.Edit();
    order.FieldByName("ClientType").SetAsString(clientType);
    order.FieldByName("MemberID").SetAsInteger(TryStrToInt(memberId).value_or(-1));
    order.FieldByName("MEMBERCLASSID").SetAsString(classId);
    order.FieldByName("MEMBERCARDNO").SetAsString(cardNo);
    order.FieldByName("ISFeeMember").SetAsString(twin_.IsFeeMember());
    const std::string fetchWay = controls.FetchWayKey();
    // An empty fetch-way key leaves the order's FetchWay as it was.
    if (!fetchWay.empty()) order.FieldByName("FetchWay").SetAsString(fetchWay);
    if (fetchWay == kFetchByPassword) order.FieldByName("ORDERPASSWORD").SetAsString(Trim(controls.DeliveryText()));
    order.FieldByName("InvoiceHead").SetAsString(controls.InvoiceHeadText());
    order.FieldByName("ISPRINTPRICE").SetAsString(controls.PrintPriceChecked() ? "Y" : "N");
    order.FieldByName("FAILTIME").SetAsString(controls.FailTimeText());
    order.Post();

    // PRINTORIGINAL is set on every discount level only when price printing is on and either
    // choice is ticked: "Y" if the original price is ticked, else "N". Controls are disabled while
    // the loop moves the cursor.
    if (controls.PrintPriceChecked() && (controls.PrintOriginalChecked() || controls.PrintDiscountedChecked())) {
        TClientDataSet& levels = cdsDiscount();
        const char* flag = controls.PrintOriginalChecked() ? "Y" : "N";
        platform::ScopedDisableControls off(levels);
        for (levels.First(); !levels.Eof(); levels.Next()) {
            levels.Edit();
            levels.FieldByName("PRINTORIGINAL").SetAsString(flag);
            levels.Post();
        }
    }
}

// The sale sort is stamped on the client row, when there is one, before the order data is handed
// to Impl for the save.
bool TCDTicketOfficeBookShow::SaveForeBookInfo(const std::string& action, const std::string& saleSort) {
    TClientDataSet& client = cdsClient();
    if (!client.IsEmpty()) {
        client.Edit();
        client.FieldByName("SALESORT").SetAsString(saleSort);
        client.Post();
    }
    return Impl().SaveForeBookInfo(action, saleSort, OrderCode(), cdsOrder().Data());
}

// --- release ---------------------------------------------------------------------------

void TCDTicketOfficeBookShow::actReleaseSeatExecute() {
    // The close this causes comes back here; it finds the release done.
    if (ReleaseDone_) return;
    // The flag is set before any work, so the close at the end, which re-enters this handler,
    // returns at once.
    ReleaseDone_ = true;
    // The subsidy is cancelled only after an earlier save returned 1. A failed cancel shows its
    // reason, but the seats are still released.
    if (IsCallSubsidy_) {
        std::string message;
        if (CancelOrderWithSubsidy(SubsidyMobile_, OrderCode(), message) == 1)
            platform::ShowMessage(kSubsidyCancelledText);
        else
            platform::ShowWarningMessage(kSubsidyCancelFailedText + message, platform::kCaptionWarning);
    }
    ReleaseSeat();
    Controls().CloseDialog();
}

// The local seats are cleared and their pending updates cancelled only after the server accepts
// the release. If it refuses, the method returns false and the local state stays as it was.
bool TCDTicketOfficeBookShow::ReleaseSeat() {
    if (!Impl().ReleaseSeat(OrderCode())) return false;
    TCDTicketOfficeShow& main = Main();
    if (ISeatMap* map = main.SeatMap()) map->ClearSelection();
    main.cdsSeat.CancelUpdates();
    return true;
}

// --- subsidy ---------------------------------------------------------------------------

int TCDTicketOfficeBookShow::SaveOrderWithSubsidy(const std::string& mobile, const std::string& orderCode,
                                                  Currency& amount, std::string& message) {
    // The mobile number is kept for a later cancel in actReleaseSeatExecute.
    SubsidyMobile_ = mobile;
    const int status = twin_.SaveOrderWithSubsidy(mobile, orderCode, amount, message);
    // The platform holds the report from here on: a later release must cancel
    // it there, also when the amount cannot be kept here.
    if (status == 1) IsCallSubsidy_ = true;
    // An amount not above Currency() stores nothing and passes on the platform status.
    if (amount <= Currency()) return status;
    platform::TCADBPipe2 pipe;
    const std::string& context = twin_.ContextText();
    // A refused write is an amount not kept, as a write that ran on no row.
    try {
        // The order's row is deleted, then inserted again, so there is one row per order. Only an
        // insert that reports one row returns 1; a ServerError or any other count returns
        // kSubsidyStoreFailed with its message, while IsCallSubsidy_ stays set.
        pipe.ExecSQL(context, "DELETE FROM qor_subsidy_booking WHERE ORDERCODE = ?", {Variant(orderCode)});
        if (pipe.ExecSQL(context, "INSERT INTO qor_subsidy_booking (ORDERCODE, SUBSIDYPRICE) VALUES (?, ?)",
                         {Variant(orderCode), Variant(amount.ToDouble())}) == 1)
            return 1;
    } catch (const platform::ServerError&) {
    }
    message = kSubsidyStoreFailedText;
    return kSubsidyStoreFailed;
}

}  // namespace qor
