// "收款出票": the totals check, the chain of checks up to the account on the
// server, the print loop that resumes after an interrupted pass, and the
// release of the seats by the account state.

#include <chrono>
#include <string>

#include "CATicketOffice.h"
#include "CDTicketOfficeOrderShow.h"
#include "CDTicketOfficeShow.h"
#include "OrderShowInternal.h"
#include "QORDialog.h"
#include "StringUtils.h"
#include "TicketFace.h"
#include "TicketOfficeShowDM.h"
#include "TicketOfficeShowImpl.h"

namespace qor {

using namespace order_show;
using platform::TClientDataSet;
using platform::Variant;

namespace {

// This is the sort key of the print list: seats print grouped by price level, then by row, then by
// Y and X.
constexpr const char* kPrintOrder = "PRICELEVEL;ROWNO;Y;X";

constexpr const char* kPayMismatchText = "支付金额与应收金额不符，请检查！";
constexpr const char* kOrderHandledText = "该订单已经被处理过，无法收款出票，请与管理员联系！";
constexpr const char* kOnlyMemberPolicyText = "该订单对应的只有会员销售政策，请选择会员！";
constexpr const char* kChoosePolicyText = "请选择销售政策！";
constexpr const char* kOrderCancelledText = "订单已被取消 ！";
constexpr const char* kTicketFailedText = "出票异常，请与管理员联系！";
constexpr const char* kPrintDoneText = "出票完毕!";
constexpr const char* kMemberPostFailedText = "会员购票信息保存失败!，请与管理员联系";
constexpr const char* kSubsidyCancelledText = "已取消政府补贴订单";
constexpr const char* kSubsidyCancelFailedText = "取消政府补贴项目失败,原因如下: ";

constexpr const char* kCalculatingLabel = "正在计算应收款...";
constexpr const char* kAccountingLabel = "正在计帐...";
constexpr const char* kIssuingLabel = "正在出票...";
constexpr const char* kPrintingLabel = "正在打印： ";

// The text of a value read back as a number; empty or unreadable is 0.
double TextNumber(const std::string& text) { return TryStrToFloat(text).value_or(0); }

// The main form's seat map drops its selection: through the map the dialog
// was given, else through the main module.
void ClearMainSelection(ISeatMap* map) {
    if (!map) map = Main().SeatMap();
    if (map)
        map->ClearSelection();
    else
        Main().actClearSelectedExecute();
}

// A monotonic clock is used because the value only measures elapsed time, so changes to the wall
// clock do not skew the time shown.
std::int64_t Milliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Under member-card pay the action is enabled only once a member search returned rows; with any
// other pay mode it stays enabled.
bool TCDTicketOfficeOrderShow::actAccountPrintUpdate() const {
    if (Controls().PayModeCode() == member_pay::kMemberCardPayMode) return VST_MemberInfo.RootNodeCount() > 0;
    return true;
}

void TCDTicketOfficeOrderShow::actAccountPrintExecute() {
    // Both sides as the clerk sees them: the texts read back, compared exactly.
    const double paid = TextNumber(TotalPayText());
    // An inactive or empty order reads as 0 due. Example: a paid text of "100.00" and a receivable
    // of "100" both read 100 and pass, while "100.5" against "100" stops with the mismatch prompt.
    const double due = TextNumber(cdsOrder.Active() && !cdsOrder.IsEmpty()
                                      ? cdsOrder.FieldByName("RECEIVABLES").AsString()
                                      : std::string());
    if (paid != due) {
        platform::ShowPromptMessage(kPayMismatchText, platform::kCaptionPrompt);
        return;
    }
    IOrderShowControls& controls = Controls();
    controls.SetAccountPrintEnabled(false);
    controls.SetReleaseSeatEnabled(false);
    controls.SetCountDownEnabled(false);
    // The three buttons stay off for the whole chain; the destructor turns them back on however
    // SaleAccountPrint ends, including an early return or an exception.
    struct Enable {
        IOrderShowControls& c;
        ~Enable() {
            c.SetAccountPrintEnabled(true);
            c.SetReleaseSeatEnabled(true);
            c.SetCountDownEnabled(true);
        }
    } enable{controls};
    SaleAccountPrint();
}

// Each step returns false to stop the chain. The pay checks and limits come before SetClientInfo
// and SetOrderData write the rows, and SaleAccount posts to the server only after all of them. A
// retry starts again from the top, but CheckMaxSaleMoney and SaleAccount skip their server work
// when AccountState_ shows the order was already accounted.
void TCDTicketOfficeOrderShow::SaleAccountPrint() {
    if (!CheckAliPay()) return;
    if (!CheckWX()) return;
    if (!CheckMemberMaxNUM()) return;
    if (!CheckMemberPayByBatch()) return;
    if (!CheckFeesMember()) return;
    if (!CanSaleAccount()) return;
    if (!SelectedSaleClass()) return;
    if (!SelectedCreditCompany()) return;
    if (!CheckMaxSaleMoney()) return;
    if (!CheckCompanyCreditMaxMoney()) return;
    if (!SetClientInfo()) return;
    if (!SetOrderData()) return;
    if (!SaleAccount()) return;
    if (!GetTicketFace()) return;
    PrintTicket();
}

bool TCDTicketOfficeOrderShow::CanSaleAccount() {
    // The server is asked about the order code with the seat count from the order row; false means
    // the order was already handled, and the clerk is told so.
    if (Impl().CanSaleAccount(OrderCode_, cdsOrder.FieldByName("SEATCOUNT").AsInteger())) return true;
    platform::ShowPromptMessage(kOrderHandledText, platform::kCaptionPrompt);
    return false;
}

bool TCDTicketOfficeOrderShow::SelectedSaleClass() { return SelectedSaleClassOn(Controls()); }

bool TCDTicketOfficeOrderShow::SelectedSaleClassOn(IOrderShowControls& controls) {
    if (controls.SaleClassText().empty()) {
        TClientDataSet& policies = SaleClassModule().cdsSaleClass;
        // The prompt separates two cases: a policy list with no rows, where only member policies
        // apply, and a list where nothing was picked.
        const bool none = !policies.Active() || policies.IsEmpty();
        platform::ShowPromptMessage(none ? kOnlyMemberPolicyText : kChoosePolicyText, platform::kCaptionPrompt);
        return false;
    }
    TClientDataSet& policies = SaleClassModule().cdsSaleClass;
    // The name comes from the policy set's current row; it is empty when that set has no rows.
    SaleClassName_ = policies.Active() && !policies.IsEmpty() ? policies.FieldByName("CName").AsString() : "";
    return true;
}

bool TCDTicketOfficeOrderShow::CheckMaxSaleMoney() {
    TTicketOfficeShowImpl& impl = Impl();
    // An earlier attempt that did account on the server is not tested again.
    if (AccountState_ == OptAccountFail && !impl.AccountFail(OrderCode_)) {
        AccountState_ = OptAccountSuccess;
        return true;
    }
    // Resumed printing of an accounted order: its money already counted.
    if (AccountState_ == OptAccountSuccess) return true;
    // Receivables_ is kept here because SaleAccount later books it into the group money.
    Receivables_ = cdsOrder.FieldByName("RECEIVABLES").AsFloat();
    if (!impl.CheckMaxSaleMoney(Receivables_, GroupMoneyData, ProductOwnerGroup_, SaleGroup_, ProductCode_,
                                NeedAddGroupMoney_))
        return false;
    // Progress moves to 5 before the seat map work and to 10 after it.
    SetProgressOption("5", "");
    // The main form's map unless the dialog named another.
    ISeatMap* map = seatMap_ ? seatMap_ : Main().SeatMap();
    // Without a map, from the dialog or the main form, no cells are locked; the selection is still
    // cleared through the main module.
    if (map) map->LockSelectedCells();
    ClearMainSelection(map);
    Main().cdsSeat.MergeChangeLog();
    SetProgressOption("10", "");
    return true;
}

bool TCDTicketOfficeOrderShow::SetOrderData() { return SetOrderDataOn(Controls(), false); }

bool TCDTicketOfficeOrderShow::SetOrderDataOn(IOrderShowControls& controls, bool cartOrder) {
    TTicketOfficeShowImpl& impl = Impl();

    TClientDataSet& client = cdsClient();
    // A cart order leaves the client row alone. Otherwise every field is made writable first, so
    // that SALESORT can be written even where the row had been set read-only.
    if (!cartOrder && client.Active()) {
        for (int i = 0; i < client.FieldCount(); ++i) client.Fields(i).SetReadOnly(false);
        client.Edit();
        client.FieldByName("SALESORT").SetAsString(SaleSort_);
        client.Post();
    }

    std::string memberID, memberClassID, clientType;
    impl.GetMemberID(MemberSaleTicket_, MemberID_, memberID);
    impl.GetMemberClassID(MemberSaleTicket_, MemberClassID_, memberClassID);
    impl.GetClientType(MemberSaleTicket_, clientType);
    // A member ID that does not read as an integer, including an empty one, is stored as -1. That
    // value also skips the one-card and group fields below.
    const int member = TryStrToInt(memberID).value_or(-1);
    std::string payMode = kCashPayMode;
    // The pay mode shown on the dialog replaces cash only for a non-cart order, and only when its
    // code is not empty.
    if (const std::string shown = controls.PayModeCode(); !cartOrder && !shown.empty()) payMode = shown;

    cdsOrder.Edit();
    cdsOrder.FieldByName("FetchWay").SetAsString("1");
    cdsOrder.FieldByName("PayModeCode").SetAsString(payMode);
    cdsOrder.FieldByName("MemberID").SetAsInteger(member);
    cdsOrder.FieldByName("MEMBERCLASSID").SetAsString(memberClassID);
    cdsOrder.FieldByName("ISFeeMember").SetAsString(IsFeeMember_);
    cdsOrder.FieldByName("ClientType").SetAsString(clientType);
    cdsOrder.FieldByName("MEMBERCARDNO").SetAsString(cartOrder ? impl.MemberCardNo() : MemberCardNo_);
    if (member != -1) {
        cdsOrder.FieldByName("ISONECARD").SetAsString(IsOneCard_ ? "Y" : "N");
        cdsOrder.FieldByName("MEMBERGROUP")
            .SetAsString(ConnectJexByDB_ == "H" && !cartOrder ? "VQ" : MemberGroup_);
    }
    cdsOrder.FieldByName("ISPRINTPRICE").SetAsString(controls.PrintPriceChecked() ? "Y" : "N");
    cdsOrder.FieldByName("PRINTTICKET").SetAsString("1");
    cdsOrder.FieldByName("SYSTEMBOOKING").SetAsString("N");
    cdsOrder.Post();

    // The face prints the original price only where the clerk asked for it.
    if (controls.PrintPriceChecked()) {
        // Every discount row gets PRINTORIGINAL: "Y" when the original price is chosen, "N" when
        // only the discounted one is. With neither chosen, the rows keep their values.
        // ScopedDisableControls keeps the cursor walk off the bound controls.
        const bool original = controls.PrintOriginalChecked();
        if (original || controls.PrintDiscountedChecked()) {
            TClientDataSet& levels = cdsDiscount();
            platform::ScopedDisableControls off(levels);
            for (levels.First(); !levels.Eof(); levels.Next()) {
                levels.Edit();
                levels.FieldByName("PRINTORIGINAL").SetAsString(original ? "Y" : "N");
                levels.Post();
            }
        }
    }
    return true;
}

bool TCDTicketOfficeOrderShow::SaleAccount() {
    IOrderShowControls& controls = Controls();
    bool answer = false;
    // A retry after success skips the calculating label; the issuing label is shown instead,
    // below.
    if (AccountState_ != OptAccountSuccess) SetProgressOption("", kCalculatingLabel);
    controls.SetBusy(true);
    const std::int64_t start = Milliseconds();
    // The guard clears the busy state and shows the elapsed time on every return, the early
    // success return included.
    struct Finally {
        IOrderShowControls& c;
        std::int64_t start;
        ~Finally() {
            c.SetBusy(false);
            c.ShowUsedTime(Milliseconds() - start);
        }
    } finally{controls, start};

    if (AccountState_ == OptAccountSuccess) {
        SetProgressOption("", kIssuingLabel);
        return true;
    }
    // The state becomes "failed" before the server call. If Account throws or never answers, the
    // next attempt asks the server through AccountFail whether the account happened, instead of
    // accounting the order a second time.
    AccountState_ = OptAccountFail;
    SetProgressOption("", kAccountingLabel);
    TTicketOfficeShowImpl& impl = Impl();
    impl.AccountGroupActualSaleMoney(Receivables_, GroupMoneyData, NeedAddGroupMoney_);
    // An inactive group-money set is sent as an empty packet.
    const platform::DataPacket groupMoney = GroupMoneyData.Active() ? GroupMoneyData.Data() : platform::DataPacket();
    if (impl.Account(IsNeedCharge_, Action_, SaleSort_, OrderCode_, ChosenCreditCompany(), ConnectJexByDB_,
                     MemberCardNo_, MemberPassword_, cdsOrder.Data(), groupMoney, cdsPayModeMoney.Data())) {
        AccountState_ = OptAccountSuccess;
        SetProgressOption("", kIssuingLabel);
        answer = true;
    } else {
        // A refused account leaves the state at failed, and the chain stops before the ticket face
        // and printing.
        platform::ShowWarningMessage(kOrderCancelledText, platform::kCaptionWarning);
    }
    return answer;
}

void TCDTicketOfficeOrderShow::PrintTicket() {
    // The steps run in this order: tickets, then clearing the map selection, the done prompt, the
    // optional expense detail, the optional member post, and finally closing the dialog.
    PrintTickets();
    ClearMainSelection(seatMap_);
    platform::ShowPromptMessage(kPrintDoneText, platform::kCaptionPrompt);

    IOrderShowControls& controls = Controls();
    // An expense detail prints only for member-card pay by a fee member when ConnectJexByDB_ is
    // not "H". The login sub-owner code picks which of the two print routines runs.
    if (controls.PayModeCode() == member_pay::kMemberCardPayMode && CardIsFeesMember() && ConnectJexByDB_ != "H") {
        if (QORContext_.ContextEx().GetLoginSubOwnerCode() == "PLNQW")
            printexpensedetailPLNQW();
        else
            printexpensedetail();
    }
    // SaveMemberSaleInfo runs only when posting is set to "Y" and this was a member sale; only its
    // failure raises the warning.
    if (PostMemberPurchaInfo_ == "Y" && MemberSaleTicket_ && !SaveMemberSaleInfo())
        platform::ShowWarningMessage(kMemberPostFailedText, platform::kCaptionWarning);
    controls.CloseDialog();
}

void TCDTicketOfficeOrderShow::PrintTickets() {
    IOrderShowControls& controls = Controls();
    // The list is built once per dialog. On a later run PrintListReady_ skips the refill, so
    // printing resumes with the seats still left. The progress maximum is the seat count at build
    // time.
    if (!PrintListReady_) {
        platform::ScopedDisableControls off(cdsSeat);
        cdsSeat.EmptyDataSet();
        cdsSeat.SetIndexFieldNames(kPrintOrder);
        {
            platform::ScopedDisableControls offInfo(cdsSeatInfo);
            cdsSeat.AppendData(cdsSeatInfo.Data());
        }
        cdsSeat.First();
        PrintListReady_ = true;
        controls.SetProgressMax(cdsSeat.RecordCount());
        SetProgressOption("0", "");
    }

    TTicketOfficeShowImpl& impl = Impl();
    // Each pass takes the head record, and a printed seat is posted as "O" and filtered out, so
    // the loop ends when the list is empty.
    while (!cdsSeat.IsEmpty()) {
        cdsSeat.First();
        const std::int64_t seat = cdsSeat.FieldByName("SEATCODE").AsInteger();
        // The gift flag is "Y" when the whole order is a gift or this seat's status is "G".
        const std::string gift = IsGift_ || cdsSeat.FieldByName("STATUS").AsString() == "G" ? "Y" : "N";
        // A seat issued by a run whose printer failed is answered its ticket again.
        SetTicketData(impl.OutputTicket(seat, "1", gift, SaleClassCode_, ProductCode_));
        // No ticket row, or one without an order code, means the server issued nothing. The server
        // is asked whether the seat prints elsewhere to pick the message, and the seat stays at
        // the head of the list.
        if (cdsTicket.IsEmpty() || cdsTicket.FieldByName("ORDERCODE").AsString().empty()) {
            const std::string elsewhere = impl.TicketPrintingElsewhere(seat, ProductCode_);
            platform::ShowErrorMessage(elsewhere.empty() ? std::string(kTicketFailedText)
                                                         : platform::TicketPrintingElsewhereText(elsewhere),
                                       platform::kCaptionError);
            return;
        }
        SetProgressOption("", kPrintingLabel + cdsTicket.FieldByName("FULLSEATNAME").AsString());
        const std::string orderCode = cdsTicket.FieldByName("ORDERCODE").AsString();
        // The seat counts as issued once the printer took its face; a printer
        // error leaves it at the head of the list, and on the server, for the next run.
        if (ticketFace_) impl.PrintIssuedTicket(orderCode, seat, [this] { ticketFace_->Print(); });
        // Without the server's confirmation the run stops with the seat still listed, so the next
        // run tries it again.
        if (!impl.TicketPrinted(orderCode, seat)) {
            platform::ShowErrorMessage(kTicketFailedText, platform::kCaptionError);
            return;
        }
        // Back on the seat printed, wherever the list's cursor went meanwhile.
        if (!cdsSeat.Locate("SEATCODE", Variant(seat))) continue;
        cdsSeat.Edit();
        cdsSeat.FieldByName("STATUS").SetAsString("O");
        cdsSeat.Post();
        // The posted seat leaves the list.
        cdsSeat.SetFiltered(false);
        // Turning the filter off and on applies it again to the row just posted.
        cdsSeat.SetFiltered(true);
        controls.StepProgress();
    }
    // The label no longer names a ticket once the last one is out.
    SetProgressOption("", kPrintDoneText);
}

void TCDTicketOfficeOrderShow::actReleaseSeatExecute() { ReleaseSeatOn(Controls(), true); }

void TCDTicketOfficeOrderShow::ReleaseSeatOn(IOrderShowControls& controls, bool cancelSubsidy) {
    // The close this causes comes back here; it finds the release done.
    if (ReleaseDone_) return;
    ReleaseDone_ = true;

    TTicketOfficeShowImpl& impl = Impl();
    bool release = false;
    // An unaccounted order is released. A failed one is released only when the server's
    // AccountFail answer is true. A successful or cart-added order keeps its seats.
    if (AccountState_ == OptNotAccount)
        release = true;
    else if (AccountState_ == OptAccountFail)
        release = impl.AccountFail(OrderCode_);
    // A paid order whose tickets did not all print is kept; the clerk is told
    // which order it is and where its tickets print, however the dialog closes.
    const bool paid = AccountState_ == OptAccountSuccess || (AccountState_ == OptAccountFail && !release);
    // Example: the state is failed but the server says the account went through. Then release is
    // false and paid is true, so the clerk sees the order code and the unprinted count.
    if (const int unprinted = paid ? UnprintedSeatCount() : 0; unprinted > 0)
        platform::ShowWarningMessage(PaidUnprintedText(OrderCode_, unprinted), platform::kCaptionWarning);
    // Only a release the server confirms clears the selection and cancels the main seat set's
    // pending changes. The subsidy cancel runs only from the sale dialog's release, and only when
    // the form says a subsidy was called.
    if (release && impl.ReleaseSeat(OrderCode_)) {
        ClearMainSelection(seatMap_);
        Main().cdsSeat.CancelUpdates();
        if (cancelSubsidy && controls.IsCallSubsidy()) {
            std::string message;
            // A result of 1 counts as cancelled; any other result shows the text the call put into
            // message.
            if (CancelOrderWithSubsidy(controls.MobileNo(), OrderCode_, message) == 1)
                platform::ShowMessage(kSubsidyCancelledText);
            else
                platform::ShowWarningMessage(kSubsidyCancelFailedText + message, platform::kCaptionWarning);
        }
    }
    // The dialog closes in every case: paid, refused or released.
    controls.CloseDialog();
}

int TCDTicketOfficeOrderShow::UnprintedSeatCount() {
    // Before the first pass every seat of the order waits; after it, the list holds what is left.
    if (!PrintListReady_) return cdsSeatInfo.Active() ? cdsSeatInfo.RecordCount() : 0;
    return cdsSeat.Active() ? cdsSeat.RecordCount() : 0;
}

std::string PaidUnprintedText(const std::string& orderCode, int unprinted) {
    // The sentence names the order and the unprinted count; PaidUnprintedRoadText supplies the
    // rest.
    return "订单" + orderCode + " 已收款，还有" + std::to_string(unprinted) + "张票未打印，座位和款项已保留。请" +
           PaidUnprintedRoadText(orderCode);
}

// An empty argument leaves that part unchanged, and a position that is not an integer sets 0.
// Example: ("5", "") moves the bar to 5 and keeps the label.
void TCDTicketOfficeOrderShow::SetProgressOption(const std::string& position, const std::string& label) {
    IOrderShowControls& controls = Controls();
    if (!label.empty()) controls.SetProgressLabel(label);
    if (!position.empty()) controls.SetProgressPosition(TryStrToInt(position).value_or(0));
}

}  // namespace qor
